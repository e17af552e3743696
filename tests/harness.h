// Test harness: Allegro without a display, and a memory bitmap of a chosen
// depth and colour layout standing in as `screen`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tilemap.h"

namespace harness {

// Where a true-colour pixel keeps red: in the high bits (as X11 and most
// drivers pack it) or in the low bits (as the display-less driver does).
enum class Layout { kRedHigh, kRedLow };

std::string layout_name(Layout layout);

// Sets Allegro's colour shifts of every depth to `layout`.
void set_layout(Layout layout);

// The palette a FakeScreen sets at 8 bits: entry i has distinct components,
// so that makecol at 8 bits finds exact matches for these colours.
const RGB *test_palette();

// While alive: colour depth `depth`, layout `layout`, `screen` a memory
// bitmap of that depth (and at 8 bits the test palette set).  Restores the
// previous screen (normally null) and the default layout afterwards.
class FakeScreen {
  public:
    explicit FakeScreen(int depth, Layout layout = Layout::kRedHigh, int w = 64, int h = 64);
    ~FakeScreen();
    FakeScreen(const FakeScreen &) = delete;
    FakeScreen &operator=(const FakeScreen &) = delete;

  private:
    BITMAP *previous_;
};

// Makes a file in a fresh temporary directory and removes it afterwards.
class TempFile {
  public:
    explicit TempFile(const std::string &name = "map.fmp");
    ~TempFile();
    const std::string &path() const { return path_; }
    bool write(const void *data, size_t size) const;

  private:
    std::string dir_, path_;
};

// Everything a loaded map consists of, by value: the geometry and file globals,
// every pointer of the map state and the contents behind them (layers, row
// tables, block and animation records, sequence, palette, graphics, bitmap
// table).  Two snapshots are equal when no call changed the map between
// them.
struct MapSnapshot {
    std::vector<std::int64_t> numbers;
    std::vector<const void *> pointers;
    std::vector<std::uint8_t> contents;
    bool operator==(const MapSnapshot &) const = default;
};
MapSnapshot TakeSnapshot();

}  // namespace harness

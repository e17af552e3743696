// The state of the loaded map, by value, to tell whether a call changed it.
#pragma once

#include <cstdint>
#include <vector>

namespace harness {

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

// The large maps the load benchmarks read: a map of side x side cells in
// 8 layers with 32 x 32 graphics, written to a file once per process.
#pragma once

#include <cstddef>
#include <string>

#include "fmpwriter.h"

namespace bench {

constexpr int kBlock = 32;

// A map of `side` x `side` cells in 8 layers and `graphics` graphics of
// 32 x 32 pixels at `depth`, one block record per graphic.  The cells mix
// stretches of one block (floors, sky) with varied ones, so that the run
// encodings of map types 2 and 3 find repeats, copies and literals.
fmp::Map make_map(int side, int graphics, int map_type, int depth);

// A map file written once per process, removed when it goes.
class MapFile {
  public:
    MapFile(const std::string &tag, const fmp::Bytes &bytes);
    ~MapFile();
    MapFile(const MapFile &) = delete;
    MapFile &operator=(const MapFile &) = delete;
    const char *path() const { return path_.c_str(); }
    size_t size() const { return size_; }

  private:
    std::string path_;
    size_t size_;
};

}  // namespace bench

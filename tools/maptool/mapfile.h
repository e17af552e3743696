// A map file's bytes as the map loader sees them, for looking into them
// with the reader's survey of its chunks (survey.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace maptool {

using Bytes = std::vector<unsigned char>;

// The file as the map loader sees it: unpacked when it is an Allegro packed
// file, as it stands otherwise.  Needs Allegro started.
struct MapFile {
    Bytes bytes;
    bool packed = false;
};
// Throws Failure when the file cannot be read, or holds more than `limit`
// bytes.
MapFile read_map_file(const std::string &path, size_t limit = size_t(256) << 20);

}  // namespace maptool

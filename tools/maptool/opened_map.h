// A map opened with the format library for a command that reads it whole
// (export, convert): the handle closes itself, and a map that does not open
// fails as every command fails on it, "PATH: REASON".
#pragma once

#include <memory>
#include <string>

#include "errors.h"
#include "fmp.h"

namespace maptool {

struct MapCloser {
    void operator()(fmp_map *map) const { fmp_close(map); }
};
using OpenedMap = std::unique_ptr<fmp_map, MapCloser>;

// The map at `path`, or a Failure that says why it does not open.
inline OpenedMap open_map(const std::string &path) {
    fmp_error error;
    OpenedMap map(fmp_open_file(path.c_str(), &error));
    if (!map) throw Failure(path + ": " + error.text);
    return map;
}

}  // namespace maptool

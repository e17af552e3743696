// maptool import: a map made in Tiled (TMX or JSON) written as an FMP map.
#pragma once

#include <string>

#include "fmpwriter.h"
#include "model.h"

namespace maptool {

struct ImportRequest {
    std::string input;   // the .tmx / .tmj / .json map
    std::string output;  // the .fmp to write
};

namespace tiled {

// The FMP map of the Tiled map in file `path`; ImportError when it cannot
// be made.
fmp::Map import_map(const std::string &path, Warnings &warnings);

// Writes `bytes` to `path` whole or not at all: through a temporary file
// beside it, renamed over it once complete.  ImportError when it cannot.
void write_whole_file(const std::string &path, const fmp::Bytes &bytes);

}  // namespace tiled

// Imports, prints the warnings ("maptool import: warning: ...") and the
// failure to stderr and one line naming what was written to stdout.
// Returns the exit status: 0 when written, 1 when not (the output file is
// then as it was).
int run_import(const ImportRequest &request);

}  // namespace maptool

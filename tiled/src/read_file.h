// The files the bridge reads (Tiled maps, tilesets, pictures), opened as
// the reader opens a map: a file that does not open (a directory among
// them) or whose reads fail is named with the reader's words and the
// system's reason,
//     maps/level.tmx: cannot open the file: No such file or directory
// so that every tool fails alike on the same file.
#pragma once

#include <string>

#include "file.h"

namespace fmp::tiled {

// The whole file; an Error of FMP_TILED_ERR_OPEN when it does not open or
// cannot be read.
std::string read_whole_file(const std::string &path);

// The file as a stream to read from; an Error of FMP_TILED_ERR_OPEN when it
// does not open.
fmp::file::Stream open_input(const std::string &path);

}  // namespace fmp::tiled

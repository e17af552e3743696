// Writing the data files.  Each call throws a Failure saying what failed,
// with the file's path.
#pragma once

#include <string>

#include "fmpwriter.h"
#include "picture.h"

namespace assets {

// Makes the directory `path` and any missing parent.
void make_directory(const std::string &path);

// Writes the bytes of an FMP map to `path`.
void write_map(const std::string &path, const fmp::Bytes &map);

// Starts Allegro without a display, for save_bmp; a Failure with Allegro's
// reason when it cannot.
void start_allegro();

// Writes `picture` to `path` as a 24-bit BMP file; Allegro must be started.
void save_bmp(const Picture &picture, const std::string &path);

}  // namespace assets

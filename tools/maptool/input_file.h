// The files maptool reads, opened as the map loader opens a map: a file
// that does not open (a directory among them) or whose reads fail is named
// with the loader's words and the system's reason,
//     maps/level.fmp: cannot open the file: No such file or directory
// so that every command fails alike on the same file.
#pragma once

#include <string>

namespace maptool {

// Why `path` does not open for reading, "cannot open the file: REASON", or
// "" when it opens; for a file that another library then opens itself
// (Allegro's packed-file calls).
std::string why_not_open(const std::string &path);
// Throws Failure, as above, unless `path` opens for reading.
void check_opens(const std::string &path);

// "PATH: cannot read the file: REASON", REASON the system's for errno
// value `error_number`.
std::string cannot_read(const std::string &path, int error_number);

}  // namespace maptool

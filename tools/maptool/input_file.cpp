// Files that maptool checks for itself, by the reader's opening rules.
#include "input_file.h"

#include <cerrno>
#include <cstring>

#include "errors.h"
#include "file.h"

namespace maptool {

// Opens the file only to see whether it can be opened, and closes it at once.
std::string why_not_open(const std::string &path) {
    const int fd = fmp::file::open_for_reading(path.c_str());
    if (fd >= 0) {
        fmp::file::close_file(fd);
        return "";
    }
    // Nothing between the failed open and this use of errno may make a system call, or the reason
    // could change.
    fmp::core::Error error;
    fmp::file::cannot_open(errno, error);
    return error.text;
}

void check_opens(const std::string &path) {
    if (const std::string why = why_not_open(path); !why.empty()) throw Failure(path + ": " + why);
}

// The caller passes errno in, saved before later calls can overwrite it.
std::string cannot_read(const std::string &path, int error_number) {
    fmp::core::Error error;
    fmp::file::cannot_read(error_number, error);
    return path + ": " + error.text;
}

}  // namespace maptool

// Whole files and streams, through the reader's opening rules.
#include "read_file.h"

#include "error.h"

namespace fmp::tiled {

namespace {

// Turns the reader's error into this library's, with the path in front; it never returns, so
// callers need no branch after it.
[[noreturn]] void fail(const std::string &path, const fmp::core::Error &error) {
    throw Error(FMP_TILED_ERR_OPEN, path + ": " + error.text);
}

}  // namespace

std::string read_whole_file(const std::string &path) {
    std::string bytes;
    fmp::core::Error error;
    if (fmp::file::read_file(path.c_str(), bytes, error) != 0) fail(path, error);
    return bytes;
}

// The caller owns the returned stream, and it is never null: a failed open throws instead.
fmp::file::Stream open_input(const std::string &path) {
    fmp::core::Error error;
    fmp::file::Stream stream = fmp::file::open_stream(path.c_str(), error);
    if (!stream) fail(path, error);
    return stream;
}

}  // namespace fmp::tiled

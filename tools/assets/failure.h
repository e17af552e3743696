// What stops make_assets: a Failure carries the whole message, which main
// prints on stderr before it ends with status 1.
#pragma once

#include <stdexcept>
#include <string>

namespace assets {

// Anything that stops the build of the files, with its message.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws "FILE:LINE: what", about a line of a source file.
[[noreturn]] inline void fail_at(const std::string &file, int line_number,
                                 const std::string &what) {
    throw Failure(file + ":" + std::to_string(line_number) + ": " + what);
}

}  // namespace assets

// How a command stops short: a mistake of the user's, or a failure.
#pragma once

#include <stdexcept>

namespace maptool {

// The user asked for something that cannot be done as asked: the program
// prints the message and a short usage, and exits with status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Something failed on the way (a map, a file, memory): the program prints
// the message and exits with status 1.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace maptool

// What `maptool --version` prints: the tool's version and that of the
// libraries it runs with.
#pragma once

#include <ostream>

namespace maptool {

// "maptool 0.1.0", then a line naming the module's and the reader's
// versions as the libraries give them (the same, unless a library of
// another version is linked).
void print_versions(std::ostream &out);

}  // namespace maptool

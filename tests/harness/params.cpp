/*
 * Turns a printed test parameter into a name in one pass, holding back each separator until a
 * letter or digit follows it.
 */
#include "harness/params.h"

#include <cctype>

namespace harness {

std::string NameOf(const std::string &printed) {
    std::string name;
    bool gap = false;
    for (const char c : printed) {
        // The cast matters because isalnum is undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            gap = true;
            continue;
        }
        // Waiting for the next kept character drops a trailing run, and the empty test drops a
        // leading one.
        if (gap && !name.empty()) name += '_';
        gap = false;
        name += c;
    }
    return name;
}

}  // namespace harness

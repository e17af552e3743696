#include "versions.h"

#include <string>

#include "fmp.h"
#include "tilemap.h"

namespace maptool {

namespace {

// "0.1.0" of a version as one int (TILEMAP_VERSION_OF, FMP_VERSION_OF).
std::string version_text(int version) {
    return std::to_string(version / 1000000) + "." + std::to_string(version / 1000 % 1000) + "." +
           std::to_string(version % 1000);
}

}  // namespace

void print_versions(std::ostream &out) {
    // The tool is built with the module, from the same source: its version
    // is the module header's.
    out << "maptool " << TILEMAP_VERSION_STRING << "\n"
        << "libraries: tilemap " << version_text(MapVersion()) << ", fmp "
        << version_text(fmp_version()) << "\n";
}

}  // namespace maptool

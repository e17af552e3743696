#include "mapfile.h"

#include <allegro.h>

#include <cerrno>
#include <cstring>

#include "core.h"
#include "errors.h"
#include "input_file.h"

namespace maptool {

namespace {

// Packed mode refuses a file without Allegro's signature, so a plain open follows. When both fail
// the result is null and `packed` is false.
PACKFILE *open_like_the_loader(const std::string &path, bool &packed) {
    PACKFILE *file = pack_fopen(path.c_str(), "rp");
    packed = file != nullptr;
    if (!file) file = pack_fopen(path.c_str(), "r");
    return file;
}

}  // namespace

MapFile read_map_file(const std::string &path, size_t limit) {
    MapFile map;
    // As the loader: a name that does not open as a file fails so, with the
    // system's reason, unless it may name an object in a datafile.
    if (path.find('#') == std::string::npos) check_opens(path);
    errno = 0;
    PACKFILE *file = open_like_the_loader(path, map.packed);
    if (!file)
        throw Failure(path + ": " + fmp::core::lead::kCannotOpen + ": " +
                      std::string(errno ? std::strerror(errno) : "unknown reason"));
    unsigned char buffer[1 << 16];
    for (;;) {
        const long got = pack_fread(buffer, long(sizeof buffer), file);
        if (got > 0) map.bytes.insert(map.bytes.end(), buffer, buffer + got);
        if (map.bytes.size() > limit) {
            pack_fclose(file);
            throw Failure(path + ": the file holds more than " + std::to_string(limit) +
                          " bytes, too many to inspect");
        }
        if (got < long(sizeof buffer)) break;
    }
    const bool failed = pack_ferror(file) != 0;
    const int reason = errno ? errno : EIO;
    pack_fclose(file);
    if (failed) throw Failure(cannot_read(path, reason));
    return map;
}

}  // namespace maptool

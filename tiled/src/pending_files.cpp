/*
 * Reserves an output by creating an empty sibling with ".part" added, then renames the reserved
 * files over their targets on commit; the list holds what the destructor must still delete.
 */
#include "pending_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "error.h"

namespace fmp::tiled {

PendingFiles::~PendingFiles() {
    std::error_code ignored;
    for (const auto &file : files_) std::filesystem::remove(file.second, ignored);
}

std::string PendingFiles::add(const std::string &path) {
    const std::string temporary = path + ".part";
    std::FILE *f = std::fopen(temporary.c_str(), "wb");
    if (!f) throw Error(FMP_TILED_ERR_WRITE, path + ": cannot be written: " + std::strerror(errno));
    std::fclose(f);
    // Recorded only once the file exists, so a failed open leaves nothing to remove.
    files_.emplace_back(path, temporary);
    return temporary;
}

void PendingFiles::commit() {
    for (const auto &file : files_) {
        std::error_code error;
        std::filesystem::rename(file.second, file.first, error);
        if (error)
            throw Error(FMP_TILED_ERR_WRITE,
                        file.first + ": cannot be written: " + error.message());
    }
    // Reached only when every rename succeeded; after a throw the list stays, and the destructor
    // deletes the temporaries still there.
    files_.clear();
}

}  // namespace fmp::tiled

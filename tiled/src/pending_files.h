// Output files written whole or not at all: each under a temporary name
// beside its own, all renamed into place only once every one is written.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fmp::tiled {

class PendingFiles {
  public:
    PendingFiles() = default;
    PendingFiles(const PendingFiles &) = delete;
    PendingFiles &operator=(const PendingFiles &) = delete;
    ~PendingFiles();  // removes whatever was not renamed into place

    // The temporary path to write `path` to, checked to be writable; an
    // Error naming `path` when it is not.
    std::string add(const std::string &path);

    // Renames every file into place, in the order added; an Error when one
    // cannot take its place.
    void commit();

  private:
    std::vector<std::pair<std::string, std::string>> files_;  // final path, temporary path
};

}  // namespace fmp::tiled

/*
 * Creates uniquely named directories under /tmp and deletes them with their contents when the
 * owning object ends; a TempFile is a path inside a directory of its own.
 */
#include "harness/files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace harness {

TempDir::TempDir(const std::string &prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    // mkdtemp replaces the six X characters in the string's own buffer; the length stays the same.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
    dir_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

// The path is built from dir_, which the class must therefore declare before path_.
TempFile::TempFile(const std::string &name) : path_(dir_.path(name)) {}

bool TempFile::write(const void *data, size_t size) const {
    FILE *f = std::fopen(path_.c_str(), "wb");
    if (!f) return false;
    // A zero size skips fwrite, so null data is fine and leaves an empty file.
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace harness

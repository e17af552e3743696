// Temporary files and directories that the tests write and remove again.
#pragma once

#include <cstddef>
#include <string>

namespace harness {

// A fresh directory under /tmp, named after `prefix`, removed with all it
// holds afterwards.
class TempDir {
  public:
    explicit TempDir(const std::string &prefix = "tilemap-test");
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return dir_; }
    // Where the directory keeps a file called `name`.
    std::string path(const std::string &name) const { return dir_ + "/" + name; }

  private:
    std::string dir_;
};

// Makes a file in a fresh temporary directory and removes it afterwards.
class TempFile {
  public:
    explicit TempFile(const std::string &name = "map.fmp");
    const std::string &path() const { return path_; }
    bool write(const void *data, size_t size) const;

  private:
    TempDir dir_;
    std::string path_;
};

}  // namespace harness

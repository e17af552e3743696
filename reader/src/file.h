// Reading a map file whole, for the reader and the Allegro module alike,
// and the tools' other files by the same rule.
// Reading, not mapping, keeps a load safe from a file that another program
// shortens or rewrites meanwhile: the load sees the bytes that the reads
// returned, which either pass every check or fail them.  Internal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "core.h"

namespace fmp::file {

// Memory for a file's bytes, from malloc: every block it obtains is advised
// for huge pages (see advise_huge_pages).  Empty at first; move-only.
class Buffer {
  public:
    Buffer() = default;
    ~Buffer() { release(); }
    Buffer(Buffer &&other) noexcept;
    Buffer &operator=(Buffer &&other) noexcept;
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;

    unsigned char *data() const { return data_; }
    size_t capacity() const { return capacity_; }
    // At least `size` bytes (one at least), what it held not kept; memory
    // it has already is used again.  False when memory ran out (it is then
    // empty).
    bool reserve(size_t size);
    // At least `size` bytes, what it held kept.  False when memory ran out
    // (it then holds what it held).
    bool grow(size_t size);
    void release();

  private:
    unsigned char *data_ = nullptr;
    size_t capacity_ = 0;
};

// Reads the file open on `fd` whole into `buffer`, after `head`: bytes the
// caller has read from it already, which begin the buffer.  A regular file
// is read in one go as far as it reached when the read began (a file
// shortened meanwhile ends the read early, one that grew is cut there), and
// anything else (a pipe) in pieces until its end.  Returns the bytes read,
// `head` included, or -1 after failing into `error`: memory ran out
// (FMP_ERR_OUTOFMEM) or a read failed (FMP_ERR_READ, the system's reason).
long long read_whole(int fd, std::span<const unsigned char> head, Buffer &buffer,
                     core::Error &error);

// Opens `path` for reading: read-only, never handed to child processes,
// binary where the C library has a text mode.  A descriptor, or -1 (errno).
// A directory fails to open (EISDIR) as it does on other systems: where the
// system opens it, its reads fail, which would tell the user less.
int open_for_reading(const char *path);

// Reads from `fd` until `size` bytes or the end of the file; the number of
// bytes read, or -1 on an error (errno).
long long read_all(int fd, unsigned char *to, size_t size);

// The size of a regular file, or -1 for anything else (a pipe, a device).
long long regular_size(int fd);

int close_file(int fd);

// A descriptor of `path` open for reading (open_for_reading), closed when
// it goes; get() is -1 (errno set) when the file does not open.
class Descriptor {
  public:
    explicit Descriptor(const char *path) : fd_(open_for_reading(path)) {}
    ~Descriptor() {
        if (fd_ >= 0) close_file(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }
    // Hands the descriptor over to the caller.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

// Asks the system to back the whole 2 MiB pages inside [data, data + size)
// with huge pages when they are first touched, where it offers that (Linux's
// transparent huge pages).  A load touches its large buffers once, page by
// page: a few large pages fault far less than thousands of small ones.
// Elsewhere, or for a small buffer, nothing happens.
void advise_huge_pages(void *data, size_t size);

// The failure for a file that does not open, and for one whose reads fail,
// with the system's reason for `error_number` (an errno value).  Neither
// names the file (see core::Error).
int cannot_open(int error_number, core::Error &error);
int cannot_read(int error_number, core::Error &error);

// ---- Other files, for the tools ----
//
// The files a tool reads beside maps (Tiled maps, tilesets, pictures),
// opened by the same rule as a map, so that every program fails alike on
// the same file, with the same sentences.

// The whole file at `path` into `out`; 0, or -1 after failing into `error`
// (the file does not open, or a read failed).
int read_file(const char *path, std::string &out, core::Error &error);

struct StreamCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using Stream = std::unique_ptr<std::FILE, StreamCloser>;
// The file at `path` as a stream to read from, or null after failing into
// `error` (it does not open).
Stream open_stream(const char *path, core::Error &error);

// ---- Writing a file whole ----

// Puts `bytes` into the file at `path` whole or not at all: they go to a new
// file beside it, under a name no other file has, which is written fully,
// synced to the disk and only then renamed over `path`.  A reader of `path`
// meanwhile, or after a crash or a full disk, finds the old file or the new
// one, never a mix.  The rename stays in one folder, hence on one file
// system, where it replaces a file in one step.
//
// A file that `path` names already keeps its permission bits (and, where
// the system lets the caller give it away, its owner); a new one gets 0666
// less the umask, as fopen gives.  A symbolic link is followed: the file it
// points to is replaced and the link stays.  No bytes make an empty file.
//
// Returns 0, or -1 after failing into `error` (FMP_ERR_WRITE and the
// system's reason, as in "cannot be written: No space left on device";
// FMP_ERR_OUTOFMEM when memory runs out), with the old file as it was and no
// new file left behind: `path` is a directory, is no regular file, its
// folder does not exist or cannot be written, or the disk fills.  As every
// sentence of core::Error, the text does not name the file: the caller
// puts `path` first.
int write_whole(const char *path, std::span<const std::uint8_t> bytes, core::Error &error);

}  // namespace fmp::file

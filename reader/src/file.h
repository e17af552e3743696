// Reading a map file whole, for the reader and the Allegro module alike.
// Reading, not mapping, keeps a load safe from a file that another program
// shortens or rewrites meanwhile: the load sees the bytes that the reads
// returned, which either pass every check or fail them.  Internal.
#pragma once

#include <cstddef>

#include "core.h"

namespace fmp::file {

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

}  // namespace fmp::file

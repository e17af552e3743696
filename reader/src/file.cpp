// Whole-file reads with the C library's descriptors, on POSIX and Windows.
#include "file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif
#include <cstdint>

namespace fmp::file {

#if defined(_WIN32)
constexpr int kOpenFlags = O_RDONLY | O_BINARY | O_NOINHERIT;
#else
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC;
#endif

int open_for_reading(const char *path) {
    const int fd = open(path, kOpenFlags);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode)) return fd;
    close(fd);
    errno = EISDIR;
    return -1;
}

long long read_all(int fd, unsigned char *to, size_t size) {
    size_t got = 0;
    while (got < size) {
        // Windows reads at most an unsigned int at a time.
        const size_t want = size - got < (1u << 30) ? size - got : (1u << 30);
        const auto n = read(fd, to + got, static_cast<unsigned>(want));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        got += size_t(n);
    }
    return static_cast<long long>(got);
}

long long regular_size(int fd) {
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    return static_cast<long long>(info.st_size);
}

int close_file(int fd) {
    return close(fd);
}

void advise_huge_pages(void *data, size_t size) {
#if defined(MADV_HUGEPAGE)
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kHuge - 1);
    if (end > begin) madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data, (void)size;
#endif
}

int cannot_open(int error_number, core::Error &error) {
    return error.fail_as(FMP_ERR_OPEN, core::lead::kCannotOpen, "%s", std::strerror(error_number));
}

int cannot_read(int error_number, core::Error &error) {
    return error.fail_as(FMP_ERR_READ, core::lead::kCannotRead, "%s", std::strerror(error_number));
}

}  // namespace fmp::file

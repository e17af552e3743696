// Whole-file reads with the C library's descriptors, on POSIX and Windows.
#include "file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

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

Buffer::Buffer(Buffer &&other) noexcept : data_(other.data_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.capacity_ = 0;
}

Buffer &Buffer::operator=(Buffer &&other) noexcept {
    if (this != &other) {
        release();
        std::swap(data_, other.data_);
        std::swap(capacity_, other.capacity_);
    }
    return *this;
}

bool Buffer::reserve(size_t size) {
    if (data_ && capacity_ >= size) return true;
    release();
    data_ = static_cast<unsigned char *>(std::malloc(std::max<size_t>(size, 1)));
    if (!data_) return false;
    capacity_ = size;
    advise_huge_pages(data_, size);
    return true;
}

bool Buffer::grow(size_t size) {
    if (data_ && capacity_ >= size) return true;
    void *grown = std::realloc(data_, std::max<size_t>(size, 1));
    if (!grown) return false;
    data_ = static_cast<unsigned char *>(grown);
    capacity_ = size;
    advise_huge_pages(data_, size);
    return true;
}

void Buffer::release() {
    std::free(data_);
    data_ = nullptr;
    capacity_ = 0;
}

long long read_whole(int fd, std::span<const unsigned char> head, Buffer &buffer,
                     core::Error &error) {
    const long long regular = regular_size(fd);
    size_t capacity = regular >= 0 ? size_t(regular) : size_t(64) << 10;
    capacity = std::max(capacity, head.size());
    if (!buffer.reserve(capacity))
        return error.fail(FMP_ERR_OUTOFMEM, "the file's %zu bytes", capacity);
    if (!head.empty()) std::memcpy(buffer.data(), head.data(), head.size());
    size_t got = head.size();
    for (;;) {
        const long long n = read_all(fd, buffer.data() + got, capacity - got);
        if (n < 0) return cannot_read(errno, error);
        got += size_t(n);
        if (got < capacity || regular >= 0) return static_cast<long long>(got);
        if (!buffer.grow(2 * capacity))
            return error.fail(FMP_ERR_OUTOFMEM, "the file, longer than %zu bytes", capacity);
        capacity *= 2;
    }
}

int cannot_open(int error_number, core::Error &error) {
    return error.fail_as(FMP_ERR_OPEN, core::lead::kCannotOpen, "%s", std::strerror(error_number));
}

int cannot_read(int error_number, core::Error &error) {
    return error.fail_as(FMP_ERR_READ, core::lead::kCannotRead, "%s", std::strerror(error_number));
}

int read_file(const char *path, std::string &out, core::Error &error) {
    const Descriptor file(path);
    if (file.get() < 0) return cannot_open(errno, error);
    out.clear();
    unsigned char buffer[1 << 16];
    for (;;) {
        const long long got = read_all(file.get(), buffer, sizeof buffer);
        if (got < 0) return cannot_read(errno, error);
        out.append(reinterpret_cast<const char *>(buffer), size_t(got));
        if (got < static_cast<long long>(sizeof buffer)) return 0;
    }
}

Stream open_stream(const char *path, core::Error &error) {
    Descriptor file(path);
    Stream stream(file.get() < 0 ? nullptr : fdopen(file.get(), "rb"));
    if (!stream) {
        cannot_open(errno, error);
        return nullptr;
    }
    file.release();
    return stream;
}

}  // namespace fmp::file

// Whole-file reads with the C library's descriptors, on POSIX and Windows,
// and whole-file writes on POSIX.
#include "file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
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

// ---- Writing a file whole ----

namespace {

int cannot_write(int error_number, core::Error &error) {
    return error.fail(FMP_ERR_WRITE, "%s", std::strerror(error_number));
}

}  // namespace

#if defined(_WIN32)

// Windows replaces a file in one step only through calls of its own
// (ReplaceFile, MoveFileEx), which nothing here uses yet: fail rather than
// write in place.
int write_whole(const char *path, std::span<const std::uint8_t>, core::Error &error) {
    if (!path) return error.fail(FMP_ERR_WRITE, "no file name (a null pointer)");
    return cannot_write(ENOSYS, error);
}

#else

namespace {

// As many links as the system itself follows in one path before ELOOP.
constexpr int kMaxLinks = 40;
// What fopen creates a file with; open takes the umask (and a folder's
// default ACL) off it, as it does for fopen.
constexpr mode_t kNewFileMode = 0666;
// Until the bytes are in, the new file of an existing one is the caller's
// alone; it gets the old file's bits just before the rename.
constexpr mode_t kPrivateMode = 0600;
// Fresh names to try before giving up, should other files take them.
constexpr int kNameAttempts = 100;
// Of the target's name, what the new file's name repeats, so that its name
// stays short of the system's limit whatever the target's.
constexpr size_t kNameKept = 32;

// The folder that `path` lies in: "." for a bare name.
std::string folder_of(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file that `path` leads to through symbolic links, into `target`: the
// link's own target is what a save replaces, so that the link stays one.
// 0, or -1 (errno) when the links loop or one cannot be read.
int follow_links(const char *path, std::string &target) {
    target = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat info;
        if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return 0;
        char link[PATH_MAX];
        const ssize_t n = readlink(target.c_str(), link, sizeof link);
        if (n < 0) return -1;
        if (size_t(n) == sizeof link) {
            errno = ENAMETOOLONG;
            return -1;
        }
        const std::string to(link, size_t(n));
        target = !to.empty() && to.front() == '/' ? to : folder_of(target) + "/" + to;
    }
    errno = ELOOP;
    return -1;
}

// What the target is before the save: nothing yet, or a regular file whose
// bits and owner the new one takes over.
struct Target {
    bool exists = false;
    struct stat info {};
};

int examine(const std::string &target, Target &out, core::Error &error) {
    if (stat(target.c_str(), &out.info) != 0) {
        if (errno == ENOENT) return 0;  // a new file; its folder is tried next
        return cannot_write(errno, error);
    }
    if (S_ISDIR(out.info.st_mode)) return cannot_write(EISDIR, error);
    if (!S_ISREG(out.info.st_mode))
        return error.fail(FMP_ERR_WRITE, "it is no regular file (a device, a pipe or a socket)");
    out.exists = true;
    return 0;
}

// Six characters for a name, different from call to call and from process
// to process; exclusive creation makes them safe, they need only rarely
// repeat.
std::string fresh_suffix() {
    static std::atomic<unsigned long long> calls{0};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    using Bits = unsigned long long;
    Bits mix = (calls.fetch_add(1) + 1) * 0x9E3779B97F4A7C15ull;
    mix ^= Bits(now.tv_sec) << 32 ^ Bits(now.tv_nsec) ^ Bits(getpid()) << 44;
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(6, 'a');
    for (char &c : suffix) {
        mix = mix * 6364136223846793005ull + 1442695040888963407ull;
        c = kLetters[(mix >> 33) % (sizeof kLetters - 1)];
    }
    return suffix;
}

// The new file beside the target, hidden (a dot first) and removed when it
// goes unless it has become the target.
class Scratch {
  public:
    Scratch() = default;
    ~Scratch() {
        if (fd_ >= 0) close(fd_);
        if (!name_.empty()) unlink(name_.c_str());
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

    // Creates it exclusively, as mkstemp does, but with `mode` for open to
    // take the umask off.  0, or -1 (errno).
    int create(const std::string &target, mode_t mode) {
        const std::string stem =
            folder_of(target) + "/." + name_of(target).substr(0, kNameKept) + ".";
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            std::string name = stem + fresh_suffix() + ".tmp";
            fd_ = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd_ >= 0) {
                name_ = std::move(name);
                return 0;
            }
            if (errno != EEXIST) return -1;
        }
        return -1;  // errno is EEXIST
    }
    int fd() const { return fd_; }
    const std::string &name() const { return name_; }
    // Closes the descriptor: 0, or -1 (errno) when the system reports a
    // write that failed late, as some file systems do on close.
    int close_file() {
        const int result = close(fd_);
        fd_ = -1;
        return result;
    }
    // It is the target now: nothing to remove.
    void keep() { name_.clear(); }

  private:
    int fd_ = -1;
    std::string name_;
};

// Every byte, past short writes and interrupted ones.  0, or -1 (errno).
int write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const size_t want = std::min<size_t>(bytes.size(), size_t(1) << 30);
        const ssize_t n = write(fd, bytes.data(), want);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;  // no progress and no reason: never loop on it
            return -1;
        }
        bytes = bytes.subspan(size_t(n));
    }
    return 0;
}

// The old file's owner and bits on the new one.  The owner first, since a
// change of owner clears the set-user-ID bit.  Giving a file away is for
// root alone (and a group for its members): where the system refuses, the
// new file stays the caller's, as any program's new file would.
int take_over(int fd, const struct stat &old) {
    if (old.st_uid != geteuid() || old.st_gid != getegid()) {
        if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, uid_t(-1), old.st_gid) != 0) {
            // the new file stays the caller's
        }
    }
    return fchmod(fd, old.st_mode & 07777);
}

// The folder's entries on the disk too, so that a save that has returned
// survives a power cut.  The save has succeeded whatever this gives: the
// file is in place by then, and some file systems refuse to sync a folder.
void sync_folder(const std::string &folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)fsync(fd);
    close(fd);
}

int replace(const std::string &target, std::span<const std::uint8_t> bytes, core::Error &error) {
    Target old;
    if (examine(target, old, error) != 0) return -1;
    Scratch scratch;
    if (scratch.create(target, old.exists ? kPrivateMode : kNewFileMode) != 0 ||
        write_all(scratch.fd(), bytes) != 0 ||
        (old.exists && take_over(scratch.fd(), old.info) != 0) || fsync(scratch.fd()) != 0 ||
        scratch.close_file() != 0 || rename(scratch.name().c_str(), target.c_str()) != 0)
        return cannot_write(errno, error);
    scratch.keep();
    sync_folder(folder_of(target));
    return 0;
}

}  // namespace

int write_whole(const char *path, std::span<const std::uint8_t> bytes, core::Error &error) {
    if (!path) return error.fail(FMP_ERR_WRITE, "no file name (a null pointer)");
    if (!*path) return cannot_write(ENOENT, error);
    try {
        std::string target;
        if (follow_links(path, target) != 0) return cannot_write(errno, error);
        return replace(target, bytes, error);
    } catch (const std::bad_alloc &) {
        return error.fail(FMP_ERR_OUTOFMEM, "the file's name");
    }
}

#endif

}  // namespace fmp::file

// Whole files and streams, through the reader's opening rules.
#include "read_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "error.h"
#include "file.h"

namespace fmp::tiled {

namespace {

[[noreturn]] void fail_to_open(const std::string &path, int error_number) {
    throw Error(FMP_TILED_ERR_OPEN,
                path + ": " + fmp::core::lead::kCannotOpen + ": " + std::strerror(error_number));
}

[[noreturn]] void fail_to_read(const std::string &path, int error_number) {
    throw Error(FMP_TILED_ERR_OPEN,
                path + ": " + fmp::core::lead::kCannotRead + ": " + std::strerror(error_number));
}

// A descriptor of `path` open for reading, closed when it goes.
class Descriptor {
  public:
    explicit Descriptor(const std::string &path) : fd_(fmp::file::open_for_reading(path.c_str())) {
        if (fd_ < 0) fail_to_open(path, errno);
    }
    ~Descriptor() {
        if (fd_ >= 0) fmp::file::close_file(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }
    // Hands the descriptor over to the caller.
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

}  // namespace

std::string read_whole_file(const std::string &path) {
    const Descriptor file(path);
    std::string bytes;
    unsigned char buffer[1 << 16];
    for (;;) {
        const long long got = fmp::file::read_all(file.get(), buffer, sizeof buffer);
        if (got < 0) fail_to_read(path, errno);
        bytes.append(reinterpret_cast<const char *>(buffer), std::size_t(got));
        if (got < static_cast<long long>(sizeof buffer)) return bytes;
    }
}

InputFile open_input(const std::string &path) {
    Descriptor file(path);
    InputFile stream(fdopen(file.get(), "rb"));
    if (!stream) fail_to_open(path, errno);
    file.release();
    return stream;
}

}  // namespace fmp::tiled

#include "picture_file.h"

#include <png.h>
#include <stb_image.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "error.h"
#include "read_file.h"

namespace fmp::tiled {

namespace {

// PNG goes to libpng, as it always has, so that its pictures stay exactly
// as they were read before the other formats came.
bool starts_as_png(const std::string &path) {
    std::array<png_byte, 8> head{};
    const fmp::file::Stream file = open_input(path);
    return std::fread(head.data(), 1, head.size(), file.get()) == head.size() &&
           png_sig_cmp(head.data(), 0, head.size()) == 0;
}

// The bytes handed to stb_image as it asks for them.  stb_image reads past
// the end of a file that is cut short as if zeros followed, and so decodes
// a cut BMP, GIF or TGA without a word; a request for bytes when none are
// left is how such a file shows.
struct Source {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
    bool asked_past_end = false;

    std::size_t left() const { return bytes.size() - at; }

    static int read(void *user, char *data, int size) {
        Source &s = *static_cast<Source *>(user);
        const std::size_t n = std::min(std::size_t(std::max(size, 0)), s.left());
        if (size > 0 && n == 0) s.asked_past_end = true;
        std::memcpy(data, s.bytes.data() + s.at, n);
        s.at += n;
        return int(n);
    }
    static void skip(void *user, int n) {
        Source &s = *static_cast<Source *>(user);
        if (n > 0 && std::size_t(n) > s.left()) s.asked_past_end = true;
        s.at += std::min(std::size_t(std::max(n, 0)), s.left());
    }
    static int eof(void *user) { return static_cast<Source *>(user)->left() == 0; }
};

struct StbFree {
    void operator()(stbi_uc *pixels) const { stbi_image_free(pixels); }
};

[[noreturn]] void fail(const std::string &name, const std::string &problem) {
    throw Error(FMP_TILED_ERR_CONTENT, name + ": " + problem);
}

// The picture's size from its header, checked before the decoder
// allocates anything of that size.
void check_header(std::span<const std::uint8_t> bytes, const std::string &name,
                  std::size_t max_pixels) {
    int width = 0, height = 0, channels = 0;
    if (bytes.size() > std::size_t(INT_MAX) ||
        !stbi_info_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channels))
        fail(name, std::string("not a ") + kPictureFormats + " picture");
    check_picture_size(name, (unsigned long)width, (unsigned long)height);
    if (std::size_t(width) * std::size_t(height) > max_pixels)
        fail(name, "the picture of " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels is more than the " + std::to_string(max_pixels) +
                       " pixels read here");
}

}  // namespace

Rgba decode_picture(std::span<const std::uint8_t> bytes, const std::string &name,
                    std::size_t max_pixels) {
    check_header(bytes, name, max_pixels);
    Source source{bytes};
    const stbi_io_callbacks io{&Source::read, &Source::skip, &Source::eof};
    int width = 0, height = 0, channels = 0;
    const std::unique_ptr<stbi_uc, StbFree> pixels(
        stbi_load_from_callbacks(&io, &source, &width, &height, &channels, 4));
    if (source.asked_past_end) fail(name, "the picture is cut short: the file ends inside it");
    if (!pixels) fail(name, std::string("cannot read the picture: ") + stbi_failure_reason());
    check_picture_size(name, (unsigned long)width, (unsigned long)height);
    Rgba picture = blank_rgba(width, height);
    std::memcpy(picture.pixels.data(), pixels.get(), picture.pixels.size());
    return picture;
}

Rgba read_picture(const std::string &path) {
    if (starts_as_png(path)) return read_png(path);
    const std::string bytes = read_whole_file(path);
    return decode_picture({reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()},
                          path);
}

}  // namespace fmp::tiled

/*
 * Uses libpng's simplified API, where one png_image carries the state of a whole read or write and
 * its error text. A read takes the header first, checks the size, and only then allocates and
 * decodes. The size check and the blank picture also serve the stb_image decoder, so both paths
 * keep one limit.
 */
#include "png_file.h"

#include <png.h>

#include <memory>

#include "error.h"
#include "read_file.h"

namespace fmp::tiled {

namespace {

struct ImageFree {
    void operator()(png_image *image) const { png_image_free(image); }
};

}  // namespace

void check_picture_size(const std::string &path, unsigned long width, unsigned long height) {
    // The sides are tested before the product: 32768 x 8192 is exactly 2^28 pixels and passes,
    // 32768 x 8193 does not.
    if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
        std::size_t(width) * height > kMaxPicturePixels)
        throw Error(FMP_TILED_ERR_CONTENT, path + ": the picture of " + std::to_string(width) +
                                               " x " + std::to_string(height) +
                                               " pixels is larger than " +
                                               std::to_string(kMaxPictureSide) + " on a side");
}

Rgba blank_rgba(int width, int height) {
    Rgba picture;
    picture.width = width;
    picture.height = height;
    // Widened to size_t before multiplying; 3 x 2 pixels take 24 bytes.
    picture.pixels.assign(std::size_t(width) * height * 4, 0);
    return picture;
}

Rgba read_png(const std::string &path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Frees libpng's state on every way out, after a thrown Error has copied image.message.
    const std::unique_ptr<png_image, ImageFree> release(&image);
    const fmp::file::Stream file = open_input(path);
    if (!png_image_begin_read_from_stdio(&image, file.get()))
        throw Error(FMP_TILED_ERR_CONTENT,
                    path + ": cannot read the PNG picture: " + image.message);
    check_picture_size(path, image.width, image.height);
    // Replaces the file's own format, which the header read filled in, so that libpng converts to
    // four bytes a pixel, as the buffer expects.
    image.format = PNG_FORMAT_RGBA;
    Rgba picture = blank_rgba(int(image.width), int(image.height));
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr))
        throw Error(FMP_TILED_ERR_CONTENT,
                    path + ": cannot read the PNG picture: " + image.message);
    return picture;
}

void write_png(const std::string &path, const Rgba &picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_RGBA;
    const std::unique_ptr<png_image, ImageFree> release(&image);
    if (!png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, nullptr))
        throw Error(FMP_TILED_ERR_WRITE, path + ": cannot write the PNG picture: " + image.message);
}

}  // namespace fmp::tiled

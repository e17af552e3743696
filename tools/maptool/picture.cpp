#include "picture.h"

#include <loadpng.h>

#include <cerrno>
#include <cstring>

#include "errors.h"

namespace maptool {

namespace {

// Stops load_bitmap converting, for the duration of one load.
class NativeDepth {
  public:
    NativeDepth() : previous_(get_color_conversion()) { set_color_conversion(COLORCONV_NONE); }
    ~NativeDepth() { set_color_conversion(previous_); }
    NativeDepth(const NativeDepth &) = delete;
    NativeDepth &operator=(const NativeDepth &) = delete;

  private:
    int previous_;
};

// The colour of pixel (x, y) of `bmp` at its own depth, as 8-bit red, green
// and blue; `palette` gives the colours of an 8-bit picture.
Rgb colour_at(BITMAP *bmp, const RGB *palette, int x, int y) {
    const int depth = bitmap_color_depth(bmp), c = getpixel(bmp, x, y);
    if (depth == 8) {
        const RGB &p = palette[c & 255];
        return {_rgb_scale_6[p.r & 63], _rgb_scale_6[p.g & 63], _rgb_scale_6[p.b & 63]};
    }
    return {getr_depth(depth, c), getg_depth(depth, c), getb_depth(depth, c)};
}

std::string reason() {
    return errno ? std::strerror(errno) : "unknown reason";
}

}  // namespace

BitmapPtr make_bitmap(int w, int h, const std::string &what) {
    BitmapPtr bmp(create_bitmap(w, h));
    if (!bmp)
        throw Failure("no memory for " + what + " of " + std::to_string(w) + " x " +
                      std::to_string(h) + " pixels");
    return bmp;
}

BitmapPtr load_picture(const std::string &path) {
    PALETTE palette;
    std::memcpy(palette, default_palette, sizeof palette);
    errno = 0;
    BitmapPtr native;
    {
        const NativeDepth keep;
        native.reset(load_bitmap(path.c_str(), palette));
    }
    if (!native) throw Failure(path + ": cannot read the picture: " + reason());
    BitmapPtr picture = make_bitmap(native->w, native->h, "the picture " + path);
    for (int y = 0; y < native->h; ++y)
        for (int x = 0; x < native->w; ++x) {
            const Rgb c = colour_at(native.get(), palette, x, y);
            putpixel(picture.get(), x, y, makecol(c.r, c.g, c.b));
        }
    return picture;
}

// A 32-bit bitmap goes into a PNG with its fourth byte as alpha, which the
// drawing leaves 0: fully transparent.  A 24-bit copy makes an opaque one.
int save_opaque_png(const std::string &path, BITMAP *bmp, const RGB *palette) {
    if (bitmap_color_depth(bmp) != 32) return save_png(path.c_str(), bmp, palette);
    BitmapPtr copy(create_bitmap_ex(24, bmp->w, bmp->h));
    if (!copy) throw Failure("no memory for a 24-bit copy of the picture");
    blit(bmp, copy.get(), 0, 0, 0, 0, bmp->w, bmp->h);
    return save_png(path.c_str(), copy.get(), palette);
}

void save_picture(const std::string &path, PictureFormat format, BITMAP *bmp, const RGB *palette) {
    errno = 0;
    const int result = format == PictureFormat::kPng ? save_opaque_png(path, bmp, palette)
                                                     : save_bmp(path.c_str(), bmp, palette);
    if (result != 0) throw Failure(path + ": cannot write the picture: " + reason());
}

}  // namespace maptool

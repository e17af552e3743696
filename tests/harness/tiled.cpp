/*
 * Runs Tiled's programs without a display, decodes PNG files with libpng's simplified reader, and
 * compares two decoded pictures. Both comparisons reduce a pixel with on_black, so they agree on
 * which pixels differ whatever colour a fully transparent pixel carries.
 */
#include "tiled.h"

#include <png.h>

#include <algorithm>
#include <sstream>

#include "files.h"

namespace harness {

ProgramRun run_tiled_tool(const std::string &program, const std::vector<std::string> &args) {
    // Named locals, so both directories outlast the program: run_program waits for it before they
    // are destroyed.
    const TempDir home("tiled-home"), runtime("tiled-runtime");
    return run_program(
        program, args,
        {"QT_QPA_PLATFORM=offscreen", "HOME=" + home.path(), "XDG_RUNTIME_DIR=" + runtime.path()});
}

RgbaPicture read_png_rgba(const std::string &path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    RgbaPicture picture;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << path << ": " << image.message;
        return picture;
    }
    // Set before PNG_IMAGE_SIZE, which works from the format: with RGBA the buffer gets width x
    // height x 4 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> px(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) {
        ADD_FAILURE() << path << ": " << image.message;
        png_image_free(&image);
        return picture;
    }
    picture.w = int(image.width);
    picture.h = int(image.height);
    picture.px = std::move(px);
    return picture;
}

namespace {

// One pixel laid over black, as 0xRRGGBB.
unsigned on_black(const RgbaPicture &p, std::size_t i) {
    const std::uint8_t *c = &p.px[i * 4];
    unsigned rgb = 0;
    // Adding 127 rounds to the nearest value: 255 at alpha 128 gives (32640 + 127) / 255 = 128.
    for (int k = 0; k < 3; ++k) rgb = rgb << 8 | unsigned((c[k] * c[3] + 127) / 255);
    return rgb;
}

}  // namespace

::testing::AssertionResult SameOnBlack(const RgbaPicture &got, const RgbaPicture &want) {
    // Must come first, as one index i addresses both pictures below.
    if (got.w != want.w || got.h != want.h)
        return ::testing::AssertionFailure() << "the picture is " << got.w << " x " << got.h
                                             << ", not " << want.w << " x " << want.h;
    std::ostringstream first;
    std::size_t differ = 0;
    for (std::size_t i = 0; i < std::size_t(got.w) * got.h; ++i) {
        const unsigned g = on_black(got, i), w = on_black(want, i);
        if (g == w) continue;
        // Counts each differing pixel but describes only the first five.
        if (++differ <= 5)
            first << std::hex << "\n  (" << std::dec << i % got.w << ", " << i / got.w
                  << "): " << std::hex << g << " instead of " << w;
    }
    if (differ == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::dec << differ << " pixels differ:" << first.str();
}

std::size_t PixelsDifferingOnBlack(const RgbaPicture &a, const RgbaPicture &b) {
    // The larger area stands for "all pixels": 4 x 3 against 2 x 5 gives 12.
    if (a.w != b.w || a.h != b.h) return std::size_t(std::max(a.w * a.h, b.w * b.h));
    std::size_t differ = 0;
    for (std::size_t i = 0; i < std::size_t(a.w) * a.h; ++i)
        differ += on_black(a, i) != on_black(b, i);
    return differ;
}

}  // namespace harness

// Tileset pictures in each format maptool import reads: the same small
// tileset written here as PNG (libpng), BMP and TGA (byte by byte), GIF
// and JPEG (ImageMagick's convert), imported, and the FMP maps compared
// with the PNG import's.  Then pictures that are cut short, of no format
// read, or whose forged headers claim a huge size.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "harness/files.h"
#include "harness/process.h"
#include "error.h"
#include "picture_file.h"

namespace {

namespace tiled = fmp::tiled;
using Bytes = std::vector<std::uint8_t>;

constexpr int kTile = 8, kColumns = 4, kRows = 2;
constexpr int kWidth = kTile * kColumns, kHeight = kTile * kRows;

// Each tile its own colours (x and the upper and lower halves apart too),
// some pixels clear (0, 0, 0, 0, as GIF gives
// them back) and some of the tileset's `trans` colour, in few enough
// colours for GIF's palette.
tiled::Rgba tileset_picture() {
    tiled::Rgba picture = tiled::blank_rgba(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int t = x / kTile + kColumns * (y / kTile);
            std::uint8_t *p = picture.at(x, y);
            if ((x + 2 * y + t) % 7 == 0) continue;  // clear
            if ((x + y) % 5 == 0)
                p[0] = 255, p[1] = 0, p[2] = 255;  // the trans colour
            else
                p[0] = std::uint8_t(40 + x % kTile * 24), p[1] = std::uint8_t(t * 30 + 10),
                p[2] = y % kTile < kTile / 2 ? 60 : 200;
            p[3] = 255;
        }
    return picture;
}

void write_bytes(const std::string &path, const Bytes &bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes read_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void put16(Bytes &b, unsigned v) {
    b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
}
void put32(Bytes &b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A 32-bit BMP: BITMAPINFOHEADER, rows bottom up, blue green red alpha.
Bytes bmp_of(const tiled::Rgba &p) {
    const std::uint32_t data = 14 + 40, size = data + std::uint32_t(p.pixels.size());
    Bytes b = {'B', 'M'};
    put32(b, size), put32(b, 0), put32(b, data);
    put32(b, 40), put32(b, std::uint32_t(p.width)), put32(b, std::uint32_t(p.height));
    put16(b, 1), put16(b, 32), put32(b, 0), put32(b, std::uint32_t(p.pixels.size()));
    put32(b, 2835), put32(b, 2835), put32(b, 0), put32(b, 0);
    for (int y = p.height - 1; y >= 0; --y)
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t *c = p.at(x, y);
            b.insert(b.end(), {c[2], c[1], c[0], c[3]});
        }
    return b;
}

// A 32-bit true-colour TGA, top row first; run-length coded (runs of equal
// pixels as run packets, lone pixels as raw packets) when `rle`.
Bytes tga_of(const tiled::Rgba &p, bool rle) {
    Bytes b = {0, 0, std::uint8_t(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(b, unsigned(p.width)), put16(b, unsigned(p.height));
    b.insert(b.end(), {32, 0x28});  // 8 alpha bits, top-left origin
    const auto bgra = [&](std::size_t i) {
        const std::uint8_t *c = &p.pixels[i * 4];
        b.insert(b.end(), {c[2], c[1], c[0], c[3]});
    };
    const std::size_t count = p.pixels.size() / 4;
    for (std::size_t i = 0; i < count;) {
        std::size_t run = 1;
        while (rle && i + run < count && run < 128 &&
               std::equal(&p.pixels[i * 4], &p.pixels[i * 4 + 4], &p.pixels[(i + run) * 4]))
            ++run;
        if (rle) b.push_back(std::uint8_t(run > 1 ? 0x80 | (run - 1) : 0));
        bgra(i);
        i += run;
    }
    return b;
}

// ImageMagick's convert of the PNG `from` into `to` in `format` ("GIF",
// "JPEG"), whatever `to` is named.
void convert(const std::string &from, const std::string &format, const std::string &to,
             const std::vector<std::string> &how = {}) {
    std::vector<std::string> args = {from};
    args.insert(args.end(), how.begin(), how.end());
    args.push_back(format + ":" + to);
    const harness::ProgramRun run = harness::run_program("/usr/bin/convert", args);
    ASSERT_EQ(run.status, 0) << run;
}

class Work {
  public:
    std::string path(const std::string &name) const { return dir_.path(name); }

    // The map of one layer over every tile of the tileset in `picture`.
    std::string map_of(const std::string &picture) const {
        std::string cells;
        for (int i = 0; i < kColumns * kRows; ++i) cells += (i ? "," : "") + std::to_string(i + 1);
        const std::string map = path("map-" + picture + ".tmx");
        std::ofstream(map)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" "
               "orientation=\"orthogonal\" renderorder=\"right-down\" width=\"4\" height=\"2\" "
               "tilewidth=\"8\" tileheight=\"8\" infinite=\"0\">\n <tileset firstgid=\"1\" "
               "name=\"tiles\" tilewidth=\"8\" tileheight=\"8\" tilecount=\"8\" columns=\"4\">\n"
               "  <image source=\""
            << picture << "\" trans=\"ff00ff\" width=\"32\" height=\"16\"/>\n </tileset>\n"
            << " <layer id=\"1\" name=\"ground\" width=\"4\" height=\"2\">\n  <data "
               "encoding=\"csv\">"
            << cells << "</data>\n </layer>\n</map>\n";
        return map;
    }

    // maptool import of the map over `picture`.
    harness::ProgramRun import(const std::string &picture) const {
        return harness::run_program(MAPTOOL, {"import", map_of(picture), path(picture + ".fmp")});
    }

    // The FMP map imported over `picture`, expecting success.
    Bytes imported(const std::string &picture) const {
        const harness::ProgramRun run = import(picture);
        EXPECT_EQ(run.status, 0) << run;
        return read_bytes(path(picture + ".fmp"));
    }

  private:
    harness::TempDir dir_{"tiled-picture-formats-test"};
};

// ---- The same tileset in every format ------------------------------------------

struct FormatCase {
    std::string name;
    // Writes the tileset picture as `file` beside the PNG `png` in `w`.
    std::function<void(const Work &w, const std::string &png, const std::string &file)> write;
    std::string file;
};

std::vector<FormatCase> format_cases() {
    const auto bytes_of = [](Bytes (*encode)(const tiled::Rgba &)) {
        return [encode](const Work &w, const std::string &, const std::string &file) {
            write_bytes(w.path(file), encode(tileset_picture()));
        };
    };
    const auto gif = [](const Work &w, const std::string &png, const std::string &file) {
        convert(w.path(png), "GIF", w.path(file));
    };
    return {
        {"Bmp", bytes_of(bmp_of), "tiles.bmp"},
        {"Tga", bytes_of([](const tiled::Rgba &p) { return tga_of(p, false); }), "tiles.tga"},
        {"TgaRunLength", bytes_of([](const tiled::Rgba &p) { return tga_of(p, true); }), "rle.tga"},
        {"Gif", gif, "tiles.gif"},
        // The format is told by the bytes, not the name.
        {"BmpNamedPng", bytes_of(bmp_of), "bmp.png"},
        {"GifNamedJpg", gif, "gif.jpg"},
    };
}

class LosslessFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(LosslessFormat, ImportsAsThePngDoes) {
    const Work w;
    tiled::write_png(w.path("tiles.png"), tileset_picture());
    GetParam().write(w, "tiles.png", GetParam().file);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const Bytes want = w.imported("tiles.png");
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(w.imported(GetParam().file), want);
    EXPECT_EQ(tiled::read_picture(w.path(GetParam().file)).pixels, tileset_picture().pixels);
}

INSTANTIATE_TEST_SUITE_P(Pictures, LosslessFormat, ::testing::ValuesIn(format_cases()),
                         [](const auto &info) { return info.param.name; });

// JPEG loses detail: the import is the PNG import of what the decoder
// gives, and that is near the picture written.
TEST(JpegPicture, ImportsAsThePngOfItsDecodedPixels) {
    const Work w;
    tiled::Rgba opaque = tileset_picture();
    for (std::size_t i = 3; i < opaque.pixels.size(); i += 4) opaque.pixels[i] = 255;
    tiled::write_png(w.path("opaque.png"), opaque);
    convert(w.path("opaque.png"), "JPEG", w.path("tiles.jpg"),
            {"-quality", "100", "-sampling-factor", "1x1"});
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const tiled::Rgba decoded = tiled::read_picture(w.path("tiles.jpg"));
    ASSERT_EQ(decoded.width, kWidth);
    ASSERT_EQ(decoded.height, kHeight);
    int worst = 0;
    for (std::size_t i = 0; i < decoded.pixels.size(); ++i)
        worst = std::max(worst, std::abs(decoded.pixels[i] - opaque.pixels[i]));
    EXPECT_LE(worst, 24) << "the decoded JPEG is far from the picture written";
    tiled::write_png(w.path("decoded.png"), decoded);
    EXPECT_EQ(w.imported("tiles.jpg"), w.imported("decoded.png"));
}

// ---- Pictures that are refused -------------------------------------------------

struct RefusedCase {
    std::string name;
    std::function<Bytes(const Work &w)> bytes;
    std::vector<std::string> said;  // in maptool's message, beside the file's name
};

Bytes cut(Bytes b, std::size_t keep) {
    b.resize(keep);
    return b;
}

Bytes with16(Bytes b, std::size_t at, unsigned v) {
    b[at] = std::uint8_t(v), b[at + 1] = std::uint8_t(v >> 8);
    return b;
}

Bytes with32(Bytes b, std::size_t at, std::uint32_t v) {
    return with16(with16(std::move(b), at, v & 0xFFFF), at + 2, v >> 16);
}

Bytes converted_to(const Work &w, const std::string &format, const std::string &file) {
    tiled::write_png(w.path("source.png"), tileset_picture());
    convert(w.path("source.png"), format, w.path(file));
    return read_bytes(w.path(file));
}

std::vector<RefusedCase> refused_cases() {
    const std::string cut_short = "the picture is cut short";
    const std::string too_large = "is larger than 32768 on a side";
    const Bytes bmp = bmp_of(tileset_picture()), tga = tga_of(tileset_picture(), false),
                rle = tga_of(tileset_picture(), true);
    return {
        {"CutBmp", [=](const Work &) { return cut(bmp, bmp.size() - 3); }, {cut_short}},
        {"CutTga", [=](const Work &) { return cut(tga, tga.size() / 2); }, {cut_short}},
        {"CutRunLengthTga", [=](const Work &) { return cut(rle, rle.size() - 1); }, {cut_short}},
        {"CutGif",
         [](const Work &w) {
             const Bytes gif = converted_to(w, "GIF", "cut.gif");
             return cut(gif, gif.size() - 8);
         },
         {cut_short}},
        {"CutJpeg",
         [](const Work &w) {
             const Bytes jpeg = converted_to(w, "JPEG", "cut.jpg");
             return cut(jpeg, jpeg.size() * 2 / 3);
         },
         {}},
        {"Text",
         [](const Work &) { return Bytes{'h', 'e', 'l', 'l', 'o', '\n'}; },
         {"not a PNG, JPEG, GIF, BMP or TGA picture"}},
        {"Empty",
         [](const Work &) { return Bytes{}; },
         {"not a PNG, JPEG, GIF, BMP or TGA picture"}},
        {"JustTheBmpSignature",
         [](const Work &) {
             return Bytes{'B', 'M'};
         },
         {"not a PNG, JPEG, GIF, BMP or TGA picture"}},
        // Within the side limit, past the pixel limit: only the check
        // before decoding keeps the decoder from allocating for it.
        {"HugeBmp",
         [=](const Work &) { return with32(with32(bmp, 18, 30000), 22, 30000); },
         {"30000 x 30000 pixels " + too_large}},
        {"HugeTga",
         [=](const Work &) { return with16(with16(tga, 12, 20000), 14, 20000); },
         {"20000 x 20000 pixels " + too_large}},
        {"HugeGif",
         [](const Work &w) {
             const Bytes gif = converted_to(w, "GIF", "huge.gif");
             return with16(with16(gif, 6, 32768), 8, 32768);
         },
         {"32768 x 32768 pixels " + too_large}},
        {"WiderThanASide",
         [=](const Work &) { return with32(bmp, 18, 40000); },
         {"40000 x 16 pixels " + too_large}},
    };
}

class RefusedPicture : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedPicture, FailsTheImportNamingTheFile) {
    const Work w;
    const Bytes bytes = GetParam().bytes(w);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    write_bytes(w.path("bad.png"), bytes);
    const harness::ProgramRun run = w.import("bad.png");
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_NE(run.err.find("tileset \"tiles\""), std::string::npos) << run;
    EXPECT_NE(run.err.find(w.path("bad.png") + ": "), std::string::npos) << run;
    for (const std::string &part : GetParam().said)
        EXPECT_NE(run.err.find(part), std::string::npos) << part << "\n" << run;
    // The decoder on the bytes alone fails alike, with no crash or leak.
    EXPECT_THROW(tiled::decode_picture(bytes, "bad"), tiled::Error);
}

INSTANTIATE_TEST_SUITE_P(Pictures, RefusedPicture, ::testing::ValuesIn(refused_cases()),
                         [](const auto &info) { return info.param.name; });

}  // namespace

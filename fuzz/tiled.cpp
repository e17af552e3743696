// maptool import's readers on any bytes, taken as a TMX and as a JSON map
// and as layer data in every encoding.  Beside the map lie a tileset
// picture "t.png" (four 8 x 8 tiles, opaque, clear, half-clear and mask-
// coloured pixels) and an external tileset "t.tsx" that uses it, so maps
// that name them go on into the FMP conversion (cutting tiles, flips,
// animations, blocks) when they are small.  The bytes are also decoded as
// a tileset picture (JPEG, GIF, BMP, TGA): the header and size checks on
// every input, the decoding on pictures small enough to decode quickly.
// Every failure must be the bridge's Error (or memory running out), never
// a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "layer_data.h"
#include "picture_file.h"
#include "png_file.h"
#include "read_map.h"
#include "to_fmp.h"

namespace {

namespace tiled = fmp::tiled;
namespace fs = std::filesystem;

// The files a map may name, in a directory of their own for the run.
class Beside {
  public:
    Beside() {
        std::string pattern = (fs::temp_directory_path() / "fuzz-tiled-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir_ = pattern;
        fmp::tiled::Rgba picture = fmp::tiled::blank_rgba(16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                std::uint8_t *p = picture.at(x, y);
                p[0] = std::uint8_t(x * 16), p[1] = std::uint8_t(y * 16), p[2] = 255;
                p[3] = std::uint8_t(x < 8 ? 255 : (y < 8 ? 0 : 128));
                if ((x + y) % 5 == 0) p[0] = 255, p[1] = 0, p[2] = 255, p[3] = 255;
            }
        fmp::tiled::write_png((dir_ / "t.png").string(), picture);
        std::ofstream(dir_ / "t.tsx")
            << "<tileset name=\"x\" tilewidth=\"8\" tileheight=\"8\" tilecount=\"4\" "
               "columns=\"2\"><image source=\"t.png\" width=\"16\" height=\"16\"/></tileset>";
    }
    ~Beside() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string map_path() const { return (dir_ / "map").string(); }

  private:
    fs::path dir_;
};

const Beside kBeside;
const std::string kMapPath = kBeside.map_path();

// Small enough that every input converts quickly.
constexpr long long kCellsConverted = 4096;

template <class F>
void expecting_failures(F &&f) {
    try {
        f();
    } catch (const tiled::Error &) {
    } catch (const std::bad_alloc &) {
    }
}

// Read and converted plainly, and with every option (hidden layers kept,
// what FMP cannot hold composited), which reach other paths.
void read_and_convert(const std::string &text, bool json, const tiled::ReadOptions &options) {
    tiled::Warnings warnings;
    const tiled::Map map = json ? tiled::read_tmj(text, kMapPath, warnings, options)
                                : tiled::read_tmx(text, kMapPath, warnings, options);
    if (1LL * map.width * map.height <= kCellsConverted) tiled::to_fmp(map, warnings, options);
}

void decode_layer_data(const std::string &text) {
    const std::size_t cells = text.size() % 64;
    expecting_failures([&] { fmp::tiled::gids_from_csv(text, cells); });
    for (const char *compression : {"", "zlib", "gzip", "zstd"})
        expecting_failures([&] {
            fmp::tiled::gids_from_base64(text, fmp::tiled::base64_compression(compression), cells);
        });
}

// Pictures of up to 1024 x 1024 pixels, a few megabytes.
constexpr std::size_t kPixelsDecoded = 1 << 20;

void decode_picture(const uint8_t *data, size_t size) {
    expecting_failures([&] {
        fmp::tiled::decode_picture({data, size}, "picture", kPixelsDecoded);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    // The last byte picks the options, so that each input tries one set.
    const tiled::ReadOptions options{.keep_hidden = size && (data[size - 1] & 1),
                                     .exact = size && (data[size - 1] & 2)};
    expecting_failures([&] { read_and_convert(text, false, options); });
    expecting_failures([&] { read_and_convert(text, true, options); });
    decode_layer_data(text);
    decode_picture(data, size);
    return 0;
}

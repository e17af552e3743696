// maptool import's readers on any bytes, taken as a TMX and as a JSON map
// and as layer data in every encoding.  No tileset file or picture exists
// beside the map, so a map with tilesets stops there; one without goes on
// into the FMP conversion when it is small.  Every failure must be an
// ImportError or a DataError (or memory running out), never a crash.
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "tiled/layer_data.h"
#include "tiled/read_map.h"
#include "tiled/to_fmp.h"

namespace {

namespace tiled = maptool::tiled;

// Where no file lies: external tilesets and pictures are never found.
constexpr const char *kMapPath = "/nonexistent-fuzz-dir/map";

// Small enough that every input converts quickly.
constexpr long long kCellsConverted = 4096;

template <class F>
void expecting_failures(F &&f) {
    try {
        f();
    } catch (const tiled::ImportError &) {
    } catch (const maptool::DataError &) {
    } catch (const std::bad_alloc &) {
    }
}

void read_and_convert(const std::string &text, bool json) {
    tiled::Warnings warnings;
    const tiled::Map map = json ? tiled::read_tmj(text, kMapPath, warnings)
                                : tiled::read_tmx(text, kMapPath, warnings);
    if (1LL * map.width * map.height <= kCellsConverted) tiled::to_fmp(map, warnings);
}

void decode_layer_data(const std::string &text) {
    const std::size_t cells = text.size() % 64;
    expecting_failures([&] { maptool::gids_from_csv(text, cells); });
    for (const char *compression : {"", "zlib", "gzip", "zstd"})
        expecting_failures([&] {
            maptool::gids_from_base64(text, maptool::base64_compression(compression), cells);
        });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    expecting_failures([&] { read_and_convert(text, false); });
    expecting_failures([&] { read_and_convert(text, true); });
    decode_layer_data(text);
    return 0;
}

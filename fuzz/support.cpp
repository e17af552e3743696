#include "support.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "allegro_headless.h"

namespace fuzz {

void start_allegro() {
    static const bool started = [] {
        if (!headless::start(false)) broken("Allegro does not start");
        return true;
    }();
    (void)started;
}

void use_screen(int depth) {
    static BITMAP *screens[33] = {};
    if (!screens[depth]) {
        set_color_depth(depth);
        screens[depth] = create_bitmap(64, 48);
        if (!screens[depth]) broken("no memory for the stand-in screen");
    }
    set_color_depth(depth);
    screen = screens[depth];
}

const std::string &scratch_path() {
    static const std::string path = [] {
        const char *dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/tilemap-fuzz-" +
               std::to_string(getpid()) + ".bin";
    }();
    static const struct Remover {
        ~Remover() { std::remove(path.c_str()); }
    } remover;
    return path;
}

void write_scratch(const uint8_t *data, size_t size) {
    FILE *f = std::fopen(scratch_path().c_str(), "wb");
    if (!f) broken("cannot write the scratch file");
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) broken("cannot write the scratch file");
}

std::unique_ptr<unsigned char[]> exact_copy(const uint8_t *data, size_t size, size_t at_least) {
    std::unique_ptr<unsigned char[]> copy(new unsigned char[std::max(size, at_least)]());
    if (size) std::memcpy(copy.get(), data, size);
    return copy;
}

int decode_bytes(const uint8_t *data, size_t size, int (*decode)(const unsigned char *)) {
    if (size < 12) return -1;
    const auto bytes = exact_copy(data, size);
    const uint32_t held = uint32_t(size - 8);
    if (uint32_t(MapGetchksz(&bytes[4])) > held) {
        bytes[4] = uint8_t(held >> 24), bytes[5] = uint8_t(held >> 16);
        bytes[6] = uint8_t(held >> 8), bytes[7] = uint8_t(held);
    }
    return decode(bytes.get());
}

void broken(const char *what) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

namespace {

void check_records() {
    const std::set<const BITMAP *> tiles(abmTiles, abmTiles + (abmTiles ? mapnumblockgfx : 0));
    for (int i = 0; i < mapnumblockstr; ++i) {
        const BLOCKREC &b = mapblockstrpt[i];
        for (const MAPGFX *g : {&b.bg, &b.fg, &b.fg2, &b.fg3})
            if (g->bitmap && !tiles.count(g->bitmap)) broken("a block points at no graphic");
    }
}

void check_cells() {
    const BLOCKREC *first = mapblockstrpt, *end = mapblockstrpt + mapnumblockstr;
    for (int layer = 0; layer < MAP_LAYERS; ++layer) {
        if (!mapmappt[layer]) continue;
        if (MapChangeLayer(layer) != layer) broken("an existing layer cannot be made current");
        for (int row = 0; row < mapheight; ++row)
            for (int column = 0; column < mapwidth; ++column) {
                const BLOCKREC *b = MapGetBlock(column, row);
                if (b < first || b >= end) broken("a cell names no block record");
            }
    }
    if (mapmappt[0]) MapChangeLayer(0);
}

}  // namespace

void check_loaded(bool just_loaded) {
    if (maperror != MAPERR_NONE) broken("a load that succeeded left an error code");
    // Calls after the load may have failed since, each with its reason.
    if (just_loaded && *MapErrorText()) broken("a load that succeeded left an error text");
    if (just_loaded && mappt != mapmappt[0]) broken("layer 0 is not current after a load");
    check_records();
    check_cells();
}

void check_released() {
    if (maperror == MAPERR_NONE || !*MapErrorText()) broken("a failed load gave no reason");
    for (short *layer : mapmappt)
        if (layer) broken("a failed load left a layer");
    if (mappt || mapblockstrpt || abmTiles || mapblockgfxpt || mapanimstrpt || mapcmappt)
        broken("a failed load left part of the map");
}

int Reader::between(int lo, int hi) {
    const unsigned v = byte() | unsigned(byte()) << 8;
    return lo + int(v % unsigned(hi - lo + 1));
}

}  // namespace fuzz

// What a program does with a map once it has loaded: lookups, edits, layer
// switches, animation ticks and every drawing call over windows of any
// position and size, at every screen depth.  The first 256 bytes steer it;
// the rest is the map.  Drawing must keep to its window and give the
// destination back with its clip rectangle as it was.
#include <algorithm>

#include "support.h"

namespace {

constexpr size_t kSteering = 256;

void check_in_map(const BLOCKREC *b) {
    if (b && (b < mapblockstrpt || b >= mapblockstrpt + mapnumblockstr))
        fuzz::broken("a lookup gave no block record");
}

void look_up(fuzz::Reader &in) {
    for (int i = 0; i < 2; ++i) {
        const int x = fuzz::coordinate(in), y = fuzz::coordinate(in);
        check_in_map(MapGetBlockInPixels(x, y));
        const int column = MapGetXOffset(x, y), row = MapGetYOffset(x, y);
        if (column < 0 || column >= std::max(1, int(mapwidth)) || row < 0 ||
            row >= std::max(1, int(mapheight)))
            fuzz::broken("a pixel's cell lies outside the map");
        if (mappt && mapwidth > 0 && mapheight > 0) check_in_map(MapGetBlock(column, row));
    }
    MapGetBlockID(in.between(-2, 300), in.byte() % 9);
}

void edit(fuzz::Reader &in) {
    const int anims = mapanimstrpt ? int(mapanimstrendpt - mapanimstrpt) - 1 : 0;
    const int value = in.between(-anims, std::max(0, mapnumblockstr - 1));
    if (value < 0 || value < mapnumblockstr)
        MapSetBlockInPixels(fuzz::coordinate(in), fuzz::coordinate(in), value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::start_allegro();
    const size_t steering = std::min(size, kSteering);
    fuzz::Reader in(data, steering);
    fuzz::use_screen(fuzz::kDepths[in.byte() % 5]);
    MapFreeMem();
    // The video memory mode makes memory bitmaps here, but MapRestore
    // refills them from the converted graphics.
    const auto decode = in.byte() % 2 ? MapDecodeVRAM : MapDecode;
    if (fuzz::decode_bytes(data + steering, size - steering, decode) != 0) return 0;
    if (mapdepth == 8) MapSetPal8();
    if (in.byte() % 2 && MapGenerateYLookup() != 0) fuzz::broken("no memory for row tables");
    for (int tick = in.byte() % 24; tick > 0; --tick) MapUpdateAnims();
    if (in.byte() % 4 == 0) MapInitAnims();
    for (int round = 0; round < 3; ++round) {
        MapChangeLayer(in.byte() % 9);
        fuzz::draw_window(in, mappt != nullptr);
        look_up(in);
        edit(in);
    }
    MapRestore();
    fuzz::check_loaded(false);
    MapFreeMem();
    return 0;
}

// What a program does with a map once it has loaded: lookups, edits, layer
// switches, animation ticks and every drawing call over windows of any
// position and size, at every screen depth.  The first 256 bytes steer it;
// the rest is the map.  Drawing must keep to its window and give the
// destination back with its clip rectangle as it was.
#include <algorithm>
#include <memory>

#include "support.h"

namespace {

constexpr size_t kSteering = 256;
constexpr int kMarker = 0x5a;  // a value of every depth, for pixels nothing may touch

struct BitmapDeleter {
    void operator()(BITMAP *b) const { destroy_bitmap(b); }
};
using Bitmap = std::unique_ptr<BITMAP, BitmapDeleter>;

// A map pixel: mostly on or near the map, sometimes anywhere a program
// could pass, including past the limits that drawing refuses.
int coordinate(fuzz::Reader &in) {
    const int extent = 2 * std::max({1, mapwidth * mapblockwidth, mapheight * mapblockheight});
    switch (in.byte() % 8) {
        case 0:
            return in.between(0, 1) ? (1 << 29) + in.byte() : -(1 << 29) - in.byte();
        case 1:
            return int(int16_t(in.between(0, 65535)));
        default:
            return in.between(-extent / 4, extent);
    }
}

void check_in_map(const BLOCKREC *b) {
    if (b && (b < mapblockstrpt || b >= mapblockstrpt + mapnumblockstr))
        fuzz::broken("a lookup gave no block record");
}

void look_up(fuzz::Reader &in) {
    for (int i = 0; i < 2; ++i) {
        const int x = coordinate(in), y = coordinate(in);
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
        MapSetBlockInPixels(coordinate(in), coordinate(in), value);
}

void check_row_cell(int column, int row, int, int) {
    if (column < 0 || column >= mapwidth || row < 0 || row >= mapheight)
        fuzz::broken("row drawing called back for a cell outside the map");
}

struct Window {
    int scrollx, scrolly, x, y, w, h;
};

void draw(int kind, BITMAP *dest, const Window &v, fuzz::Reader &in) {
    switch (kind) {
        case 0:
            return MapDrawBG(dest, v.scrollx, v.scrolly, v.x, v.y, v.w, v.h);
        case 1:
            return MapDrawBGT(dest, v.scrollx, v.scrolly, v.x, v.y, v.w, v.h);
        case 2:
            return MapDrawFG(dest, v.scrollx, v.scrolly, v.x, v.y, v.w, v.h, in.byte() % 4);
        case 3: {
            const auto callback = in.byte() % 2 ? check_row_cell : nullptr;
            for (int row = -1; row < v.h / std::max(1, int(mapblockheight)) + 3; ++row)
                MapDrawRow(dest, v.scrollx, v.scrolly, v.x, v.y, v.w, v.h, row, callback);
            return;
        }
        default: {
            Bitmap source(create_bitmap(in.between(1, 96), in.between(1, 96)));
            if (!source) return;
            clear_to_color(source.get(), in.byte());
            Bitmap parallax(MapMakeParallaxBitmap(source.get(), 0));
            if (parallax)
                MapDrawParallax(dest, parallax.get(), v.scrollx, v.scrolly, v.x, v.y, v.w, v.h);
        }
    }
}

// Every pixel of `whole` outside the window (in `dest`'s coordinates,
// `dest` lying at (ox, oy) in `whole`) still holds the marker.
void check_untouched(BITMAP *whole, int ox, int oy, const Window &v) {
    for (int y = 0; y < whole->h; ++y)
        for (int x = 0; x < whole->w; ++x) {
            const int dx = x - ox, dy = y - oy;
            const bool in_window = dx >= v.x && dx < v.x + v.w && dy >= v.y && dy < v.y + v.h &&
                                   dx >= 0 && dy >= 0 && dx < whole->w - 2 * ox &&
                                   dy < whole->h - 2 * oy;
            if (!in_window && getpixel(whole, x, y) != kMarker)
                fuzz::broken("drawing went outside its window");
        }
}

void draw_window(fuzz::Reader &in) {
    const int w = in.between(1, 160), h = in.between(1, 120);
    const int depth = in.byte() % 16 ? mapdepth : fuzz::kDepths[in.byte() % 5];
    const int margin = in.byte() % 2 ? 8 : 0;  // draw into a sub-bitmap in a margin
    Bitmap whole(create_bitmap_ex(depth, w + 2 * margin, h + 2 * margin));
    if (!whole) return;
    Bitmap sub(margin ? create_sub_bitmap(whole.get(), margin, margin, w, h) : nullptr);
    BITMAP *dest = margin ? sub.get() : whole.get();
    if (!dest) return;
    clear_to_color(whole.get(), kMarker);

    const Window v{coordinate(in),    coordinate(in),        in.between(-8, w),
                   in.between(-8, h), in.between(-2, w + 8), in.between(-2, h + 8)};
    const int cl = in.between(0, w), ct = in.between(0, h);
    set_clip_rect(dest, cl, ct, in.between(cl, w), in.between(ct, h));
    set_clip_state(dest, in.byte() % 2);
    int before[5], after[5];
    get_clip_rect(dest, &before[0], &before[1], &before[2], &before[3]);
    before[4] = get_clip_state(dest);

    draw(in.byte() % 5, dest, v, in);

    get_clip_rect(dest, &after[0], &after[1], &after[2], &after[3]);
    after[4] = get_clip_state(dest);
    if (!std::equal(before, before + 5, after)) fuzz::broken("drawing changed the clip rectangle");
    check_untouched(whole.get(), margin, margin, v);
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
        draw_window(in);
        look_up(in);
        edit(in);
    }
    MapRestore();
    fuzz::check_loaded(false);
    MapFreeMem();
    return 0;
}

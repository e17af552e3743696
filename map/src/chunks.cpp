// Decoders of the header, palette, block, animation, graphics and "NOVC"
// chunks.
#include <cstring>

#include "internal.h"

using namespace tilemap;
using namespace fmp::layout;

namespace {

// Takes a copy of a chunk body into *dest, releasing what was there.
int copy_body(unsigned char *&dest, Body c, const char *what) {
    unsigned char *copy = allocate<unsigned char>(c.size);
    if (!copy) return fail(MAPERR_OUTOFMEM, "the %u bytes of the %s", c.size, what);
    std::memcpy(copy, c.data, c.size);
    // The old buffer goes only once the copy is complete, so running out of memory leaves *dest as
    // it was.
    std::free(dest);
    dest = copy;
    return 0;
}

void to_record(const fmp_block &b, BLOCKREC &r) {
    // Zeroes the whole record first, so members not assigned below start at 0 and not with what
    // the allocation held.
    r = BLOCKREC{};
    r.bg.index = b.bg;
    r.fg.index = b.fg;
    r.fg2.index = b.fg2;
    r.fg3.index = b.fg3;
    r.user1 = b.user1;
    r.user2 = b.user2;
    r.user3 = b.user3;
    r.user4 = b.user4;
    r.user5 = b.user5;
    r.user6 = b.user6;
    r.user7 = b.user7;
    // Each flag is stored as 0 or 1 whatever its bit's position: a masked result of 8 becomes 1.
    r.flag0 = b.flags & FMP_FLAG0 ? 1 : 0;
    r.flag1 = b.flags & FMP_FLAG1 ? 1 : 0;
    r.flag2 = b.flags & FMP_FLAG2 ? 1 : 0;
    r.flag3 = b.flags & FMP_FLAG3 ? 1 : 0;
    r.see_through = b.flags & FMP_SEE_THROUGH ? 1 : 0;
    r.stack_next = b.flags & FMP_STACK_NEXT ? 1 : 0;
    r.left_half = b.flags & FMP_LEFT_HALF ? 1 : 0;
    r.right_half = b.flags & FMP_RIGHT_HALF ? 1 : 0;
}

}  // namespace

// Parses into a local header first, so a rejected chunk leaves the globals and a loaded map as
// they were. The block and animation decoders take their counts and record sizes from
// current_header(), so this has to run before them.
int MapDecodeMPHD(const unsigned char *chunk) {
    fmp::core::Header h;
    if (fmp::core::read_header(view_chunk(chunk), h, state.errors) != 0) return failed();
    // A header starts a new map: a loaded one goes, and row tables made for
    // the old geometry would point outside the new one.
    if (map_loaded()) release_map();
    for (auto &rows : mapmaparraypt) release(rows);
    // This pointed at one of the tables just released. While it is null, cell lookups compute
    // their index from mappt.
    maparraypt = nullptr;
    mapislsb = h.lsb ? 1 : 0;
    maptype = h.type;
    mapwidth = short(h.width);
    mapheight = short(h.height);
    mapblockwidth = short(h.block_width);
    mapblockheight = short(h.block_height);
    mapdepth = short(h.depth);
    // Both depths start equal; MapDecodeAGFX sets this one to 8 when it keeps the 8-bit graphics.
    mapaltdepth = mapdepth;
    mapblockstrsize = short(h.record_size);
    mapnumblockstr = short(h.blocks);
    mapnumblockgfx = short(h.graphics);
    mapblockgapx = h.gap_x;
    mapblockgapy = h.gap_y;
    mapblockstaggerx = h.stagger_x;
    mapblockstaggery = h.stagger_y;
    mapclickmask = h.click_mask;
    return 0;
}

// Unlike the block, animation and graphics decoders, this one also accepts a loaded map and
// replaces its palette.
int MapDecodeCMAP(const unsigned char *chunk) {
    const Body c = view_chunk(chunk);
    if (fmp::core::check_palette(c, state.errors) != 0) return failed();
    if (copy_body(mapcmappt, c, "palette") != 0) return -1;
    state.extents.cmap_bytes = c.size;
    Mapconv8to6pal(mapcmappt);
    return 0;
}

// Scales 8-bit components to the 0 to 63 range of Allegro palettes: 255 becomes 63 and 130 becomes
// 32. No length is passed, so `palette` must hold 3 * PAL_SIZE bytes.
void Mapconv8to6pal(const unsigned char *palette) {
    for (int i = 0; i < PAL_SIZE; ++i) {
        mapcmap6bit[i].r = palette[3 * i] >> 2;
        mapcmap6bit[i].g = palette[3 * i + 1] >> 2;
        mapcmap6bit[i].b = palette[3 * i + 2] >> 2;
    }
}

int MapDecodeBKDT(const unsigned char *chunk) {
    if (map_loaded()) return refuse_when_loaded("MapDecodeBKDT");
    const Body c = view_chunk(chunk);
    const fmp::core::Header h = current_header();
    if (fmp::core::check_blocks_chunk(c, h, state.errors) != 0) return failed();
    const int count = h.blocks;
    BLOCKREC *blocks = allocate<BLOCKREC>(size_t(count));
    if (!blocks) return fail(MAPERR_OUTOFMEM, "%d block records", count);
    for (int i = 0; i < count; ++i) {
        fmp_block b;
        // Records lie record_size bytes apart, as the header states: at 32 bytes, record 3 starts
        // at byte 96.
        fmp::core::read_block(c.data + size_t(i) * size_t(h.record_size), h, b);
        to_record(b, blocks[i]);
    }
    std::free(mapblockstrpt);
    mapblockstrpt = blocks;
    // The count has to change together with the array, because MapGetBlockID and the cell checks
    // use it as the array's bound.
    state.extents.blocks = count;
    return 0;
}

int MapDecodeANDT(const unsigned char *chunk) {
    if (map_loaded()) return refuse_when_loaded("MapDecodeANDT");
    const Body c = view_chunk(chunk);
    const fmp::core::Header h = current_header();
    fmp::core::AnimChunk layout;
    if (fmp::core::find_anims(c, h, layout, state.errors) != 0) return failed();
    const int entries = layout.entries, records = layout.records;
    // Both arrays are obtained and filled before either global changes. On an early return Owned
    // frees whichever one was allocated, and the old animations stay.
    Owned<int> sequence(allocate<int>(size_t(entries)));
    Owned<ANIMREC> anims(allocate<ANIMREC>(size_t(records)));
    if (!sequence || !anims)
        return fail(MAPERR_OUTOFMEM, "%d sequence entries and %d records", entries, records);
    for (int i = 0; i < entries; ++i) sequence.get()[i] = fmp::core::read_sequence_entry(c, h, i);
    for (int i = 0; i < records; ++i) fmp::core::read_anim(c, h, layout, i, anims.get()[i]);
    std::free(mapanimseqpt);
    std::free(mapanimstrpt);
    mapanimseqpt = sequence.release();
    mapanimstrpt = anims.release();
    // Points one past the last record, the end of the range that MapInitAnims and MapUpdateAnims
    // step through.
    mapanimstrendpt = mapanimstrpt + records;
    state.extents.sequence = entries;
    state.extents.anims = records;
    // Has to follow the assignments above, since it reads both range pointers from the globals.
    MapInitAnims();
    return 0;
}

// Keeps the graphics of a chunk, lent where the chunk loop allows it.
int keep_graphics(Body c, const char *what) {
    if (state.lending) {
        release(mapblockgfxpt);
        // Only the address is kept, so the chunk's memory has to outlive every use of the lent
        // graphics.
        state.extents.lent_gfx = c.data;
    } else if (copy_body(mapblockgfxpt, c, what) != 0) {
        return -1;
    }
    state.extents.gfx_bytes = c.size;
    return 0;
}

int MapDecodeAGFX(const unsigned char *chunk) {
    if (map_loaded()) return refuse_when_loaded("MapDecodeAGFX");
    // The 8-bit graphics serve screens of 8 bits or less only.
    if (!screen || bitmap_color_depth(screen) > 8) return 0;
    if (keep_graphics(view_chunk(chunk), "8-bit graphics") != 0) return -1;
    // Set only after the graphics are kept, so a failed copy leaves the depth unchanged.
    mapaltdepth = 8;
    return 0;
}

int MapDecodeBGFX(const unsigned char *chunk) {
    if (map_loaded()) return refuse_when_loaded("MapDecodeBGFX");
    // Graphics already kept win, so 8-bit ones decoded earlier are not overwritten. In the
    // opposite order MapDecodeAGFX replaces these, having no such test.
    if (decoded_graphics()) return 0;
    return keep_graphics(view_chunk(chunk), "graphics");
}

int MapDecodeNOVC(const unsigned char *chunk) {
    if (fmp::core::read_text(view_chunk(chunk), mapnovctext, sizeof mapnovctext, state.errors) != 0)
        return failed();
    return 0;
}

// Accepts a chunk and ignores it; the pointer is never read, so it may be null.
int MapDecodeNULL(const unsigned char *) {
    return 0;
}

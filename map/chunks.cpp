// Decoders of the header, palette, block, animation, graphics and "NOVC"
// chunks.
#include <cstring>

#include "internal.h"

using namespace tilemap;
using namespace fmp::layout;

namespace {

// Each decoder turns one chunk into global map variables and records the decoded sizes in
// state.extents, which check_map later compares with the map. The header has to come first, since
// the block and animation decoders depend on its map type, record size and counts. A chunk is
// tested and its memory obtained before stored data is replaced, so a refused chunk leaves the
// earlier data in place. Blocks, animations and graphics are refused once a map is loaded, whereas
// a new header releases that map.
constexpr uint32_t kHeaderMin = mphd::kMinSize;
constexpr uint32_t kHeaderGaps = mphd::kGapsEnd;
constexpr uint32_t kPaletteBytes = kPaletteSize;
constexpr int kBlockFields = block::kReadSize;
constexpr int kAnimRecord = anim::kSize;

// Takes a copy of a chunk body into *dest, releasing what was there.
int copy_body(unsigned char *&dest, ChunkView c, const char *what) {
    unsigned char *copy = allocate<unsigned char>(c.size);
    if (!copy) return fail(MAPERR_OUTOFMEM, "no memory for the %u bytes of the %s", c.size, what);
    std::memcpy(copy, c.body, c.size);
    std::free(dest);
    dest = copy;
    return 0;
}

// Reads the first kBlockFields bytes of r, which the caller must have checked to be there. The
// graphic fields are stored as the file has them; for map type 0 offsets_to_indices converts them
// afterwards.
void read_block(BLOCKREC &b, const unsigned char *r) {
    b.bg.index = MapGetlong(r + block::kBackground);
    b.fg.index = MapGetlong(r + block::kForeground);
    b.fg2.index = MapGetlong(r + block::kForeground2);
    b.fg3.index = MapGetlong(r + block::kForeground3);
    b.user1 = MapGetlong(r + block::kUser1);
    b.user2 = MapGetlong(r + block::kUser2);
    b.user3 = uint16_t(MapGetshort(r + block::kUser3));
    b.user4 = uint16_t(MapGetshort(r + block::kUser4));
    b.user5 = r[block::kUser5];
    b.user6 = r[block::kUser6];
    b.user7 = r[block::kUser7];
    const unsigned flags = r[block::kFlags];
    // The flag byte is taken apart from the lowest bit up: 0x30 sets see_through and stack_next
    // only.
    b.flag0 = flags & 1;
    b.flag1 = flags >> 1 & 1;
    b.flag2 = flags >> 2 & 1;
    b.flag3 = flags >> 3 & 1;
    b.see_through = flags >> 4 & 1;
    b.stack_next = flags >> 5 & 1;
    b.left_half = flags >> 6 & 1;
    b.right_half = flags >> 7 & 1;
}

// Old-format (map type 0) graphic fields are byte offsets into the graphics.
void offsets_to_indices(BLOCKREC &b, int64_t graphic_bytes) {
    // With graphics of 1024 bytes, offset 3072 becomes index 3. The divisor must not be zero,
    // which MapDecodeBKDT ensures for map type 0.
    for (MAPGFX *g : {&b.bg, &b.fg, &b.fg2, &b.fg3})
        g->index = intptr_t(int32_t(g->index) / graphic_bytes);
}

// The fields of a header chunk, read before any of them is stored.
struct Header {
    bool lsb;
    int type, width, height, block_width, block_height, depth, record_size, blocks, graphics;
    int gap_x, gap_y, stagger_x, stagger_y, click_mask;
};

int read_header(ChunkView c, Header &out) {
    // Optional fields must be present whole: the size may not fall among the gap fields, nor one
    // byte past them, where it would halve the next two-byte field.
    if (c.size < kHeaderMin || (c.size > mphd::kGapsBegin && c.size < kHeaderGaps) ||
        c.size == kHeaderGaps + 1)
        return fail(MAPERR_READ, "a header of %u bytes ends inside a field", c.size);
    const unsigned char *h = c.body;
    if (h[mphd::kVersion] > 1)
        return fail(MAPERR_VERSION, "version %d, only 0 and 1 are known", h[mphd::kVersion]);
    if (h[mphd::kMapType] > 3)
        return fail(MAPERR_VERSION, "map type %d, only 0 to 3 are known", h[mphd::kMapType]);
    // The fields are read in the byte order this header names; those past
    // the body's end read as 0.
    const bool lsb = h[mphd::kByteOrder] == 1;
    // The bytes 0x20 0x00 give 32 with lsb set and 8192 without. Values from 0x8000 up become
    // negative, which the range tests below rely on.
    auto field = [&](uint32_t at) {
        return at + 2 > c.size
                   ? 0
                   : int(int16_t(lsb ? h[at + 1] << 8 | h[at] : h[at] << 8 | h[at + 1]));
    };
    const bool gaps = c.size > mphd::kGapsBegin;
    Header r{lsb,
             h[mphd::kMapType],
             field(mphd::kWidth),
             field(mphd::kHeight),
             field(mphd::kBlockWidth),
             field(mphd::kBlockHeight),
             field(mphd::kDepth),
             field(mphd::kRecordSize),
             field(mphd::kBlockCount),
             field(mphd::kGraphicCount),
             field(mphd::kGapX),
             field(mphd::kGapY),
             field(mphd::kStaggerX),
             field(mphd::kStaggerY),
             field(mphd::kClickMask)};
    // Without gap fields the blocks lie edge to edge. The zeros read for the absent fields would
    // otherwise fail the pitch test below.
    if (!gaps) r.gap_x = r.block_width, r.gap_y = r.block_height;
    // Zero is allowed for the map's dimensions and the counts, but not for block sizes or pitches.
    if (r.width < 0 || r.height < 0)
        return fail(MAPERR_READ, "a map of %d x %d blocks", r.width, r.height);
    if (r.block_width <= 0 || r.block_height <= 0)
        return fail(MAPERR_READ, "blocks of %d x %d pixels", r.block_width, r.block_height);
    if (r.gap_x <= 0 || r.gap_y <= 0)
        return fail(MAPERR_READ, "a block pitch of %d x %d pixels", r.gap_x, r.gap_y);
    if (r.blocks < 0 || r.graphics < 0)
        return fail(MAPERR_READ, "%d block records and %d graphics", r.blocks, r.graphics);
    out = r;
    return 0;
}

}  // namespace

int MapDecodeMPHD(const unsigned char *chunk) {
    Header h{};
    // The header is read and tested before anything is released, so a refused one leaves a loaded
    // map untouched.
    if (read_header(view_chunk(chunk), h) != 0) return -1;
    // A header starts a new map: a loaded one goes, and row tables made for
    // the old geometry would point outside the new one.
    if (map_loaded()) release_map();
    for (auto &rows : mapmaparraypt) release(rows);
    maparraypt = nullptr;
    mapislsb = h.lsb;
    maptype = h.type;
    // The casts to short lose nothing, because read_header takes these values from 16-bit fields.
    mapwidth = short(h.width);
    mapheight = short(h.height);
    mapblockwidth = short(h.block_width);
    mapblockheight = short(h.block_height);
    mapdepth = short(h.depth);
    // Stays equal to the header's depth unless MapDecodeAGFX keeps 8-bit graphics.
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

int MapDecodeCMAP(const unsigned char *chunk) {
    const ChunkView c = view_chunk(chunk);
    if (c.size < kPaletteBytes)
        return fail(MAPERR_READ, "a palette of %u bytes, %u are needed", c.size, kPaletteBytes);
    if (copy_body(mapcmappt, c, "palette") != 0) return -1;
    // A palette longer than needed is kept whole, and its full size is recorded.
    state.extents.cmap_bytes = c.size;
    Mapconv8to6pal(mapcmappt);
    return 0;
}

// Needs 3 * PAL_SIZE bytes and leaves them unchanged. Dropping the two low bits maps 0 to 255 onto
// 0 to 63, so 130 becomes 32.
void Mapconv8to6pal(const unsigned char *palette) {
    for (int i = 0; i < PAL_SIZE; ++i) {
        mapcmap6bit[i].r = palette[3 * i] >> 2;
        mapcmap6bit[i].g = palette[3 * i + 1] >> 2;
        mapcmap6bit[i].b = palette[3 * i + 2] >> 2;
    }
}

int MapDecodeBKDT(const unsigned char *chunk) {
    if (map_loaded()) return refuse_when_loaded("MapDecodeBKDT");
    const ChunkView c = view_chunk(chunk);
    const int count = mapnumblockstr, size = mapblockstrsize;
    // Longer records are accepted: the loop steps by the announced size and the bytes after the
    // known fields are ignored.
    if (size < kBlockFields)
        return fail(MAPERR_READ, "block records of %d bytes, at least %d are needed", size,
                    kBlockFields);
    // The product is formed in 64 bits so that it cannot wrap and pass. Bytes left over after the
    // last record are ignored.
    if (count < 0 || uint64_t(count) * uint64_t(size) > c.size)
        return fail(MAPERR_READ, "%d block records of %d bytes do not fit in %u bytes", count, size,
                    c.size);
    // Adding 1 makes depth 15 count as 2 bytes per pixel, like 16, while 8, 24 and 32 still give
    // 1, 3 and 4. A 32 x 32 block at depth 15 thus takes 2048 bytes.
    const int64_t graphic_bytes = int64_t(mapblockwidth) * mapblockheight * ((mapdepth + 1) / 8);
    if (maptype == 0 && graphic_bytes <= 0)
        return fail(MAPERR_READ, "graphic offsets cannot be read at depth %d", mapdepth);

    BLOCKREC *blocks = allocate<BLOCKREC>(size_t(count));
    if (!blocks) return fail(MAPERR_OUTOFMEM, "no memory for %d block records", count);
    for (int i = 0; i < count; ++i) {
        blocks[i] = BLOCKREC{};
        read_block(blocks[i], c.body + size_t(i) * size);
        if (maptype == 0) offsets_to_indices(blocks[i], graphic_bytes);
    }
    std::free(mapblockstrpt);
    mapblockstrpt = blocks;
    // The number really decoded, kept apart from mapnumblockstr so that check_blocks can compare
    // the two.
    state.extents.blocks = count;
    return 0;
}

int MapDecodeANDT(const unsigned char *chunk) {
    if (map_loaded()) return refuse_when_loaded("MapDecodeANDT");
    const ChunkView c = view_chunk(chunk);
    // The terminator is the last record, counted from the end, that starts with 0xFF.
    uint32_t terminator = c.size;
    int records = 0;
    // The sequence entries come first, then the terminator, then the animations, so the search
    // steps back from the end. Testing the size before subtracting keeps the unsigned offset from
    // wrapping. Finding the terminator on the third step gives 3 records, 2 of them animations.
    do {
        if (terminator < kAnimRecord)
            return fail(MAPERR_READ, "no terminator record in %u bytes", c.size);
        terminator -= kAnimRecord;
        ++records;
    } while (c.body[terminator] != anim::kTerminator);
    if (terminator % 4 != 0)
        return fail(MAPERR_READ, "a sequence area of %u bytes, not whole entries", terminator);
    if (maptype == 0 && mapblockstrsize == 0)
        return fail(MAPERR_READ, "sequence offsets cannot be read with block records of 0 bytes");

    const int entries = int(terminator / 4);
    // Owned frees either array if the other cannot be obtained; the globals take them over only
    // once both are filled.
    Owned<int> sequence(allocate<int>(size_t(entries)));
    Owned<ANIMREC> anims(allocate<ANIMREC>(size_t(records)));
    if (!sequence || !anims)
        return fail(MAPERR_OUTOFMEM, "no memory for %d sequence entries and %d records", entries,
                    records);
    for (int i = 0; i < entries; ++i) {
        const int entry = MapGetlong(c.body + 4 * i);
        // Map type 0 stores byte offsets into the block records: with records of 32 bytes, 96
        // means block 3. Dividing in 64 bits avoids the overflow of the lowest int divided by -1.
        sequence.get()[i] = maptype == 0 ? int(int64_t(entry) / mapblockstrsize) : entry;
    }
    for (int i = 0; i < records; ++i) {
        const unsigned char *r = c.body + terminator + size_t(i) * kAnimRecord;
        ANIMREC &a = anims.get()[i];
        a.type = static_cast<signed char>(r[anim::kType]);
        a.delay = r[anim::kDelay];
        a.counter = static_cast<signed char>(r[anim::kCounter]);
        a.user = r[anim::kUser];
        // The three positions lie one after another in the record. In map type 0 they are byte
        // offsets relative to the end of the body: with 72 bytes, -72 is position 0 and -64 is
        // position 2. Other types store positions directly.
        int32_t *positions[] = {&a.cur, &a.start, &a.end};
        for (int k = 0; k < 3; ++k) {
            const int value = MapGetlong(r + anim::kCurrent + 4 * k);
            *positions[k] = maptype == 0 ? int32_t((int64_t(value) + c.size) / 4) : value;
        }
    }
    std::free(mapanimseqpt);
    std::free(mapanimstrpt);
    mapanimseqpt = sequence.release();
    mapanimstrpt = anims.release();
    mapanimstrendpt = mapanimstrpt + records;
    state.extents.sequence = entries;
    state.extents.anims = records;
    // Needs both record pointers set, since it walks back from mapanimstrendpt. It replaces the
    // current position and counter just read with starting values; the ranges themselves are
    // tested later by check_anims.
    MapInitAnims();
    return 0;
}

// Keeps the graphics of a chunk, lent where the chunk loop allows it.
int keep_graphics(ChunkView c, const char *what) {
    // A lent body is used where it lies and must outlive the decoding of the remaining chunks.
    // Chunks from a packed file are dropped after decoding, so their graphics have to be copied.
    if (state.lending) {
        release(mapblockgfxpt);
        state.extents.lent_gfx = c.body;
    } else if (copy_body(mapblockgfxpt, c, what) != 0) {
        return -1;
    }
    state.extents.gfx_bytes = c.size;
    return 0;
}

// Skipping the chunk counts as success, so a map carrying both kinds of graphics loads at any
// screen depth.
int MapDecodeAGFX(const unsigned char *chunk) {
    if (map_loaded()) return refuse_when_loaded("MapDecodeAGFX");
    // The 8-bit graphics serve screens of 8 bits or less only.
    if (!screen || bitmap_color_depth(screen) > 8) return 0;
    if (keep_graphics(view_chunk(chunk), "8-bit graphics") != 0) return -1;
    mapaltdepth = 8;
    return 0;
}

int MapDecodeBGFX(const unsigned char *chunk) {
    if (map_loaded()) return refuse_when_loaded("MapDecodeBGFX");
    // Graphics already decoded are kept, so 8-bit ones win when they come first; when they come
    // later, keep_graphics replaces these.
    if (decoded_graphics()) return 0;
    return keep_graphics(view_chunk(chunk), "graphics");
}

int MapDecodeNOVC(const unsigned char *chunk) {
    const ChunkView c = view_chunk(chunk);
    const void *end = std::memchr(c.body, 0, c.size);
    if (!end) return fail(MAPERR_READ, "the text of %u bytes has no terminating zero", c.size);
    std::memset(mapnovctext, 0, sizeof mapnovctext);
    // A body that does not fit leaves the text empty and still succeeds. A shorter one is copied
    // up to its first zero, and the cleared buffer supplies the ending zero.
    if (c.size < sizeof mapnovctext)
        std::memcpy(mapnovctext, c.body, size_t(static_cast<const unsigned char *>(end) - c.body));
    return 0;
}

// Unknown chunks succeed without effect; the chunk loop steps over them by their length.
int MapDecodeNULL(const unsigned char *) {
    return 0;
}

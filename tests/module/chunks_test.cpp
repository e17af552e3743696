// The header, palette, block, animation and "NOVC" chunks, read through
// whole loads from memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fmpwriter.h"
#include "harness/allegro.h"
#include "harness/params.h"
#include "tilemap.h"

namespace {

using fmp::Bytes;

// Pictures of w x h pixels at `depth`, each of one colour.
Bytes Pictures(int depth, int count, int w, int h) {
    std::vector<std::vector<fmp::Rgb>> pictures;
    // The red component tells the graphics apart: 0, 40, 80 and 120 for the four that the largest
    // callers ask for. From the eighth graphic on, 40 * g no longer fits in a byte and wraps.
    for (int g = 0; g < count; ++g)
        pictures.emplace_back(w * h, fmp::Rgb{static_cast<std::uint8_t>(40 * g), 90, 200});
    return fmp::graphics(depth, pictures);
}

std::vector<int> Cells(int layer) {
    std::vector<int> out;
    // A layer that was not loaded gives an empty vector, so a comparison with expected cells fails
    // cleanly instead of reading through null. The cell count comes from the globals of the last
    // load.
    if (!mapmappt[layer]) return out;
    for (int i = 0; i < mapwidth * mapheight; ++i) out.push_back(mapmappt[layer][i]);
    return out;
}

// The bitmap a graphic field should hold after a load: that of graphic
// `index`, or null for a foreground field of 0.
BITMAP *Tile(std::int64_t index, bool foreground) {
    if (foreground && index == 0) return nullptr;
    return abmTiles[index];
}

// Decodes `chunks` in a child process, so that a crash fails only the test
// that meets it; there the result must be `result` with maperror `error`,
// and `also` must hold afterwards.
void ExpectDecodeInChild(
    const std::vector<fmp::Chunk> &chunks, int result, int error,
    const std::function<bool()> &also = [] { return true; }) {
    // In this style googletest starts the test program anew for the child and runs the test again
    // up to the statement below, rather than only forking.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Bytes bytes = fmp::form(chunks);
    // MapDecode fills the globals of the child alone; the parent's stay as they were. That is why
    // the extra condition is passed in and evaluated in there, before the exit, and why a caller
    // must not look at the globals after this returns. Exit code 0 means that the result, maperror
    // and the condition all held; the line on stderr tells which value was off.
    EXPECT_EXIT(
        {
            const int got = MapDecode(bytes.data());
            std::fprintf(stderr, "result %d, maperror %d: %s\n", got, maperror, MapErrorText());
            std::exit(got == result && maperror == error && also() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Shared set-up for the chunk tests. TearDown runs before the members are destroyed, so the map is
// released while the fake screen, made with a depth of 32, still exists.
class ChunksTest : public ::testing::Test {
  protected:
    void TearDown() override { MapFreeMem(); }

    // The encoded bytes are a temporary that dies as soon as MapDecode returns. Tests that read
    // the globals afterwards therefore also show that the load keeps no pointer into the caller's
    // buffer.
    static int Decode(const std::vector<fmp::Chunk> &chunks) {
        return MapDecode(fmp::form(chunks).data());
    }

    harness::FakeScreen screen_{32};
};

TEST_F(ChunksTest, HeaderSizesAndOptionalFields) {
    struct Case {
        int size;
        int gap_x, gap_y, stagger_x, stagger_y, click_mask;
    } const cases[] = {
        // Larger first, so that a field left over from the load before shows.
        {38, 40, 24, 5, 6, 1},
        {36, 40, 24, 5, 6, 0},
        {28, 16, 8, 0, 0, 0},
        {24, 16, 8, 0, 0, 0},
    };
    // Each round sets the same field values and changes only the header size, so a difference in
    // the result comes from the size. With 36 bytes the click mask falls away and reads 0; with 28
    // or 24 the gaps fall back to the block size, 16 by 8, and the staggers to 0.
    for (const Case &c : cases) {
        SCOPED_TRACE("header of " + std::to_string(c.size) + " bytes");
        fmp::Map m;
        m.header = {.width = 3, .height = 2, .block_width = 16, .block_height = 8, .depth = 32};
        m.header.gap_x = 40;
        m.header.gap_y = 24;
        m.header.stagger_x = 5;
        m.header.stagger_y = 6;
        m.header.click_mask = 1;
        m.header.size = c.size;
        m.blocks = {{.bg = 1}};
        m.gfx = Pictures(32, 2, 16, 8);
        ASSERT_EQ(MapDecode(m.build().data()), 0) << MapErrorText();
        EXPECT_EQ(mapwidth, 3);
        EXPECT_EQ(mapheight, 2);
        EXPECT_EQ(mapblockwidth, 16);
        EXPECT_EQ(mapblockheight, 8);
        EXPECT_EQ(mapnumblockstr, 1);
        // Two graphics are counted, though the single block uses only number 1: the count follows
        // the pictures stored, not their use.
        EXPECT_EQ(mapnumblockgfx, 2);
        EXPECT_EQ(mapblockstrsize, 32);
        EXPECT_EQ(mapaltdepth, 32);
        EXPECT_EQ(mapblockgapx, c.gap_x);
        EXPECT_EQ(mapblockgapy, c.gap_y);
        EXPECT_EQ(mapblockstaggerx, c.stagger_x);
        EXPECT_EQ(mapblockstaggery, c.stagger_y);
        EXPECT_EQ(mapclickmask, c.click_mask);
    }
}

TEST_F(ChunksTest, ByteOrderFlag) {
    struct Case {
        int flag;
        int islsb;
    } const cases[] = {{1, 1}, {0, 0}, {2, 0}, {1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE("byte-order flag " + std::to_string(c.flag));
        fmp::Map m;
        m.header = {.lsb_flag = c.flag,
                    .width = 3,
                    .height = 2,
                    .block_width = 4,
                    .block_height = 2,
                    .depth = 32};
        // The values change when their bytes are swapped, so a wrong order cannot pass unnoticed:
        // 260 is 0x0104 and would come back as 0x0401, or 1025. Marking blocks 5 and 6 rather than
        // block 0 also checks the step from record to record.
        m.header.gap_x = 260;
        m.blocks.resize(7);
        m.blocks[5].user1 = 0x01020304;
        m.blocks[6].user3 = 0x1234;
        m.layers[0] = {1, 2, 3, 4, 5, 6};
        ASSERT_EQ(MapDecode(m.build().data()), 0) << MapErrorText();
        EXPECT_EQ(mapislsb, c.islsb);
        EXPECT_EQ(mapwidth, 3);
        EXPECT_EQ(mapheight, 2);
        EXPECT_EQ(mapblockwidth, 4);
        EXPECT_EQ(mapblockheight, 2);
        EXPECT_EQ(mapblockgapx, 260);
        EXPECT_EQ(mapnumblockstr, 7);
        EXPECT_EQ(mapblockstrpt[5].user1, 0x01020304);
        EXPECT_EQ(mapblockstrpt[6].user3, 0x1234);
        EXPECT_EQ(Cells(0), m.layers[0]);
    }
}

TEST_F(ChunksTest, UnsupportedVersionOrMapType) {
    struct Case {
        const char *name;
        int version, lsb_flag, map_type;
        int error;
        int islsb, type_after;  // expected mapislsb and maptype afterwards
    } const cases[] = {
        // Checked before anything is set: the previous map's values stay.
        {"version 2", 2, 0, 3, MAPERR_VERSION, 1, 2},
        {"version 255", 255, 0, 3, MAPERR_VERSION, 1, 2},
        {"map type 4", 1, 0, 4, MAPERR_VERSION, 1, 2},
        {"map type 255", 1, 0, 255, MAPERR_VERSION, 1, 2},
        {"version 0, map type 3", 0, 0, 3, MAPERR_NONE, 0, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A good map comes first to give the globals known values: little-endian, map type 2,
        // width 5. The second map differs in each of these, being big-endian, of another type and
        // 9 wide, so it shows whether a refused header has overwritten something.
        fmp::Map before;
        before.header = {.lsb_flag = 1, .map_type = 2, .width = 5, .height = 1, .depth = 32};
        before.blocks.resize(1);
        ASSERT_EQ(MapDecode(before.build().data()), 0) << MapErrorText();

        fmp::Map m;
        m.header = {.version = c.version,
                    .lsb_flag = c.lsb_flag,
                    .map_type = c.map_type,
                    .width = 9,
                    .height = 1,
                    .depth = 32};
        m.blocks.resize(1);
        const int result = MapDecode(m.build().data());
        EXPECT_EQ(maperror, c.error);
        EXPECT_EQ(mapislsb, c.islsb);
        EXPECT_EQ(maptype, c.type_after);
        if (c.error == MAPERR_NONE) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(mapwidth, 9);
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(mapwidth, 5);
            // A refused load keeps the header values of the map before but not its blocks: the old
            // records are gone, so the width alone does not tell that a map is loaded.
            EXPECT_EQ(mapblockstrpt, nullptr);
        }
    }
}

TEST_F(ChunksTest, PaletteComponentsLoseTheirLowTwoBits) {
    fmp::Map m;
    m.header.depth = 32;
    m.blocks.resize(1);
    m.palette.assign(256, {9, 9, 9});
    // Each component is divided by 4 and rounded down: 3 gives 0, 4 gives 1, 128 gives 32, 251
    // gives 62 and 255 gives 63. The 9s in the other entries become 2.
    m.palette[0] = {0, 3, 4};
    m.palette[1] = {128, 255, 0};
    m.palette[200] = {252, 251, 7};
    // The filler bytes get a pattern that differs from entry to entry, so that the check after the
    // load can tell whether it wrote to a field that is not its own.
    for (int i = 0; i < PAL_SIZE; ++i) mapcmap6bit[i].filler = static_cast<unsigned char>(i ^ 0x5A);
    ASSERT_EQ(MapDecode(m.build().data()), 0) << MapErrorText();

    ASSERT_NE(mapcmappt, nullptr);
    // The 8-bit copy must hold the stored bytes unchanged, 256 entries of 3 bytes each; only
    // mapcmap6bit is reduced.
    EXPECT_EQ(0, std::memcmp(mapcmappt, fmp::cmap(m.palette).data(), 768));
    struct Case {
        int index, r, g, b;
    } const cases[] = {
        {0, 0, 0, 1}, {1, 32, 63, 0}, {200, 63, 62, 1}, {2, 2, 2, 2}, {255, 2, 2, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE("entry " + std::to_string(c.index));
        EXPECT_EQ(mapcmap6bit[c.index].r, c.r);
        EXPECT_EQ(mapcmap6bit[c.index].g, c.g);
        EXPECT_EQ(mapcmap6bit[c.index].b, c.b);
    }
    for (int i = 0; i < PAL_SIZE; ++i)
        EXPECT_EQ(mapcmap6bit[i].filler, static_cast<unsigned char>(i ^ 0x5A)) << "entry " << i;

    // A map without a palette keeps the 6-bit palette and has no 8-bit copy.
    m.palette.clear();
    ASSERT_EQ(MapDecode(m.build().data()), 0) << MapErrorText();
    EXPECT_EQ(mapcmappt, nullptr);
    EXPECT_EQ(mapcmap6bit[1].r, 32);
    EXPECT_EQ(mapcmap6bit[1].g, 63);
}

// One combination of record size and byte order. googletest finds PrintTo by its name and uses it
// to describe the parameter in its messages.
struct BlockCase {
    int record_size;
    bool lsb;
    friend void PrintTo(const BlockCase &c, std::ostream *os) {
        *os << c.record_size << "-byte records, " << (c.lsb ? "little-endian" : "big-endian");
    }
};

// Adds the parameter to the fixture, so that TearDown and the fake screen work here as in the
// plain tests.
class BlockRecordsTest : public ChunksTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(BlockRecordsTest, EveryFieldAndFlag) {
    const BlockCase p = GetParam();
    fmp::Map m;
    m.header = {.lsb_flag = p.lsb ? 1 : 0,
                .block_width = 2,
                .block_height = 2,
                .depth = 32,
                .block_rec_size = p.record_size};
    m.gfx = Pictures(32, 4, 2, 2);
    // Block k has flag bit k (block 8 has all of them) and distinct fields.
    for (int k = 0; k < 9; ++k) {
        fmp::Block b;
        // The background runs through graphics 0 to 3, and the foregrounds mix 0, which means
        // none, with real graphics. For fg, blocks 1, 3, 5 and 7 get 2, 3, 1 and 2, and the even
        // blocks get 0. Each index stays below 4, the number of pictures made above; a larger one
        // would make Tile read past them.
        b.bg = k % 4;
        b.fg = k % 2 == 0 ? 0 : 3 - k % 3;
        b.fg2 = k % 3 == 0 ? 0 : 1;
        b.fg3 = k == 4 ? 2 : 0;
        // These values sit where a wrong width or sign shows. user1 is negative, from -1 down to
        // -8001; user3 and user4 have the top bit of 16 set, and user5 and user7 the top bit of 8,
        // so reading them as signed would turn them negative.
        b.user1 = -1000 * k - 1;
        b.user2 = 0x7FFF0000 + k;
        b.user3 = 0xFFFF - k;
        b.user4 = 0x8000 + k;
        b.user5 = 0xF0 + k;
        b.user6 = k;
        b.user7 = 0x80 | k;
        b.flags = k < 8 ? 1 << k : 0xFF;
        m.blocks.push_back(b);
    }
    ASSERT_EQ(MapDecode(m.build().data()), 0) << MapErrorText();
    ASSERT_EQ(mapnumblockstr, 9);
    ASSERT_EQ(mapblockstrsize, p.record_size);
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE("block " + std::to_string(k));
        const fmp::Block &want = m.blocks[k];
        const BLOCKREC &got = mapblockstrpt[k];
        EXPECT_EQ(got.bg.bitmap, Tile(want.bg, false));
        EXPECT_EQ(got.fg.bitmap, Tile(want.fg, true));
        EXPECT_EQ(got.fg2.bitmap, Tile(want.fg2, true));
        EXPECT_EQ(got.fg3.bitmap, Tile(want.fg3, true));
        EXPECT_EQ(got.user1, want.user1);
        EXPECT_EQ(got.user2, want.user2);
        EXPECT_EQ(got.user3, want.user3);
        EXPECT_EQ(got.user4, want.user4);
        EXPECT_EQ(got.user5, want.user5);
        EXPECT_EQ(got.user6, want.user6);
        EXPECT_EQ(got.user7, want.user7);
        // The position in this array is the number of the flag bit, lowest first, so the order of
        // the names matters. Block 5 has flags 0x20, for which stack_next alone must be 1.
        const unsigned bits[8] = {got.flag0,       got.flag1,      got.flag2,     got.flag3,
                                  got.see_through, got.stack_next, got.left_half, got.right_half};
        for (int bit = 0; bit < 8; ++bit)
            EXPECT_EQ(bits[bit], (want.flags >> bit) & 1u) << "flag bit " << bit;
    }
}

INSTANTIATE_TEST_SUITE_P(RecordSizes, BlockRecordsTest,
                         ::testing::Values(BlockCase{32, false}, BlockCase{32, true},
                                           BlockCase{40, false}, BlockCase{40, true}),
                         harness::ParamName());

// Map type 0 keeps graphics as byte offsets: divided by the bytes of one graphic.
TEST_F(ChunksTest, OldMapTypeGraphicOffsets) {
    // A graphic takes width times height times bytes per pixel, and 15 bits take 2 bytes. In the
    // first row that is 16 * 16 * 2 = 512, so offset 1024 means graphic 2; in the third it is 8 *
    // 4 * 3 = 96, so 192 also means 2. An offset of 0 is graphic 0 for the background but no
    // graphic for a foreground.
    struct Case {
        const char *name;
        int block_w, block_h, depth, record_size;
        std::int64_t bg, fg, fg2, fg3;             // stored byte offsets
        int want_bg, want_fg, want_fg2, want_fg3;  // graphic indices, -1 for none
    } const cases[] = {
        {"16x16 at 15 bits", 16, 16, 15, 32, 1024, 512, 0, 1536, 2, 1, -1, 3},
        {"16x16 at 16 bits", 16, 16, 16, 32, 0, 1536, 1024, 0, 0, 3, 2, -1},
        {"8x4 at 24 bits", 8, 4, 24, 32, 192, 96, 288, 0, 2, 1, 3, -1},
        {"8x4 at 32 bits, records of 40", 8, 4, 32, 40, 384, 0, 128, 256, 3, -1, 1, 2},
        {"4x4 at 8 bits", 4, 4, 8, 32, 16, 48, 0, 32, 1, 3, -1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool lsb = c.depth == 16;  // one case little-endian
        // The chunks are put together by hand here instead of through fmp::Map, so the header has
        // to state the counts of blocks and graphics itself.
        fmp::Header h{.lsb_flag = lsb ? 1 : 0,
                      .map_type = 0,
                      .width = 1,
                      .height = 1,
                      .block_width = c.block_w,
                      .block_height = c.block_h,
                      .depth = c.depth,
                      .block_rec_size = c.record_size,
                      .num_blocks = 1,
                      .num_graphics = 4};
        std::vector<fmp::Chunk> chunks = {
            {"MPHD", fmp::mphd(h)},
            {"BKDT",
             fmp::bkdt({{.bg = c.bg, .fg = c.fg, .fg2 = c.fg2, .fg3 = c.fg3}}, c.record_size, lsb)},
            {"BGFX", Pictures(c.depth, 4, c.block_w, c.block_h)},
        };
        // Only the 8-bit case carries a palette, and its chunk is appended after the graphics, so
        // the load has to cope with that order.
        if (c.depth == 8) chunks.push_back({"CMAP", fmp::cmap(std::vector<fmp::Rgb>(256))});
        ASSERT_EQ(Decode(chunks), 0) << MapErrorText();
        const BLOCKREC &b = mapblockstrpt[0];
        auto tile = [](int index) { return index < 0 ? nullptr : abmTiles[index]; };
        EXPECT_EQ(b.bg.bitmap, tile(c.want_bg));
        EXPECT_EQ(b.fg.bitmap, tile(c.want_fg));
        EXPECT_EQ(b.fg2.bitmap, tile(c.want_fg2));
        EXPECT_EQ(b.fg3.bitmap, tile(c.want_fg3));
    }
}

// The bytes of one graphic exceed 32 bits here (32767 x 32767 x 3 or 4):
// still no graphic offset to divide wrongly, and a map without graphics.
TEST_F(ChunksTest, OldMapTypeHugeBlocksWithoutGraphics) {
    // One graphic would take 3,221,028,867 bytes at 24 bits and 4,294,705,156 at 32, both above
    // the 2,147,483,647 that a signed 32-bit number can hold.
    for (int depth : {24, 32}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        const fmp::Header h{.map_type = 0,
                            .width = 1,
                            .height = 1,
                            .block_width = 32767,
                            .block_height = 32767,
                            .depth = depth,
                            .num_blocks = 1,
                            .num_graphics = 0};
        ExpectDecodeInChild({{"MPHD", fmp::mphd(h)}, {"BKDT", fmp::bkdt({{}}, 32, false)}}, 0,
                            MAPERR_NONE, [] {
                                // With no graphics in the map even the background offset 0 has
                                // nothing to name, so the bitmap must be null; the record itself
                                // must still be there.
                                return mapnumblockstr == 1 && mapblockstrpt &&
                                       mapblockstrpt[0].bg.bitmap == nullptr;
                            });
    }
}

// Map type 0 divides sequence entries by the block record size.  Here the
// animations come before block records of -1 bytes (no record size: under
// 32), and an entry that this division cannot take: the load fails cleanly.
TEST_F(ChunksTest, OldMapTypeAnimationsBeforeANegativeRecordSize) {
    // INT32_MIN divided by -1 would be 2147483648, one more than an int can hold. The behaviour of
    // that division is undefined in C++ and it stops the program on some processors, hence the
    // child process.
    const fmp::Header h{.map_type = 0,
                        .width = 1,
                        .height = 1,
                        .depth = 32,
                        .block_rec_size = -1,
                        .num_blocks = 1,
                        .num_graphics = 0};
    ExpectDecodeInChild({{"MPHD", fmp::mphd(h)},
                         {"ANDT", fmp::andt({INT32_MIN}, {}, false)},
                         {"BKDT", Bytes(32, 0)}},
                        -1, MAPERR_READ);
}

// Sequence 3, 1, 4, 1, the terminator and two records: N = 64.
TEST_F(ChunksTest, AnimationRecordsTerminatorFirst) {
    for (bool lsb : {false, true}) {
        SCOPED_TRACE(lsb ? "little-endian" : "big-endian");
        fmp::Map m;
        m.header = {.lsb_flag = lsb ? 1 : 0, .width = 3, .height = 1, .depth = 32};
        m.blocks.resize(10);
        m.sequence = {3, 1, 4, 1};
        m.anims = {
            {.type = ANIM_LOOP_FWD,
             .delay = 2,
             .counter = 9,
             .user = 7,
             .cur = 3,
             .start = 1,
             .end = 3},
            {.type = ANIM_LOOP_BACK,
             .delay = 0,
             .counter = 5,
             .user = 200,
             .cur = 0,
             .start = 0,
             .end = 4},
        };
        m.layers[0] = {-1, -2, 0};
        const std::vector<fmp::Chunk> chunks = m.chunks();
        ASSERT_EQ(chunks[2].tag, "ANDT");
        // The 64 bytes are 4 sequence entries of 4 bytes and 3 records of 16, the terminator among
        // them.
        ASSERT_EQ(chunks[2].body.size(), 64u);
        ASSERT_EQ(Decode(chunks), 0) << MapErrorText();

        ASSERT_NE(mapanimseqpt, nullptr);
        EXPECT_EQ(std::vector<int>(mapanimseqpt, mapanimseqpt + 4), (std::vector<int>{3, 1, 4, 1}));
        ASSERT_NE(mapanimstrpt, nullptr);
        // The end pointer lies one past the last record, so the difference counts the terminator
        // and the two animations.
        ASSERT_EQ(mapanimstrendpt - mapanimstrpt, 3);
        EXPECT_EQ(mapanimstrpt[0].type, ANIM_END);

        const ANIMREC &a = mapanimstrpt[1];
        EXPECT_EQ(a.type, ANIM_LOOP_FWD);
        EXPECT_EQ(a.delay, 2);
        EXPECT_EQ(a.user, 7);
        EXPECT_EQ(a.start, 1);
        EXPECT_EQ(a.end, 3);
        EXPECT_EQ(a.cur, 1);      // put at its start
        EXPECT_EQ(a.counter, 2);  // set to its delay

        const ANIMREC &b = mapanimstrpt[2];
        EXPECT_EQ(b.type, ANIM_LOOP_BACK);
        EXPECT_EQ(b.user, 200);
        EXPECT_EQ(b.start, 0);
        EXPECT_EQ(b.end, 4);
        EXPECT_EQ(b.cur, 3);  // a backward loop starts at its end
        EXPECT_EQ(b.counter, 0);

        // Cell -1 names the record that ends the body, -2 the one before it.
        ASSERT_NE(mappt, nullptr);
        EXPECT_EQ(&mapanimstrendpt[mappt[0]], &mapanimstrpt[2]);
        EXPECT_EQ(&mapanimstrendpt[mappt[1]], &mapanimstrpt[1]);
    }
}

// Map type 0: sequence entries are byte offsets into the block records, and
// positions byte offsets counted back from the end of the body.
TEST_F(ChunksTest, OldMapTypeAnimations) {
    for (bool lsb : {false, true}) {
        SCOPED_TRACE(lsb ? "little-endian" : "big-endian");
        fmp::Header h{.lsb_flag = lsb ? 1 : 0,
                      .map_type = 0,
                      .width = 2,
                      .height = 1,
                      .depth = 32,
                      .block_rec_size = 32,
                      .num_blocks = 10,
                      .num_graphics = 0};
        // 4 entries, terminator, 2 records: N = 64.
        const Bytes andt =
            fmp::andt({64, 0, 96, 288},
                      {{.type = ANIM_LOOP_FWD, .cur = -64, .start = -64, .end = -48},
                       {.type = ANIM_ONCE_HOLD, .cur = -61, .start = -61, .end = -52}},
                      lsb);
        ASSERT_EQ(andt.size(), 64u);
        const std::vector<fmp::Chunk> chunks = {
            {"MPHD", fmp::mphd(h)},
            {"BKDT", fmp::bkdt(std::vector<fmp::Block>(10), 32, lsb)},
            {"ANDT", andt},
            {"BODY", fmp::layer_plain({-16, -32}, lsb)},
        };
        ASSERT_EQ(Decode(chunks), 0) << MapErrorText();
        ASSERT_NE(mapanimseqpt, nullptr);
        EXPECT_EQ(std::vector<int>(mapanimseqpt, mapanimseqpt + 4), (std::vector<int>{2, 0, 3, 9}));
        ASSERT_EQ(mapanimstrendpt - mapanimstrpt, 3);
        EXPECT_EQ(mapanimstrpt[1].start, 0);
        EXPECT_EQ(mapanimstrpt[1].end, 4);
        EXPECT_EQ(mapanimstrpt[1].cur, 0);
        EXPECT_EQ(mapanimstrpt[2].start, 0);  // (-61 + 64) / 4
        EXPECT_EQ(mapanimstrpt[2].end, 3);
        // Cells that name animations are byte offsets too, counted in records of 16 bytes: -16
        // becomes -1 and -32 becomes -2.
        EXPECT_EQ(Cells(0), (std::vector<int>{-1, -2}));
    }
}

TEST_F(ChunksTest, NovcText) {
    std::string longest;
    while (longest.size() < 68) longest += "0,";
    ASSERT_EQ(longest.size(), 68u);
    // The limit lies between 68 and 69 characters. A text that is too long is dropped as a whole
    // rather than cut, so the expected result is empty.
    struct Case {
        const char *name;
        std::string text;
        std::string want;
    } const cases[] = {
        {"68 characters", longest, longest},
        {"69 characters", longest + "0", ""},
        {"short", "3,5-7", "3,5-7"},
        {"100 characters", std::string(100, '1'), ""},
        {"empty", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Filling the buffer with x first makes leftovers visible: the loop at the end wants zeros
        // from the end of the text to the last byte of the array, not just one terminator. For a
        // dropped text that means the whole array.
        std::memset(mapnovctext, 'x', sizeof mapnovctext);
        fmp::Map m;
        m.header.depth = 32;
        m.blocks.resize(1);
        m.extra.push_back({"NOVC", fmp::novc(c.text)});
        ASSERT_EQ(MapDecode(m.build().data()), 0) << MapErrorText();
        EXPECT_EQ(std::string(mapnovctext), c.want);
        for (size_t i = c.want.size(); i < sizeof mapnovctext; ++i)
            ASSERT_EQ(mapnovctext[i], '\0') << "byte " << i;
    }
}

// A second "CMAP", "BKDT" or "ANDT" chunk replaces the first (and the first
// is released: the sanitizer build finds a leak otherwise).
TEST_F(ChunksTest, SecondChunkReplacesTheFirst) {
    fmp::Map second;
    second.header = {.width = 2, .height = 1, .depth = 32};
    second.palette.assign(256, {100, 101, 102});
    second.blocks = {{.user1 = 2}, {.user1 = 2}};
    second.sequence = {1, 0};
    second.anims = {{.type = ANIM_LOOP_FWD, .user = 22, .start = 0, .end = 2}};
    second.layers[0] = {-1, 1};

    // A copy of the second map, so that the header and layer agree while the palette, blocks and
    // animations differ. Both maps keep two blocks, which matters because the header used below is
    // that of the second map and its block count has to fit either chunk.
    fmp::Map first = second;
    first.palette.assign(256, {10, 11, 12});
    first.blocks = {{.user1 = 1}, {.user1 = 1}};
    first.sequence = {0, 0, 0};
    first.anims = {{.type = ANIM_LOOP_BACK, .user = 11, .start = 0, .end = 3},
                   {.type = ANIM_LOOP_BACK, .user = 11, .start = 0, .end = 3}};
    // Kept for the whole test, since the pointer called earlier refers to an element of this
    // vector.
    const std::vector<fmp::Chunk> first_chunks = first.chunks();

    for (const char *tag : {"CMAP", "BKDT", "ANDT"}) {
        SCOPED_TRACE(tag);
        std::vector<fmp::Chunk> chunks = second.chunks();
        const fmp::Chunk *earlier = nullptr;
        for (const fmp::Chunk &c : first_chunks)
            if (c.tag == tag) earlier = &c;
        ASSERT_NE(earlier, nullptr);
        // Goes in right after the first chunk and so ahead of the second map's own chunk with the
        // same tag, which must then win.
        chunks.insert(chunks.begin() + 1, *earlier);
        ASSERT_EQ(Decode(chunks), 0) << MapErrorText();

        // The same checks run for each of the three tags, so a repeated chunk must also leave the
        // other two kinds as they were. A first palette that stayed would give 10 instead of 100,
        // and 2 instead of 25 in the 6-bit one.
        ASSERT_NE(mapcmappt, nullptr);
        EXPECT_EQ(mapcmappt[0], 100);
        EXPECT_EQ(mapcmap6bit[5].r, 25);
        EXPECT_EQ(mapblockstrpt[0].user1, 2);
        EXPECT_EQ(mapblockstrpt[1].user1, 2);
        // The terminator and one record; the earlier chunk, with two animations, would make it 3.
        ASSERT_EQ(mapanimstrendpt - mapanimstrpt, 2);
        EXPECT_EQ(mapanimstrpt[1].user, 22);
        EXPECT_EQ(mapanimstrpt[1].type, ANIM_LOOP_FWD);
        EXPECT_EQ(mapanimseqpt[0], 1);
    }
}

}  // namespace

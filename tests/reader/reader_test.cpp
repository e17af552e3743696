// The reader on its own, without Allegro: what it gives of maps the FMP
// writer made, the graphics as RGBA, lookups, failures, and many maps open
// at once from several threads.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "fmp.h"
#include "fmpwriter.h"
#include "harness/files.h"

namespace {

// std::unique_ptr calls its deleter only for a pointer that is not null, so a Handle left empty by
// a failed open closes nothing.
struct Closer {
    void operator()(fmp_map *map) const { fmp_close(map); }
};
using Handle = std::unique_ptr<fmp_map, Closer>;

// The Handle owns the map from here on. A failed open comes back as an empty Handle, so each
// caller must check it before using the map, and without `error` the reason for the failure is
// lost.
Handle open_bytes(const fmp::Bytes &bytes, fmp_error *error = nullptr) {
    return Handle(fmp_open_memory(bytes.data(), bytes.size(), error));
}

// 3 x 2 cells of 2 x 1 pixels: four graphics, three blocks, two animations.
fmp::Map small_map(int map_type, int depth, bool lsb) {
    fmp::Map m;
    m.header.map_type = map_type;
    m.header.depth = depth;
    m.header.lsb_flag = lsb ? 1 : 0;
    m.header.width = 3;
    m.header.height = 2;
    m.header.block_width = 2;
    m.header.block_height = 1;
    m.header.gap_x = 3;
    m.header.stagger_x = 1;
    m.header.click_mask = 2;
    // Entry i is (i, 255 - i, i / 2), so entry 10 is 10, 245, 5. The three channels follow
    // different rules, which makes swapped channels or an entry shifted by one show up in the
    // colour checks.
    for (int i = 0; i < 256; ++i)
        m.palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
    // At 8 bits a pixel is a palette index, here 0 to 7, two for each graphic. At the other depths
    // it is a colour, and 255, 0, 255 stands among them because it has to come back clear.
    if (depth == 8)
        m.gfx = fmp::graphics8({{0, 1}, {2, 3}, {4, 5}, {6, 7}});
    else
        m.gfx = fmp::graphics(depth, {{{0, 0, 0}, {8, 16, 24}},
                                      {{255, 0, 255}, {248, 252, 248}},
                                      {{40, 80, 120}, {255, 255, 255}},
                                      {{16, 32, 64}, {1, 2, 3}}});
    // Members not named keep the defaults of fmp::Block. The values that are set include a
    // negative number, 65535 and 1 << 20, so a field read too narrow or with the wrong sign gives
    // a different number.
    m.blocks = {fmp::Block{.bg = 0},
                fmp::Block{.bg = 1, .fg = 2, .user1 = -5, .user3 = 65535, .flags = fmp::kSolid},
                fmp::Block{.bg = 3,
                           .fg = 1,
                           .fg2 = 2,
                           .fg3 = 3,
                           .user2 = 1 << 20,
                           .user7 = 200,
                           .flags = fmp::kSeeThrough | fmp::kRightHalf}};
    m.sequence = {1, 2, 0};
    // `end` is one past the last position. The second animation therefore runs over positions 1
    // and 2, which are sequence entries 2 and 0, and end = 3 is the most that three entries allow.
    m.anims = {fmp::Anim{.type = FMP_ANIM_LOOP_FWD, .delay = 1, .start = 0, .end = 3},
               fmp::Anim{.type = FMP_ANIM_LOOP_BACK, .user = 9, .start = 1, .end = 3}};
    // Cells lie row by row, cell (x, y) at y * 3 + x. Zero and above name a block; below zero they
    // name an animation counted from the end, so with two animations -1 is anims[1] and -2 is
    // anims[0].
    m.layers[0] = {0, 1, 2, -1, -2, 1};
    // Layer 3 is filled while 1 and 2 stay out, so a layer has to be found by its number and not
    // by its place among those present. It is also the last chunk, which broken_maps relies on.
    m.layers[3] = {2, 2, 2, 1, 1, 1};
    m.novc = "0-1";
    return m;
}

struct Form {
    int map_type, depth;
    bool lsb;
};

class ReaderForms : public ::testing::TestWithParam<Form> {};

// Builds one map for each Form and compares every part with the numbers in small_map. The expected
// values are the same for all forms except for map type, byte order and depth, since how a map is
// stored must not change what it holds.
TEST_P(ReaderForms, GivesWhatTheWriterWrote) {
    const Form f = GetParam();
    const fmp::Map m = small_map(f.map_type, f.depth, f.lsb);
    fmp_error error;
    const Handle map = open_bytes(m.build(), &error);
    ASSERT_TRUE(map) << error.text;
    EXPECT_EQ(error.code, FMP_ERR_NONE);
    EXPECT_STREQ(error.text, "");

    const fmp_header &h = *fmp_get_header(map.get());
    EXPECT_EQ(h.map_type, f.map_type);
    EXPECT_EQ(h.little_endian, f.lsb ? 1 : 0);
    EXPECT_EQ(std::vector<int>({h.width, h.height, h.block_width, h.block_height, h.depth}),
              std::vector<int>({3, 2, 2, 1, f.depth}));
    // small_map leaves gap_y, stagger_y and the number of graphics unset, so the 1, 0 and 4
    // expected here come from defaults and from the graphics themselves, not from values given
    // above.
    EXPECT_EQ(std::vector<int>({h.block_count, h.graphic_count, h.gap_x, h.gap_y}),
              std::vector<int>({3, 4, 3, 1}));
    EXPECT_EQ(std::vector<int>({h.stagger_x, h.stagger_y, h.click_mask}),
              std::vector<int>({1, 0, 2}));

    int blocks = 0;
    const fmp_block *b = fmp_get_blocks(map.get(), &blocks);
    // This check must stop the test when it fails, because b[1] and b[2] are read next.
    ASSERT_EQ(blocks, 3);
    EXPECT_EQ(std::vector<int>({b[2].bg, b[2].fg, b[2].fg2, b[2].fg3}),
              std::vector<int>({3, 1, 2, 3}));
    EXPECT_EQ(std::vector<int>({b[1].bg, b[1].fg, b[1].fg2, b[1].fg3}),
              std::vector<int>({1, 2, 0, 0}));
    EXPECT_EQ(b[1].user1, -5);
    EXPECT_EQ(b[1].user3, 65535);
    // What the writer calls kSolid is the bit the reader calls FMP_FLAG0.
    EXPECT_EQ(b[1].flags, FMP_FLAG0);
    EXPECT_EQ(b[2].user2, 1 << 20);
    EXPECT_EQ(b[2].user7, 200);
    EXPECT_EQ(b[2].flags, FMP_SEE_THROUGH | FMP_RIGHT_HALF);

    int entries = 0, anims = 0;
    const int32_t *sequence = fmp_get_sequence(map.get(), &entries);
    // The extra parentheses around the second list keep its commas from being taken as separators
    // of macro arguments.
    EXPECT_EQ(std::vector<int32_t>(sequence, sequence + entries), (std::vector<int32_t>{1, 2, 0}));
    const fmp_anim *a = fmp_get_anims(map.get(), &anims);
    ASSERT_EQ(anims, 2);
    // A forward loop starts on its `start`, with the counter already loaded with its delay, here
    // 1.
    EXPECT_EQ(std::vector<int>({int(a[0].type), a[0].start, a[0].end, a[0].cur, int(a[0].counter)}),
              std::vector<int>({FMP_ANIM_LOOP_FWD, 0, 3, 0, 1}));
    // A backward loop starts on its last position.
    EXPECT_EQ(std::vector<int>({int(a[1].type), a[1].start, a[1].end, a[1].cur, int(a[1].user)}),
              std::vector<int>({FMP_ANIM_LOOP_BACK, 1, 3, 2, 9}));

    const int16_t *layer0 = fmp_get_layer(map.get(), 0);
    ASSERT_NE(layer0, nullptr);
    EXPECT_EQ(std::vector<int>(layer0, layer0 + 6), m.layers[0]);
    const int16_t *layer3 = fmp_get_layer(map.get(), 3);
    ASSERT_NE(layer3, nullptr);
    EXPECT_EQ(std::vector<int>(layer3, layer3 + 6), m.layers[3]);
    // A layer the map was not given is a null pointer, not a layer full of zeros.
    for (int layer : {1, 2, 4, 5, 6, 7}) EXPECT_EQ(fmp_get_layer(map.get(), layer), nullptr);
    EXPECT_STREQ(fmp_get_text(map.get()), "0-1");
    ASSERT_NE(fmp_get_palette(map.get()), nullptr);
    // The palette is three bytes an entry, so this is the green of entry 10: 255 - 10 = 245.
    EXPECT_EQ(fmp_get_palette(map.get())[3 * 10 + 1], 245);
}

INSTANTIATE_TEST_SUITE_P(Forms, ReaderForms,
                         ::testing::Values(Form{0, 8, false}, Form{0, 16, true}, Form{1, 8, true},
                                           Form{1, 15, false}, Form{2, 24, true},
                                           Form{2, 32, false}, Form{3, 16, false},
                                           Form{3, 8, true}),
                         [](const auto &info) {
                             // googletest allows only letters, digits and underscores in these
                             // names, and each must be unique within the suite. Form{0, 16, true}
                             // becomes type0_16bit_lsb; two equal forms in the list above would
                             // clash.
                             const Form f = info.param;
                             return "type" + std::to_string(f.map_type) + "_" +
                                    std::to_string(f.depth) + "bit" + (f.lsb ? "_lsb" : "");
                         });

// ---- Graphics ----

// One pixel of each graphic of small_map, as RGBA.
std::vector<std::array<int, 4>> pixels_of(const fmp_map *map) {
    std::vector<std::array<int, 4>> out;
    // One buffer of a single graphic's size serves for all graphics, each overwriting the one
    // before, so the pixels are copied out before the next call.
    std::vector<uint8_t> rgba(fmp_get_graphic_bytes(map));
    for (int g = 0; g < fmp_get_header(map)->graphic_count; ++g) {
        EXPECT_EQ(fmp_get_graphic_rgba(map, g, rgba.data()), 0);
        // Every pixel is taken, four bytes at a time. small_map's four graphics of two pixels give
        // eight entries, graphic by graphic.
        for (size_t p = 0; p < rgba.size(); p += 4)
            out.push_back({rgba[p], rgba[p + 1], rgba[p + 2], rgba[p + 3]});
    }
    return out;
}

struct Colours {
    int depth;
    std::vector<std::array<int, 4>> expected;  // the eight pixels of small_map
};

class ReaderColours : public ::testing::TestWithParam<Colours> {};

// The 15 and 16 bit expectations can be worked out by hand. At 5 bits 40 becomes 40 / 8 = 5, and
// widens to 5 * 8 + 5 / 4 = 41. At 6 bits green 80 becomes 20, and widens to 20 * 4 + 20 / 16 =
// 81, where 5 bits give 82. That is why 248 comes back as 255, and 1, 2, 3 as black.
TEST_P(ReaderColours, FollowTheConversionRules) {
    const Handle map = open_bytes(small_map(1, GetParam().depth, false).build());
    ASSERT_TRUE(map);
    EXPECT_EQ(fmp_get_graphic_bytes(map.get()), 2u * 1u * 4u);
    EXPECT_EQ(pixels_of(map.get()), GetParam().expected);
}

// What small_map's pictures hold; 24 and 32 bits keep them exactly.
const std::vector<std::array<int, 4>> kExact = {
    {0, 0, 0, 255},     {8, 16, 24, 255},     {0, 0, 0, 0},      {248, 252, 248, 255},
    {40, 80, 120, 255}, {255, 255, 255, 255}, {16, 32, 64, 255}, {1, 2, 3, 255}};

// 15 and 16 bits keep the top 5 (6) bits of what the writer was given and
// widen them again; 255, 0, 255 is clear at every depth above 8, and so is
// index 0 at 8 bits.
INSTANTIATE_TEST_SUITE_P(Depths, ReaderColours,
                         ::testing::Values(Colours{8,
                                                   {{0, 0, 0, 0},
                                                    {1, 254, 0, 255},
                                                    {2, 253, 1, 255},
                                                    {3, 252, 1, 255},
                                                    {4, 251, 2, 255},
                                                    {5, 250, 2, 255},
                                                    {6, 249, 3, 255},
                                                    {7, 248, 3, 255}}},
                                           Colours{15,
                                                   {{0, 0, 0, 255},
                                                    {8, 16, 24, 255},
                                                    {0, 0, 0, 0},
                                                    {255, 255, 255, 255},
                                                    {41, 82, 123, 255},
                                                    {255, 255, 255, 255},
                                                    {16, 33, 66, 255},
                                                    {0, 0, 0, 255}}},
                                           Colours{16,
                                                   {{0, 0, 0, 255},
                                                    {8, 16, 24, 255},
                                                    {0, 0, 0, 0},
                                                    {255, 255, 255, 255},
                                                    {41, 81, 123, 255},
                                                    {255, 255, 255, 255},
                                                    {16, 32, 66, 255},
                                                    {0, 0, 0, 255}}},
                                           Colours{24, kExact}, Colours{32, kExact}),
                         [](const auto &info) { return std::to_string(info.param.depth) + "bit"; });

TEST(Reader, GraphicsOfAnUnknownDepthAreBlack) {
    fmp::Map m = small_map(1, 24, false);
    m.header.depth = 12;  // a byte a pixel must still be there
    // Four graphics of 2 x 1 pixels at one byte each make the 8 bytes. They are not zero, so the
    // black expected below cannot come from reading them as they are.
    m.gfx.assign(8, 0x5A);
    const Handle map = open_bytes(m.build());
    ASSERT_TRUE(map);
    const std::array<int, 4> black{0, 0, 0, 255};
    EXPECT_EQ(pixels_of(map.get()), (std::vector<std::array<int, 4>>(8, black)));
}

TEST(Reader, AGraphicTheMapLacksIsRefused) {
    const Handle map = open_bytes(small_map(1, 24, false).build());
    ASSERT_TRUE(map);
    // The buffer has one byte more than a graphic needs, and all of it is filled with a marker. A
    // refused call that wrote anything, even just past the end, would change the comparison at the
    // end.
    std::vector<uint8_t> rgba(fmp_get_graphic_bytes(map.get()) + 1, 0xEE);
    // The map has graphics 0 to 3, so 4 is the first number beyond them.
    EXPECT_EQ(fmp_get_graphic_rgba(map.get(), 4, rgba.data()), -1);
    EXPECT_EQ(fmp_get_graphic_rgba(map.get(), -1, rgba.data()), -1);
    EXPECT_EQ(fmp_get_graphic_rgba(map.get(), 0, nullptr), -1);
    EXPECT_EQ(rgba, std::vector<uint8_t>(rgba.size(), 0xEE));
}

// ---- Cells and animation ----

TEST(Reader, CellsShowTheirBlocksAndAnimationsTheirCurrentBlock) {
    const Handle map = open_bytes(small_map(2, 16, true).build());
    ASSERT_TRUE(map);
    fmp_map *m = map.get();
    // fmp_get_cell gives the number stored in the cell, so an animation shows as -1 here.
    // fmp_get_shown_block goes on to the block that the animation shows at the moment; for a plain
    // block cell both agree.
    EXPECT_EQ(fmp_get_cell(m, 0, 2, 0), 2);
    EXPECT_EQ(fmp_get_cell(m, 0, 0, 1), -1);
    EXPECT_EQ(fmp_get_shown_block(m, 0, 2, 0), 2);
    // -1 is the last animation (backward loop over sequence 1..2: shows
    // sequence[2] = 0 first), -2 the one before (forward over 0..2, delay 1).
    const int shown[][2] = {{0, 1}, {2, 1}, {0, 2}, {2, 2}, {0, 0}, {2, 0}, {0, 1}};
    // Each row is read before the tick that leads to the next one. The backward loop moves on
    // every tick and swaps between sequence[2] = 0 and sequence[1] = 2. The forward loop has delay
    // 1, so it stays two ticks on each position: 1, 1, 2, 2, 0, 0, then 1 again.
    for (const auto &expected : shown) {
        EXPECT_EQ(fmp_get_shown_block(m, 0, 0, 1), expected[0]);
        EXPECT_EQ(fmp_get_shown_block(m, 0, 1, 1), expected[1]);
        fmp_tick_anims(m);
    }
    // By now seven ticks have run, so both animations have moved and the reset has something to
    // undo.
    fmp_reset_anims(m);
    EXPECT_EQ(fmp_get_shown_block(m, 0, 0, 1), 0);
    EXPECT_EQ(fmp_get_shown_block(m, 0, 1, 1), 1);
}

TEST(Reader, NothingIsFoundOutsideTheMapOrOnAMissingLayer) {
    const Handle map = open_bytes(small_map(1, 8, false).build());
    ASSERT_TRUE(map);
    // Each row is layer, x, y. For x = 3 and y = 0 the flat index 3 is a real cell, the first of
    // the second row, so x and y must be checked by themselves and not only the index made from
    // them.
    const int outside[][3] = {{0, -1, 0}, {0, 0, -1}, {0, 3, 0}, {0, 0, 2},
                              {1, 0, 0},  {-1, 0, 0}, {8, 0, 0}, {0, 1 << 20, 0}};
    for (const auto &c : outside) {
        // The two calls answer differently here. -1 can never be a shown block, but 0 is also the
        // value of a cell that names block 0, so a caller who must tell the two apart needs
        // fmp_get_shown_block.
        EXPECT_EQ(fmp_get_shown_block(map.get(), c[0], c[1], c[2]), -1)
            << c[0] << " " << c[1] << " " << c[2];
        EXPECT_EQ(fmp_get_cell(map.get(), c[0], c[1], c[2]), 0);
    }
}

// ---- Failures ----

struct Broken {
    const char *name;
    fmp::Bytes bytes;
    int code;
    const char *text;  // a part of the text
};

std::vector<Broken> broken_maps() {
    fmp::Map version = small_map(1, 8, false);
    version.header.version = 2;
    // The map has blocks 0 to 2, so 3 is the lowest number that names none.
    fmp::Map bad_cell = small_map(1, 8, false);
    bad_cell.layers[3][4] = 3;
    fmp::Map no_palette = small_map(1, 8, false);
    no_palette.palette.clear();
    // The number of graphics is written into the header, so it still says 4 when the data loses a
    // byte: 4 * 2 * 1 * 3 = 24 bytes are needed and 23 remain.
    fmp::Map few_graphics = small_map(1, 24, false);
    few_graphics.header.num_graphics = 4;
    few_graphics.gfx.resize(few_graphics.gfx.size() - 1);
    // The bytes are cut after building, so the chunk lengths inside still describe the whole map.
    // The three missing bytes come out of the last chunk, layer 3, which is why the text names
    // LYR3.
    fmp::Bytes cut = small_map(1, 8, false).build();
    cut.resize(cut.size() - 3);
    return {
        {"not a map", fmp::Bytes{'F', 'O', 'R', 'M'}, FMP_ERR_READ,
         "not an FMP map: the data does not begin with"},
        {"version 2", version.build(), FMP_ERR_VERSION, "version 2"},
        {"a cell naming no block", bad_cell.build(), FMP_ERR_READ,
         "cell 4 of layer 3 shows block 3, the map has 3 block records and 2 animation records"},
        {"8 bits without a palette", no_palette.build(), FMP_ERR_READ, "without a palette"},
        {"graphics cut short", few_graphics.build(), FMP_ERR_READ,
         "4 graphics of 2 x 1 pixels at 24 bits need 24 bytes, 23 are there"},
        {"a form cut short", cut, FMP_ERR_READ, "cut short in chunk \"LYR3\""},
    };
}

// A NULL map, as a failed open leaves it, is a map that holds nothing:
// every call answers without touching it.
TEST(Reader, ANullMapHoldsNothing) {
    // The count starts at 7, and is set back before each call, so that the 0 found afterwards must
    // have been written by the call.
    int count = 7;
    EXPECT_EQ(fmp_get_header(nullptr), nullptr);
    EXPECT_EQ(fmp_get_palette(nullptr), nullptr);
    EXPECT_EQ(fmp_get_blocks(nullptr, &count), nullptr);
    EXPECT_EQ(count, 0);
    count = 7;
    EXPECT_EQ(fmp_get_anims(nullptr, &count), nullptr);
    EXPECT_EQ(count, 0);
    count = 7;
    EXPECT_EQ(fmp_get_sequence(nullptr, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(fmp_get_blocks(nullptr, nullptr), nullptr);
    for (int layer : {-1, 0, FMP_LAYERS}) {
        EXPECT_EQ(fmp_get_layer(nullptr, layer), nullptr) << layer;
        EXPECT_EQ(fmp_get_cell(nullptr, layer, 0, 0), 0) << layer;
        EXPECT_EQ(fmp_get_shown_block(nullptr, layer, 0, 0), -1) << layer;
    }
    EXPECT_STREQ(fmp_get_text(nullptr), "");
    EXPECT_EQ(fmp_get_graphic_bytes(nullptr), 0u);
    uint8_t rgba[4] = {1, 2, 3, 4};
    EXPECT_EQ(fmp_get_graphic_rgba(nullptr, 0, rgba), -1);
    EXPECT_EQ(rgba[0], 1);
    fmp_tick_anims(nullptr);
    fmp_reset_anims(nullptr);
    fmp_close(nullptr);
}

// Arguments that name nothing on a map that opened: each gives the empty
// answer or -1 and leaves what it was handed alone, never a crash.
struct BadArgument {
    const char *name;
    bool (*refused)(const fmp_map *map, uint8_t *rgba);
};

const BadArgument kBadArguments[] = {
    {"layer -1", [](const fmp_map *m, uint8_t *) { return !fmp_get_layer(m, -1); }},
    {"layer FMP_LAYERS", [](const fmp_map *m, uint8_t *) { return !fmp_get_layer(m, FMP_LAYERS); }},
    {"layer INT_MIN", [](const fmp_map *m,
                         uint8_t *) { return !fmp_get_layer(m, std::numeric_limits<int>::min()); }},
    {"a cell of layer -1",
     [](const fmp_map *m, uint8_t *) { return fmp_get_cell(m, -1, 0, 0) == 0; }},
    {"a cell of layer FMP_LAYERS",
     [](const fmp_map *m, uint8_t *) { return fmp_get_cell(m, FMP_LAYERS, 0, 0) == 0; }},
    {"the block shown on layer -1",
     [](const fmp_map *m, uint8_t *) { return fmp_get_shown_block(m, -1, 0, 0) == -1; }},
    {"the block shown on layer FMP_LAYERS",
     [](const fmp_map *m, uint8_t *) { return fmp_get_shown_block(m, FMP_LAYERS, 0, 0) == -1; }},
    {"graphic -1",
     [](const fmp_map *m, uint8_t *rgba) { return fmp_get_graphic_rgba(m, -1, rgba) == -1; }},
    {"graphic graphic_count",
     [](const fmp_map *m, uint8_t *rgba) {
         return fmp_get_graphic_rgba(m, fmp_get_header(m)->graphic_count, rgba) == -1;
     }},
    {"graphic INT_MAX",
     [](const fmp_map *m, uint8_t *rgba) {
         // INT_MAX times the 6 bytes of a 24 bit graphic does not fit a 32 bit int, so the number
         // has to be refused before it is used to find a place in the data.
         return fmp_get_graphic_rgba(m, std::numeric_limits<int>::max(), rgba) == -1;
     }},
    {"graphic 0 into NULL",
     [](const fmp_map *m, uint8_t *) { return fmp_get_graphic_rgba(m, 0, nullptr) == -1; }},
    {"blocks without a count",
     [](const fmp_map *m, uint8_t *) {
         int count = 0;
         // This and the two entries after it are no refusals: the count may be left out, and the
         // same pointer must come back either way. && finishes its left side first, so `count` has
         // been filled in when it is compared.
         return fmp_get_blocks(m, nullptr) == fmp_get_blocks(m, &count) && count == 3;
     }},
    {"animations without a count",
     [](const fmp_map *m, uint8_t *) {
         int count = 0;
         return fmp_get_anims(m, nullptr) == fmp_get_anims(m, &count) && count == 2;
     }},
    {"the sequence without a count",
     [](const fmp_map *m, uint8_t *) {
         int count = 0;
         return fmp_get_sequence(m, nullptr) == fmp_get_sequence(m, &count) && count == 3;
     }},
};

TEST(Reader, ArgumentsThatNameNothingAreRefused) {
    const Handle map = open_bytes(small_map(1, 24, false).build());
    ASSERT_TRUE(map);
    const size_t bytes = fmp_get_graphic_bytes(map.get());
    for (const BadArgument &bad : kBadArguments) {
        // A new buffer for each case, so that a write is reported under the name of the call that
        // made it.
        std::vector<uint8_t> rgba(bytes, 0xEE);
        EXPECT_TRUE(bad.refused(map.get(), rgba.data())) << bad.name;
        EXPECT_EQ(rgba, std::vector<uint8_t>(bytes, 0xEE)) << bad.name;
    }
    // The map answers as before.
    EXPECT_EQ(fmp_get_shown_block(map.get(), 0, 2, 0), 2);
    std::vector<uint8_t> rgba(bytes);
    EXPECT_EQ(fmp_get_graphic_rgba(map.get(), 3, rgba.data()), 0);
}

// The open calls without their bytes or name fail with a sentence, with or
// without a place for it.
TEST(Reader, OpeningNothingFailsWithItsReason) {
    const struct {
        const char *name;
        fmp_map *(*open)(fmp_error *error);
        int code;
        const char *text;
    } kCases[] = {
        {"fmp_open_memory(NULL, 10)", [](fmp_error *e) { return fmp_open_memory(nullptr, 10, e); },
         FMP_ERR_READ, "not an FMP map: no data (a null pointer)"},
        {"fmp_open_memory(NULL, 0)", [](fmp_error *e) { return fmp_open_memory(nullptr, 0, e); },
         FMP_ERR_READ, "not an FMP map: no data (a null pointer)"},
        {"fmp_open_file(NULL)", [](fmp_error *e) { return fmp_open_file(nullptr, e); },
         FMP_ERR_OPEN, "cannot open the file: no file name (a null pointer)"},
    };
    for (const auto &c : kCases) {
        // Each case runs twice, with a place for the error and without one, and has to return null
        // both times.
        fmp_error error{};
        EXPECT_EQ(c.open(&error), nullptr) << c.name;
        EXPECT_EQ(error.code, c.code) << c.name;
        EXPECT_STREQ(error.text, c.text) << c.name;
        EXPECT_EQ(c.open(nullptr), nullptr) << c.name;
    }
}

// Programs written for the earlier names still build and get the same
// answers.
TEST(Reader, TheFormerNamesStillWork) {
    const Handle map = open_bytes(small_map(2, 16, true).build());
    ASSERT_TRUE(map);
    fmp_map *m = map.get();
    EXPECT_EQ(fmp_cell(m, 0, 0, 1), -1);
    EXPECT_EQ(fmp_block_at(m, 0, 0, 1), 0);
    // Cell (0, 1) holds the backward loop, so one tick takes it from sequence[2] = 0 to
    // sequence[1] = 2.
    fmp_tick(m);
    EXPECT_EQ(fmp_block_at(m, 0, 0, 1), 2);
    std::vector<uint8_t> rgba(fmp_graphic_bytes(m));
    EXPECT_EQ(rgba.size(), 2u * 1u * 4u);
    EXPECT_EQ(fmp_graphic_rgba(m, 1, rgba.data()), 0);
    std::vector<uint8_t> same(rgba.size());
    fmp_get_graphic_rgba(m, 1, same.data());
    EXPECT_EQ(rgba, same);
}

TEST(Reader, ABrokenMapFailsWithItsReason) {
    for (const Broken &b : broken_maps()) {
        fmp_error error{};
        EXPECT_EQ(fmp_open_memory(b.bytes.data(), b.bytes.size(), &error), nullptr) << b.name;
        EXPECT_EQ(error.code, b.code) << b.name;
        EXPECT_NE(std::strstr(error.text, b.text), nullptr) << b.name << ": " << error.text;
        // Without a place for the reason the failure is the same.
        EXPECT_EQ(fmp_open_memory(b.bytes.data(), b.bytes.size(), nullptr), nullptr) << b.name;
    }
}

TEST(Reader, FilesOpenAsTheirBytesDo) {
    harness::TempDir dir("reader-test");
    const fmp::Bytes bytes = small_map(3, 32, true).build();
    ASSERT_TRUE(fmp::write_file(dir.path("map.fmp"), bytes));
    fmp_error error;
    const Handle from_file(fmp_open_file(dir.path("map.fmp").c_str(), &error));
    ASSERT_TRUE(from_file) << error.text;
    const Handle from_memory = open_bytes(bytes);
    ASSERT_TRUE(from_memory);
    EXPECT_EQ(pixels_of(from_file.get()), pixels_of(from_memory.get()));
    // Comparing 6 values covers the whole layer, 3 x 2 cells.
    EXPECT_EQ(std::memcmp(fmp_get_layer(from_file.get(), 0), fmp_get_layer(from_memory.get(), 0),
                          6 * sizeof(int16_t)),
              0);

    EXPECT_EQ(fmp_open_file(dir.path("missing.fmp").c_str(), &error), nullptr);
    EXPECT_EQ(error.code, FMP_ERR_OPEN);
    EXPECT_STREQ(error.text, "cannot open the file: No such file or directory");
    EXPECT_EQ(fmp_open_file(nullptr, &error), nullptr);
    EXPECT_EQ(error.code, FMP_ERR_OPEN);
    EXPECT_EQ(fmp_open_memory(nullptr, 10, &error), nullptr);
    EXPECT_EQ(error.code, FMP_ERR_READ);
    // A valid pointer with length 0 gets a text of its own, different from the one for a null
    // pointer.
    const unsigned char nothing = 0;
    EXPECT_EQ(fmp_open_memory(&nothing, 0, &error), nullptr);
    EXPECT_EQ(error.code, FMP_ERR_READ);
    EXPECT_STREQ(error.text, "not an FMP map: the data is empty");

    ASSERT_TRUE(fmp::write_file(dir.path("text.txt"), fmp::Bytes{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(fmp_open_file(dir.path("text.txt").c_str(), &error), nullptr);
    EXPECT_EQ(error.code, FMP_ERR_READ);
    EXPECT_STREQ(error.text,
                 "not an FMP map: the file does not begin with \"FORM\", a length and \"FMAP\"");
}

TEST(Reader, TheHandleKeepsItsOwnCopyOfTheBytes) {
    auto bytes = std::make_unique<fmp::Bytes>(small_map(1, 24, false).build());
    const Handle map = open_bytes(*bytes);
    ASSERT_TRUE(map);
    const std::vector<std::array<int, 4>> before = pixels_of(map.get());
    // Freed memory often still holds its old contents. Overwriting the bytes first means that a
    // map still reading from them would give other pixels, instead of passing by luck.
    std::fill(bytes->begin(), bytes->end(), 0);
    bytes.reset();
    EXPECT_EQ(pixels_of(map.get()), before);
}

// ---- Many maps, many threads ----

// Everything a map gives, as numbers, after `ticks` ticks.
std::vector<int> everything(fmp_map *map, int ticks) {
    std::vector<int> out;
    const fmp_header &h = *fmp_get_header(map);
    // The ticks change the map, so the result depends on how often it was ticked before. Two
    // results can be compared only if both maps were freshly opened and given the same number of
    // ticks.
    for (int t = 0; t < ticks; ++t) fmp_tick_anims(map);
    for (int layer = 0; layer < FMP_LAYERS; ++layer)
        for (int y = 0; y < h.height; ++y)
            for (int x = 0; x < h.width; ++x) out.push_back(fmp_get_shown_block(map, layer, x, y));
    for (const auto &p : pixels_of(map)) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(Reader, ManyMapsOpenAtOnceFromSeveralThreadsGiveWhatEachGivesAlone) {
    std::vector<fmp::Bytes> forms;
    // 4 map types times 5 depths make 20 forms, and the odd types are the ones stored with the low
    // byte first.
    for (int type = 0; type < 4; ++type)
        for (int depth : {8, 15, 16, 24, 32})
            forms.push_back(small_map(type, depth, type % 2).build());
    std::vector<std::vector<int>> alone;
    for (size_t i = 0; i < forms.size(); ++i) {
        const Handle map = open_bytes(forms[i]);
        ASSERT_TRUE(map);
        // Map i is ticked i times, here and in the threads, so the maps stand at different points
        // of their animations and state shared between them would show.
        alone.push_back(everything(map.get(), int(i)));
    }

    constexpr int kThreads = 4, kRounds = 10;
    // The outer vector gets its full size before a thread starts and is not resized afterwards.
    // Each thread appends only to seen[t], so no lock is needed; `forms` is only read.
    std::vector<std::vector<std::vector<int>>> seen(kThreads);
    std::vector<std::thread> threads;
    // `t` is captured by value because the loop changes it while the threads run. Everything else
    // is captured by reference and outlives the threads, since they are joined below.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // Every map open at once in this thread, then each read.
                std::vector<Handle> open;
                for (const fmp::Bytes &form : forms) open.push_back(open_bytes(form));
                // A map that did not open adds an empty list. That keeps position k in step with
                // the forms and fails the comparison later, on the main thread.
                for (size_t i = 0; i < open.size(); ++i)
                    seen[t].push_back(open[i] ? everything(open[i].get(), int(i))
                                              : std::vector<int>{});
            }
        });
    for (std::thread &thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), forms.size() * kRounds);
        // k runs through all rounds in order, so k % 20 is the form: k = 47 is form 7 of the third
        // round, map type 1 at 16 bits.
        for (size_t k = 0; k < seen[t].size(); ++k)
            EXPECT_EQ(seen[t][k], alone[k % forms.size()]) << "thread " << t << ", map " << k;
    }
}

}  // namespace

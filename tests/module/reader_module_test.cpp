// The reader against the Allegro module: the same maps give the same
// records, cells, animation steps and colours (the module at 32 bits), and
// the same broken maps fail with the same code and the same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "calls.h"
#include "fmp.h"
#include "harness/allegro.h"
#include "harness/files.h"
#include "tilemap.h"

namespace {

struct Closer {
    void operator()(fmp_map *map) const { fmp_close(map); }
};
using Handle = std::unique_ptr<fmp_map, Closer>;

// The graphic a record field points at after a load: its slot in abmTiles,
// 0 for none.
int graphic_of(const MAPGFX &g) {
    for (int i = 0; abmTiles && abmTiles[i]; ++i)
        if (abmTiles[i] == g.bitmap) return i;
    return g.bitmap ? -1 : 0;
}

std::vector<int> module_block(const BLOCKREC &b) {
    return {graphic_of(b.bg),
            graphic_of(b.fg),
            graphic_of(b.fg2),
            graphic_of(b.fg3),
            b.user1,
            b.user2,
            b.user3,
            b.user4,
            b.user5,
            b.user6,
            b.user7,
            int(b.flag0 | b.flag1 << 1 | b.flag2 << 2 | b.flag3 << 3 | b.see_through << 4 |
                b.stack_next << 5 | b.left_half << 6 | b.right_half << 7)};
}

std::vector<int> reader_block(const fmp_block &b) {
    return {b.bg,    b.fg,    b.fg2,   b.fg3,   b.user1, b.user2,
            b.user3, b.user4, b.user5, b.user6, b.user7, b.flags};
}

template <class Anim>
std::vector<int> anim_fields(const Anim &a) {
    return {a.type, a.delay, a.counter, a.user, a.cur, a.start, a.end};
}

// The block record a cell shows now: its block, or its animation's.
int resolve(short cell) {
    return cell >= 0 ? cell : mapanimseqpt[mapanimstrendpt[cell].cur];
}

// What every cell of every layer shows now, by the module.
std::vector<int> module_cells() {
    std::vector<int> out;
    for (int layer = 0; layer < MAP_LAYERS; ++layer)
        for (int y = 0; mapmappt[layer] && y < mapheight; ++y)
            for (int x = 0; x < mapwidth; ++x)
                out.push_back(resolve(mapmappt[layer][size_t(y) * size_t(mapwidth) + size_t(x)]));
    return out;
}

std::vector<int> reader_cells(const fmp_map *map) {
    const fmp_header &h = *fmp_get_header(map);
    std::vector<int> out;
    for (int layer = 0; layer < FMP_LAYERS; ++layer)
        for (int y = 0; fmp_get_layer(map, layer) && y < h.height; ++y)
            for (int x = 0; x < h.width; ++x) out.push_back(fmp_get_shown_block(map, layer, x, y));
    return out;
}

// The module's 32-bit graphics as RGBA: its bytes are 0, red, green, blue,
// and makecol(255, 0, 255) is the mask.
std::vector<uint8_t> module_rgba() {
    std::vector<uint8_t> out;
    const size_t pixels = size_t(mapblockwidth) * size_t(mapblockheight) * size_t(mapnumblockgfx);
    const int mask = makecol32(255, 0, 255);
    for (size_t i = 0; i < pixels; ++i) {
        const unsigned char *p = mapblockgfxpt + 4 * i;
        const int value = p[1] << 16 | p[2] << 8 | p[3];
        if (value == mask)
            out.insert(out.end(), {0, 0, 0, 0});
        else
            out.insert(out.end(), {p[1], p[2], p[3], 255});
    }
    return out;
}

std::vector<uint8_t> reader_rgba(const fmp_map *map) {
    const size_t bytes = fmp_get_graphic_bytes(map);
    std::vector<uint8_t> out(bytes * size_t(fmp_get_header(map)->graphic_count));
    for (int g = 0; g < fmp_get_header(map)->graphic_count; ++g)
        EXPECT_EQ(fmp_get_graphic_rgba(map, g, out.data() + size_t(g) * bytes), 0);
    return out;
}

// Everything the loaded map holds, the same by the module and the reader.
void expect_same_map(fmp_map *map) {
    const fmp_header &h = *fmp_get_header(map);
    EXPECT_EQ(
        std::vector<int>({mapwidth, mapheight, mapblockwidth, mapblockheight, mapaltdepth,
                          mapnumblockstr, mapnumblockgfx, mapblockgapx, mapblockgapy,
                          mapblockstaggerx, mapblockstaggery, mapclickmask, mapislsb, maptype}),
        std::vector<int>({h.width, h.height, h.block_width, h.block_height, h.depth, h.block_count,
                          h.graphic_count, h.gap_x, h.gap_y, h.stagger_x, h.stagger_y, h.click_mask,
                          h.little_endian, h.map_type}));
    int blocks = 0;
    const fmp_block *b = fmp_get_blocks(map, &blocks);
    ASSERT_EQ(blocks, mapnumblockstr);
    for (int i = 0; i < blocks; ++i)
        EXPECT_EQ(reader_block(b[i]), module_block(mapblockstrpt[i])) << "block " << i;

    int anims = 0, entries = 0;
    const fmp_anim *a = fmp_get_anims(map, &anims);
    ASSERT_EQ(anims, mapanimstrpt ? int(mapanimstrendpt - mapanimstrpt) - 1 : 0);
    for (int i = 0; i < anims; ++i)
        EXPECT_EQ(anim_fields(a[i]), anim_fields(mapanimstrpt[i + 1])) << "animation " << i;
    const int32_t *sequence = fmp_get_sequence(map, &entries);
    for (int i = 0; i < entries; ++i) EXPECT_EQ(sequence[i], mapanimseqpt[i]) << "entry " << i;

    for (int layer = 0; layer < MAP_LAYERS; ++layer) {
        const int16_t *cells = fmp_get_layer(map, layer);
        ASSERT_EQ(cells != nullptr, mapmappt[layer] != nullptr) << "layer " << layer;
        if (!cells) continue;
        EXPECT_EQ(std::memcmp(cells, mapmappt[layer],
                              sizeof(short) * size_t(mapwidth) * size_t(mapheight)),
                  0)
            << "layer " << layer;
    }
    EXPECT_STREQ(fmp_get_text(map), mapnovctext);
    EXPECT_EQ(reader_rgba(map), module_rgba());
    for (int tick = 0; tick < 40; ++tick) {
        ASSERT_EQ(reader_cells(map), module_cells()) << "tick " << tick;
        MapUpdateAnims();
        fmp_tick_anims(map);
    }
}

class ReaderAndModule : public ::testing::TestWithParam<size_t> {
  protected:
    void TearDown() override { MapFreeMem(); }
    harness::FakeScreen screen_{32};
    harness::TempFile file_;
};

TEST_P(ReaderAndModule, GiveTheSameMap) {
    ASSERT_TRUE(fmp::write_file(file_.path(), fuzz::calls::sample_map(GetParam()).build()));
    ASSERT_EQ(MapLoad(file_.path().c_str()), 0) << MapErrorText();
    fmp_error error;
    const Handle map(fmp_open_file(file_.path().c_str(), &error));
    ASSERT_TRUE(map) << error.text;
    expect_same_map(map.get());
}

// Loads the bytes with both and expects the same outcome: the same map, or
// the same failure.
void expect_same_outcome(const harness::TempFile &file, const fmp::Bytes &bytes, bool memory,
                         const std::string &what) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(fmp::write_file(file.path(), bytes));
    fmp_error error;
    const int result = MapLoad(file.path().c_str());
    const Handle map(fmp_open_file(file.path().c_str(), &error));
    ASSERT_EQ(result == 0, map != nullptr) << MapErrorText() << " / " << error.text;
    if (map) {
        expect_same_map(map.get());
    } else {
        EXPECT_EQ(error.code, maperror);
        EXPECT_STREQ(error.text, MapErrorText());
    }
    if (!memory) return;
    // The same image from memory, as MapDecode reads a caller's buffer.
    const int decoded = MapDecode(bytes.data());
    const Handle from_memory(fmp_open_memory(bytes.data(), bytes.size(), &error));
    ASSERT_EQ(decoded == 0, from_memory != nullptr) << MapErrorText() << " / " << error.text;
    if (!from_memory) {
        EXPECT_EQ(error.code, maperror);
        EXPECT_STREQ(error.text, MapErrorText());
    }
}

TEST_P(ReaderAndModule, FailTheSameWayOnBrokenMaps) {
    const fmp::Bytes sound = fuzz::calls::sample_map(GetParam()).build();
    // Every cut, and the bytes after the form's length changed one by one;
    // the form's length itself only in files (a caller's buffer is trusted
    // to hold the form its length announces).
    for (size_t size = 0; size < sound.size(); size += 1 + size / 64)
        expect_same_outcome(file_, fmp::Bytes(sound.begin(), sound.begin() + long(size)), false,
                            "cut to " + std::to_string(size) + " bytes");
    for (size_t at = 0; at < sound.size(); ++at)
        for (const uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            if (sound[at] == value) continue;
            fmp::Bytes changed = sound;
            changed[at] = value;
            expect_same_outcome(file_, changed, at >= 8,
                                "byte " + std::to_string(at) + " set to " + std::to_string(value));
            if (HasFatalFailure()) return;
        }
}

// ---- The cell under a pixel ----------------------------------------------

struct PixelCase {
    const char *name;
    int width, height, block_w, block_h, gap_x, gap_y, stagger_x, stagger_y;
    int click_mask;  // 1: graphic 1, clear at scattered pixels; 0: none
    friend void PrintTo(const PixelCase &c, std::ostream *os) { *os << c.name; }
};

// A map of the case's shape whose graphic 1 is clear (255, 0, 255) at about
// a third of its pixels, scattered, so that every branch of the click mask
// rule meets both kinds.
fmp::Map PixelCaseMap(const PixelCase &c) {
    fmp::Map m;
    m.header = {.width = c.width,
                .height = c.height,
                .block_width = c.block_w,
                .block_height = c.block_h,
                .depth = 24,
                .gap_x = c.gap_x,
                .gap_y = c.gap_y,
                .stagger_x = c.stagger_x,
                .stagger_y = c.stagger_y,
                .click_mask = c.click_mask};
    m.blocks.resize(size_t(c.width * c.height));
    for (int i = 0; i < c.width * c.height; ++i) m.layers[0].push_back(i);
    std::vector<fmp::Rgb> solid(size_t(c.block_w * c.block_h), {9, 99, 199}), mask = solid;
    uint32_t seed = 12345;
    for (fmp::Rgb &p : mask) {
        seed = seed * 1103515245 + 12345;
        if (seed >> 16 & 1 && seed >> 20 & 1) p = {255, 0, 255};
    }
    m.gfx = fmp::graphics(24, {solid, mask});
    return m;
}

class CellUnderAPixel : public ::testing::TestWithParam<PixelCase> {
  protected:
    void TearDown() override { MapFreeMem(); }
    harness::FakeScreen screen_{32};
};

// The reader's cell under each pixel of the map and a margin around it is
// the module's: MapGetXOffset and MapGetYOffset where MapGetBlockInPixels
// finds a block, nothing where it finds none.
TEST_P(CellUnderAPixel, TheReaderFindsTheModulesCell) {
    const PixelCase &c = GetParam();
    const fmp::Bytes bytes = PixelCaseMap(c).build();
    ASSERT_EQ(MapDecode(bytes.data()), 0) << MapErrorText();
    fmp_error error;
    const Handle map(fmp_open_memory(bytes.data(), bytes.size(), &error));
    ASSERT_NE(map, nullptr) << error.text;
    int wrong = 0;
    const int right = c.width * std::max(c.block_w, c.gap_x) + 2 * c.gap_x;
    const int bottom = c.height * std::max(c.block_h, c.gap_y) + 2 * c.gap_y;
    for (int y = -c.gap_y; y < bottom; ++y)
        for (int x = -c.gap_x; x < right; ++x) {
            int column = -1, row = -1;
            const int found = fmp_get_cell_at_pixel(map.get(), x, y, &column, &row);
            const bool module_finds = MapGetBlockInPixels(x, y) != nullptr;
            const bool same = module_finds ? found == 0 && column == MapGetXOffset(x, y) &&
                                                 row == MapGetYOffset(x, y)
                                           : found == -1;
            if (!same && ++wrong <= 8)
                ADD_FAILURE() << "pixel " << x << "," << y << ": module "
                              << (module_finds ? "" : "finds nothing, ") << MapGetXOffset(x, y)
                              << "," << MapGetYOffset(x, y) << ", reader " << found << " " << column
                              << "," << row;
        }
    EXPECT_EQ(wrong, 0);
}

const PixelCase kPixelCases[] = {
    {"staggered_masked", 5, 7, 16, 8, 16, 8, 8, 4, 1},
    {"staggered_masked_gaps", 4, 6, 12, 8, 14, 9, 7, 4, 1},
    {"staggered_masked_overlap", 4, 5, 16, 12, 12, 8, 6, 4, 1},
    {"staggered_unmasked", 5, 7, 16, 8, 16, 8, 8, 4, 0},
    {"staggered_tall", 4, 6, 10, 30, 10, 8, 5, 4, 0},
    {"plain_gapped", 4, 3, 10, 6, 13, 7, 0, 0, 1},
};

INSTANTIATE_TEST_SUITE_P(Shapes, CellUnderAPixel, ::testing::ValuesIn(kPixelCases),
                         [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Samples, ReaderAndModule,
                         ::testing::Range(size_t(0), fuzz::calls::kSamples));

}  // namespace

// Layer chunks: "BODY" and "LYR1" to "LYR7" in the four cell encodings.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "fmpwriter.h"
#include "harness/allegro.h"
#include "harness/params.h"
#include "tilemap.h"

namespace {

using fmp::Bytes;
using fmp::Run;

// Copies a layer of the loaded map, taking its size from mapwidth and mapheight. A missing layer
// gives an empty vector, so a comparison with expected cells fails instead of reading through
// null.
std::vector<int> Cells(int layer) {
    std::vector<int> out;
    if (!mapmappt[layer]) return out;
    for (int i = 0; i < mapwidth * mapheight; ++i) out.push_back(mapmappt[layer][i]);
    return out;
}

// A map of `width` x `height` cells without layers: ten block records and
// `anims` animations, so that cells 0 to 9 and -1 to -anims are valid.
fmp::Map BaseMap(int map_type, bool lsb, int width, int height, int anims = 3,
                 int record_size = 32) {
    fmp::Map m;
    m.header = {.lsb_flag = lsb ? 1 : 0,
                .map_type = map_type,
                .width = width,
                .height = height,
                .depth = 32,
                .block_rec_size = record_size};
    m.blocks.resize(10);
    m.sequence = {1, 2, 3};
    // Every animation runs over the whole sequence; .end is exclusive, so 0 to 3 covers its three
    // entries.
    m.anims.assign(anims, {.type = ANIM_LOOP_FWD, .start = 0, .end = 3});
    return m;
}

// The map's chunks followed by `layers` (tag, body).
int DecodeWithLayers(const fmp::Map &m, const std::vector<fmp::Chunk> &layers) {
    // The layers go last and keep the order given, which the tests on chunk order and on repeated
    // chunks rely on.
    std::vector<fmp::Chunk> chunks = m.chunks();
    chunks.insert(chunks.end(), layers.begin(), layers.end());
    // The buffer from fmp::form is a temporary that lives until the end of this statement, so
    // MapDecode must be called within it.
    return MapDecode(fmp::form(chunks).data());
}

class LayersTest : public ::testing::Test {
  protected:
    // Runs after a failed ASSERT too, so a test that stops early leaves no map behind for the next
    // one.
    void TearDown() override { MapFreeMem(); }
    // As a member, the screen exists before a test decodes anything and is destroyed only after
    // TearDown has freed the map.
    harness::FakeScreen screen_{32};
};

struct EncodingCase {
    int map_type;
    bool lsb;
    // GoogleTest finds this friend through the argument's type and uses it to print the parameter.
    friend void PrintTo(const EncodingCase &c, std::ostream *os) {
        *os << "map type " << c.map_type << ", " << (c.lsb ? "little-endian" : "big-endian");
    }
};

class EncodingTest : public LayersTest, public ::testing::WithParamInterface<EncodingCase> {};

// Whole layers written by the encoder of each map type come back cell for cell.
TEST_P(EncodingTest, LayerComesBackCellForCell) {
    const EncodingCase p = GetParam();
    fmp::Map m = BaseMap(p.map_type, p.lsb, 6, 4);
    // The cells mix single values with stretches of equal ones, and the third row equals the
    // first, so there is something to repeat and to copy. 9 and -3 are the last valid block and
    // animation.
    m.layers[0] = {0, 1,  1,  1,  1, 2,  //
                   3, -1, -1, -1, 4, 5,  //
                   0, 1,  1,  1,  1, 2,  //
                   9, 9,  9,  9,  9, -3};
    // Twelve equal cells run over the end of the first row, and the third row alternates -2 and 6,
    // a pattern of period two.
    m.layers[4] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, -2, 6, -2, 6, -2, 6, 8, 0, 0, 0, 0, 0};
    ASSERT_EQ(MapDecode(m.build().data()), 0) << MapErrorText();
    EXPECT_EQ(maptype, p.map_type);
    EXPECT_EQ(Cells(0), m.layers[0]);
    EXPECT_EQ(Cells(4), m.layers[4]);
    EXPECT_EQ(mappt, mapmappt[0]);
    // Decoding builds no row tables; they stay null until MapGenerateYLookup is called.
    EXPECT_EQ(maparraypt, nullptr);
    for (int layer = 0; layer < MAP_LAYERS; ++layer) {
        EXPECT_EQ(mapmaparraypt[layer], nullptr) << "layer " << layer;
        if (layer != 0 && layer != 4) {
            EXPECT_EQ(mapmappt[layer], nullptr) << "layer " << layer;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(MapTypes, EncodingTest,
                         ::testing::Values(EncodingCase{0, false}, EncodingCase{0, true},
                                           EncodingCase{1, false}, EncodingCase{1, true},
                                           EncodingCase{2, false}, EncodingCase{2, true},
                                           EncodingCase{3, false}, EncodingCase{3, true}),
                         harness::ParamName());

// One record serves all kinds of run: value is the cell for a repeat but the distance for a copy,
// and a literal takes its length from values, leaving count at 0.
Run MakeRun(Run::Kind kind, std::vector<int> values, int count, int value) {
    Run run;
    run.kind = kind;
    run.values = std::move(values);
    run.count = count;
    run.value = value;
    return run;
}
Run Literal(std::vector<int> values) {
    return MakeRun(Run::kLiteral, std::move(values), 0, 0);
}
Run Repeat(int count, int value) {
    return MakeRun(Run::kRepeat, {}, count, value);
}
// The distance counts cells back from the one being written and is negative: -1 is the cell just
// before, -4 the cell above in a map four cells wide.
Run Copy(int count, int distance) {
    return MakeRun(Run::kCopy, {}, count, distance);
}
// Yields no cell, so it must not move the write position, wherever it stands between runs.
Run Zero() {
    return MakeRun(Run::kZero, {}, 0, 0);
}

// The lengths of the runs must add up to width * height, and no run in the table crosses the end
// of a row. For example, a literal of 3 and a repeat of 2 fill a 5 x 1 map.
struct RunCase {
    const char *name;
    int map_type, width, height;
    std::vector<Run> runs;
    std::vector<int> cells;
};

// Copies have to go cell by cell, since they may read what they have just written. After the
// literal 1, 2, Copy(3, -2) fills cell 2 from cell 0, cell 3 from cell 1 and cell 4 from the new
// cell 2, giving 1, 2, 1, 2, 1. In the 3 x 2 case, the copy at cell 4 reads cells 1 and 2 of the
// row above, 6 and 7.
TEST_F(LayersTest, RunsOfMapTypesTwoAndThree) {
    const RunCase cases[] = {
        {"literal then repeat", 2, 5, 1, {Literal({7, 8, 9}), Repeat(2, 4)}, {7, 8, 9, 4, 4}},
        {"zero control between runs",
         2,
         5,
         1,
         {Literal({7, 8}), Zero(), Repeat(3, 4)},
         {7, 8, 4, 4, 4}},
        {"zero controls at row starts",
         2,
         3,
         2,
         {Zero(), Literal({1, 2}), Zero(), Literal({3}), Zero(), Zero(), Repeat(3, 5)},
         {1, 2, 3, 5, 5, 5}},
        {"repeat of an animation", 2, 4, 1, {Repeat(4, -2)}, {-2, -2, -2, -2}},
        {"repeat per row", 2, 2, 3, {Repeat(2, 1), Repeat(2, 2), Repeat(2, 3)}, {1, 1, 2, 2, 3, 3}},
        {"copy of the cell just written", 3, 5, 1, {Literal({6}), Copy(4, -1)}, {6, 6, 6, 6, 6}},
        {"second row copies the first",
         3,
         4,
         2,
         {Literal({1, 2, 3, 4}), Copy(4, -4)},
         {1, 2, 3, 4, 1, 2, 3, 4}},
        {"overlapping copy repeats a pattern",
         3,
         5,
         1,
         {Literal({1, 2}), Copy(3, -2)},
         {1, 2, 1, 2, 1}},
        {"copy reaching into the row above",
         3,
         3,
         2,
         {Literal({5, 6, 7}), Literal({8}), Copy(2, -3)},
         {5, 6, 7, 8, 6, 7}},
        {"zero control in map type 3", 3, 3, 1, {Literal({-1}), Zero(), Copy(2, -1)}, {-1, -1, -1}},
    };
    for (const RunCase &c : cases) {
        for (bool lsb : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (lsb ? ", little-endian" : ", big-endian"));
            const fmp::Map m = BaseMap(c.map_type, lsb, c.width, c.height);
            ASSERT_EQ(DecodeWithLayers(m, {{"BODY", fmp::layer_runs(c.runs, lsb)}}), 0)
                << MapErrorText();
            EXPECT_EQ(Cells(0), c.cells);
        }
    }
}

// Map type 0 stores byte offsets: block records of mapblockstrsize bytes, and
// animation records of 16 bytes counted back from the end.
TEST_F(LayersTest, OldMapTypeCells) {
    // Both divisions truncate toward zero. With records of 40 bytes, 79 gives block 1, where a
    // fixed size of 32 would give 2. Animation offsets divide by 16 whatever the block record
    // size: -31 gives -1 and -8 gives 0, where an arithmetic shift would give -2 and -1.
    struct Case {
        int record_size;
        std::vector<int> stored, cells;
    } const cases[] = {
        {32, {64, 0, -16, -48, -8}, {2, 0, -1, -3, 0}},
        {40, {80, 79, 40, -32, -31}, {2, 1, 1, -2, -1}},
    };
    for (const Case &c : cases) {
        for (bool lsb : {false, true}) {
            SCOPED_TRACE("records of " + std::to_string(c.record_size) +
                         (lsb ? ", little-endian" : ", big-endian"));
            // One row, as wide as the list of stored values.
            const int width = static_cast<int>(c.stored.size());
            const fmp::Map m = BaseMap(0, lsb, width, 1, 3, c.record_size);
            ASSERT_EQ(DecodeWithLayers(m, {{"BODY", fmp::layer_plain(c.stored, lsb)}}), 0)
                << MapErrorText();
            EXPECT_EQ(Cells(0), c.cells);
        }
    }
}

// The cell bytes 0xFF, 0xFE in map type 1.
TEST_F(LayersTest, PlainCellByteOrder) {
    struct Case {
        bool lsb;
        // Big-endian the bytes read 0xFFFE, which is -2 as a signed 16-bit value; little-endian
        // they read 0xFEFF, which is 65279 - 65536 = -257.
        int cell;
    } const cases[] = {{false, -2}, {true, -257}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lsb ? "little-endian" : "big-endian");
        // 257 animations make -257 a valid cell, so the little-endian reading is not refused as a
        // missing animation.
        const fmp::Map m = BaseMap(1, c.lsb, 1, 1, 257);
        ASSERT_EQ(DecodeWithLayers(m, {{"BODY", {0xFF, 0xFE}}}), 0) << MapErrorText();
        EXPECT_EQ(Cells(0), std::vector<int>{c.cell});
    }
}

TEST_F(LayersTest, BodyIsCurrentWhateverTheOrder) {
    const Bytes body = fmp::layer_plain({1, 2}, false);
    const Bytes other = fmp::layer_plain({3, 4}, false);
    struct Case {
        const char *name;
        std::vector<fmp::Chunk> layers;
        bool has_body;
    } const cases[] = {
        {"BODY first", {{"BODY", body}, {"LYR1", other}}, true},
        {"BODY after LYR1", {{"LYR1", other}, {"BODY", body}}, true},
        {"BODY between", {{"LYR1", other}, {"BODY", body}, {"LYR2", other}}, true},
        {"no BODY", {{"LYR1", other}, {"LYR5", other}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(DecodeWithLayers(BaseMap(1, false, 2, 1), c.layers), 0) << MapErrorText();
        EXPECT_EQ(Cells(1), (std::vector<int>{3, 4}));
        if (c.has_body) {
            // Checked first, because the comparison with mappt below would also hold if both were
            // null.
            ASSERT_NE(mapmappt[0], nullptr);
            EXPECT_EQ(mappt, mapmappt[0]);
            EXPECT_EQ(Cells(0), (std::vector<int>{1, 2}));
        } else {
            // A map without BODY still loads, but no layer is current until MapChangeLayer selects
            // one.
            EXPECT_EQ(mapmappt[0], nullptr);
            EXPECT_EQ(mappt, nullptr);
        }
    }
}

TEST_F(LayersTest, AllEightLayers) {
    for (int map_type : {1, 2, 3}) {
        SCOPED_TRACE("map type " + std::to_string(map_type));
        // Only map type 2 is written little-endian here.
        fmp::Map m = BaseMap(map_type, map_type == 2, 3, 2);
        // The first cell is the layer's own number, so a chunk stored under the wrong layer shows.
        // Layer 5, for example, holds 5, 4, 5, -1, 5, 5; all values stay within blocks 0 to 9.
        for (int layer = 0; layer < MAP_LAYERS; ++layer)
            m.layers[layer] = {layer, 9 - layer, layer, -1, layer, layer};
        ASSERT_EQ(MapDecode(m.build().data()), 0) << MapErrorText();
        for (int layer = 0; layer < MAP_LAYERS; ++layer) {
            SCOPED_TRACE(fmp::layer_tag(layer));
            EXPECT_EQ(Cells(layer), m.layers[layer]);
        }
        EXPECT_EQ(mappt, mapmappt[0]);
    }
}

// A second chunk for a layer replaces the first (the sanitizer build finds a
// leak if the first is not released).
TEST_F(LayersTest, SecondChunkForALayerReplacesTheFirst) {
    const fmp::Map m = BaseMap(1, false, 2, 1);
    // The repeated chunks are interleaved, so each replacement happens after another layer has
    // been read.
    ASSERT_EQ(DecodeWithLayers(m, {{"BODY", fmp::layer_plain({1, 1}, false)},
                                   {"LYR3", fmp::layer_plain({2, 2}, false)},
                                   {"BODY", fmp::layer_plain({3, 4}, false)},
                                   {"LYR3", fmp::layer_plain({5, -1}, false)}}),
              0)
        << MapErrorText();
    EXPECT_EQ(Cells(0), (std::vector<int>{3, 4}));
    EXPECT_EQ(Cells(3), (std::vector<int>{5, -1}));
    // The current layer must follow the replacement; a pointer kept from the first BODY would
    // refer to a released array.
    EXPECT_EQ(mappt, mapmappt[0]);
}

}  // namespace

// The load steps called by hand: a map assembled from the chunk decoders
// and finished with MapRelocate is a load; load steps over a loaded map are
// refused or start a new map; edits, lookups and the other calls never
// leave a loaded map pointing at nothing, and every failure says why.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fmpwriter.h"
#include "harness/allegro.h"
#include "harness/snapshot.h"
#include "tilemap.h"

namespace {

using harness::MapSnapshot;
using harness::TakeSnapshot;

// The window that Frame() draws is therefore 12 x 8 pixels, and each layer holds six cells.
constexpr int kWidth = 3, kHeight = 2, kBlock = 4;

// 3 x 2 cells of 4 x 4 blocks: two block records over two 24-bit graphics,
// one animation, layers 0 and 1.
fmp::Map SmallMap() {
    fmp::Map m;
    m.header = {.width = kWidth,
                .height = kHeight,
                .block_width = kBlock,
                .block_height = kBlock,
                .depth = 24};
    // Record 1 shows graphic 1 in both its background and its foreground, so a drawn frame depends
    // on both drawing calls. With two records, the block numbers a cell may hold are 0 and 1.
    m.blocks = {{.bg = 0}, {.bg = 1, .fg = 1, .flags = fmp::kSolid}};
    m.gfx = fmp::graphics(
        24, {std::vector<fmp::Rgb>(16, {200, 10, 10}), std::vector<fmp::Rgb>(16, {10, 200, 10})});
    m.sequence = {0, 1};
    // The range from start 0 to end 2 covers both sequence entries. With a single animation, -1 is
    // the one negative value a cell may hold.
    m.anims = {{.type = ANIM_LOOP_FWD, .start = 0, .end = 2}};
    // Cells go row by row: cell (column, row) is at row * 3 + column, so (2, 0) is the animation
    // and (2, 1), at index 5, is block 1. Later tests count on these values.
    m.layers[0] = {0, 1, -1, 1, 0, 1};
    m.layers[1] = {1, 1, 1, 0, 0, -1};
    return m;
}

// Gives the first chunk with this tag in its encoded form. A tag the map lacks records a test
// failure and yields no bytes, so callers must name a chunk that SmallMap() writes.
fmp::Bytes ChunkOf(const fmp::Map &m, const std::string &tag) {
    for (const fmp::Chunk &c : m.chunks())
        if (c.tag == tag) return fmp::chunk(c);
    ADD_FAILURE() << "the map has no chunk " << tag;
    return {};
}

// Hands a whole chunk to the decoder that the loads give it.
int DecodeChunk(const fmp::Bytes &chunk) {
    // The first four bytes of an encoded chunk are its tag, so the chunk must hold at least those.
    const std::string tag(chunk.begin(), chunk.begin() + 4);
    const struct {
        const char *tag;
        int (*decode)(const unsigned char *);
    } decoders[] = {{"MPHD", MapDecodeMPHD}, {"CMAP", MapDecodeCMAP}, {"BKDT", MapDecodeBKDT},
                    {"ANDT", MapDecodeANDT}, {"AGFX", MapDecodeAGFX}, {"BGFX", MapDecodeBGFX},
                    {"NOVC", MapDecodeNOVC}};
    for (const auto &d : decoders)
        if (tag == d.tag) return d.decode(chunk.data());
    // Layer chunks share one decoder that also needs the layer number, so they can't sit in the
    // table above. The number is found by comparing the tag with that of each possible layer.
    for (int layer = 0; layer < MAP_LAYERS; ++layer)
        if (tag == fmp::layer_tag(layer)) return MapDecodeLayer(chunk.data(), layer);
    // A tag that matched nothing above is an unknown chunk.
    return MapDecodeNULL(chunk.data());
}

// Every pixel of the map's window drawn as a program draws a frame.
std::vector<int> Frame() {
    // The bitmap is 14 x 10, which leaves a border one pixel wide around the 12 x 8 window drawn
    // at (1, 1). The border is part of the result, so drawing outside the window changes the frame
    // too.
    BITMAP *b = create_bitmap(kWidth * kBlock + 2, kHeight * kBlock + 2);
    // A new bitmap's contents are undefined. Without this fill, pixels that neither call draws
    // could differ between two frames of the same map.
    clear_to_color(b, makecol(1, 2, 3));
    MapDrawBG(b, 0, 0, 1, 1, kWidth * kBlock, kHeight * kBlock);
    MapDrawFG(b, 0, 0, 1, 1, kWidth * kBlock, kHeight * kBlock, 0);
    std::vector<int> pixels;
    for (int y = 0; y < b->h; ++y)
        for (int x = 0; x < b->w; ++x) pixels.push_back(getpixel(b, x, y));
    destroy_bitmap(b);
    return pixels;
}

// Copies six cells whatever mapwidth and mapheight say, so it suits layers of the small map's
// size. A layer that isn't there gives an empty vector, which lets a comparison tell it from one
// full of zeros.
std::vector<int> Layer(int layer) {
    if (!mapmappt[layer]) return {};
    return {mapmappt[layer], mapmappt[layer] + kWidth * kHeight};
}

// The map lives in globals, so every test begins with its own load of the small map and ends by
// freeing it. The frame drawn right after the load is what later frames are compared with.
class StepsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const fmp::Bytes bytes = SmallMap().build();
        ASSERT_EQ(MapDecode(bytes.data()), 0) << MapErrorText();
        frame_ = Frame();
    }
    void TearDown() override { MapFreeMem(); }

    // As a member it is constructed before SetUp() and destroyed after TearDown(), so it is there
    // for both the load and the freeing of the map.
    harness::FakeScreen screen_{32};
    std::vector<int> frame_;  // the small map drawn
};

// ---- Load steps over a loaded map --------------------------------------

TEST_F(StepsTest, StepsThatWouldBreakALoadedMapAreRefusedAndChangeNothing) {
    const fmp::Map m = SmallMap();
    const struct Case {
        const char *name;
        // The lambdas hold m by reference and run in the loop below, so m must stay in scope until
        // the loop ends.
        std::function<int()> call;
    } cases[] = {
        {"block records", [&] { return DecodeChunk(ChunkOf(m, "BKDT")); }},
        {"animations", [&] { return DecodeChunk(ChunkOf(m, "ANDT")); }},
        {"graphics", [&] { return DecodeChunk(ChunkOf(m, "BGFX")); }},
        {"8-bit graphics", [&] { return MapDecodeAGFX(ChunkOf(m, "BGFX").data()); }},
        {"MapRelocate", MapRelocate},
        {"MapRelocate2", MapRelocate2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Taken afresh for each case, so a change is reported under the step that made it.
        const MapSnapshot before = TakeSnapshot();
        EXPECT_EQ(c.call(), -1);
        EXPECT_TRUE(TakeSnapshot() == before) << "the map changed";
        // A refused step is told by its result and its text alone: maperror stays clear, unlike
        // after a chunk that is itself unsound.
        EXPECT_EQ(maperror, MAPERR_NONE);
        EXPECT_NE(std::string(MapErrorText()), "");
        EXPECT_EQ(Frame(), frame_);
    }
}

TEST_F(StepsTest, AHeaderStartsANewMap) {
    // Row tables are made first so that the checks below can see the header release them together
    // with the layers.
    ASSERT_EQ(MapGenerateYLookup(), 0);
    fmp::Header other = SmallMap().header;
    other.width = 7;
    // The header is encoded on its own here, so its counts are set by hand.
    other.num_blocks = 1;
    other.num_graphics = 0;
    ASSERT_EQ(DecodeChunk(fmp::chunk({"MPHD", fmp::mphd(other)})), 0) << MapErrorText();
    EXPECT_EQ(mapwidth, 7);
    for (int layer = 0; layer < MAP_LAYERS; ++layer) {
        EXPECT_EQ(mapmappt[layer], nullptr);
        EXPECT_EQ(mapmaparraypt[layer], nullptr);
    }
    EXPECT_EQ(abmTiles, nullptr);
    EXPECT_EQ(mapblockstrpt, nullptr);
    EXPECT_EQ(MapGetBlock(0, 0), nullptr);
    EXPECT_NE(Frame(), frame_) << "a released map was drawn";
}

TEST_F(StepsTest, AnUnsoundHeaderLeavesTheLoadedMap) {
    fmp::Header bad = SmallMap().header;
    // The header is the one step that would release the loaded map, so it has to be checked before
    // anything is let go. A wrong version shows that order: the error is set while the map and its
    // frame stay as they were.
    bad.version = 2;
    const MapSnapshot before = TakeSnapshot();
    EXPECT_EQ(DecodeChunk(fmp::chunk({"MPHD", fmp::mphd(bad)})), -1);
    EXPECT_EQ(maperror, MAPERR_VERSION);
    EXPECT_TRUE(TakeSnapshot() == before);
    EXPECT_EQ(Frame(), frame_);
}

TEST_F(StepsTest, ALayerOverALoadedMapIsTakenOnlyWhenEveryCellNamesSomething) {
    // Row tables exist and layer 1 is current before any layer is decoded. The case that is taken
    // must then move both mappt and maparraypt to layer 0, and the refused ones must leave them on
    // layer 1.
    ASSERT_EQ(MapGenerateYLookup(), 0);
    ASSERT_EQ(MapChangeLayer(1), 1);
    const struct Case {
        const char *name;
        std::vector<int> cells;
        bool taken;
    } cases[] = {
        {"block 500 of 2", {0, 1, 500, 1, 0, 1}, false},
        {"block 2 of 2", {0, 2, 0, 1, 0, 1}, false},
        {"animation -2 of 1", {0, 1, -2, 1, 0, 1}, false},
        {"blocks and the animation", {1, 0, 1, -1, 1, 0}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MapSnapshot before = TakeSnapshot();
        const fmp::Bytes body = fmp::layer_encode(c.cells, kWidth, 1, false);
        const int result = MapDecodeLayer(fmp::chunk({"BODY", body}).data(), 0);
        if (!c.taken) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(maperror, MAPERR_READ);
            EXPECT_TRUE(TakeSnapshot() == before) << "a refused layer changed the map";
            // Clears the error so that the next case can't pass on the value this one left.
            maperror = MAPERR_NONE;
            continue;
        }
        ASSERT_EQ(result, 0) << MapErrorText();
        EXPECT_EQ(Layer(0), c.cells);
        // Layer 0 became current, with its row table still pointing at it.
        EXPECT_EQ(mappt, mapmappt[0]);
        ASSERT_NE(maparraypt, nullptr);
        EXPECT_EQ(maparraypt, mapmaparraypt[0]);
        // Row r of the table points at cell r * 3, so row 1 must point at the fourth cell of the
        // new layer and not into the one it replaced.
        for (int row = 0; row < kHeight; ++row) EXPECT_EQ(maparraypt[row], mappt + row * kWidth);
        // Cell (0, 0) was block 0 and is 1 in the new cells, so the lookup must now reach the
        // second record.
        EXPECT_EQ(MapGetBlock(0, 0), &mapblockstrpt[1]);
    }
}

TEST_F(StepsTest, PaletteNovcAndUnknownChunksAreTakenByALoadedMap) {
    std::vector<fmp::Rgb> palette(256, {8, 16, 32});
    ASSERT_EQ(DecodeChunk(fmp::chunk({"CMAP", fmp::cmap(palette)})), 0) << MapErrorText();
    // Palette entries are scaled from 8 bits to 6: the green value 16 becomes 16 / 4 = 4.
    EXPECT_EQ(mapcmap6bit[5].g, 4);
    ASSERT_EQ(DecodeChunk(fmp::chunk({"NOVC", fmp::novc("0-1")})), 0) << MapErrorText();
    EXPECT_STREQ(mapnovctext, "0-1");
    ASSERT_EQ(DecodeChunk(fmp::chunk({"ABCD", {1, 2, 3}})), 0);
    // The graphics are 24-bit and carry their own colours, so the new palette must not show in the
    // frame.
    EXPECT_EQ(Frame(), frame_);
}

// ---- Assembling by hand ------------------------------------------------

// What the map state shows after a load step: the result, maperror, the
// text and the drawn frame.
struct Outcome {
    int result, error;
    std::string text;
    std::vector<int> layer0, layer1, frame;
    // The comparison takes in every field, so two outcomes are equal only when the error, its
    // text, both layers and all pixels agree.
    bool operator==(const Outcome &) const = default;
};

Outcome Observe(int result) {
    // Braced initialisers are evaluated from left to right, so maperror and its text are read
    // before Frame() makes its drawing calls.
    return {result, maperror, MapErrorText(), Layer(0), Layer(1), Frame()};
}

// The fixture's map must go first, since block, animation and graphics steps are refused over a
// loaded one. Chunks are then decoded in the order the map lists them, and the first failure ends
// the assembly before MapRelocate.
Outcome AssembleByHand(const fmp::Map &m) {
    MapFreeMem();
    for (const fmp::Chunk &c : m.chunks())
        if (DecodeChunk(fmp::chunk(c)) != 0) return Observe(-1);
    return Observe(MapRelocate());
}

TEST_F(StepsTest, AMapAssembledByHandIsCheckedAndMadeAsALoad) {
    fmp::Map sound = SmallMap();
    fmp::Map cell_past_the_blocks = SmallMap();
    // Cell (1, 1) of layer 1 names block 2, while the records are 0 and 1.
    cell_past_the_blocks.layers[1][4] = 2;
    fmp::Map sequence_past_the_blocks = SmallMap();
    sequence_past_the_blocks.sequence = {0, 5};
    // The loader keeps the last header.
    fmp::Map layer_of_another_size = SmallMap();
    // A width of 2 calls for layers of 2 x 2 = 4 cells, while the layers were written with six.
    fmp::Header narrow = SmallMap().header;
    narrow.width = 2;
    narrow.num_blocks = narrow.num_graphics = 2;
    layer_of_another_size.extra = {{"MPHD", fmp::mphd(narrow)}};
    fmp::Map graphics_cut_short = SmallMap();
    // Two graphics of 16 pixels at three bytes each take 96 bytes, so 40 ends inside the first
    // one.
    graphics_cut_short.gfx.resize(40);
    fmp::Map graphic_past_the_end = SmallMap();
    graphic_past_the_end.blocks[1].fg2 = 2;
    const struct Case {
        const char *name;
        const fmp::Map &map;
    } cases[] = {
        {"sound", sound},
        {"a cell past the blocks", cell_past_the_blocks},
        {"a sequence entry past the blocks", sequence_past_the_blocks},
        {"a layer of another size", layer_of_another_size},
        {"graphics cut short", graphics_cut_short},
        {"a graphic past the end", graphic_past_the_end},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome by_hand = AssembleByHand(c.map);
        // Frees what the assembly left, so the second outcome comes from MapDecode alone.
        MapFreeMem();
        const fmp::Bytes bytes = c.map.build();
        const Outcome loaded = Observe(MapDecode(bytes.data()));
        EXPECT_EQ(by_hand, loaded) << "by hand: " << by_hand.text << "\nloaded: " << loaded.text;
        // The cases refer to the maps instead of copying them, so the address tells which one is
        // sound. Without this check, two paths that both failed on the sound map, or both accepted
        // a broken one, would still agree.
        EXPECT_EQ(by_hand.result == 0, &c.map == &sound);
    }
}

TEST_F(StepsTest, MapRelocate2AloneChecksTheGraphicsItIsGiven) {
    // Without MapRelocate the graphics stay at the header's depth, 24 bits:
    // three bytes a pixel in the converted layout.
    const fmp::Map m = SmallMap();
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole graphics" : "graphics cut short");
        MapFreeMem();
        fmp::Map assembled = m;
        // One byte less than the 96 needed: the smallest shortage there can be.
        if (!whole) assembled.gfx.resize(assembled.gfx.size() - 1);
        // The decoding steps succeed even with the graphics cut short; the shortage is found when
        // MapRelocate2 makes the bitmaps.
        for (const fmp::Chunk &c : assembled.chunks()) ASSERT_EQ(DecodeChunk(fmp::chunk(c)), 0);
        const int result = MapRelocate2();
        if (!whole) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(maperror, MAPERR_READ);
            EXPECT_EQ(abmTiles, nullptr);
            EXPECT_EQ(mapmappt[0], nullptr) << "a failed relocation keeps no map";
            continue;
        }
        ASSERT_EQ(result, 0) << MapErrorText();
        ASSERT_NE(abmTiles, nullptr);
        EXPECT_EQ(bitmap_color_depth(abmTiles[0]), 24);
        // The graphic number 1 in the record has become a pointer to that graphic's bitmap.
        EXPECT_EQ(mapblockstrpt[1].fg.bitmap, abmTiles[1]);
        EXPECT_EQ(MapGetBlock(1, 0), &mapblockstrpt[1]);
    }
}

TEST_F(StepsTest, AMapBeingAssembledIsNotLookedAtYet) {
    MapFreeMem();
    const fmp::Map m = SmallMap();
    ASSERT_EQ(DecodeChunk(ChunkOf(m, "MPHD")), 0);
    // Layer 0 is current, but its cells name records not decoded yet.
    ASSERT_EQ(DecodeChunk(ChunkOf(m, "BODY")), 0);
    ASSERT_NE(mappt, nullptr);
    EXPECT_EQ(MapGetBlock(0, 0), nullptr);
    EXPECT_EQ(MapGetBlockInPixels(1, 1), nullptr);
    // Cell (0, 0) holds 0, so an edit that went through would show in the comparison below.
    MapSetBlock(0, 0, 1);
    EXPECT_EQ(Layer(0), m.layers[0]);
    EXPECT_NE(Frame(), frame_);
    // Row tables made for this geometry go with the next header.
    ASSERT_EQ(MapGenerateYLookup(), 0);
    ASSERT_NE(mapmaparraypt[0], nullptr);
    // 6 x 1 has as many cells as 3 x 2 but other rows, so a table kept from the old header would
    // have the wrong number of rows even though the layer size matches.
    fmp::Header wide = m.header;
    wide.width = 6;
    wide.height = 1;
    wide.num_blocks = wide.num_graphics = 2;
    ASSERT_EQ(DecodeChunk(fmp::chunk({"MPHD", fmp::mphd(wide)})), 0);
    EXPECT_EQ(mapmaparraypt[0], nullptr);
    EXPECT_EQ(maparraypt, nullptr);
}

// ---- Edits and lookups -------------------------------------------------

TEST_F(StepsTest, EditsThatNameNothingAreRefused) {
    const struct Case {
        const char *name;
        int column, row, value;
    } cases[] = {
        {"block 2 of 2", 1, 1, 2},
        {"block 500", 0, 0, 500},
        {"animation -2 of 1", 2, 0, -2},
        {"65536 + 2, stored as 2", 0, 1, 65538},
        {"column past the layer", kWidth, 0, 1},
        {"row past the layer", 0, kHeight, 1},
        {"column -1", -1, 0, 1},
    };
    for (const Case &c : cases)
        for (const bool in_pixels : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (in_pixels ? ", in pixels" : ""));
            const MapSnapshot before = TakeSnapshot();
            // The pixel lies inside the cell that the other form names. For column -1 it is x =
            // -3, which plain integer division by 4 would turn into column 0, so this case also
            // shows that negative pixels are refused and not rounded into the layer.
            if (in_pixels)
                MapSetBlockInPixels(c.column * kBlock + 1, c.row * kBlock + 2, c.value);
            else
                MapSetBlock(c.column, c.row, c.value);
            EXPECT_TRUE(TakeSnapshot() == before) << "the edit was made";
            if (!in_pixels) {
                EXPECT_NE(std::string(MapErrorText()), "");
            }
        }
    // Sound edits still go through, so the refusals above aren't simply edits that never work.
    // Cell (2, 1) is index 1 * 3 + 2 = 5, and pixel (8, 0) below falls in column 2.
    MapSetBlock(2, 1, -1);
    EXPECT_EQ(mapmappt[0][5], -1);
    MapSetBlockInPixels(2 * kBlock, 0, 1);
    EXPECT_EQ(mapmappt[0][2], 1);
}

TEST_F(StepsTest, LookupsOutsideTheLayerOrWithoutAMapFindNothing) {
    for (const auto &[column, row] : {std::pair{-1, 0}, {0, -1}, {kWidth, 0}, {0, kHeight}})
        EXPECT_EQ(MapGetBlock(column, row), nullptr) << column << ", " << row;
    EXPECT_EQ(MapGetBlock(kWidth - 1, kHeight - 1), &mapblockstrpt[1]);
    // With the map freed, even cell (0, 0), which was there a moment ago, must give null.
    MapFreeMem();
    EXPECT_EQ(MapGetBlock(0, 0), nullptr);
    EXPECT_EQ(MapGetBlockInPixels(0, 0), nullptr);
}

// ---- Reasons -----------------------------------------------------------

TEST_F(StepsTest, EveryFailureSaysWhyAndLeavesMaperror) {
    // A layer image takes two bytes a cell, low byte first: 12 bytes for six cells, all of them
    // block 0.
    const fmp::Bytes image(2 * kWidth * kHeight, 0);
    fmp::Bytes bad_image = image;
    bad_image[0] = 9;  // cell 0 shows block 9
    // At 1 x 1 it is smaller than a 4 x 4 block.
    BITMAP *tiny = create_bitmap(1, 1);
    const struct Case {
        const char *name;
        // The calls report failure in different ways, by -1, by null or not at all, so each case
        // turns its own into a bool.
        std::function<bool()> failed;
        const char *says;  // a word the reason holds
    } cases[] = {
        {"MapLoadMAR of a missing file",
         [] { return MapLoadMAR("/nonexistent/layer.mar", 1) == -1; }, "/nonexistent/layer.mar"},
        {"MapLoadMAR of layer 8", [] { return MapLoadMAR("x", 8) == -1; }, "layer 8"},
        {"MapDecodeMAR of layer -1", [&] { return MapDecodeMAR(image.data(), -1) == -1; },
         "layer -1"},
        {"MapDecodeMAR of a cell naming nothing",
         [&] { return MapDecodeMAR(bad_image.data(), 1) == -1; }, "block 9"},
        {"MapDecodeMAR of no image", [] { return MapDecodeMAR(nullptr, 0) == -1; }, "null"},
        {"MapChangeLayer to a missing layer", [] { return MapChangeLayer(4) == -1; }, "layer 4"},
        {"MapGetBlockID of field 8", [] { return MapGetBlockID(0, 8) == -1; }, "field 8"},
        {"MapMakeParallaxBitmap of a tiny picture",
         [&] { return MapMakeParallaxBitmap(tiny, 0) == nullptr; }, "smaller"},
        {"MapSetBlock of block 7",
         [] {
             // MapSetBlock returns nothing, so the refusal is seen from the cell, which must not
             // have become 7.
             MapSetBlock(0, 0, 7);
             return mapmappt[0][0] != 7;
         },
         "7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Makes layer 0 current again, so each case starts from the same layer.
        MapChangeLayer(0);
        // These failures give their reason in the text and must leave maperror at the value it had
        // before the call.
        const int error = maperror;
        EXPECT_TRUE(c.failed());
        EXPECT_NE(std::string(MapErrorText()).find(c.says), std::string::npos)
            << "the reason: " << MapErrorText();
        EXPECT_EQ(maperror, error);
    }
    destroy_bitmap(tiny);
}

}  // namespace

// Broken maps.  Each map below is a sound map with one thing broken; loading
// it from memory and from a file must end in -1 with the right maperror, a
// sentence in MapErrorText() (naming the chunk when a chunk broke a limit)
// and nothing of any map left allocated.  A sound map loaded afterwards must
// come out whole, so that nothing of the failure carries over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fmpwriter.h"
#include "harness/allegro.h"
#include "harness/files.h"
#include "harness/params.h"
#include "tilemap.h"

namespace {

using fmp::Bytes;
using Chunks = std::vector<fmp::Chunk>;

// ---- The sound map ---------------------------------------------------------

// 4 x 3 cells, 2 x 2 pixel blocks at 32 bits, three graphics, four block
// records (the layers and animations show blocks 0 to 2 only, so that block 3
// can go without breaking a cell), two animations over four sequence entries.
constexpr int kWidth = 4;
constexpr int kHeight = 3;
constexpr int kCells = kWidth * kHeight;
constexpr int kBlockSize = 2;  // pixels, both ways
constexpr int kPixels = kBlockSize * kBlockSize;
constexpr int kGraphics = 3;
constexpr int kBlocks = 4;
constexpr int kAnims = 2;

const std::vector<int> kBody = {0, 1, 2, -1, 2, 2, 2, 2, -2, 0, 1, 1};
const std::vector<int> kLayer1 = {1, 1, 1, 1, 0, 0, 0, 0, 2, -1, -2, 0};

fmp::Rgb colour_of(int graphic, int pixel) {
    return {static_cast<std::uint8_t>(10 + 40 * graphic + pixel),
            static_cast<std::uint8_t>(200 - 30 * graphic - 3 * pixel),
            static_cast<std::uint8_t>(7 * pixel + graphic)};
}

fmp::Map sound_map(int map_type = 1) {
    fmp::Map m;
    m.header.map_type = map_type;
    m.header.width = kWidth;
    m.header.height = kHeight;
    m.header.block_width = kBlockSize;
    m.header.block_height = kBlockSize;
    m.header.depth = 32;
    for (int i = 0; i < 256; ++i)
        m.palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                             static_cast<std::uint8_t>(i / 2)});
    m.blocks = {{.bg = 0},
                {.bg = 1, .fg = 2},
                {.bg = 2, .fg = 1, .fg2 = 2, .fg3 = 1},
                {.bg = 0, .user1 = 77}};
    m.sequence = {1, 2, 0, 2};
    m.anims = {{.type = ANIM_LOOP_FWD, .delay = 2, .cur = 0, .start = 0, .end = 2},
               {.type = ANIM_LOOP_BACK, .cur = 3, .start = 2, .end = 4}};
    std::vector<std::vector<fmp::Rgb>> pictures(kGraphics);
    for (int g = 0; g < kGraphics; ++g)
        for (int p = 0; p < kPixels; ++p) pictures[g].push_back(colour_of(g, p));
    m.gfx = fmp::graphics(32, pictures);
    m.novc = "1";
    m.layers[0] = kBody;
    m.layers[1] = kLayer1;
    return m;
}

// The map with 8-bit graphics (palette indices 1 to 12) and no palette.
fmp::Map eight_bit_map_without_palette() {
    fmp::Map m = sound_map();
    m.header.depth = 8;
    m.palette.clear();
    std::vector<std::vector<std::uint8_t>> pictures(kGraphics);
    for (int g = 0; g < kGraphics; ++g)
        for (int p = 0; p < kPixels; ++p)
            pictures[g].push_back(static_cast<std::uint8_t>(1 + g * kPixels + p));
    m.gfx = fmp::graphics8(pictures);
    return m;
}

// The resolved header of the sound map, for a second "MPHD" chunk.
fmp::Header sound_header() {
    fmp::Header h = sound_map().header;
    h.num_blocks = kBlocks;
    h.num_graphics = kGraphics;
    return h;
}

// ---- Building broken maps --------------------------------------------------

Chunks::iterator find_chunk(Chunks &chunks, const std::string &tag) {
    auto it = chunks.begin();
    while (it != chunks.end() && it->tag != tag) ++it;
    if (it == chunks.end()) throw std::logic_error("no chunk " + tag);
    return it;
}

// The chunks of `m` with the chunk `tag` edited and moved to the end: a read
// past its body is then a read past the buffer, which the address sanitizer
// reports.  Chunk order does not matter to a sound map once "MPHD" is first.
Bytes broken_last(
    const fmp::Map &m, const std::string &tag,
    const std::function<void(Bytes &)> &edit = [](Bytes &) {}) {
    Chunks chunks = m.chunks();
    auto it = find_chunk(chunks, tag);
    fmp::Chunk broken = *it;
    chunks.erase(it);
    edit(broken.body);
    chunks.push_back(broken);
    return fmp::form(chunks);
}

Bytes without_chunk(const fmp::Map &m, const std::string &tag) {
    Chunks chunks = m.chunks();
    chunks.erase(find_chunk(chunks, tag));
    return fmp::form(chunks);
}

// The chunks as they stand, but the length field of chunk `tag` says
// `length`; the form length counts the bytes present unless given.
Bytes with_length(const Chunks &chunks, const std::string &tag, std::uint32_t length,
                  std::optional<std::uint32_t> form_length = std::nullopt) {
    Bytes all;
    for (const fmp::Chunk &c : chunks) {
        const Bytes one =
            c.tag == tag ? fmp::chunk_with_length(c.tag, length, c.body) : fmp::chunk(c);
        all.insert(all.end(), one.begin(), one.end());
    }
    return form_length ? fmp::form_raw(all, *form_length) : fmp::form_raw(all);
}

// Offset in the file of the first chunk `tag`.
std::size_t chunk_offset(const Chunks &chunks, const std::string &tag) {
    std::size_t offset = 12;
    for (const fmp::Chunk &c : chunks) {
        if (c.tag == tag) return offset;
        offset += 8 + c.body.size();
    }
    throw std::logic_error("no chunk " + tag);
}

void set_form_length(Bytes &bytes, std::uint32_t length) {
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
}

// The first `size` bytes, with the form length saying exactly that much; the
// buffer holds no byte more.
Bytes cut_to(const Bytes &bytes, std::size_t size) {
    Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    set_form_length(cut, static_cast<std::uint32_t>(size - 8));
    return cut;
}

// Takes the last cell (two bytes) off a layer body.
void drop_cell(Bytes &body) {
    body.erase(body.end() - 2, body.end());
}

fmp::Run lit(std::vector<int> values) {
    return {.kind = fmp::Run::kLiteral, .values = values};
}
fmp::Run rep(int count, int value) {
    return {.kind = fmp::Run::kRepeat, .values = {}, .count = count, .value = value};
}
fmp::Run copy(int count, int distance) {
    return {.kind = fmp::Run::kCopy, .values = {}, .count = count, .value = distance};
}

// The sound map of `map_type` with its "BODY" written as `runs`, moved last.
Bytes body_runs(int map_type, const std::vector<fmp::Run> &runs) {
    return broken_last(sound_map(map_type), "BODY",
                       [&](Bytes &body) { body = fmp::layer_runs(runs, false); });
}

// ---- Checks ----------------------------------------------------------------

// Names of whatever map data is still held; empty when all is released.
std::string leftovers() {
    std::string held;
    auto note = [&](bool kept, const std::string &name) {
        if (kept) held += name + " ";
    };
    for (int i = 0; i < MAP_LAYERS; ++i) {
        note(mapmappt[i] != nullptr, "mapmappt[" + std::to_string(i) + "]");
        note(mapmaparraypt[i] != nullptr, "mapmaparraypt[" + std::to_string(i) + "]");
    }
    note(mappt != nullptr, "mappt");
    note(maparraypt != nullptr, "maparraypt");
    note(mapblockstrpt != nullptr, "mapblockstrpt");
    note(mapanimstrpt != nullptr, "mapanimstrpt");
    note(mapanimstrendpt != nullptr, "mapanimstrendpt");
    note(mapanimseqpt != nullptr, "mapanimseqpt");
    note(mapblockgfxpt != nullptr, "mapblockgfxpt");
    note(mapcmappt != nullptr, "mapcmappt");
    note(abmTiles != nullptr, "abmTiles");
    note(mapblocksinvidmem != 0, "mapblocksinvidmem");
    note(mapblocksinsysmem != 0, "mapblocksinsysmem");
    note(mapnovctext[0] != '\0', "mapnovctext");
    return held;
}

std::vector<int> layer_cells(int layer) {
    if (!mapmappt[layer]) return {};
    return std::vector<int>(mapmappt[layer], mapmappt[layer] + kCells);
}

// The sound map is loaded in full: geometry, layers, records and every pixel.
void expect_sound_loaded(int result) {
    ASSERT_EQ(result, 0) << MapErrorText();
    EXPECT_EQ(maperror, MAPERR_NONE);
    EXPECT_STREQ(MapErrorText(), "");
    EXPECT_EQ(mapwidth, kWidth);
    EXPECT_EQ(mapheight, kHeight);
    EXPECT_EQ(mapnumblockstr, kBlocks);
    EXPECT_EQ(mapnumblockgfx, kGraphics);
    EXPECT_EQ(layer_cells(0), kBody);
    EXPECT_EQ(layer_cells(1), kLayer1);
    EXPECT_EQ(mappt, mapmappt[0]);
    for (int layer = 2; layer < MAP_LAYERS; ++layer) EXPECT_EQ(mapmappt[layer], nullptr) << layer;
    ASSERT_NE(abmTiles, nullptr);
    for (int g = 0; g < kGraphics; ++g) {
        ASSERT_NE(abmTiles[g], nullptr) << g;
        for (int p = 0; p < kPixels; ++p) {
            const fmp::Rgb c = colour_of(g, p);
            EXPECT_EQ(getpixel(abmTiles[g], p % kBlockSize, p / kBlockSize), makecol(c.r, c.g, c.b))
                << "graphic " << g << " pixel " << p;
        }
    }
    EXPECT_EQ(abmTiles[kGraphics], nullptr);
    EXPECT_EQ(mapblocksinsysmem, kGraphics);
    EXPECT_EQ(mapblocksinvidmem, 0);
    ASSERT_NE(mapblockstrpt, nullptr);
    EXPECT_EQ(mapblockstrpt[2].bg.bitmap, abmTiles[2]);
    EXPECT_EQ(mapblockstrpt[2].fg.bitmap, abmTiles[1]);
    EXPECT_EQ(mapblockstrpt[1].fg2.bitmap, nullptr);
    EXPECT_EQ(mapblockstrpt[3].user1, 77);
    ASSERT_NE(mapanimstrpt, nullptr);
    EXPECT_EQ(mapanimstrendpt - mapanimstrpt, kAnims + 1);
    EXPECT_STREQ(mapnovctext, "1");
}

// ---- The table of broken maps ----------------------------------------------

struct Case {
    std::string name;
    std::function<Bytes()> bytes;
    int error = MAPERR_READ;
    std::optional<int> alt_error = std::nullopt;  // also right, where two codes are
    std::string tag = "";  // the chunk the error text must name; "" when none broke
    int depth = 32;        // of the screen; 0 for no screen
    bool memory = true;    // decode with MapDecode
    bool file = true;      // load with MapLoad
    bool isolate = false;  // could trap: try it in a child process first
};

void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

Case on_8_bits(Case c) {
    c.name += "On8Bits";
    c.depth = 8;
    return c;
}

std::vector<Case> broken_maps() {
    std::vector<Case> cases;
    auto add = [&](Case c) { cases.push_back(std::move(c)); };
    auto header = [&](const std::string &name, std::function<void(fmp::Header &)> edit,
                      int error = MAPERR_READ) {
        add({.name = name,
             .bytes =
                 [edit] {
                     fmp::Map m = sound_map();
                     edit(m.header);
                     return m.build();
                 },
             .error = error,
             .tag = "MPHD"});
    };
    // A chunk of the sound map of `map_type` edited and moved last.
    auto chunk = [&](const std::string &name, const std::string &tag,
                     std::function<void(Bytes &)> edit, int map_type = 1) {
        add({.name = name,
             .bytes = [=] { return broken_last(sound_map(map_type), tag, edit); },
             .tag = tag});
    };
    // The sound map changed in logical values, caught once every chunk is decoded.
    auto map = [&](const std::string &name, std::function<void(fmp::Map &)> edit) {
        add({.name = name, .bytes = [edit] {
                 fmp::Map m = sound_map();
                 edit(m);
                 return m.build();
             }});
    };
    // The sound map followed by a second header.
    auto second_header = [&](const std::string &name, std::function<void(fmp::Header &)> edit) {
        add({.name = name, .bytes = [edit] {
                 fmp::Header h = sound_header();
                 edit(h);
                 Chunks chunks = sound_map().chunks();
                 chunks.push_back({"MPHD", fmp::mphd(h)});
                 return fmp::form(chunks);
             }});
    };

    // Header: sizes that end inside a field, values no map can have, versions.
    for (int size : {0, 23, 29, 32, 35, 37})
        header("HeaderOf" + std::to_string(size) + "Bytes",
               [size](fmp::Header &h) { h.size = size; });
    header("NegativeMapWidth", [](fmp::Header &h) { h.width = -1; });
    header("NegativeMapHeight", [](fmp::Header &h) { h.height = -3; });
    header("BlockWidthZero", [](fmp::Header &h) { h.block_width = 0; });
    header("NegativeBlockHeight", [](fmp::Header &h) { h.block_height = -2; });
    header("GapXZero", [](fmp::Header &h) { h.gap_x = 0; });
    header("NegativeGapY", [](fmp::Header &h) { h.gap_y = -2; });
    header("NegativeBlockCount", [](fmp::Header &h) { h.num_blocks = -2; });
    header("NegativeGraphicCount", [](fmp::Header &h) { h.num_graphics = -3; });
    header(
        "Version2", [](fmp::Header &h) { h.version = 2; }, MAPERR_VERSION);
    header(
        "MapType4", [](fmp::Header &h) { h.map_type = 4; }, MAPERR_VERSION);

    // Palette.
    chunk("PaletteOf767Bytes", "CMAP", [](Bytes &b) { b.resize(767); });
    chunk("EmptyPalette", "CMAP", [](Bytes &b) { b.clear(); });

    // Block records.
    chunk("BlockRecordsShortByOneByte", "BKDT", [](Bytes &b) { b.pop_back(); });
    chunk("EmptyBlockRecords", "BKDT", [](Bytes &b) { b.clear(); });
    for (int size : {31, 0})
        add({.name = "BlockRecordsOf" + std::to_string(size) + "Bytes",
             .bytes =
                 [size] {
                     fmp::Map m = sound_map();
                     m.header.block_rec_size = size;
                     return broken_last(m, "BKDT");
                 },
             .tag = "BKDT"});
    add({.name = "BlockRecordsOf40BytesCutInLastRecord",
         .bytes =
             [] {
                 fmp::Map m = sound_map();
                 m.header.block_rec_size = 40;
                 // All 32 bytes that are read of the last record are there.
                 return broken_last(m, "BKDT", [](Bytes &b) { b.resize(kBlocks * 40 - 8); });
             },
         .tag = "BKDT"});

    // Animations: 4 sequence entries (16 bytes), the terminator at 16, records.
    chunk("NoAnimationTerminator", "ANDT", [](Bytes &b) { b[16] = 0; });
    chunk("AnimationRecordsFollowedBy8Bytes", "ANDT", [](Bytes &b) { b.resize(b.size() + 8); });
    chunk("SequenceAreaOf18Bytes", "ANDT", [](Bytes &b) { b.insert(b.begin() + 16, 2, 0); });
    chunk("EmptyAnimationChunk", "ANDT", [](Bytes &b) { b.clear(); });

    // Graphics kept out of video memory.
    chunk("NovcWithoutZeroByte", "NOVC", [](Bytes &b) { b.pop_back(); });
    chunk("NovcOf70BytesWithoutZeroByte", "NOVC", [](Bytes &b) { b.assign(70, '1'); });

    // Map type 0 divides by the bytes of a graphic and by the record size.
    add({.name = "OldFormatGraphicsOfZeroBytes",
         .bytes =
             [] {
                 fmp::Map m = sound_map(0);
                 m.header.depth = 4;  // (4 + 1) / 8 = 0 bytes a pixel
                 return broken_last(m, "BKDT");
             },
         .tag = "BKDT"});
    add({.name = "OldFormatRecordSizeZeroInLayer",
         .bytes =
             [] {
                 fmp::Map m = sound_map(0);
                 m.header.block_rec_size = 0;
                 m.blocks.clear();
                 m.anims.clear();
                 m.layers[1].clear();
                 return without_chunk(m, "BKDT");
             },
         .tag = "BODY"});
    add({.name = "OldFormatRecordSizeZeroInAnimations",
         .bytes =
             [] {
                 fmp::Map m = sound_map(0);
                 m.header.block_rec_size = 0;
                 m.blocks.clear();
                 for (auto &layer : m.layers) layer.clear();
                 return without_chunk(m, "BKDT");
             },
         .tag = "ANDT"});
    // -2147483648 / -1 does not fit: it must be refused, not computed.
    add({.name = "OldFormatRecordSizeMinusOne",
         .bytes =
             [] {
                 fmp::Map m = sound_map(0);
                 m.header.block_rec_size = -1;
                 m.blocks.clear();
                 m.layers[0].assign(kCells, 0);
                 m.layers[1].clear();
                 Chunks chunks = m.chunks();
                 chunks.erase(find_chunk(chunks, "BKDT"));
                 fmp::Anim a{.start = fmp::old_position(0, 1, 1),
                             .end = fmp::old_position(1, 1, 1)};
                 a.cur = a.start;
                 find_chunk(chunks, "ANDT")->body = fmp::andt({INT32_MIN}, {a}, false);
                 return fmp::form(chunks);
             },
         .isolate = true});
    // One graphic of 32767 x 32767 pixels at 4 bytes does not fit 32 bits.
    add({.name = "OldFormatHugeBlocks",
         .bytes =
             [] {
                 fmp::Map m = sound_map(0);
                 m.header.block_width = m.header.block_height = 32767;
                 m.header.num_graphics = kGraphics;
                 for (fmp::Block &b : m.blocks) b.bg = b.fg = b.fg2 = b.fg3 = 0;
                 return m.build();
             },
         .alt_error = MAPERR_OUTOFMEM,
         .isolate = true});

    // Layers: bodies cut short.
    chunk("BodyShortByOneCell", "BODY", drop_cell);
    chunk("LayerOneShortByOneByte", "LYR1", [](Bytes &b) { b.pop_back(); });
    chunk("OldFormatBodyShortByOneCell", "BODY", drop_cell, 0);
    chunk("RunsEndInsideLastRow", "BODY", drop_cell, 2);
    chunk("CopiesEndInsideLastRow", "BODY", drop_cell, 3);
    add({.name = "LayerSevenShortByOneCell",
         .bytes =
             [] {
                 fmp::Map m = sound_map();
                 m.layers[7].assign(kCells - 1, 0);
                 return m.build();
             },
         .tag = "LYR7"});

    // Layers: runs that cross a row's end, each adding up to 12 cells in all,
    // so that only the row check can tell.
    auto runs = [&](const std::string &name, int map_type, std::vector<fmp::Run> body) {
        add({.name = name, .bytes = [=] { return body_runs(map_type, body); }, .tag = "BODY"});
    };
    runs("RepeatCrossesRowEnd", 2, {lit({0, 1}), rep(6, 2), lit({2, 2, 2, 2})});
    runs("LiteralCrossesRowEnd", 2, {lit({0, 1, 2, -1, 2}), lit({2, 2, 2}), lit({-2, 0, 1, 1})});
    runs("RepeatPassesLayerEnd", 2, {lit({0, 1, 2, -1}), lit({2, 2, 2, 2}), rep(8, 1)});
    runs("CopyCrossesRowEnd", 3, {lit({0, 1, 2, -1}), lit({2}), copy(5, -1), lit({1, 1})});
    // Copies whose source is not among the cells written so far.
    runs("CopyAtFirstCell", 3, {copy(4, -1), lit({2, 2, 2, 2}), lit({-2, 0, 1, 1})});
    runs("CopyFromBeforeFirstCell", 3, {lit({0, 1, 2, -1}), copy(4, -5), lit({-2, 0, 1, 1})});
    runs("CopyDistanceZero", 3, {lit({0}), copy(3, 0), lit({2, 2, 2, 2}), lit({-2, 0, 1, 1})});
    runs("CopyDistancePositive", 3, {lit({0}), copy(3, 1), lit({2, 2, 2, 2}), lit({-2, 0, 1, 1})});

    // Lengths past the end of the form or the file.
    for (std::uint32_t length : {0xFFFFFFFFu, 0x7FFFFFF8u}) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08X", length);
        for (const char *tag : {"BKDT", "LYR1"})
            add({.name = std::string(tag) + "Length" + hex,
                 .bytes = [=] { return with_length(sound_map().chunks(), tag, length); },
                 .alt_error = MAPERR_OUTOFMEM,
                 .tag = tag});
    }
    add({.name = "FormAndChunkLengthsFFFFFFFF",
         .bytes = [] { return with_length(sound_map().chunks(), "BKDT", 0xFFFFFFFF, 0xFFFFFFFF); },
         .alt_error = MAPERR_OUTOFMEM,
         .tag = "BKDT",
         .memory = false});
    add({.name = "BlockRecordsCutByTheEnd",
         .bytes =
             [] {
                 const fmp::Map m = sound_map();
                 return cut_to(m.build(), chunk_offset(m.chunks(), "BKDT") + 8 + 40);
             },
         .tag = "BKDT"});
    add({.name = "EndInsideChunkHeader", .bytes = [] {
             const fmp::Map m = sound_map();
             return cut_to(m.build(), chunk_offset(m.chunks(), "BKDT") + 6);
         }});

    // Layers whose size is not the map's.
    second_header("SecondHeaderWidensMap", [](fmp::Header &h) { h.width = kWidth + 1; });
    second_header("SecondHeaderShortensMap", [](fmp::Header &h) { h.height = kHeight - 1; });
    add({.name = "LayerBeforeHeaderWithOtherSize", .bytes = [] {
             // Decoded with the previous map's 4 x 3, then the header says 4 x 4.
             fmp::Map m = sound_map();
             m.header.height = kHeight + 1;
             Chunks chunks = m.chunks();
             auto body = find_chunk(chunks, "BODY");
             fmp::Chunk layer = *body;
             chunks.erase(body);
             chunks.insert(chunks.begin(), layer);
             chunks.erase(find_chunk(chunks, "LYR1"));
             return fmp::form(chunks);
         }});

    // Cells that name no block record or animation.
    map("CellNamesBlock10Of10Records", [](fmp::Map &m) {
        m.blocks.resize(10);
        m.layers[0][5] = 10;
    });
    map("LayerOneNamesMissingBlock", [](fmp::Map &m) { m.layers[1][11] = kBlocks; });
    map("CellMinus3With2Animations", [](fmp::Map &m) { m.layers[0][3] = -3; });
    map("CellMinus32768", [](fmp::Map &m) { m.layers[0][6] = -32768; });
    map("NegativeCellWithoutAnimations", [](fmp::Map &m) {
        m.anims.clear();
        m.sequence.clear();
    });

    // Animations whose positions leave the sequence or show missing blocks.
    map("AnimationStartAfterEnd", [](fmp::Map &m) {
        m.anims[1].start = 3;
        m.anims[1].end = 2;
    });
    map("NegativeAnimationStart", [](fmp::Map &m) { m.anims[0].start = -1; });
    map("AnimationEndPastSequence", [](fmp::Map &m) { m.anims[1].end = 5; });
    map("EmptyAnimationAtSequenceEnd",
        [](fmp::Map &m) { m.anims[1].start = m.anims[1].end = m.anims[1].cur = 4; });
    map("SequenceEntryOutOfRange", [](fmp::Map &m) { m.sequence[3] = kBlocks; });
    map("NegativeSequenceEntry", [](fmp::Map &m) { m.sequence[0] = -1; });
    map("EmptyAnimationShowsMissingBlock", [](fmp::Map &m) {
        m.anims[0].start = m.anims[0].end = m.anims[0].cur = 1;
        m.sequence[1] = kBlocks;
    });

    // Block records against the header's count.
    add({.name = "NoBlockRecordsForHeaderCount",
         .bytes = [] { return without_chunk(sound_map(), "BKDT"); }});
    second_header("SecondHeaderCountsFewerBlocks",
                  [](fmp::Header &h) { h.num_blocks = kBlocks - 1; });
    second_header("SecondHeaderCountsMoreBlocks",
                  [](fmp::Header &h) { h.num_blocks = kBlocks + 1; });

    // Graphic references out of range, and graphics cut short.
    map("BackgroundGraphicPastEnd", [](fmp::Map &m) { m.blocks[1].bg = kGraphics; });
    map("NegativeBackgroundGraphic", [](fmp::Map &m) { m.blocks[1].bg = -1; });
    map("ForegroundGraphicPastEnd", [](fmp::Map &m) { m.blocks[2].fg = kGraphics; });
    map("NegativeSecondForeground", [](fmp::Map &m) { m.blocks[2].fg2 = -1; });
    map("ThirdForegroundPastEnd", [](fmp::Map &m) { m.blocks[2].fg3 = kGraphics; });
    map("BackgroundOneWithoutGraphics", [](fmp::Map &m) {
        m.gfx.clear();
        for (fmp::Block &b : m.blocks) b = {};
        m.blocks[1].bg = 1;
    });
    map("GraphicsShortByOneByte", [](fmp::Map &m) { m.gfx.pop_back(); });
    // Pixels of no known depth are not read, but each must still have a byte:
    // else a few header bytes could ask for terabytes of graphics.
    map("UnknownDepthGraphicsWithoutBytes", [](fmp::Map &m) {
        m.header.depth = 12;
        m.header.block_width = m.header.block_height = 30000;
        m.header.num_graphics = 30000;
        m.gfx.assign(64, 0);
    });

    // Screens: none at all, and 8-bit graphics that cannot be coloured.
    add({.name = "AgfxWithoutScreen",
         .bytes =
             [] {
                 fmp::Map m = sound_map();
                 m.extra.push_back({"AGFX", Bytes(kGraphics * kPixels, 1)});
                 return m.build();
             },
         .error = MAPERR_NOSCREEN,
         .depth = 0});
    for (int depth : {32, 16})
        add({.name = "EightBitGraphicsWithoutPaletteOn" + std::to_string(depth) + "Bits",
             .bytes = [] { return eight_bit_map_without_palette().build(); },
             .depth = depth});
    add({.name = "AgfxShortByOneByteOn8Bits",
         .bytes =
             [] {
                 fmp::Map m = sound_map();
                 m.extra.push_back({"AGFX", Bytes(kGraphics * kPixels - 1, 1)});
                 return m.build();
             },
         .depth = 8});

    // A few of the above on an 8-bit screen.
    const std::vector<std::string> eight = {"PaletteOf767Bytes", "NoAnimationTerminator",
                                            "RepeatCrossesRowEnd", "CellMinus3With2Animations",
                                            "BKDTLengthFFFFFFFF"};
    for (const std::string &name : eight)
        for (std::size_t i = 0, n = cases.size(); i < n; ++i)
            if (cases[i].name == name) cases.push_back(on_8_bits(cases[i]));
    return cases;
}

class BrokenMap : public ::testing::TestWithParam<Case> {
  protected:
    void TearDown() override { MapFreeMem(); }
};

void expect_clean_failure(const Case &c, int result) {
    EXPECT_EQ(result, -1);
    if (c.alt_error) {
        EXPECT_TRUE(maperror == c.error || maperror == *c.alt_error) << "maperror " << maperror;
    } else {
        EXPECT_EQ(maperror, c.error);
    }
    EXPECT_EQ(leftovers(), "");
    const std::string text = MapErrorText();
    EXPECT_NE(text, "");
    if (!c.tag.empty()) {
        EXPECT_NE(text.find(c.tag), std::string::npos)
            << "the text does not name " << c.tag << ": " << text;
    }
}

TEST_P(BrokenMap, FailsReleasingEverything) {
    const Case &c = GetParam();
    const Bytes bytes = c.bytes();
    const Bytes sound = sound_map().build();
    std::optional<harness::FakeScreen> fake;
    if (c.depth) fake.emplace(c.depth);

    if (c.isolate) {
        EXPECT_EXIT(
            {
                const Bytes exact(bytes.begin(), bytes.end());
                MapDecode(exact.data());
                _exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << "decoding the map traps or aborts";
        if (HasFailure()) return;
    }
    if (c.memory) {
        SCOPED_TRACE("MapDecode");
        if (c.depth) {  // a map for the failure to release
            ASSERT_EQ(MapDecode(sound.data()), 0) << MapErrorText();
        }
        const Bytes exact(bytes.begin(), bytes.end());  // no byte to spare past the end
        expect_clean_failure(c, MapDecode(exact.data()));
    }
    if (c.file) {
        SCOPED_TRACE("MapLoad");
        harness::TempFile file;
        ASSERT_TRUE(file.write(bytes.data(), bytes.size()));
        if (c.depth) {
            ASSERT_EQ(MapDecode(sound.data()), 0) << MapErrorText();
        }
        expect_clean_failure(c, MapLoad(file.path().c_str()));
        EXPECT_EQ(mapfilept, nullptr);
    }
    if (!c.depth) fake.emplace(32);
    expect_sound_loaded(MapDecode(sound.data()));
}

INSTANTIATE_TEST_SUITE_P(Maps, BrokenMap, ::testing::ValuesIn(broken_maps()), harness::ParamName());

// ---- Maps at the edge of the limits load -----------------------------------

struct Edge {
    std::string name;
    std::function<Bytes()> bytes;
    std::vector<int> body = kBody;  // layer 0 as loaded
    int depth = 32;
    std::function<void()> check = [] {};
};

void PrintTo(const Edge &e, std::ostream *os) {
    *os << e.name;
}

std::vector<Edge> edge_maps() {
    std::vector<Edge> edges;
    // The base maps of every map type, and the sound map with each chunk
    // last, as the broken maps above have it.
    for (int type : {0, 2, 3})
        edges.push_back({.name = "MapType" + std::to_string(type),
                         .bytes = [type] { return sound_map(type).build(); }});
    for (const char *tag : {"CMAP", "BKDT", "ANDT", "NOVC", "BODY"})
        edges.push_back({.name = std::string(tag) + "Last",
                         .bytes = [tag] { return broken_last(sound_map(), tag); }});
    for (int type : {2, 3})
        edges.push_back({.name = "BodyLastInMapType" + std::to_string(type),
                         .bytes = [type] { return broken_last(sound_map(type), "BODY"); }});
    for (int size : {24, 28, 36})
        edges.push_back({.name = "HeaderOf" + std::to_string(size) + "Bytes", .bytes = [size] {
                             fmp::Map m = sound_map();
                             m.header.size = size;
                             return m.build();
                         }});
    std::vector<int> last_block = kBody;
    last_block[5] = 9;
    edges.push_back({.name = "CellNamesBlock9Of10Records",
                     .bytes =
                         [last_block] {
                             fmp::Map m = sound_map();
                             m.blocks.resize(10);
                             m.layers[0] = last_block;
                             return m.build();
                         },
                     .body = last_block});
    edges.push_back({.name = "EmptyAnimationInsideSequence", .bytes = [] {
                         fmp::Map m = sound_map();
                         m.anims[1].start = m.anims[1].end = m.anims[1].cur = 3;
                         return m.build();
                     }});
    edges.push_back({.name = "UnusedSequenceEntryOutOfRange", .bytes = [] {
                         fmp::Map m = sound_map();
                         m.sequence.push_back(99);
                         return m.build();
                     }});
    edges.push_back({.name = "BackgroundZeroWithoutGraphics",
                     .bytes =
                         [] {
                             fmp::Map m = sound_map();
                             m.gfx.clear();
                             m.novc.clear();
                             for (fmp::Block &b : m.blocks) b = {};
                             return m.build();
                         },
                     .check =
                         [] {
                             ASSERT_NE(mapblockstrpt, nullptr);
                             EXPECT_EQ(mapblockstrpt[1].bg.bitmap, nullptr);
                             ASSERT_NE(abmTiles, nullptr);
                             EXPECT_EQ(abmTiles[0], nullptr);
                         }});
    const std::vector<int> repeated = {0, 1, 2, -1, 0, 1, 2, -1, 0, 1, 2, -1};
    edges.push_back({.name = "CopiesFromFirstCellOfLayer",
                     .bytes =
                         [] {
                             return body_runs(3, {lit({0, 1, 2, -1}), copy(4, -4), copy(4, -8)});
                         },
                     .body = repeated});
    edges.push_back({.name = "NovcOf70BytesEndingInZero",
                     .bytes =
                         [] {
                             return broken_last(sound_map(), "NOVC", [](Bytes &b) {
                                 b.assign(69, '1');
                                 b.push_back(0);
                             });
                         },
                     .check = [] { EXPECT_STREQ(mapnovctext, ""); }});
    edges.push_back({.name = "EightBitGraphicsWithoutPaletteOn8Bits",
                     .bytes = [] { return eight_bit_map_without_palette().build(); },
                     .depth = 8,
                     .check =
                         [] {
                             ASSERT_NE(abmTiles, nullptr);
                             ASSERT_NE(abmTiles[1], nullptr);
                             EXPECT_EQ(getpixel(abmTiles[1], 1, 1), 1 + kPixels + 3);
                         }});
    return edges;
}

class EdgeMap : public ::testing::TestWithParam<Edge> {
  protected:
    void TearDown() override { MapFreeMem(); }
};

TEST_P(EdgeMap, Loads) {
    const Edge &e = GetParam();
    harness::FakeScreen fake(e.depth);
    const Bytes bytes = e.bytes();
    const Bytes exact(bytes.begin(), bytes.end());
    ASSERT_EQ(MapDecode(exact.data()), 0) << MapErrorText();
    EXPECT_EQ(maperror, MAPERR_NONE);
    EXPECT_STREQ(MapErrorText(), "");
    EXPECT_EQ(layer_cells(0), e.body);
    e.check();
}

INSTANTIATE_TEST_SUITE_P(Maps, EdgeMap, ::testing::ValuesIn(edge_maps()), harness::ParamName());

// ---- Single situations -----------------------------------------------------

class Malformed : public ::testing::Test {
  protected:
    void TearDown() override { MapFreeMem(); }
};

// A second palette, block, animation or layer chunk replaces the first; the
// first is released (the leak checker sees it otherwise).
TEST_F(Malformed, SecondChunkReplacesFirst) {
    harness::FakeScreen fake(32);
    const fmp::Header h = sound_header();
    std::vector<fmp::Rgb> grey;
    for (int i = 0; i < 256; ++i)
        grey.push_back({std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)});
    std::vector<fmp::Block> blocks = sound_map().blocks;
    for (int i = 0; i < kBlocks; ++i) blocks[i].user1 = 1000 + i;
    std::vector<fmp::Anim> anims = sound_map().anims;
    anims[0].delay = 7;
    anims[1].delay = 9;
    const std::vector<int> body2 = {2, 2, 1, 1, 0, 0, -1, -2, 1, 2, 0, 0};

    struct Second {
        const char *name;
        fmp::Chunk chunk;
        std::function<void()> check;
    } seconds[] = {
        {"CMAP",
         {"CMAP", fmp::cmap(grey)},
         [] {
             ASSERT_NE(mapcmappt, nullptr);
             EXPECT_EQ(mapcmappt[3 * 200], 200);
             EXPECT_EQ(mapcmappt[3 * 200 + 1], 200);
             EXPECT_EQ(mapcmap6bit[200].g, 200 >> 2);
         }},
        {"BKDT",
         {"BKDT", fmp::bkdt(blocks, h.block_rec_size, false)},
         [] {
             ASSERT_NE(mapblockstrpt, nullptr);
             for (int i = 0; i < kBlocks; ++i) EXPECT_EQ(mapblockstrpt[i].user1, 1000 + i) << i;
         }},
        {"ANDT",
         {"ANDT", fmp::andt(sound_map().sequence, anims, false)},
         [] {
             ASSERT_NE(mapanimstrpt, nullptr);
             ASSERT_EQ(mapanimstrendpt - mapanimstrpt, kAnims + 1);
             EXPECT_EQ(mapanimstrendpt[-1].delay, 9);
             EXPECT_EQ(mapanimstrendpt[-2].delay, 7);
         }},
        {"BODY",
         {"BODY", fmp::layer_plain(body2, false)},
         [&] {
             EXPECT_EQ(layer_cells(0), body2);
             EXPECT_EQ(mappt, mapmappt[0]);
         }},
        {"LYR1",
         {"LYR1", fmp::layer_plain(body2, false)},
         [&] { EXPECT_EQ(layer_cells(1), body2); }},
    };
    for (const Second &s : seconds) {
        SCOPED_TRACE(s.name);
        fmp::Map m = sound_map();
        m.extra.push_back(s.chunk);
        const Bytes bytes = m.build();
        ASSERT_EQ(MapDecode(bytes.data()), 0) << MapErrorText();
        s.check();
        MapFreeMem();
    }
}

// The memory decoder refuses a chunk that reaches past the form's end; the
// file path decodes that chunk whole when the file holds it.
TEST_F(Malformed, ChunkPastFormEndRefusedInMemoryOnly) {
    harness::FakeScreen fake(32);
    const Bytes sound = sound_map().build();
    struct Row {
        const char *name;
        Bytes bytes;  // the whole file
        std::uint32_t form_length;
        const char *tag;
    };
    Bytes with_junk = sound;
    const Bytes junk = fmp::chunk({"JUNK", {}});
    with_junk.insert(with_junk.end(), junk.begin(), junk.end());
    const Row rows[] = {
        // "LYR1" is last: its last 10 bytes lie past the form's end.
        {"LastChunkBody", sound, std::uint32_t(sound.size() - 8 - 10), "LYR1"},
        // Only the tag of the 8-byte chunk header lies inside the form.
        {"ChunkHeader", with_junk, std::uint32_t(sound.size() - 8 + 4), nullptr},
    };
    for (Row r : rows) {
        SCOPED_TRACE(r.name);
        set_form_length(r.bytes, r.form_length);

        const Bytes form(r.bytes.begin(), r.bytes.begin() + 8 + r.form_length);
        EXPECT_EQ(MapDecode(form.data()), -1);
        EXPECT_EQ(maperror, MAPERR_READ);
        EXPECT_EQ(leftovers(), "");
        if (r.tag) {
            EXPECT_NE(std::string(MapErrorText()).find(r.tag), std::string::npos) << MapErrorText();
        }

        harness::TempFile file;
        ASSERT_TRUE(file.write(r.bytes.data(), r.bytes.size()));
        expect_sound_loaded(MapLoad(file.path().c_str()));
        EXPECT_EQ(mapfilept, nullptr);
        MapFreeMem();
    }
}

// A layer decoded before any header has been read since the program began
// (every geometry global zero) cannot match the header that follows.
TEST_F(Malformed, LayerBeforeHeaderOnFreshState) {
    harness::FakeScreen fake(32);
    Chunks chunks = sound_map().chunks();
    auto body = find_chunk(chunks, "BODY");
    const fmp::Chunk layer = *body;
    chunks.erase(body);
    chunks.insert(chunks.begin(), layer);
    const Bytes bytes = fmp::form(chunks);
    harness::TempFile file;
    ASSERT_TRUE(file.write(bytes.data(), bytes.size()));

    auto fresh = [] {
        MapFreeMem();
        mapwidth = mapheight = mapblockwidth = mapblockheight = mapdepth = 0;
        mapblockstrsize = mapnumblockstr = mapnumblockgfx = 0;
        mapaltdepth = mapblockgapx = mapblockgapy = mapblockstaggerx = mapblockstaggery = 0;
        mapclickmask = mapislsb = maptype = 0;
    };
    const std::function<int()> loads[] = {[&] { return MapDecode(bytes.data()); },
                                          [&] { return MapLoad(file.path().c_str()); }};
    for (const auto &load : loads) {
        fresh();
        EXPECT_EQ(load(), -1);
        EXPECT_EQ(maperror, MAPERR_READ);
        EXPECT_EQ(leftovers(), "");
        EXPECT_NE(std::string(MapErrorText()), "");
    }
    const Bytes sound = sound_map().build();
    expect_sound_loaded(MapDecode(sound.data()));
}

// Every cut of a sound map's file fails with MAPERR_READ.  A cut inside the
// 12-byte container header leaves the previous map (and its graphics mode);
// any later cut releases it.
TEST_F(Malformed, TruncatedFiles) {
    harness::FakeScreen fake(32);
    const Bytes sound = sound_map().build();
    harness::TempFile file;
    for (std::size_t cut = 0; cut < sound.size() && !HasFailure(); ++cut) {
        SCOPED_TRACE("file cut to " + std::to_string(cut) + " of " + std::to_string(sound.size()) +
                     " bytes");
        ASSERT_EQ(MapDecodeVRAM(sound.data()), 0) << MapErrorText();
        ASSERT_TRUE(file.write(sound.data(), cut));
        EXPECT_EQ(MapLoad(file.path().c_str()), -1);
        EXPECT_EQ(maperror, MAPERR_READ);
        EXPECT_NE(std::string(MapErrorText()), "");
        EXPECT_EQ(mapfilept, nullptr);
        if (cut < 12) {
            EXPECT_EQ(mapgfxinbitmaps, 1);
            EXPECT_EQ(layer_cells(0), kBody);
            EXPECT_NE(abmTiles, nullptr);
        } else {
            EXPECT_EQ(mapgfxinbitmaps, 2);
            EXPECT_EQ(leftovers(), "");
        }
    }
    ASSERT_TRUE(file.write(sound.data(), sound.size()));
    expect_sound_loaded(MapLoad(file.path().c_str()));
}

// Every cut of a sound map in memory, with a form length that says where it
// ends, fails with MAPERR_READ when it cuts a chunk; a cut between chunks
// leaves a shorter container that may load or fail, but always cleanly.
TEST_F(Malformed, TruncatedImages) {
    harness::FakeScreen fake(32);
    const fmp::Map m = sound_map();
    const Bytes sound = m.build();
    std::vector<std::size_t> boundaries = {12};
    for (const fmp::Chunk &c : m.chunks())
        boundaries.push_back(boundaries.back() + 8 + c.body.size());
    ASSERT_EQ(boundaries.back(), sound.size());

    for (std::size_t cut = 12; cut < sound.size() && !HasFailure(); ++cut) {
        SCOPED_TRACE("image cut to " + std::to_string(cut) + " bytes");
        const Bytes image = cut_to(sound, cut);
        const int result = MapDecode(image.data());
        const bool between =
            std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end();
        if (!between || result != 0) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(maperror, MAPERR_READ);
            EXPECT_EQ(leftovers(), "");
        }
        MapFreeMem();
    }
    expect_sound_loaded(MapDecode(sound.data()));
}

}  // namespace

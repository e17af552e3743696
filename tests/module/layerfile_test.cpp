// Layer files: raw images of little-endian cells read into a layer from a
// file (plain or packed) or from memory, older offset-form images converted.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "fmpwriter.h"
#include "harness/allegro.h"
#include "harness/files.h"
#include "harness/params.h"
#include "tilemap.h"

namespace {

constexpr int kWidth = 3, kHeight = 2, kCells = kWidth * kHeight;
constexpr int kBlocks = 40, kAnims = 3;

// A big-endian map of 3 x 2 cells with 40 blocks and 3 animations, layers 0
// and 1 (so that layer 3 is missing).
fmp::Map BaseMap() {
    fmp::Map m;
    m.header = {.lsb_flag = 0,
                .width = kWidth,
                .height = kHeight,
                .block_width = 4,
                .block_height = 4,
                .depth = 24};
    m.blocks.resize(kBlocks);
    m.gfx = fmp::graphics(24, {std::vector<fmp::Rgb>(16, fmp::Rgb{1, 2, 3})});
    m.sequence = {7, 8, 9};
    m.anims.assign(kAnims, fmp::Anim{.type = ANIM_LOOP_FWD, .start = 0, .end = 3});
    m.layers[0] = {1, 2, 3, 4, 5, 6};
    m.layers[1] = {-1, -2, -3, 11, 12, 13};
    return m;
}

// Cells as little-endian 16-bit values.
fmp::Bytes Image(const std::vector<int> &cells) {
    fmp::Bytes out;
    for (int v : cells) {
        out.push_back(std::uint8_t(v & 0xFF));
        out.push_back(std::uint8_t((v >> 8) & 0xFF));
    }
    return out;
}

std::vector<int> Cells(int layer) {
    if (!mapmappt[layer]) return {};
    return std::vector<int>(mapmappt[layer], mapmappt[layer] + kCells);
}

// Writes `bytes` through Allegro's packed-file compression.
bool WritePacked(const std::string &path, const fmp::Bytes &bytes) {
    PACKFILE *f = pack_fopen(path.c_str(), "wp");
    if (!f) return false;
    const long n = long(bytes.size());
    const bool ok = n == 0 || pack_fwrite(bytes.data(), n, f) == n;
    return pack_fclose(f) == 0 && ok;
}

enum class Source { kMemory, kPlainFile, kPackedFile };

std::string SourceName(Source s) {
    switch (s) {
        case Source::kMemory:
            return "memory";
        case Source::kPlainFile:
            return "plain_file";
        case Source::kPackedFile:
            return "packed_file";
    }
    return "";
}
void PrintTo(Source s, std::ostream *os) {
    *os << SourceName(s);
}

// Reads `bytes` into `layer` the way `source` says.  A memory image lies in
// a buffer of exactly its size, so that reading past it shows.
int Read(Source source, const fmp::Bytes &bytes, int layer) {
    if (source == Source::kMemory) {
        std::unique_ptr<unsigned char[]> exact(new unsigned char[bytes.size()]);
        std::memcpy(exact.get(), bytes.data(), bytes.size());
        return MapDecodeMAR(exact.get(), layer);
    }
    harness::TempFile file("layer.mar");
    const bool written = source == Source::kPlainFile ? file.write(bytes.data(), bytes.size())
                                                      : WritePacked(file.path(), bytes);
    EXPECT_TRUE(written);
    return MapLoadMAR(file.path().c_str(), layer);
}

// Everything that a layer file may change or must leave alone.
struct Snapshot {
    short *layers[MAP_LAYERS];
    short **tables[MAP_LAYERS];
    short *current;
    short **current_table;
    std::vector<int> cells[MAP_LAYERS];

    static Snapshot Take() {
        Snapshot s;
        for (int i = 0; i < MAP_LAYERS; ++i) {
            s.layers[i] = mapmappt[i];
            s.tables[i] = mapmaparraypt[i];
            s.cells[i] = Cells(i);
        }
        s.current = mappt;
        s.current_table = maparraypt;
        return s;
    }
};

// Checks that nothing but the cells of `changed` (if 0 to 7) differs from
// `before`, and that an existing layer kept its array.
void ExpectOnlyLayerChanged(const Snapshot &before, int changed) {
    const Snapshot now = Snapshot::Take();
    for (int i = 0; i < MAP_LAYERS; ++i) {
        SCOPED_TRACE("layer " + std::to_string(i));
        if (before.layers[i] || i != changed) {
            EXPECT_EQ(now.layers[i], before.layers[i]);
        }
        EXPECT_EQ(now.tables[i], before.tables[i]);
        if (i != changed) {
            EXPECT_EQ(now.cells[i], before.cells[i]);
        }
    }
    EXPECT_EQ(now.current, before.current);
    EXPECT_EQ(now.current_table, before.current_table);
}

class LayerFileTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(MapDecode(BaseMap().build().data()), 0) << MapErrorText(); }
    void TearDown() override { MapFreeMem(); }
    harness::FakeScreen screen_{32};
};

struct ImageCase {
    const char *name;
    std::vector<int> image;
    std::vector<int> cells;  // the layer afterwards; empty: the image is refused
};

const ImageCase kImageCases[] = {
    {"offset form", {0, 32, 64, -16, -32, 0}, {0, 1, 2, -1, -2, 0}},
    {"offset form, last block and animation", {1248, -48, 96, 0, 288, -16}, {39, -3, 3, 0, 9, -1}},
    {"offset form, odd multiples of 16 truncate", {16, 48, 80, 0, 16, 1264}, {0, 1, 2, 0, 0, 39}},
    {"index form", {0, 1, -3, 39, -1, 2}, {0, 1, -3, 39, -1, 2}},
    {"blocks 0 and 16 only", {0, 16, 16, 0, 16, 0}, {0, 0, 0, 0, 0, 0}},
    {"cells of 48", {48, 48, 48, 48, 48, 48}, {1, 1, 1, 1, 1, 1}},
    {"all zero", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
    {"one cell not a multiple of 16", {32, 16, 0, 0, 0, 1}, {32, 16, 0, 0, 0, 1}},
    {"low bit 3 only", {32, 16, 8, 0, 0, 0}, {32, 16, 8, 0, 0, 0}},
    {"index form, missing block", {0, 1, 2, 40, 3, 4}, {}},
    {"index form, missing animation", {0, 1, 2, -4, 3, 4}, {}},
    {"offset form, missing block", {0, 32, 1280, 0, 0, 0}, {}},
    {"offset form, missing animation", {0, -64, 0, 0, 0, 0}, {}},
    {"offset form, lowest cell", {0, -32768, 0, 0, 0, 0}, {}},
    {"offset form, highest cell", {0, 32752, 0, 0, 0, 0}, {}},
};

class ImageTest : public LayerFileTest,
                  public ::testing::WithParamInterface<std::tuple<Source, int>> {};

// Each image into the current layer 0, the other layer 1 and the missing
// layer 3, from memory and from both kinds of file.
TEST_P(ImageTest, ImagesBecomeCellsOrAreRefused) {
    const auto [source, layer] = GetParam();
    for (const ImageCase &c : kImageCases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(MapDecode(BaseMap().build().data()), 0) << MapErrorText();
        const Snapshot before = Snapshot::Take();
        maperror = MAPERR_VERSION;  // not a layer file's business
        const int result = Read(source, Image(c.image), layer);
        EXPECT_EQ(maperror, MAPERR_VERSION);
        if (c.cells.empty()) {
            EXPECT_EQ(result, -1);
            ExpectOnlyLayerChanged(before, -1);
            continue;
        }
        ASSERT_EQ(result, 0);
        EXPECT_EQ(Cells(layer), c.cells);
        ExpectOnlyLayerChanged(before, layer);
        // What the layer shows, through the layer switch.
        ASSERT_EQ(MapChangeLayer(layer), layer);
        for (int i = 0; i < kCells; ++i) {
            const int v = c.cells[size_t(i)];
            const long block = v >= 0 ? v : 7;  // every animation starts on block 7
            EXPECT_EQ(MapGetBlock(i % kWidth, i / kWidth) - mapblockstrpt, block) << "cell " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, ImageTest,
                         ::testing::Combine(::testing::Values(Source::kMemory, Source::kPlainFile,
                                                              Source::kPackedFile),
                                            ::testing::Values(0, 1, 3)),
                         [](const auto &info) {
                             return SourceName(std::get<0>(info.param)) + "_layer" +
                                    std::to_string(std::get<1>(info.param));
                         });

class SourceTest : public LayerFileTest, public ::testing::WithParamInterface<Source> {};

TEST_P(SourceTest, LayerNumbersOutsideTheMapAreRefused) {
    const Snapshot before = Snapshot::Take();
    for (int layer : {-1, 8, 9, 100, INT_MIN, INT_MAX}) {
        SCOPED_TRACE("layer " + std::to_string(layer));
        EXPECT_EQ(Read(GetParam(), Image({1, 1, 1, 1, 1, 1}), layer), -1);
        ExpectOnlyLayerChanged(before, -1);
    }
}

// Extra bytes after the image are not read: here they hold a cell that is
// not a multiple of 16 and one that names no block, and must not keep the
// image from being taken for offset form.
TEST_P(SourceTest, BytesPastTheImageAreIgnored) {
    fmp::Bytes bytes = Image({0, 32, 64, -16, -32, 96});
    const fmp::Bytes extra = Image({1, 5000, 7});
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    for (int layer : {0, 3}) {
        SCOPED_TRACE("layer " + std::to_string(layer));
        ASSERT_EQ(Read(GetParam(), bytes, layer), 0);
        EXPECT_EQ(Cells(layer), (std::vector<int>{0, 1, 2, -1, -2, 3}));
    }
}

TEST_P(SourceTest, NewLayerIsSelectableButNotCurrent) {
    const Snapshot before = Snapshot::Take();
    ASSERT_EQ(Read(GetParam(), Image({10, 11, 12, 13, 14, -2}), 3), 0);
    ASSERT_NE(mapmappt[3], nullptr);
    ExpectOnlyLayerChanged(before, 3);
    EXPECT_EQ(mapmaparraypt[3], nullptr);
    EXPECT_EQ(MapGetBlock(0, 0) - mapblockstrpt, 1);  // still layer 0
    ASSERT_EQ(MapChangeLayer(3), 3);
    EXPECT_EQ(mappt, mapmappt[3]);
    EXPECT_EQ(maparraypt, nullptr);
    EXPECT_EQ(MapGetBlock(2, 1) - mapblockstrpt, 7);
    EXPECT_EQ(MapGetBlock(1, 1) - mapblockstrpt, 14);
    // Row tables now include it.
    ASSERT_EQ(MapGenerateYLookup(), 0);
    ASSERT_NE(mapmaparraypt[3], nullptr);
    EXPECT_EQ(maparraypt, mapmaparraypt[3]);
    EXPECT_EQ(MapGetBlock(1, 1) - mapblockstrpt, 14);
}

// A layer with a row table keeps its array, so the table stays valid and
// the current layer shows the new cells at once.
TEST_P(SourceTest, ExistingLayerKeepsItsArrayAndRowTable) {
    ASSERT_EQ(MapGenerateYLookup(), 0);
    for (int layer : {0, 1}) {
        SCOPED_TRACE("layer " + std::to_string(layer));
        const Snapshot before = Snapshot::Take();
        ASSERT_EQ(Read(GetParam(), Image({20, 21, 22, 23, 24, 25 + layer}), layer), 0);
        ExpectOnlyLayerChanged(before, layer);
        ASSERT_EQ(MapChangeLayer(layer), layer);
        ASSERT_NE(maparraypt, nullptr);
        for (int i = 0; i < kCells; ++i)
            EXPECT_EQ(MapGetBlock(i % kWidth, i / kWidth) - mapblockstrpt,
                      20 + i + (i == 5 ? layer : 0))
                << "cell " << i;
        EXPECT_EQ(MapGetBlockInPixels(9, 5) - mapblockstrpt, 25 + layer);
    }
}

TEST_P(SourceTest, CreatedLayerGoesWithTheMap) {
    ASSERT_EQ(Read(GetParam(), Image({1, 2, 3, 4, 5, 6}), 3), 0);
    ASSERT_EQ(Read(GetParam(), Image({6, 5, 4, 3, 2, 1}), 7), 0);
    MapFreeMem();
    EXPECT_EQ(mapmappt[3], nullptr);
    EXPECT_EQ(mapmappt[7], nullptr);
    // And with a new load, which has no such layers.
    ASSERT_EQ(MapDecode(BaseMap().build().data()), 0) << MapErrorText();
    ASSERT_EQ(Read(GetParam(), Image({1, 2, 3, 4, 5, 6}), 3), 0);
    ASSERT_EQ(MapDecode(BaseMap().build().data()), 0) << MapErrorText();
    EXPECT_EQ(mapmappt[3], nullptr);
    EXPECT_EQ(MapChangeLayer(3), -1);
}

INSTANTIATE_TEST_SUITE_P(Sources, SourceTest,
                         ::testing::Values(Source::kMemory, Source::kPlainFile,
                                           Source::kPackedFile),
                         harness::ParamName());

// Files that hold less than a whole image, or none at all.
TEST_F(LayerFileTest, ShortOrMissingFilesAreRefused) {
    const fmp::Bytes whole = Image({20, 21, 22, 23, 24, 25});
    const fmp::Bytes short_by_one(whole.begin(), whole.end() - 1);
    const fmp::Bytes half(whole.begin(), whole.begin() + kCells);
    const struct {
        const char *name;
        bool packed;
        fmp::Bytes bytes;
    } cases[] = {
        {"plain, one byte short", false, short_by_one},
        {"plain, half", false, half},
        {"plain, empty", false, {}},
        {"packed, one byte short", true, short_by_one},
        {"packed, empty", true, {}},
    };
    for (const auto &c : cases) {
        for (int layer : {0, 1, 3}) {
            SCOPED_TRACE(std::string(c.name) + ", layer " + std::to_string(layer));
            ASSERT_EQ(MapGenerateYLookup(), 0);
            const Snapshot before = Snapshot::Take();
            harness::TempFile file("short.mar");
            ASSERT_TRUE(c.packed ? WritePacked(file.path(), c.bytes)
                                 : file.write(c.bytes.data(), c.bytes.size()));
            EXPECT_EQ(MapLoadMAR(file.path().c_str(), layer), -1);
            ExpectOnlyLayerChanged(before, -1);
        }
    }
    const Snapshot before = Snapshot::Take();
    harness::TempFile missing("missing.mar");
    for (int layer : {-1, 0, 3, 8}) {
        SCOPED_TRACE("missing file, layer " + std::to_string(layer));
        EXPECT_EQ(MapLoadMAR(missing.path().c_str(), layer), -1);
        ExpectOnlyLayerChanged(before, -1);
    }
}

// A file that does not open says so with the system's reason; a directory
// is such a file.
TEST_F(LayerFileTest, FilesThatDoNotOpenGiveTheSystemsReason) {
    harness::TempDir dir;
    harness::TempFile missing("missing.mar");
    const struct {
        std::string path, reason;
    } cases[] = {{dir.path(), "Is a directory"}, {missing.path(), "No such file or directory"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const Snapshot before = Snapshot::Take();
        EXPECT_EQ(MapLoadMAR(c.path.c_str(), 1), -1);
        EXPECT_EQ(std::string(MapErrorText()),
                  "MapLoadMAR: cannot open \"" + c.path + "\": " + c.reason);
        ExpectOnlyLayerChanged(before, -1);
    }
}

// A file stored packed and the same image stored plain give the same layer.
TEST_F(LayerFileTest, PackedAndPlainFilesAgree) {
    const fmp::Bytes bytes = Image({39, -3, 0, 17, -1, 38});
    harness::TempFile plain("plain.mar"), packed("packed.mar");
    ASSERT_TRUE(plain.write(bytes.data(), bytes.size()));
    ASSERT_TRUE(WritePacked(packed.path(), bytes));
    std::ifstream in(packed.path(), std::ios::binary);
    const fmp::Bytes stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_NE(stored, bytes) << "the packed file holds the image as it stands";
    ASSERT_EQ(MapLoadMAR(plain.path().c_str(), 2), 0);
    ASSERT_EQ(MapLoadMAR(packed.path().c_str(), 4), 0);
    EXPECT_EQ(Cells(2), (std::vector<int>{39, -3, 0, 17, -1, 38}));
    EXPECT_EQ(Cells(4), Cells(2));
}

}  // namespace

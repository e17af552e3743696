// Saving with the reader: any map that opens, saved at every map type and
// byte order, opens again as the same map; the chunks the reader does not
// interpret come back byte for byte in their places; what a map type cannot
// hold is refused with its reason; a file is written whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fmp.h"
#include "fmpwriter.h"
#include "harness/files.h"

namespace {

// Runs only for a Handle that holds a map; std::unique_ptr skips its deleter when the pointer is
// null.
struct Closer {
    void operator()(fmp_map *map) const { fmp_close(map); }
};
using Handle = std::unique_ptr<fmp_map, Closer>;

// A failed open is reported here with its text, but the test goes on and gets an empty Handle, so
// callers still need their own ASSERT_TRUE before using the map.
Handle open_bytes(const fmp::Bytes &bytes) {
    fmp_error error;
    Handle map(fmp_open_memory(bytes.data(), bytes.size(), &error));
    EXPECT_TRUE(map) << error.text;
    return map;
}

// `result` starts at -1, so a Saved that was not filled in cannot pass for a success.
struct Saved {
    int result = -1;
    fmp::Bytes bytes;
    fmp_error error{};
};

// Copies the saved bytes into a vector and gives the library's buffer back through fmp_free, so no
// test has to own it. After a refused save `data` is null: `bytes` stays empty, and freeing null
// is allowed.
Saved save(const fmp_map *map, int map_type, int little_endian) {
    const fmp_save_options options{map_type, little_endian};
    Saved s;
    void *data = nullptr;
    size_t size = 0;
    s.result = fmp_save_memory(map, &options, &data, &size, &s.error);
    if (data) s.bytes.assign(static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
    fmp_free(data);
    return s;
}

// 4 x 3 cells of 3 x 2 pixels at `depth`, with every kind of content.
fmp::Map sample_map(int map_type, int depth, bool lsb) {
    fmp::Map m;
    m.header.map_type = map_type;
    m.header.depth = depth;
    m.header.lsb_flag = lsb ? 1 : 0;
    m.header.width = 4;
    m.header.height = 3;
    m.header.block_width = 3;
    m.header.block_height = 2;
    m.header.gap_x = 4;
    m.header.stagger_x = 2;
    m.header.stagger_y = 1;
    m.header.click_mask = 3;
    // i * 7 wraps at 256 in the third channel: entry 37 is 259, stored as 3.
    for (int i = 0; i < 256; ++i)
        m.palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
    std::vector<std::vector<fmp::Rgb>> pictures;
    std::vector<std::vector<uint8_t>> indices;
    // Colours and indices are both made for five graphics of 3 x 2 = 6 pixels, and the depth
    // decides below which are used. The largest values are 4 * 50 + 5 = 205 for a channel and 4 *
    // 6 + 5 = 29 for an index, so none of them wraps.
    for (int g = 0; g < 5; ++g) {
        pictures.emplace_back();
        indices.emplace_back();
        for (int p = 0; p < 6; ++p) {
            pictures.back().push_back(
                {uint8_t(g * 50 + p), uint8_t(255 - g * 9 - p), uint8_t(p * 40)});
            indices.back().push_back(uint8_t(g * 6 + p));
        }
    }
    m.gfx = depth == 8 ? fmp::graphics8(indices) : fmp::graphics(depth, pictures);
    // The user values include the ends of the 32 bit range, 65535 and 255, and one record has all
    // eight flag bits set, so a field cut short or a flag dropped on the way shows.
    m.blocks = {fmp::Block{},
                fmp::Block{.bg = 1, .fg = 2, .user1 = -7, .user3 = 65535, .flags = fmp::kSolid},
                fmp::Block{.bg = 4,
                           .fg = 1,
                           .fg2 = 2,
                           .fg3 = 3,
                           .user2 = INT32_MIN,
                           .user4 = 1,
                           .user5 = 5,
                           .user6 = 6,
                           .user7 = 255,
                           .flags = 0xff},
                fmp::Block{.bg = 3, .user1 = INT32_MAX}};
    m.sequence = {1, 2, 3, 0, 2};
    // With `end` one past the last position, the second animation reaches 5, the full length of
    // the sequence, and the third has a single position.
    m.anims = {fmp::Anim{.type = FMP_ANIM_LOOP_FWD, .delay = 2, .start = 0, .end = 3},
               fmp::Anim{.type = FMP_ANIM_BOUNCE_BACK, .user = 7, .start = 1, .end = 5},
               fmp::Anim{.type = FMP_ANIM_ONCE_HOLD, .delay = 200, .start = 3, .end = 4}};
    // Twelve cells each. They use the highest block, 3, and all three animations, -3 being the
    // first and -1 the last, so both ends of the allowed range are saved.
    m.layers[0] = {0, 1, 2, 3, -1, -2, -3, 1, 1, 1, 1, 2};
    m.layers[2] = {3, 3, 3, 3, 3, 3, 3, 3, 0, 1, 0, 1};
    m.layers[7] = {-3, -3, 2, 2, -3, -3, 2, 2, -3, -3, 2, 2};
    m.novc = "1-3,5";
    return m;
}

// Two handles hold the same map: header (but how it is stored), records,
// animations in their starting state, sequence, layers, graphics, palette
// and text.
::testing::AssertionResult SameMap(fmp_map *a, fmp_map *b) {
    // These are copies, so clearing the two storage fields leaves the maps alone. Once the rest is
    // equal, sizes and counts taken from `ha` hold for both maps.
    fmp_header ha = *fmp_get_header(a), hb = *fmp_get_header(b);
    ha.map_type = hb.map_type = 0;
    ha.little_endian = hb.little_endian = 0;
    if (std::memcmp(&ha, &hb, sizeof ha) != 0) return ::testing::AssertionFailure() << "headers";
    int na = 0, nb = 0;
    const fmp_block *ba = fmp_get_blocks(a, &na), *bb = fmp_get_blocks(b, &nb);
    // The counts are compared first, so memcmp never reads past the shorter array; with nothing in
    // either, it is not called at all.
    if (na != nb || (na && std::memcmp(ba, bb, sizeof *ba * size_t(na)) != 0))
        return ::testing::AssertionFailure() << "block records";
    // This changes both maps: afterwards their animations stand at the start. Without it, a map
    // that has been ticked would differ from a freshly opened one although both hold the same
    // content.
    fmp_reset_anims(a);
    fmp_reset_anims(b);
    const fmp_anim *aa = fmp_get_anims(a, &na), *ab = fmp_get_anims(b, &nb);
    if (na != nb || (na && std::memcmp(aa, ab, sizeof *aa * size_t(na)) != 0))
        return ::testing::AssertionFailure() << "animations";
    const int32_t *sa = fmp_get_sequence(a, &na), *sb = fmp_get_sequence(b, &nb);
    if (na != nb || (na && std::memcmp(sa, sb, sizeof *sa * size_t(na)) != 0))
        return ::testing::AssertionFailure() << "sequence";
    const size_t cells = size_t(ha.width) * size_t(ha.height);
    for (int layer = 0; layer < FMP_LAYERS; ++layer) {
        const int16_t *la = fmp_get_layer(a, layer), *lb = fmp_get_layer(b, layer);
        // !la != !lb is true when just one of the maps has the layer. A layer missing from both
        // counts as equal. Each cell takes 2 bytes.
        if (!la != !lb || (la && cells && std::memcmp(la, lb, 2 * cells) != 0))
            return ::testing::AssertionFailure() << "layer " << layer;
    }
    std::vector<uint8_t> ga(fmp_get_graphic_bytes(a)), gb(fmp_get_graphic_bytes(b));
    for (int g = 0; g < ha.graphic_count; ++g) {
        fmp_get_graphic_rgba(a, g, ga.data());
        fmp_get_graphic_rgba(b, g, gb.data());
        if (ga != gb) return ::testing::AssertionFailure() << "graphic " << g;
    }
    const uint8_t *pa = fmp_get_palette(a), *pb = fmp_get_palette(b);
    // 768 bytes are 256 entries of three; a palette present in only one map is a difference.
    if (!pa != !pb || (pa && std::memcmp(pa, pb, 768) != 0))
        return ::testing::AssertionFailure() << "palette";
    if (std::string(fmp_get_text(a)) != fmp_get_text(b))
        return ::testing::AssertionFailure() << "text";
    return ::testing::AssertionSuccess();
}

struct Source {
    int map_type, depth;
    bool lsb;
};

// googletest finds this by the type of its argument, so it has to stay in the namespace of Source.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Source &s, std::ostream *os) {
    *os << "map type " << s.map_type << ", " << s.depth << " bits" << (s.lsb ? ", lsb" : "");
}

class SaveRoundTrip : public ::testing::TestWithParam<Source> {};

// Each source is saved in all eight combinations of map type and byte order. Every result is
// opened again, compared with the original, and then saved once more to see that the bytes have
// settled.
TEST_P(SaveRoundTrip, EveryMapTypeAndByteOrderOpensAsTheSameMap) {
    const Source s = GetParam();
    const Handle original = open_bytes(sample_map(s.map_type, s.depth, s.lsb).build());
    ASSERT_TRUE(original);
    // Animations that have run are saved as they start.
    for (int i = 0; i < 5; ++i) fmp_tick_anims(original.get());
    for (int type = 0; type <= 3; ++type)
        for (int lsb = 0; lsb <= 1; ++lsb) {
            SCOPED_TRACE("saved at map type " + std::to_string(type) + (lsb ? ", lsb" : ""));
            const Saved saved = save(original.get(), type, lsb);
            ASSERT_EQ(saved.result, 0) << saved.error.text;
            const Handle again = open_bytes(saved.bytes);
            ASSERT_TRUE(again);
            EXPECT_EQ(fmp_get_header(again.get())->map_type, type);
            EXPECT_EQ(fmp_get_header(again.get())->little_endian, lsb);
            EXPECT_TRUE(SameMap(original.get(), again.get()));
            // Saving what was saved, the same way, gives the same bytes.
            EXPECT_EQ(save(again.get(), type, lsb).bytes, saved.bytes);
        }
}

INSTANTIATE_TEST_SUITE_P(Sources, SaveRoundTrip,
                         ::testing::Values(Source{0, 8, false}, Source{1, 15, true},
                                           Source{1, 16, false}, Source{2, 24, true},
                                           Source{3, 32, false}, Source{3, 8, true}),
                         [](const auto &info) {
                             // Only letters, digits and underscores may appear in the name:
                             // Source{1, 15, true} gives type1_15bit_lsb.
                             const Source s = info.param;
                             return "type" + std::to_string(s.map_type) + "_" +
                                    std::to_string(s.depth) + "bit" + (s.lsb ? "_lsb" : "");
                         });

// The tags of a form's chunks, in order.
std::vector<std::string> tags_of(const fmp::Bytes &form) {
    std::vector<std::string> tags;
    // The first 12 bytes are "FORM", a length and "FMAP". The loop goes on only while a whole 8
    // byte chunk header is left, so a short rest at the end is not read.
    for (size_t at = 12; at + 8 <= form.size();) {
        tags.emplace_back(form.begin() + long(at), form.begin() + long(at) + 4);
        // Chunk lengths are stored high byte first, whatever the map's own byte order. Nothing is
        // skipped after an odd length: a chunk of 5 bytes at 12 puts the next one at 12 + 8 + 5 =
        // 25.
        const uint32_t length = uint32_t(form[at + 4]) << 24 | uint32_t(form[at + 5]) << 16 |
                                uint32_t(form[at + 6]) << 8 | form[at + 7];
        at += 8 + length;
    }
    return tags;
}

TEST(Save, KeepsChunksItDoesNotInterpretByteForByteInTheirPlaces) {
    const fmp::Map m = sample_map(1, 16, false);
    std::vector<fmp::Chunk> chunks = m.chunks();
    const fmp::Chunk editor{"EDIT", {1, 2, 3, 4, 5}}, eight{"AGFX", fmp::Bytes(5 * 6, 9)};
    chunks.insert(chunks.begin() + 2, editor);
    // This position counts the EDIT chunk that has just been inserted, so swapping the two inserts
    // would move both. The empty ZZZZ goes last, to see that a chunk without data is kept as well.
    chunks.insert(chunks.begin() + 5, eight);
    chunks.push_back({"ZZZZ", {}});
    const fmp::Bytes original = fmp::form(chunks);
    const Handle map = open_bytes(original);
    ASSERT_TRUE(map);
    // Map type and byte order both differ from the original, so the save cannot pass by handing
    // the old bytes back.
    const Saved saved = save(map.get(), 3, 1);
    ASSERT_EQ(saved.result, 0) << saved.error.text;
    EXPECT_EQ(tags_of(saved.bytes), tags_of(original));
    for (const fmp::Chunk &kept : {editor, eight}) {
        // The search is for the whole chunk, tag and length included, so its bytes turning up
        // inside another chunk would not be enough.
        const fmp::Bytes whole = fmp::chunk(kept);
        EXPECT_NE(std::search(saved.bytes.begin(), saved.bytes.end(), whole.begin(), whole.end()),
                  saved.bytes.end())
            << kept.tag;
    }
}

TEST(Save, RefusesWhatAMapTypeCannotHoldAndGivesNothing) {
    fmp::Map m = sample_map(1, 24, false);
    // Block 1100 lies 35200 bytes into the records: no short holds that.
    m.blocks.resize(1101, fmp::Block{});
    // At 32 bytes a record, block 1023 at 32736 is the last one a signed short can reach. The
    // refusal names the layer, so a cell has to use block 1100.
    m.layers[0][0] = 1100;
    const Handle map = open_bytes(m.build());
    ASSERT_TRUE(map);
    const Saved saved = save(map.get(), 0, 0);
    EXPECT_EQ(saved.result, -1);
    EXPECT_EQ(saved.error.code, FMP_ERR_READ);
    EXPECT_NE(std::string(saved.error.text).find("layer 0 cannot be saved at map type 0"),
              std::string::npos)
        << saved.error.text;
    EXPECT_TRUE(saved.bytes.empty());
    // The same map saves at type 1, so the refusal belongs to type 0 and not to the map.
    EXPECT_EQ(save(map.get(), 1, 0).result, 0);
}

TEST(Save, RefusesOptionsOutOfRangeAndNullArguments) {
    const Handle map = open_bytes(sample_map(1, 8, false).build());
    ASSERT_TRUE(map);
    // Each pair has one value out of range: map types 4 and -2, then byte orders 2 and -3.
    for (const auto &[type, order] : {std::pair{4, -1}, {-2, -1}, {1, 2}, {1, -3}}) {
        const Saved saved = save(map.get(), type, order);
        EXPECT_EQ(saved.result, -1) << type << " " << order;
        EXPECT_EQ(saved.error.code, FMP_ERR_READ);
    }
    // Neither starts out empty, so the null and the 0 checked after the failed save must have been
    // written by it.
    void *data = &data;
    size_t size = 1;
    fmp_error error;
    EXPECT_EQ(fmp_save_memory(nullptr, nullptr, &data, &size, &error), -1);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(fmp_save_memory(map.get(), nullptr, nullptr, &size, &error), -1);
    EXPECT_EQ(fmp_save_file(map.get(), nullptr, nullptr, &error), -1);
    // No options: the map's own type and byte order.
    EXPECT_EQ(fmp_save_memory(map.get(), nullptr, &data, &size, &error), 0) << error.text;
    fmp_free(data);
    fmp_free(nullptr);
}

TEST(Save, FileIsWrittenWholeOrNotAtAll) {
    const harness::TempDir dir("save-test");
    const Handle map = open_bytes(sample_map(2, 24, true).build());
    ASSERT_TRUE(map);
    const std::string path = dir.path("level.fmp");
    // Not the form the map was opened in, so the type read back must come from the options.
    const fmp_save_options options{3, 0};
    fmp_error error;
    ASSERT_EQ(fmp_save_file(map.get(), path.c_str(), &options, &error), 0) << error.text;
    const Handle again(fmp_open_file(path.c_str(), &error));
    ASSERT_TRUE(again) << error.text;
    EXPECT_EQ(fmp_get_header(again.get())->map_type, 3);
    EXPECT_TRUE(SameMap(map.get(), again.get()));
    // A folder in the file's place: refused, nothing left behind.
    std::filesystem::create_directory(dir.path("folder"));
    EXPECT_EQ(fmp_save_file(map.get(), dir.path("folder").c_str(), nullptr, &error), -1);
    EXPECT_EQ(error.code, FMP_ERR_WRITE);
    EXPECT_STREQ(error.text, "cannot be written: Is a directory");
    // A partly written file left by either save would be a third entry in the folder.
    size_t entries = 0;
    for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 2u);  // the map and the folder
}

}  // namespace

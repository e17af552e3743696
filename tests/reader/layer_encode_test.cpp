// The layer encoder: every map type and byte order decodes back to the same
// cells through the reader's own decoder; runs are exactly as short as an
// exhaustive search over all parses finds; a few tiny rows to the byte; and
// each bad argument refused with its reason and no bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core.h"
#include "layer_encode.h"

namespace {

using fmp::encode::encode_layer;
using fmp::encode::LayerForm;
using Cells = std::vector<std::int16_t>;
using Bytes = std::vector<std::uint8_t>;

Bytes encode_or_fail(const Cells &cells, const LayerForm &form) {
    Bytes out;
    std::string why;
    EXPECT_TRUE(encode_layer(cells, form, out, why)) << why;
    EXPECT_EQ(why, "");
    return out;
}

fmp::core::Header header_of(const LayerForm &form) {
    fmp::core::Header h;
    h.lsb = form.lsb;
    h.type = form.map_type;
    h.width = form.width;
    h.height = form.height;
    h.record_size = form.record_size;
    return h;
}

// The cells the reader decodes from `body`, or a failure.
testing::AssertionResult decodes_to(const Bytes &body, const LayerForm &form, const Cells &want) {
    const fmp::core::Header h = header_of(form);
    Cells got(want.size() + 1, 0x5A5A);  // one past the layer, to catch a write there
    fmp::core::Error error;
    if (fmp::core::decode_layer({body.data(), std::uint32_t(body.size())}, h, got.data(), error))
        return testing::AssertionFailure() << "the decoder refuses it: " << error.text;
    if (got.back() != 0x5A5A) return testing::AssertionFailure() << "decoded past the layer";
    got.pop_back();
    const auto differs = std::mismatch(got.begin(), got.end(), want.begin());
    if (differs.first != got.end())
        return testing::AssertionFailure()
               << "cell " << (differs.first - got.begin()) << " decodes as " << *differs.first
               << ", was " << *differs.second;
    // No bytes after the last run: without the last number it falls short.
    if (!body.empty()) {
        Cells again(want.size());
        if (fmp::core::decode_layer({body.data(), std::uint32_t(body.size() - 2)}, h, again.data(),
                                    error) == 0)
            return testing::AssertionFailure() << "the body carries bytes past its cells";
    }
    return testing::AssertionSuccess();
}

// ---- Round trips ----

struct Layer {
    const char *name;
    int width, height;
    std::function<std::int16_t(int x, int y, std::mt19937 &random)> cell;
};

int pick(std::mt19937 &random, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
}

const Layer kLayers[] = {
    {"empty", 0, 0, nullptr},
    {"no columns", 0, 5, nullptr},
    {"no rows", 5, 0, nullptr},
    {"one cell", 1, 1, [](int, int, std::mt19937 &) { return std::int16_t(7); }},
    {"fills longer than a run", 32767, 3,
     [](int, int y, std::mt19937 &) { return std::int16_t(y < 2 ? 5 : 6); }},
    {"literals longer than a run", 32767, 2,
     [](int x, int y, std::mt19937 &) {
         // Unsigned, so that the product wraps as it is meant to.
         return std::int16_t(std::uint32_t(x + 32767 * y) * 40503u);
     }},
    {"a pattern across rows", 10, 50,
     [](int x, int y, std::mt19937 &) {
         const std::int16_t pattern[] = {3, 1, 4, 1, 5, 9, 2};
         return pattern[(x + 10 * y) % 7];
     }},
    {"rows that repeat", 33, 40,
     [](int x, int y, std::mt19937 &) { return std::int16_t(y % 3 == 0 ? x : x % 4 + 100); }},
    {"random cells", 37, 23,
     [](int, int, std::mt19937 &r) { return std::int16_t(pick(r, -32768, 32767)); }},
    {"few values", 64, 64, [](int, int, std::mt19937 &r) { return std::int16_t(pick(r, 0, 2)); }},
    {"animations", 20, 20, [](int, int, std::mt19937 &r) { return std::int16_t(pick(r, -5, 3)); }},
    {"extremes", 9, 9,
     [](int x, int y, std::mt19937 &) { return std::int16_t((x / 3 + y) % 2 ? 32767 : -32768); }},
    // Wider than the stretches the encoder sorts at a time.
    {"many blocks of few values", 400, 400,
     [](int x, int y, std::mt19937 &r) {
         return std::int16_t(pick(r, 0, 9) ? (x + y) % 5 : pick(r, 0, 3));
     }},
};

Cells cells_of(const Layer &layer) {
    std::mt19937 random(1234);
    Cells cells;
    for (int y = 0; y < layer.height; ++y)
        for (int x = 0; x < layer.width; ++x) cells.push_back(layer.cell(x, y, random));
    return cells;
}

// Map type 0 holds blocks up to 32767 / record size and animations down to
// -2048; the layers' other cells are folded into that.
Cells as_offsets(Cells cells) {
    for (std::int16_t &c : cells) c = std::int16_t(c < 0 ? -(-(c + 1) % 2048) - 1 : c);
    return cells;
}

TEST(LayerEncode, EveryTypeAndByteOrderDecodesBackToTheCells) {
    for (const Layer &layer : kLayers) {
        const Cells cells = cells_of(layer);
        for (int type = 0; type <= 3; ++type) {
            for (const bool lsb : {false, true}) {
                SCOPED_TRACE(testing::Message() << layer.name << ", map type " << type
                                                << (lsb ? ", little-endian" : ", big-endian"));
                const LayerForm form{layer.width, layer.height, type, lsb, 1};
                const Cells want = type == 0 ? as_offsets(cells) : cells;
                const Bytes body = encode_or_fail(want, form);
                EXPECT_TRUE(decodes_to(body, form, want));
                if (type <= 1) {
                    EXPECT_EQ(body.size(), 2 * want.size());
                }
            }
        }
    }
}

TEST(LayerEncode, TypeZeroStoresOffsetsByTheRecordSize) {
    const Cells cells = {0, 1, 1023, -1, -2048, 5};
    for (const bool lsb : {false, true}) {
        const LayerForm form{3, 2, 0, lsb, 32};
        EXPECT_TRUE(decodes_to(encode_or_fail(cells, form), form, cells));
    }
}

// Fills and copies of the largest sizes: a whole row of 32767 is one run,
// a copy 32768 cells back (the farthest) is found, and rows of a layer
// that repeats every 32768 cells cost a copy each.
TEST(LayerEncode, RunsOfTheLargestSizesAreOneRunEach) {
    const Cells fill(32767 * 2, 9);
    EXPECT_EQ(encode_or_fail(fill, {32767, 2, 2, true, 0}).size(), 2u * 4);
    // Type 3: the first cell a literal, the rest of the row a copy from one
    // back, the next row another.
    EXPECT_EQ(encode_or_fail(fill, {32767, 2, 3, true, 0}).size(), 2u + 2 + 4 + 4);

    Cells repeating(32768 * 6);
    for (size_t i = 0; i < repeating.size(); ++i) repeating[i] = std::int16_t(i * 40503 % 32768);
    const LayerForm form{32768 / 2, 12, 3, false, 0};
    const Bytes body = encode_or_fail(repeating, form);
    EXPECT_TRUE(decodes_to(body, form, repeating));
    // The first two rows as literals, then 10 rows of one copy each.
    EXPECT_EQ(body.size(), 2 * (2 + 2 * 16384u) + 10 * 4);
}

// ---- Shortest encodings ----

// The fewest bytes for cells from..to - 1 of a row, by every parse: a
// literal of any length, a fill (type 2) of equal cells, or a copy (type 3)
// from any distance back within the layer.  Memoised per cell only.
size_t fewest_bytes(const Cells &cells, size_t row_start, size_t at, size_t row_end, int type,
                    std::vector<size_t> &memo) {
    if (at == row_end) return 0;
    size_t &known = memo[at - row_start];
    if (known) return known;
    size_t best = SIZE_MAX;
    for (size_t end = at + 1; end <= row_end; ++end) {
        best = std::min(
            best, 2 + 2 * (end - at) + fewest_bytes(cells, row_start, end, row_end, type, memo));
        bool run = false;
        if (type == 2)
            run = std::all_of(cells.begin() + long(at), cells.begin() + long(end),
                              [&](std::int16_t c) { return c == cells[at]; });
        for (size_t distance = 1; type == 3 && !run && distance <= at; ++distance) {
            run = true;
            for (size_t k = at; k < end; ++k) run = run && cells[k] == cells[k - distance];
        }
        if (run)
            best = std::min(best, 4 + fewest_bytes(cells, row_start, end, row_end, type, memo));
    }
    return known = best;
}

size_t fewest_layer_bytes(const Cells &cells, int width, int height, int type) {
    size_t total = 0;
    for (int y = 0; y < height; ++y) {
        std::vector<size_t> memo(size_t(width), 0);
        const size_t start = size_t(y) * size_t(width);
        total += fewest_bytes(cells, start, start, start + size_t(width), type, memo);
    }
    return total;
}

TEST(LayerEncode, RunsAreAsShortAsAnyParse) {
    std::mt19937 random(77);
    for (int trial = 0; trial < 400; ++trial) {
        const int width = pick(random, 1, 9), height = pick(random, 1, 4);
        const int values = pick(random, 1, 3);
        Cells cells(size_t(width * height));
        for (std::int16_t &c : cells) c = std::int16_t(pick(random, 0, values - 1));
        for (const int type : {2, 3}) {
            SCOPED_TRACE(testing::Message() << "trial " << trial << ", type " << type << ", "
                                            << width << " x " << height);
            const LayerForm form{width, height, type, trial % 2 == 0, 0};
            const Bytes body = encode_or_fail(cells, form);
            EXPECT_EQ(body.size(), fewest_layer_bytes(cells, width, height, type));
            EXPECT_TRUE(decodes_to(body, form, cells));
        }
    }
}

// The longest matches against a direct look at every distance, at cells
// of layers longer than the stretches the encoder sorts at a time.
TEST(LayerEncode, LongestMatchesAreThoseOfEveryDistance) {
    std::mt19937 random(5);
    // Random cells, or stretches of `period` equal cells (0: none) with a
    // random one now and then; the last has matches thousands long.
    struct Case {
        int width, height, values, period;
    } cases[] = {{500, 400, 2, 0}, {64, 4000, 3, 13}, {20000, 10, 3, 997}};
    for (const Case &c : cases) {
        Cells cells(size_t(c.width * c.height));
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i] =
                std::int16_t(c.period && pick(random, 0, 999) ? int(i / size_t(c.period) % 3)
                                                              : pick(random, 0, c.values - 1));
        const auto matches = fmp::encode::longest_matches(cells, c.width);
        ASSERT_EQ(matches.size(), cells.size());
        // Cells spread over the layer, and every cell just before each
        // multiple of 32768, where sorted stretches may meet.
        std::vector<size_t> probes;
        for (size_t i = 0; i < cells.size(); i += cells.size() / 150 + 1) probes.push_back(i);
        for (size_t edge = 32768; edge < cells.size(); edge += 32768)
            for (size_t i = edge - 200; i < edge + 10; ++i) probes.push_back(i);
        for (const size_t i : probes) {
            const size_t cap = std::min<size_t>(size_t(c.width) - i % size_t(c.width), 32767);
            auto length_at = [&](size_t distance) {
                size_t k = 0;
                while (k < cap && cells[i + k] == cells[i + k - distance]) ++k;
                return k;
            };
            size_t longest = 0;
            for (size_t d = 1; d <= std::min<size_t>(i, 32768); ++d)
                longest = std::max(longest, length_at(d));
            ASSERT_EQ(matches[i].length, longest) << "at cell " << i;
            if (longest > 0) {
                ASSERT_LE(matches[i].distance, std::min<size_t>(i, 32768));
                EXPECT_EQ(length_at(matches[i].distance), longest) << "at cell " << i;
            }
        }
    }
}

TEST(LayerEncode, EncodingIsTheSameEveryTime) {
    const Cells cells = cells_of(kLayers[9]);
    const LayerForm form{64, 64, 3, true, 0};
    EXPECT_EQ(encode_or_fail(cells, form), encode_or_fail(cells, form));
}

// ---- Tiny rows to the byte ----

struct Tiny {
    const char *name;
    LayerForm form;  // big-endian; the test swaps for little-endian
    Cells cells;
    Bytes big_endian;
};

const Tiny kTiny[] = {
    {"plain", {2, 1, 1, false, 0}, {1, -2}, {0x00, 0x01, 0xFF, 0xFE}},
    {"offsets", {2, 1, 0, false, 32}, {2, -1}, {0x00, 0x40, 0xFF, 0xF0}},
    // A fill of three, then a literal of two.
    {"fill",
     {5, 1, 2, false, 0},
     {5, 5, 5, 7, 8},
     {0xFF, 0xFD, 0x00, 0x05, 0x00, 0x02, 0x00, 0x07, 0x00, 0x08}},
    // A literal of two, a copy of four from two back over itself, a literal.
    {"copy",
     {7, 1, 3, false, 0},
     {1, 2, 1, 2, 1, 2, 9},
     {0x00, 0x02, 0x00, 0x01, 0x00, 0x02, 0xFF, 0xFC, 0xFF, 0xFE, 0x00, 0x01, 0x00, 0x09}},
    // The second row copied whole from the first.
    {"copy of a row",
     {3, 2, 3, false, 0},
     {4, 5, 6, 4, 5, 6},
     {0x00, 0x03, 0x00, 0x04, 0x00, 0x05, 0x00, 0x06, 0xFF, 0xFD, 0xFF, 0xFD}},
};

TEST(LayerEncode, TinyRowsGiveTheBytesWorkedByHand) {
    for (const Tiny &t : kTiny) {
        for (const bool lsb : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << t.name << (lsb ? ", little-endian" : ", big-endian"));
            LayerForm form = t.form;
            form.lsb = lsb;
            Bytes want = t.big_endian;
            for (size_t i = 0; lsb && i + 1 < want.size(); i += 2) std::swap(want[i], want[i + 1]);
            EXPECT_EQ(encode_or_fail(t.cells, form), want);
        }
    }
}

// ---- Refusals ----

struct Refusal {
    const char *reason;
    LayerForm form;
    Cells cells;
};

const Refusal kRefusals[] = {
    {"each side must be 0 to 32767", {-1, 1, 1, false, 0}, {}},
    {"each side must be 0 to 32767", {32768, 0, 1, false, 0}, {}},
    {"each side must be 0 to 32767", {1, 32768, 2, false, 0}, Cells(32768)},
    {"3 cells given for a layer of 2 x 2", {2, 2, 1, false, 0}, {1, 2, 3}},
    {"5 cells given for a layer of 2 x 2", {2, 2, 3, false, 0}, {1, 2, 3, 4, 5}},
    {"map type 4: it must be 0 to 3", {1, 1, 4, false, 0}, {0}},
    {"map type -1: it must be 0 to 3", {1, 1, -1, false, 0}, {0}},
    {"need a record size above 0, not 0", {1, 1, 0, false, 0}, {0}},
    {"cell 1024 is stored as offset 32768", {2, 1, 0, true, 32}, {1023, 1024}},
    {"cell -2049 is stored as offset -32784", {2, 1, 0, true, 32}, {-2048, -2049}},
};

TEST(LayerEncode, BadArgumentsAreRefusedWithTheirReason) {
    for (const Refusal &r : kRefusals) {
        SCOPED_TRACE(r.reason);
        Bytes out(3, 0xEE);
        std::string why;
        EXPECT_FALSE(encode_layer(r.cells, r.form, out, why));
        EXPECT_NE(why.find(r.reason), std::string::npos) << why;
        EXPECT_TRUE(out.empty());
    }
}

}  // namespace

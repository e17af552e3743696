// Tests for the FMP map-file writer.
#include "fmpwriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace {

using fmp::Bytes;

// Takes ints so that calls can mix character literals, hex and decimal without casts; the cast
// keeps the low eight bits of each.
Bytes bytes(std::initializer_list<int> list) {
    Bytes out;
    for (int v : list) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// The view made from a literal stops before its terminating zero, so text("FORM") gives four
// bytes, not five.
Bytes text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// ---- An independent reader of run-encoded layers ---------------------------

struct Decoded {
    // Row after row with nothing between the rows; each value is a signed 16-bit number.
    std::vector<int> cells;
    std::string error;      // empty when the body was well formed
    int zero_controls = 0;  // control shorts of 0 met on the way
};

// Reads `height` rows of `width` cells from a map type 2 or 3 layer body and
// reports the first thing a loader could not accept: a run that passes the end
// of its row, a count beyond 32767, a copy from before the first cell, a body
// that ends early or bytes left over.
Decoded decode_runs(const Bytes &body, int width, int height, int map_type, bool lsb) {
    // Control shorts are read until each row is full. A positive control n is followed by n cells.
    // A negative one covers -n cells and is followed by one short: the cell to repeat in type 2,
    // or the negative distance back to copy from in type 3.
    Decoded d;
    // Returns a copy of the result so far, so `return fail(...)` hands back the cells read before
    // the error along with the reason.
    auto fail = [&d](const std::string &why) {
        d.error = why;
        return d;
    };
    std::size_t pos = 0;
    // Takes the next short and moves `pos`, which the lambda shares by reference. With fewer than
    // two bytes left it returns false and leaves both `pos` and `v` as they were.
    auto read = [&](int &v) {
        if (pos + 2 > body.size()) return false;
        const int a = body[pos], b = body[pos + 1];
        pos += 2;
        // The cast brings the sign back: FF FC in big-endian order is 65532 before it and -4 after
        // it, which is what makes a control a repeat or a copy.
        v = static_cast<std::int16_t>(lsb ? (a | (b << 8)) : ((a << 8) | b));
        return true;
    };
    // `count` starts again in each row while d.cells keeps growing, so a run may not leave its row
    // but a copy may reach back into earlier rows.
    for (int row = 0; row < height; ++row) {
        int count = 0;
        // Once a row is full no more controls are read for it, so a 0 after the last row is not
        // skipped but counts as bytes left over.
        while (count < width) {
            int n = 0;
            if (!read(n)) return fail("body ends early");
            if (n == 0) {
                // A 0 control covers no cells. The loop still ends, because each pass uses up two
                // bytes of the body.
                ++d.zero_controls;
                continue;
            }
            const int cells = n > 0 ? n : -n;
            // Only a control of -32768 gets here, since a 16-bit control is at most 32767 and
            // -32767 is still accepted.
            if (cells > 32767) return fail("count beyond 32767");
            // Checked before any cell is stored, so `count` never passes `width` and the outer
            // loop finds each finished row exactly full.
            if (count + cells > width)
                return fail("run passes the end of row " + std::to_string(row));
            if (n > 0) {
                for (int k = 0; k < n; ++k) {
                    int v = 0;
                    if (!read(v)) return fail("body ends early");
                    d.cells.push_back(v);
                }
            } else {
                int v = 0;
                if (!read(v)) return fail("body ends early");
                if (map_type == 2) {
                    d.cells.insert(d.cells.end(), static_cast<std::size_t>(cells), v);
                } else {
                    // The distance must be negative and no greater than the number of cells read
                    // so far; with one cell read, -1 is accepted and -2 is not. This keeps the
                    // index below inside the vector.
                    if (v >= 0 || static_cast<std::size_t>(-v) > d.cells.size())
                        return fail("copy from outside the layer");
                    // The size is taken anew for each cell, so the source moves along with the end
                    // and a copy may read cells it has just written: distance -1 with a count of 4
                    // repeats the last cell four times.
                    for (int k = 0; k < cells; ++k)
                        d.cells.push_back(d.cells[d.cells.size() - static_cast<std::size_t>(-v)]);
                }
            }
            count += cells;
        }
    }
    // Reached only when all rows are full, so the cells are complete even when this error is set.
    if (pos != body.size()) d.error = "bytes left over";
    return d;
}

// Big-endian shorts, for building small bodies by hand.
Bytes be(std::initializer_list<int> shorts) {
    // Negative values come out in two's complement: -2 becomes FF FE.
    Bytes out;
    for (int v : shorts) {
        out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
    return out;
}

// The reader is tested by itself first, on bodies made by hand, because the round-trip tests
// further down rest on it. In the first body a literal of three cells, a 0 that is only counted
// and a repeat of two make up the five cells.
TEST(RunReader, FollowsTheRunRules) {
    Decoded d = decode_runs(be({3, 7, 8, 9, 0, -2, 4}), 5, 1, 2, false);
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(d.cells, (std::vector<int>{7, 8, 9, 4, 4}));
    EXPECT_EQ(d.zero_controls, 1);

    // One literal 6, then four copies from one cell back, each reading the cell written just
    // before it.
    d = decode_runs(be({1, 6, -4, -1}), 5, 1, 3, false);
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(d.cells, (std::vector<int>{6, 6, 6, 6, 6}));

    // The second row is one copy of four cells from four back, so it takes its cells from the row
    // above.
    d = decode_runs(be({4, 1, 2, 3, 4, -4, -4}), 4, 2, 3, false);
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(d.cells, (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4}));
}

// In order: a repeat of 6 in rows of 3, although 6 cells would fill both rows; a copy that starts
// in the first row and passes its end; a copy from two back with only one cell read; a 0 after the
// last row; and a literal of two with one value. Only the presence of an error is checked, not
// which one.
TEST(RunReader, RejectsRunsAcrossRowsAndBadCopies) {
    EXPECT_NE(decode_runs(be({-6, 1}), 3, 2, 2, false).error, "");
    EXPECT_NE(decode_runs(be({2, 1, 1, -4, -1}), 3, 2, 3, false).error, "");
    EXPECT_NE(decode_runs(be({1, 5, -2, -2}), 3, 1, 3, false).error, "");
    EXPECT_NE(decode_runs(be({-2, 1, 0}), 2, 1, 2, false).error, "");
    EXPECT_NE(decode_runs(be({2, 1}), 2, 1, 2, false).error, "");
}

// ---- Numbers ---------------------------------------------------------------

TEST(Numbers, Put16WritesLow16BitsInEitherOrder) {
    struct Case {
        int v;
        bool lsb;
        Bytes expected;
    };
    // 0x12345 shows that bits above the low 16 are dropped without an error, and -32768 that the
    // lowest short, 0x8000, keeps its pattern.
    const Case cases[] = {
        {0x1234, false, bytes({0x12, 0x34})},  {0x1234, true, bytes({0x34, 0x12})},
        {-2, false, bytes({0xFF, 0xFE})},      {-2, true, bytes({0xFE, 0xFF})},
        {0x12345, false, bytes({0x23, 0x45})}, {-32768, true, bytes({0x00, 0x80})},
    };
    for (const Case &c : cases) {
        // Starting from a byte already in place shows that put16 appends and leaves what was there
        // alone.
        Bytes out = bytes({0xAA});
        fmp::put16(out, c.v, c.lsb);
        EXPECT_EQ(out, cat({bytes({0xAA}), c.expected})) << c.v << " lsb=" << c.lsb;
    }
}

TEST(Numbers, Put32WritesLow32BitsInEitherOrder) {
    struct Case {
        std::int64_t v;
        bool lsb;
        Bytes expected;
    };
    // -36 is FFFFFFDC in 32 bits. The last value has bit 32 set and loses it, which a 64-bit
    // argument makes possible.
    const Case cases[] = {
        {0x12345678, false, bytes({0x12, 0x34, 0x56, 0x78})},
        {0x12345678, true, bytes({0x78, 0x56, 0x34, 0x12})},
        {-36, false, bytes({0xFF, 0xFF, 0xFF, 0xDC})},
        {-36, true, bytes({0xDC, 0xFF, 0xFF, 0xFF})},
        {0x1'0000'0102LL, false, bytes({0x00, 0x00, 0x01, 0x02})},
    };
    for (const Case &c : cases) {
        Bytes out;
        fmp::put32(out, c.v, c.lsb);
        EXPECT_EQ(out, c.expected) << c.v << " lsb=" << c.lsb;
    }
}

// put8 keeps the low byte, so 0x1AB gives AB and -1 gives FF. put32be takes no order flag: it
// serves numbers that are big-endian whatever the map's own byte order.
TEST(Numbers, Put8AndPut32be) {
    Bytes out;
    fmp::put8(out, 0x1AB);
    fmp::put8(out, -1);
    fmp::put32be(out, 0xA1B2C3D4u);
    EXPECT_EQ(out, bytes({0xAB, 0xFF, 0xA1, 0xB2, 0xC3, 0xD4}));
}

// ---- Container -------------------------------------------------------------

TEST(Container, ChunkIsTagBigEndianLengthAndBodyWithoutPadding) {
    EXPECT_EQ(fmp::chunk({"ABCD", bytes({1, 2, 3})}),
              bytes({'A', 'B', 'C', 'D', 0, 0, 0, 3, 1, 2, 3}));
    EXPECT_EQ(fmp::chunk({"NOVC", {}}), bytes({'N', 'O', 'V', 'C', 0, 0, 0, 0}));

    // A body of 300 bytes needs two bytes of the length, 01 2C, so a length written in the wrong
    // order or cut to one byte would show here.
    const Bytes big = fmp::chunk({"BGFX", Bytes(0x12C, 7)});
    ASSERT_EQ(big.size(), 8u + 0x12C);
    EXPECT_EQ(Bytes(big.begin(), big.begin() + 8), bytes({'B', 'G', 'F', 'X', 0, 0, 1, 0x2C}));
}

// The length goes out as given and is not compared with the body: the first chunk announces
// 0x01020304 bytes and has one, the second announces none and has two.
TEST(Container, ChunkWithLengthKeepsTheDeclaredLength) {
    EXPECT_EQ(fmp::chunk_with_length("BODY", 0x01020304u, bytes({9})),
              bytes({'B', 'O', 'D', 'Y', 1, 2, 3, 4, 9}));
    EXPECT_EQ(fmp::chunk_with_length("CMAP", 0, bytes({5, 6})),
              bytes({'C', 'M', 'A', 'P', 0, 0, 0, 0, 5, 6}));
}

// The form length counts what follows it: 4 for "FMAP", 8 + 1 for the first chunk and 8 + 2 for
// the second make 23. With no chunks only the 4 remain.
TEST(Container, FormCountsFmapAndEveryChunk) {
    const Bytes expected =
        cat({text("FORM"), bytes({0, 0, 0, 23}), text("FMAP"), text("MPHD"),
             bytes({0, 0, 0, 1, 0xEE}), text("ATHR"), bytes({0, 0, 0, 2, 0x12, 0x34})});
    EXPECT_EQ(fmp::form({{"MPHD", bytes({0xEE})}, {"ATHR", bytes({0x12, 0x34})}}), expected);
    EXPECT_EQ(fmp::form({}), cat({text("FORM"), bytes({0, 0, 0, 4}), text("FMAP")}));
}

TEST(Container, FormRawTakesAnyLength) {
    // A given length is written as it stands, while the default is worked out as 4 for "FMAP" plus
    // the 3 body bytes.
    const Bytes body = bytes({1, 2, 3});
    EXPECT_EQ(fmp::form_raw(body, 0x10203u),
              cat({text("FORM"), bytes({0, 1, 2, 3}), text("FMAP"), body}));
    EXPECT_EQ(fmp::form_raw(body), cat({text("FORM"), bytes({0, 0, 0, 7}), text("FMAP"), body}));
}

// ---- "MPHD" ----------------------------------------------------------------

fmp::Header full_header(int lsb_flag) {
    // Most values differ from their neighbours, and several have two unequal bytes, so that
    // swapped fields or swapped bytes change the output. kHeaderBE below must be changed along
    // with these values.
    fmp::Header h;
    h.version = 1;
    h.lsb_flag = lsb_flag;
    h.map_type = 3;
    h.width = 0x0102;
    h.height = 0x0304;
    h.block_width = 16;
    h.block_height = 24;
    h.depth = 16;
    h.block_rec_size = 40;
    h.num_blocks = 5;
    h.num_graphics = 0x0206;
    h.gap_x = 14;
    h.gap_y = 22;
    h.stagger_x = 7;
    // A negative stagger checks that the field is written as a signed short, FF F8 in big-endian
    // order.
    h.stagger_y = -8;
    h.click_mask = 9;
    // The whole body, up to and including the click mask, is 38 bytes; a smaller size leaves out
    // fields from the end.
    h.size = 38;
    return h;
}

// full_header(0), worked out by hand.
const Bytes kHeaderBE = bytes({
    1,    0,    0,    3,                 // version, unused, byte order, map type
    0x01, 0x02, 0x03, 0x04,              // width, height
    0,    0,    0,    0,                 // unused
    0,    16,   0,    24,   0,    16,    // block width, block height, depth
    0,    40,   0,    5,    0x02, 0x06,  // record size, blocks, graphics
    0,    0,    0,    0,                 // unused
    0,    14,   0,    22,                // gaps
    0,    7,    0xFF, 0xF8,              // staggers
    0,    9,                             // click mask
});

TEST(Mphd, WritesEveryFieldBigEndian) {
    EXPECT_EQ(fmp::mphd(full_header(0)), kHeaderBE);
}

TEST(Mphd, WritesEveryFieldLittleEndian) {
    // Only the two-byte fields are turned round. Version, byte order flag and map type are single
    // bytes and stay where they are, with the flag now 1.
    const Bytes expected = bytes({
        1, 0, 1, 3,    0x02, 0x01, 0x04, 0x03, 0, 0,  0, 0,  16, 0, 24, 0,    16,   0, 40,
        0, 5, 0, 0x06, 0x02, 0,    0,    0,    0, 14, 0, 22, 0,  7, 0,  0xF8, 0xFF, 9, 0,
    });
    EXPECT_EQ(fmp::mphd(full_header(1)), expected);
}

// A flag of 2 is stored as given, but the shorts stay big-endian. Byte 2 is therefore checked
// alone, and the rest is compared from byte 3 with the body made for flag 0.
TEST(Mphd, OnlyFlagOneMeansLittleEndian) {
    const Bytes out = fmp::mphd(full_header(2));
    ASSERT_EQ(out.size(), 38u);
    EXPECT_EQ(out[2], 2);
    EXPECT_EQ(Bytes(out.begin() + 3, out.end()), Bytes(kHeaderBE.begin() + 3, kHeaderBE.end()));
}

TEST(Mphd, SizeCutsOrExtendsTheBody) {
    // 24 ends after the graphics count, 28 before the gaps and 36 before the click mask. 29 and 37
    // cut a short in half, which shows that the cut is made by bytes and not by fields.
    for (int size : {0, 24, 28, 29, 36, 37}) {
        fmp::Header h = full_header(0);
        h.size = size;
        EXPECT_EQ(fmp::mphd(h), Bytes(kHeaderBE.begin(), kHeaderBE.begin() + size)) << size;
    }
    fmp::Header h = full_header(0);
    // Three bytes more than the 38 of the fields, so three zeros are appended.
    h.size = 41;
    EXPECT_EQ(fmp::mphd(h), cat({kHeaderBE, bytes({0, 0, 0})}));
}

// A gap of -1 is not written as FF FF: bytes 28 to 31 hold the block's 16 and 24 instead of the 14
// and 22 that full_header sets.
TEST(Mphd, GapMinusOneIsTheBlockSize) {
    fmp::Header h = full_header(0);
    h.gap_x = -1;
    h.gap_y = -1;
    const Bytes out = fmp::mphd(h);
    ASSERT_EQ(out.size(), 38u);
    EXPECT_EQ(Bytes(out.begin() + 28, out.begin() + 32), bytes({0, 16, 0, 24}));
}

// Values too large for their field are cut without an error: the version keeps one byte, 02 of
// 0x102, and the block count keeps 0x2345 of 0x12345.
TEST(Mphd, FieldsKeepTheirLowBits) {
    fmp::Header h = full_header(0);
    h.width = -2;
    h.num_blocks = 0x12345;
    h.version = 0x102;
    const Bytes out = fmp::mphd(h);
    EXPECT_EQ(out[0], 0x02);
    EXPECT_EQ(Bytes(out.begin() + 4, out.begin() + 6), bytes({0xFF, 0xFE}));
    EXPECT_EQ(Bytes(out.begin() + 20, out.begin() + 22), bytes({0x23, 0x45}));
}

// ---- "CMAP", "NOVC", graphics ----------------------------------------------

TEST(Cmap, ThreeBytesPerColourInOrder) {
    // The body is as long as the palette it is given: two colours make 6 bytes and are not filled
    // up to the 768 of a full palette.
    EXPECT_EQ(fmp::cmap({{1, 2, 3}, {250, 251, 252}}), bytes({1, 2, 3, 250, 251, 252}));
    EXPECT_EQ(fmp::cmap(std::vector<fmp::Rgb>(256)).size(), 768u);
    EXPECT_TRUE(fmp::cmap({}).empty());
}

TEST(Novc, TextAndZeroByte) {
    // The zero byte is part of the body and is written for an empty text too.
    EXPECT_EQ(fmp::novc("1,3-5"), bytes({'1', ',', '3', '-', '5', 0}));
    EXPECT_EQ(fmp::novc(""), bytes({0}));
}

TEST(Pixels, EachDepthPacksAsTheFileStoresIt) {
    struct Case {
        int depth;
        fmp::Rgb c;
        Bytes expected;
    };
    // Depth 8 writes the red value alone, as a palette index. Depth 15 packs five bits of each
    // colour and depth 16 gives green six, the high byte first with no flag to change it. For 132,
    // 130, 132 at depth 16: 132 >> 3 is 16 and 130 >> 2 is 32, so 16 << 11 | 32 << 5 | 16 is
    // 0x8410. Depth 32 puts a zero byte before red.
    const Case cases[] = {
        {8, {7, 99, 99}, bytes({7})},
        {15, {255, 0, 255}, bytes({0x7C, 0x1F})},
        {16, {255, 0, 255}, bytes({0xF8, 0x1F})},
        {15, {132, 132, 132}, bytes({0x42, 0x10})},
        {16, {132, 130, 132}, bytes({0x84, 0x10})},
        {15, {255, 255, 255}, bytes({0x7F, 0xFF})},  // bit 15 stays clear
        {16, {255, 255, 255}, bytes({0xFF, 0xFF})},
        {15, {7, 7, 7}, bytes({0x00, 0x00})},  // low three bits dropped
        {16, {7, 3, 7}, bytes({0x00, 0x00})},  // low two bits of green dropped
        {15, {8, 0, 0}, bytes({0x04, 0x00})},
        {15, {0, 8, 0}, bytes({0x00, 0x20})},
        {15, {0, 0, 8}, bytes({0x00, 0x01})},
        {16, {8, 0, 0}, bytes({0x08, 0x00})},
        {16, {0, 4, 0}, bytes({0x00, 0x20})},
        {16, {0, 0, 8}, bytes({0x00, 0x01})},
        {24, {1, 2, 3}, bytes({1, 2, 3})},
        {32, {1, 2, 3}, bytes({0, 1, 2, 3})},
    };
    for (const Case &c : cases) {
        Bytes out = bytes({0x55});
        fmp::put_pixel(out, c.depth, c.c);
        EXPECT_EQ(out, cat({bytes({0x55}), c.expected}))
            << "depth " << c.depth << " rgb " << int(c.c.r) << "," << int(c.c.g) << ","
            << int(c.c.b);
    }
}

TEST(Pixels, PicturesBackToBack) {
    // The pictures differ in size, two pixels and one, and nothing is put between them or added at
    // the end. An empty picture, as in the graphics8 call, adds no bytes.
    EXPECT_EQ(fmp::graphics(16, {{{255, 0, 255}, {0, 0, 8}}, {{8, 0, 0}}}),
              bytes({0xF8, 0x1F, 0x00, 0x01, 0x08, 0x00}));
    EXPECT_EQ(fmp::graphics(32, {{{9, 8, 7}}, {{1, 2, 3}}}), bytes({0, 9, 8, 7, 0, 1, 2, 3}));
    EXPECT_EQ(fmp::graphics8({{1, 2}, {3}, {}}), bytes({1, 2, 3}));
}

// ---- "BKDT" ----------------------------------------------------------------

fmp::Block sample_block() {
    // The values are chosen so that each byte of the record can be traced to its field, with
    // negative and oversized ones among them. kBlockBE below is this block written by hand and has
    // to follow any change here.
    fmp::Block b;
    b.bg = 1;
    b.fg = 0x0203;
    b.fg2 = -1;
    b.fg3 = 0x04050607;
    b.user1 = 0x11121314;
    b.user2 = -2;
    b.user3 = 0x2122;
    b.user4 = 0xFFFF;
    b.user5 = 0x31;
    b.user6 = 0x132;
    // One bit too wide for its byte: only 0x32 reaches the record.
    b.user7 = 0x33;
    b.flags = fmp::kSolid | fmp::kSeeThrough | fmp::kRightHalf;
    return b;
}

// Four graphics and two user values of 32 bits, two user values of 16 bits, three single bytes and
// the flags: 16 + 8 + 4 + 4 = 32 bytes.
const Bytes kBlockBE = bytes({
    0,    0,    0,    1,    0,    0,    0x02, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x05, 0x06, 0x07,
    0x11, 0x12, 0x13, 0x14, 0xFF, 0xFF, 0xFF, 0xFE, 0x21, 0x22, 0xFF, 0xFF, 0x31, 0x32, 0x33, 0x91,
});

TEST(Bkdt, RecordBigEndian) {
    EXPECT_EQ(fmp::bkdt({sample_block()}, 32, false), kBlockBE);
}

TEST(Bkdt, RecordLittleEndian) {
    // Each long and short is reversed by itself; the last four bytes are single-byte fields and
    // stay in place.
    const Bytes expected = bytes({
        1,    0,    0,    0,    0x03, 0x02, 0,    0,    0xFF, 0xFF, 0xFF,
        0xFF, 0x07, 0x06, 0x05, 0x04, 0x14, 0x13, 0x12, 0x11, 0xFE, 0xFF,
        0xFF, 0xFF, 0x22, 0x21, 0xFF, 0xFF, 0x31, 0x32, 0x33, 0x91,
    });
    EXPECT_EQ(fmp::bkdt({sample_block()}, 32, true), expected);
}

TEST(Bkdt, RecordSizePadsOrCuts) {
    const Bytes b = kBlockBE;
    struct Case {
        int record_size;
        Bytes one_record;
    };
    // Two blocks are written in each case, so padding or cutting has to happen in every record and
    // not just at the end of the body. 20 bytes end after user1, and a size of 0 leaves an empty
    // body.
    const Case cases[] = {
        {32, b},
        {36, cat({b, bytes({0, 0, 0, 0})})},
        {20, Bytes(b.begin(), b.begin() + 20)},
        {0, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(fmp::bkdt({sample_block(), sample_block()}, c.record_size, false),
                  cat({c.one_record, c.one_record}))
            << c.record_size;
    }
    EXPECT_TRUE(fmp::bkdt({}, 32, false).empty());
}

// ---- "ANDT" ----------------------------------------------------------------

TEST(Andt, SequenceTerminatorThenRecords) {
    // In the record the current position comes before start and end; the three differ here, so an
    // exchange of any two would show.
    fmp::Anim a;
    a.type = 4;
    a.delay = 5;
    a.counter = 6;
    a.user = 7;
    a.cur = 1;
    a.start = 0;
    a.end = 0x0102;
    // The terminator is a whole 16-byte record whose type byte is FF. It stands between the
    // sequence and the records, and is written even when both are empty.
    const Bytes terminator = bytes({0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});

    EXPECT_EQ(fmp::andt({3, 0x01020304}, {a}, false),
              cat({bytes({0, 0, 0, 3, 1, 2, 3, 4}), terminator,
                   bytes({4, 5, 6, 7, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 2})}));
    EXPECT_EQ(fmp::andt({3, 0x01020304}, {a}, true),
              cat({bytes({3, 0, 0, 0, 4, 3, 2, 1}), terminator,
                   bytes({4, 5, 6, 7, 1, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0, 0})}));
    EXPECT_EQ(fmp::andt({}, {}, false), terminator);

    // A record of type -1 is not dropped or treated as the end: it follows the terminator as a
    // second 16-byte record, and byte 16 is its own type.
    fmp::Anim end_marker;
    end_marker.type = -1;
    const Bytes out = fmp::andt({}, {end_marker}, false);
    ASSERT_EQ(out.size(), 32u);
    EXPECT_EQ(out[16], 0xFF);
}

TEST(OldForms, SequenceEntriesPositionsAndCells) {
    // An old sequence entry is the index times the record size, so 3 with records of 32 bytes is
    // stored as 96.
    struct Entry {
        std::int64_t index;
        int rec;
        std::int64_t expected;
    };
    for (const Entry &e : {Entry{3, 32, 96}, Entry{0, 40, 0}, Entry{2, 36, 72}})
        EXPECT_EQ(fmp::old_sequence_entry(e.index, e.rec), e.expected);

    // An old position is counted back from the end of the body: four bytes for each entry before
    // it, less the body's size, which is 4 per entry plus 16 for the terminator and for each
    // record. Position 3 of 4 entries and 2 records gives 12 - (16 + 16 + 32) = -52. With neither
    // entries nor records, position 5 gives 20 - 16 = 4.
    struct Position {
        std::int64_t p;
        int seq, anims;
        std::int64_t expected;
    };
    // 4 entries and 2 records make a 64-byte body, so position 0 is stored as -64.
    for (const Position &c : {Position{0, 4, 2, -64}, Position{3, 4, 2, -52},
                              Position{1, 2, 1, -36}, Position{2, 2, 1, -32}, Position{5, 0, 0, 4}})
        EXPECT_EQ(fmp::old_position(c.p, c.seq, c.anims), c.expected)
            << c.p << " " << c.seq << " " << c.anims;

    // Block cells are multiplied by the block record size, but negative cells, which stand for
    // animations, by the 16 bytes of an animation record: -3 gives -48 whatever the block record
    // size.
    struct Cell {
        int cell, rec, expected;
    };
    for (const Cell &c :
         {Cell{2, 32, 64}, Cell{0, 32, 0}, Cell{-1, 32, -16}, Cell{-3, 32, -48}, Cell{5, 40, 200}})
        EXPECT_EQ(fmp::old_cell(c.cell, c.rec), c.expected) << c.cell << " " << c.rec;
}

// ---- Layers ----------------------------------------------------------------

TEST(Layers, Tags) {
    EXPECT_EQ(fmp::layer_tag(0), "BODY");
    EXPECT_EQ(fmp::layer_tag(1), "LYR1");
    EXPECT_EQ(fmp::layer_tag(7), "LYR7");
}

TEST(Layers, PlainIsOneShortPerCell) {
    EXPECT_EQ(fmp::layer_plain({1, -2, 0x1234}, false),
              bytes({0x00, 0x01, 0xFF, 0xFE, 0x12, 0x34}));
    EXPECT_EQ(fmp::layer_plain({1, -2, 0x1234}, true), bytes({0x01, 0x00, 0xFE, 0xFF, 0x34, 0x12}));
}

TEST(Layers, RunsAreWrittenAsTheyStand) {
    // The first run leaves its count unset, and its control, 2, comes from the number of values.
    // For the repeat and the copy the count is given as a positive number and written negated, 3
    // as FF FD, while the copy's distance is given negative and written as it is.
    std::vector<fmp::Run> runs(4);
    runs[0].kind = fmp::Run::kLiteral;
    runs[0].values = {1, 2};
    runs[1].kind = fmp::Run::kRepeat;
    runs[1].count = 3;
    runs[1].value = 7;
    runs[2].kind = fmp::Run::kCopy;
    runs[2].count = 4;
    runs[2].value = -5;
    // Writes a lone 0 control. The encoders do not make these in the round-trip tests, so a layer
    // that needs one has to be built from runs.
    runs[3].kind = fmp::Run::kZero;
    EXPECT_EQ(fmp::layer_runs(runs, false),
              bytes({0, 2, 0, 1, 0, 2, 0xFF, 0xFD, 0, 7, 0xFF, 0xFC, 0xFF, 0xFB, 0, 0}));
    EXPECT_EQ(fmp::layer_runs(runs, true),
              bytes({2, 0, 1, 0, 2, 0, 0xFD, 0xFF, 7, 0, 0xFC, 0xFF, 0xFB, 0xFF, 0, 0}));
}

// The height is not stored: it is the number of cells divided by the width, and the encoders find
// the row ends from the width alone.
struct EncodeCase {
    const char *name;
    int width;
    std::vector<int> cells;
    bool lsb;
    Bytes expected;
};

TEST(Layers, Type2KnownRows) {
    // Runs stop at row ends, so five 9s across two rows become two 9s at the end of a literal and
    // a repeat of three. The pair stays in the literal, where a separate repeat would save
    // nothing, but at the start of a row a pair is a repeat of its own. The 40000 equal cells need
    // two controls: -32767 (80 01) and -7233 (E3 BF).
    const EncodeCase cases[] = {
        {"literal, repeat, literal",
         8,
         {7, 8, 9, 4, 4, 4, 4, 2},
         false,
         bytes({0, 3, 0, 7, 0, 8, 0, 9, 0xFF, 0xFC, 0, 4, 0, 1, 0, 2})},
        {"little-endian",
         8,
         {7, 8, 9, 4, 4, 4, 4, 2},
         true,
         bytes({3, 0, 7, 0, 8, 0, 9, 0, 0xFC, 0xFF, 4, 0, 1, 0, 2, 0})},
        {"one repeat per row",
         4,
         {5, 5, 5, 5, 5, 5, 5, 5},
         false,
         bytes({0xFF, 0xFC, 0, 5, 0xFF, 0xFC, 0, 5})},
        {"run broken at the row end",
         5,
         {1, 2, 3, 9, 9, 9, 9, 9, 4, 5},
         false,
         bytes({0, 5, 0, 1, 0, 2, 0, 3, 0, 9, 0, 9, 0xFF, 0xFD, 0, 9, 0, 2, 0, 4, 0, 5})},
        {"pair at row start", 3, {6, 6, 1}, false, bytes({0xFF, 0xFE, 0, 6, 0, 1, 0, 1})},
        {"negative cells", 3, {-1, -1, -1}, false, bytes({0xFF, 0xFD, 0xFF, 0xFF})},
        {"repeat longer than a control", 40000, std::vector<int>(40000, 7), false,
         bytes({0x80, 0x01, 0, 7, 0xE3, 0xBF, 0, 7})},
    };
    for (const EncodeCase &c : cases)
        EXPECT_EQ(fmp::layer_type2(c.cells, c.width, c.lsb), c.expected) << c.name;
}

TEST(Layers, Type3KnownRows) {
    // A copy may reach into earlier rows but not pass the end of its own, so in "copy broken at
    // the row end" the second row is one copy of four from one back, with no literal. In
    // "overlapping pattern" four cells are copied from two back, the last two being cells the copy
    // itself wrote. The long row is one literal cell, then copies of 32767 and 7232.
    const EncodeCase cases[] = {
        {"repeat of the previous cell",
         5,
         {6, 6, 6, 6, 6},
         false,
         bytes({0, 1, 0, 6, 0xFF, 0xFC, 0xFF, 0xFF})},
        {"little-endian", 5, {6, 6, 6, 6, 6}, true, bytes({1, 0, 6, 0, 0xFC, 0xFF, 0xFF, 0xFF})},
        {"copies of the row above",
         4,
         {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4},
         false,
         bytes({0, 4, 0, 1, 0, 2, 0, 3, 0, 4, 0xFF, 0xFC, 0xFF, 0xFC, 0xFF, 0xFC, 0xFF, 0xFC})},
        {"overlapping pattern",
         6,
         {1, 2, 1, 2, 1, 2},
         false,
         bytes({0, 2, 0, 1, 0, 2, 0xFF, 0xFC, 0xFF, 0xFE})},
        {"copy from the row before, then literal",
         3,
         {1, 2, 3, 2, 3, 9},
         false,
         bytes({0, 3, 0, 1, 0, 2, 0, 3, 0xFF, 0xFE, 0xFF, 0xFE, 0, 1, 0, 9})},
        {"copy broken at the row end",
         4,
         {1, 1, 1, 1, 1, 1, 1, 1},
         false,
         bytes({0, 1, 0, 1, 0xFF, 0xFD, 0xFF, 0xFF, 0xFF, 0xFC, 0xFF, 0xFF})},
        {"copy longer than a control", 40000, std::vector<int>(40000, 7), false,
         bytes({0, 1, 0, 7, 0x80, 0x01, 0xFF, 0xFF, 0xE3, 0xC0, 0xFF, 0xFF})},
    };
    for (const EncodeCase &c : cases)
        EXPECT_EQ(fmp::layer_type3(c.cells, c.width, c.lsb), c.expected) << c.name;
}

TEST(Layers, EncodeChoosesByMapType) {
    // Four equal cells tell the encodings apart: four plain shorts for type 1, one repeat for type
    // 2, and for type 3 a literal cell with a copy of three from one back.
    const std::vector<int> row = {5, 5, 5, 5};
    EXPECT_EQ(fmp::layer_encode(row, 4, 1, false), bytes({0, 5, 0, 5, 0, 5, 0, 5}));
    EXPECT_EQ(fmp::layer_encode(row, 4, 2, false), bytes({0xFF, 0xFC, 0, 5}));
    EXPECT_EQ(fmp::layer_encode(row, 4, 3, false), bytes({0, 1, 0, 5, 0xFF, 0xFD, 0xFF, 0xFF}));
}

// A layer without expected bytes, for tests that encode it and read it back; `cells` must hold
// whole rows.
struct LayerCase {
    std::string name;
    int width;
    std::vector<int> cells;
};

// Three rows of 300 distinct cells, the second a repeat of the first: the row
// above lies further back than the nearest cells a copy searches.
LayerCase wide_layer() {
    LayerCase wide{"row above far back", 300, {}};
    // Rows 0 and 1 hold 0 to 299 and row 2 holds 1000 to 1299, so the second row can be copied
    // whole and the third has nothing to copy from.
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 300; ++i) wide.cells.push_back(r == 2 ? 1000 + i : i);
    return wide;
}

TEST(Layers, Type3CopiesARowAboveFarBack) {
    const LayerCase wide = wide_layer();
    const Bytes body = fmp::layer_type3(wide.cells, wide.width, false);
    // The first and last rows are literals of one control and 300 cells, 602 bytes each; the copy
    // between them is a control and a distance, 4 bytes.
    ASSERT_EQ(body.size(), 602u + 4u + 602u);
    EXPECT_EQ(Bytes(body.begin(), body.begin() + 4), bytes({0x01, 0x2C, 0, 0}));
    // FE D4 is -300, once as the count and once as the distance. The 01 2C after it is the control
    // of the last row's literal, which shows that the copy stopped at its row's end.
    EXPECT_EQ(Bytes(body.begin() + 602, body.begin() + 608),
              bytes({0xFE, 0xD4, 0xFE, 0xD4, 0x01, 0x2C}));
}

std::vector<LayerCase> round_trip_layers() {
    std::vector<LayerCase> cases = {
        {"one cell", 1, {42}},
        {"one column", 1, {3, 3, 3, -1, -1, 0}},
        {"zeros", 7, std::vector<int>(21, 0)},
        {"run into the next row", 5, {1, 2, 3, 9, 9, 9, 9, 9, 4, 5, 9, 9, 9, 9, 9}},
        {"extremes", 4, {32767, -32768, 32767, -32768, -32768, -32768, -32768, 0}},
        {"pairs", 6, {1, 1, 2, 2, 3, 3, 3, 3, 4, 4, 5, 5}},
    };

    // Thirty values from -40 to 47 in steps of 3, none of them twice, so neither a repeat nor a
    // copy can be used.
    LayerCase distinct{"distinct", 10, {}};
    for (int i = 0; i < 30; ++i) distinct.cells.push_back(i * 3 - 40);
    cases.push_back(distinct);

    LayerCase same_rows{"same rows", 6, {}};
    for (int r = 0; r < 4; ++r)
        for (int v : {8, 1, 8, 1, 2, -3}) same_rows.cells.push_back(v);
    cases.push_back(same_rows);

    // The pattern is 4 cells long and the rows are 9, so each row starts at another place in it
    // and no row equals the one above.
    LayerCase pattern{"pattern across rows", 9, {}};
    for (int i = 0; i < 45; ++i) pattern.cells.push_back(i % 4);
    cases.push_back(pattern);

    LayerCase noise{"small alphabet noise", 37, {}};
    // A fixed seed and unsigned arithmetic, which wraps, give the same cells on each run and
    // platform. The values lie between -1 and 3, so short repeats and matches are frequent.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 37 * 23; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise.cells.push_back(static_cast<int>((seed >> 16) % 5) - 1);
    }
    cases.push_back(noise);

    cases.push_back(wide_layer());

    // Two equal rows, each longer than the 32767 cells one control can cover, so runs must be
    // split both within a row and at its end.
    cases.push_back({"long equal rows", 40000, std::vector<int>(80000, 7)});

    // 33000 different values from -16500 to 16499, all within a signed short, so the literal
    // itself has to be split.
    LayerCase long_distinct{"long distinct row", 33000, {}};
    for (int i = 0; i < 33000; ++i) long_distinct.cells.push_back(i - 16500);
    cases.push_back(long_distinct);

    // Without equal neighbours type 2 can use only literals, and 70000 cells take three: 32767,
    // 32767 and 4466. Type 3 can copy from two cells back instead.
    LayerCase alternating{"long alternating row", 70000, {}};
    for (int i = 0; i < 70000; ++i) alternating.cells.push_back(i % 2 + 1);
    cases.push_back(alternating);
    return cases;
}

TEST(Layers, RunEncodersRoundTripRowByRow) {
    for (const LayerCase &c : round_trip_layers()) {
        // Rows must be whole, or the height worked out below would lose the last cells and the
        // comparison would blame the encoder.
        ASSERT_EQ(c.cells.size() % static_cast<std::size_t>(c.width), 0u) << c.name;
        const int height = static_cast<int>(c.cells.size()) / c.width;
        for (int map_type : {2, 3}) {
            for (bool lsb : {false, true}) {
                SCOPED_TRACE(c.name + " type " + std::to_string(map_type) +
                             (lsb ? " lsb" : " msb"));
                const Bytes body = map_type == 2 ? fmp::layer_type2(c.cells, c.width, lsb)
                                                 : fmp::layer_type3(c.cells, c.width, lsb);
                const Decoded d = decode_runs(body, c.width, height, map_type, lsb);
                EXPECT_EQ(d.error, "");
                // The reader accepts 0 controls, so an encoder that wrote them would still return
                // the right cells; this check is what catches it.
                EXPECT_EQ(d.zero_controls, 0);
                EXPECT_TRUE(d.cells == c.cells);
            }
        }
    }
}

TEST(Layers, LongLiteralsAreSplit) {
    std::vector<int> cells;
    for (int i = 0; i < 33000; ++i) cells.push_back(i - 16500);
    const Bytes body = fmp::layer_type2(cells, 33000, false);
    // The 33000 cells and two controls, at two bytes each.
    ASSERT_EQ(body.size(), 2u * (33000 + 2));
    EXPECT_EQ(Bytes(body.begin(), body.begin() + 2), bytes({0x7F, 0xFF}));
    // The first literal takes 32768 shorts with its control, so the second control stands at byte
    // 65536; it covers the remaining 33000 - 32767 = 233 cells.
    EXPECT_EQ(Bytes(body.begin() + 2 * 32768, body.begin() + 2 * 32768 + 2), bytes({0, 233}));
}

// ---- A whole map -----------------------------------------------------------

std::vector<std::string> tags(const std::vector<fmp::Chunk> &chunks) {
    std::vector<std::string> out;
    for (const fmp::Chunk &c : chunks) out.push_back(c.tag);
    return out;
}

TEST(Map, WholeLittleEndianFile) {
    fmp::Map m;
    m.header.lsb_flag = 1;
    m.header.map_type = 1;
    m.header.width = 2;
    m.header.height = 1;
    m.header.block_width = 1;
    m.header.block_height = 1;
    m.header.depth = 8;
    m.header.block_rec_size = 32;
    // Stops the header after the graphics count, so no gaps, staggers or click mask are written.
    // The counts of blocks and graphics, 1 and 2 in the expected bytes, are not set here but come
    // from the data.
    m.header.size = 24;
    m.palette = {{1, 2, 3}};
    fmp::Block b;
    b.bg = 1;
    b.user1 = 0x01020304;
    b.user3 = 0x0506;
    b.flags = fmp::kSolid;
    m.blocks = {b};
    m.gfx = bytes({9, 8});
    m.layers[0] = {1, -1};
    m.extra = {{"ATHR", text("x")}};

    // The form length is 4 for "FMAP" plus each chunk with its 8-byte header: 32 + 11 + 40 + 10 +
    // 12 + 9, which makes 118. The map's own numbers are little-endian, while the chunk lengths
    // stay big-endian.
    const Bytes expected = cat({
        text("FORM"),
        bytes({0, 0, 0, 118}),
        text("FMAP"),
        text("MPHD"),
        bytes({0, 0, 0, 24}),
        bytes({1, 0, 1, 1, 2, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 8, 0, 32, 0, 1, 0, 2, 0}),
        text("CMAP"),
        bytes({0, 0, 0, 3, 1, 2, 3}),
        text("BKDT"),
        bytes({0, 0, 0, 32}),
        bytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
               4, 3, 2, 1, 0, 0, 0, 0, 6, 5, 0, 0, 0, 0, 0, 1}),
        text("BGFX"),
        bytes({0, 0, 0, 2, 9, 8}),
        text("BODY"),
        bytes({0, 0, 0, 4, 1, 0, 0xFF, 0xFF}),
        text("ATHR"),
        bytes({0, 0, 0, 1}),
        text("x"),
    });
    EXPECT_EQ(m.build(), expected);
}

TEST(Map, ChunkOrderAndOptionalChunks) {
    // The header and block chunks are present even in a map without blocks, the latter with an
    // empty body; the other chunks appear only when they have content.
    fmp::Map empty;
    empty.header.width = 1;
    empty.header.height = 1;
    const std::vector<fmp::Chunk> few = empty.chunks();
    EXPECT_EQ(tags(few), (std::vector<std::string>{"MPHD", "BKDT"}));
    EXPECT_TRUE(few[1].body.empty());

    fmp::Map m = empty;
    // Extra chunks go last, in the order given, and are kept even with an empty body, as "XTRA"
    // shows.
    m.extra = {{"ATHR", bytes({1})}, {"XTRA", {}}};
    m.layers[7] = {1};
    m.layers[3] = {2};
    m.layers[0] = {3};
    m.novc = "2";
    m.gfx = Bytes(32 * 32, 0);
    m.anims = {fmp::Anim{}};
    m.sequence = {0};
    m.blocks = {fmp::Block{}};
    m.palette = {{0, 0, 0}};
    EXPECT_EQ(tags(m.chunks()),
              (std::vector<std::string>{"MPHD", "CMAP", "BKDT", "ANDT", "BGFX", "NOVC", "BODY",
                                        "LYR3", "LYR7", "ATHR", "XTRA"}));
}

TEST(Map, CountsFilledInFromTheData) {
    // A given count of -1 asks for the number to be worked out from the data; any other value is
    // written as it stands, even when it disagrees with the data, as in the last case.
    struct Case {
        const char *name;
        int depth, block_width, block_height;
        std::size_t gfx_bytes;
        int given_graphics;
        int expected_graphics;
        std::size_t blocks;
        int given_blocks;
        int expected_blocks;
    };
    // Graphics are counted by whole pictures: 2 x 2 pixels at 15 bits take 8 bytes, so 16 bytes
    // hold 2, and 17 bytes of 8-byte pictures hold 2 with the odd byte ignored. A picture size of
    // 0 bytes, from a zero width or a depth below 8, gives a count of 0 and not a division by
    // zero.
    const Case cases[] = {
        {"8 bit", 8, 2, 2, 12, -1, 3, 3, -1, 3},
        {"15 bit", 15, 2, 2, 16, -1, 2, 0, -1, 0},
        {"16 bit", 16, 4, 1, 8, -1, 1, 1, -1, 1},
        {"24 bit", 24, 1, 1, 9, -1, 3, 2, -1, 2},
        {"32 bit, part of a graphic", 32, 2, 1, 17, -1, 2, 1, -1, 1},
        {"no block width", 8, 0, 2, 12, -1, 0, 1, -1, 1},
        {"depth without whole bytes", 4, 2, 2, 12, -1, 0, 1, -1, 1},
        {"given counts stay", 8, 2, 2, 12, 7, 7, 3, 9, 9},
    };
    for (const Case &c : cases) {
        fmp::Map m;
        m.header.depth = c.depth;
        m.header.block_width = c.block_width;
        m.header.block_height = c.block_height;
        m.header.num_graphics = c.given_graphics;
        m.header.num_blocks = c.given_blocks;
        m.gfx = Bytes(c.gfx_bytes, 1);
        m.blocks.resize(c.blocks);
        // The header is the first chunk. Its size is asserted before the counts are read as
        // big-endian shorts, the blocks at byte 20 and the graphics at byte 22.
        const Bytes h = m.chunks().at(0).body;
        ASSERT_EQ(h.size(), 38u) << c.name;
        EXPECT_EQ((h[20] << 8) | h[21], c.expected_blocks) << c.name;
        EXPECT_EQ((h[22] << 8) | h[23], c.expected_graphics) << c.name;
    }
}

TEST(Map, MapTypeZeroWritesOldOffsets) {
    fmp::Map m;
    m.header.map_type = 0;
    m.header.width = 4;
    m.header.height = 1;
    m.header.block_width = 16;
    m.header.block_height = 16;
    m.header.depth = 15;  // 512 bytes per graphic
    m.header.block_rec_size = 32;
    // In map type 0 the graphics are stored as byte offsets, the number times 512 here: 2 becomes
    // 0x400, 1 becomes 0x200 and 3 becomes 0x600. The user values are not scaled, so user1 stays
    // 5.
    fmp::Block b;
    b.bg = 2;
    b.fg = 1;
    b.fg3 = 3;
    b.user1 = 5;
    m.blocks = {b};
    m.sequence = {1, 2};
    fmp::Anim a;
    a.type = 1;
    a.delay = 3;
    a.cur = 1;
    a.start = 0;
    a.end = 2;
    m.anims = {a};
    m.layers[0] = {2, 0, -1, -3};

    const std::vector<fmp::Chunk> chunks = m.chunks();
    ASSERT_EQ(tags(chunks), (std::vector<std::string>{"MPHD", "BKDT", "ANDT", "BODY"}));
    EXPECT_EQ(chunks[1].body, bytes({0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 6, 0,
                                     0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Body of 2 entries, the terminator and one record: 40 bytes.
    EXPECT_EQ(chunks[2].body,
              bytes({0,    0,    0,    32,   0,    0,    0,    64,   0xFF, 0,    0,    0,   0, 0,
                     0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    1,    3,   0, 0,
                     0xFF, 0xFF, 0xFF, 0xDC, 0xFF, 0xFF, 0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0xE0}));
    // Cell 2 becomes 2 x 32 = 64, while the animation cells -1 and -3 become -16 and -48.
    EXPECT_EQ(chunks[3].body, bytes({0, 64, 0, 0, 0xFF, 0xF0, 0xFF, 0xD0}));
}

TEST(Map, LayersUseTheMapTypesEncoding) {
    // Rows of 4 cells. Between them the layers have rows of one value, an alternating pattern and
    // rows equal to the one above, so the run encodings have both repeats and copies to find.
    const std::vector<int> layer0 = {4, 4, 4, 4, 1, 2, 1, 2, 1, 2, 1, 2};
    const std::vector<int> layer1 = {0, 1, 2, 3, 0, 1, 2, 3, 9, 9, 9, 9};
    for (int map_type : {1, 2, 3}) {
        for (bool lsb : {false, true}) {
            SCOPED_TRACE("type " + std::to_string(map_type) + (lsb ? " lsb" : " msb"));
            fmp::Map m;
            m.header.map_type = map_type;
            m.header.lsb_flag = lsb ? 1 : 0;
            m.header.width = 4;
            m.header.height = 3;
            m.layers[0] = layer0;
            m.layers[1] = layer1;
            const std::vector<fmp::Chunk> chunks = m.chunks();
            ASSERT_EQ(tags(chunks), (std::vector<std::string>{"MPHD", "BKDT", "BODY", "LYR1"}));
            for (int i = 0; i < 2; ++i) {
                const std::vector<int> &want = i == 0 ? layer0 : layer1;
                // The header and block chunks come first, so layer i is chunk 2 + i; the tags
                // asserted above make this index good.
                const Bytes &body = chunks[2 + i].body;
                if (map_type == 1) {
                    ASSERT_EQ(body.size(), 24u);
                    for (std::size_t k = 0; k < want.size(); ++k) {
                        // Picks the low and high byte by hand, not through the writer's own
                        // functions, so that an error in byte order cannot cancel itself out.
                        const int lo = body[2 * k + (lsb ? 0 : 1)],
                                  hi = body[2 * k + (lsb ? 1 : 0)];
                        EXPECT_EQ(static_cast<std::int16_t>((hi << 8) | lo), want[k]);
                    }
                } else {
                    const Decoded d = decode_runs(body, 4, 3, map_type, lsb);
                    EXPECT_EQ(d.error, "");
                    EXPECT_EQ(d.cells, want);
                }
            }
        }
    }
}

TEST(WriteFile, WritesTheExactBytes) {
    const std::string path = ::testing::TempDir() + "fmpwriter_test_out.fmp";
    // Line feed, carriage return, 1A and zero are bytes that text mode or string handling could
    // change or stop at; the file is read back in binary mode for the same reason.
    Bytes data = bytes({'F', 'O', 'R', 'M', 0, 0, 0x0A, 0x0D, 0x1A, 0xFF, 0});
    ASSERT_TRUE(fmp::write_file(path, data));
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses round the first iterator keep this line from being read as the
    // declaration of a function.
    const Bytes back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, data);

    // One byte over a longer file: if the old contents were not cut off, their remaining bytes
    // would show up here.
    ASSERT_TRUE(fmp::write_file(path, bytes({1})));  // replaces, not appends
    std::ifstream again(path, std::ios::binary);
    EXPECT_EQ(Bytes((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()),
              bytes({1}));
    std::remove(path.c_str());

    // Directories are not created on the way; a path that cannot be opened is reported by
    // returning false.
    EXPECT_FALSE(fmp::write_file(::testing::TempDir() + "no_such_dir/x/y.fmp", data));
}

}  // namespace

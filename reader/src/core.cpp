// The chunk decoders, the checks of a whole map and the failure texts.
#include "core.h"

#include <algorithm>
#include <cstdio>

namespace fmp::core {

using namespace layout;

// ---- Failures ----

namespace {

// What failed, for each code: the first words of its sentences.
const char *meaning(int code) {
    switch (code) {
        case FMP_ERR_NONE:
            return "no error";
        case FMP_ERR_OUTOFMEM:
            return "out of memory";
        case FMP_ERR_READ:
            return "malformed map";
        case FMP_ERR_OPEN:
            return lead::kCannotOpen;
        case FMP_ERR_VERSION:
            return "unsupported map";
        case FMP_ERR_WRITE:
            return "cannot be written";
    }
    return "unknown error";
}

}  // namespace

// Ends in the same state as a set_chunk call without a tag: the offset is -1, so a later vdescribe
// names no chunk until set_chunk gives it one.
void Error::clear() {
    code = FMP_ERR_NONE;
    text[0] = '\0';
    set_chunk(nullptr, -1);
}

// A null tag overrides whatever offset is passed: the offset becomes -1, the value vdescribe
// tests, and the stored tag becomes four spaces. The chunk stays set for all later failures until
// the next set_chunk or clear.
void Error::set_chunk(const unsigned char *tag, long long offset) {
    chunk_offset = tag ? offset : -1;
    static constexpr unsigned char kNoTag[kTagSize] = {' ', ' ', ' ', ' '};
    printable_tag(tag ? tag : kNoTag, chunk_tag);
}

void printable_tag(const unsigned char *tag, char (&out)[layout::kTagSize + 1]) {
    for (int i = 0; i < kTagSize; ++i) {
        const unsigned char c = tag[i];
        out[i] = (c >= 0x20 && c < 0x7F && c != '"') ? char(c) : '?';
    }
    out[kTagSize] = '\0';
}

// Returns what snprintf returns, the length the full phrase needs even when it was cut; vdescribe
// adds that to its running count.
int chunk_place(char *out, size_t size, const char *tag, long long offset) {
    return std::snprintf(out, size, "chunk \"%s\" at byte %lld", tag, offset);
}

// Sets the code as well as the text, while chunk_offset and chunk_tag stay as set_chunk left them.
// The result is always -1, so callers can return the call itself.
int Error::vfail_as(int failure, const char *lead, const char *detail, va_list args) {
    code = failure;
    return vdescribe(lead, detail, args);
}

// Builds "lead in chunk "TAG" at byte N: detail", leaving out the chunk part when the offset is
// negative and the detail when it is null. The code is not touched here.
int Error::vdescribe(const char *lead, const char *detail, va_list args) {
    int used = std::snprintf(text, sizeof text, "%s", lead);
    // `used` counts the characters wanted, not those written, so it can pass the size of the
    // buffer. Room is then 0, and snprintf with size 0 writes nothing, which keeps the text
    // already there and its terminating zero.
    auto room = [&] { return used < int(sizeof text) ? sizeof text - size_t(used) : 0; };
    if (chunk_offset >= 0) {
        used += std::snprintf(text + used, room(), " in ");
        used += chunk_place(text + used, room(), chunk_tag, chunk_offset);
    }
    // At least three bytes are needed for the colon, the space and the zero; with less room the
    // detail is dropped rather than leaving a broken separator.
    if (detail && room() > 2) {
        used += std::snprintf(text + used, room(), ": ");
        std::vsnprintf(text + used, room(), detail, args);
    }
    return -1;
}

int Error::vfail(int failure, const char *detail, va_list args) {
    return vfail_as(failure, meaning(failure), detail, args);
}

// The detail may be null, in which case the sentence ends after the words that meaning() gives for
// the code.
int Error::fail(int failure, const char *detail, ...) {
    va_list args;
    va_start(args, detail);
    vfail(failure, detail, args);
    va_end(args);
    return -1;
}

int Error::fail_as(int failure, const char *lead, const char *detail, ...) {
    va_list args;
    va_start(args, detail);
    vfail_as(failure, lead, detail, args);
    va_end(args);
    return -1;
}

// Replaces only the text: the code and the chunk keep their values, and neither a lead nor the
// chunk's place is added.
int Error::vexplain(const char *format, va_list args) {
    std::vsnprintf(text, sizeof text, format, args);
    return -1;
}

int Error::explain(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vexplain(format, args);
    va_end(args);
    return -1;
}

// Both cases report the same code and lead; only the detail tells an empty input from one with the
// wrong first bytes.
int not_a_map(const char *what, bool empty, Error &error) {
    if (empty) return error.fail_as(FMP_ERR_READ, lead::kNotAMap, "%s is empty", what);
    return error.fail_as(FMP_ERR_READ, lead::kNotAMap,
                         "%s does not begin with \"%s\", a length and \"%s\"", what, kFormTag,
                         kFormType);
}

int body_cut_short(long long announced, long long present, Error &error) {
    return error.fail_as(FMP_ERR_READ, lead::kCutShort,
                         "the file ends inside its body, after %lld of the %lld bytes it announces",
                         present, announced);
}

// ---- Header, palette, block records, animations and text ----

void decode_header(Body c, Header &out, HeaderBody *body) {
    // No size check happens here: every field up to the graphic count is read whatever c.size is,
    // so the caller must have checked the minimum size first, as read_header does.
    const unsigned char *h = c.data;
    // The fields are read in the byte order this header names: the gaps and
    // staggers only as a whole group, the click mask when it is there.
    const bool lsb = h[mphd::kByteOrder] == 1;
    // The four gap and stagger fields count as present only if the body reaches the end of the
    // last one; a shorter header gets the defaults below for all four.
    const bool gaps = c.size >= uint32_t(mphd::kGapsEnd);
    const bool click_mask = c.size >= uint32_t(mphd::kClickMaskEnd);
    auto field = [&](uint32_t at) { return read16(h + at, lsb); };
    Header r;
    r.lsb = lsb;
    r.type = h[mphd::kMapType];
    r.width = field(mphd::kWidth);
    r.height = field(mphd::kHeight);
    r.block_width = field(mphd::kBlockWidth);
    r.block_height = field(mphd::kBlockHeight);
    r.depth = field(mphd::kDepth);
    r.record_size = field(mphd::kRecordSize);
    r.blocks = field(mphd::kBlockCount);
    r.graphics = field(mphd::kGraphicCount);
    // Without stored gaps the pitch equals the block size, so blocks lie edge to edge with no
    // stagger.
    r.gap_x = gaps ? field(mphd::kGapX) : r.block_width;
    r.gap_y = gaps ? field(mphd::kGapY) : r.block_height;
    r.stagger_x = gaps ? field(mphd::kStaggerX) : 0;
    r.stagger_y = gaps ? field(mphd::kStaggerY) : 0;
    r.click_mask = click_mask ? field(mphd::kClickMask) : 0;
    out = r;
    // The optional second result keeps the raw version and byte order bytes and tells whether the
    // gaps and click mask were stored, which cannot be seen from the defaults in `out`.
    if (body) *body = {h[mphd::kVersion], h[mphd::kByteOrder], gaps, click_mask};
}

// The size is checked first because everything after it indexes into the body. `out` is written
// only on success, so a refused header leaves the caller's value as it was. Record size and depth
// are not judged here; the checks of the chunks that depend on them do that.
int read_header(Body c, Header &out, Error &error) {
    if (c.size < mphd::kMinSize || header_ends_inside_field(c.size))
        return error.fail(FMP_ERR_READ, "a header of %u bytes ends inside a field", c.size);
    const unsigned char *h = c.data;
    if (h[mphd::kVersion] > 1)
        return error.fail(FMP_ERR_VERSION, "version %d, only 0 and 1 are known", h[mphd::kVersion]);
    if (h[mphd::kMapType] > 3)
        return error.fail(FMP_ERR_VERSION, "map type %d, only 0 to 3 are known", h[mphd::kMapType]);
    Header r;
    decode_header(c, r);
    // Zero is accepted here, giving a map without cells, whereas block sizes and pitches below
    // must be positive.
    if (r.width < 0 || r.height < 0)
        return error.fail(FMP_ERR_READ, "a map of %d x %d blocks", r.width, r.height);
    if (r.block_width <= 0 || r.block_height <= 0)
        return error.fail(FMP_ERR_READ, "blocks of %d x %d pixels", r.block_width, r.block_height);
    // Can fail only for stored gaps, since the default pitch is the block size that has just
    // passed.
    if (r.gap_x <= 0 || r.gap_y <= 0)
        return error.fail(FMP_ERR_READ, "a block pitch of %d x %d pixels", r.gap_x, r.gap_y);
    if (r.blocks < 0 || r.graphics < 0)
        return error.fail(FMP_ERR_READ, "%d block records and %d graphics", r.blocks, r.graphics);
    out = r;
    return 0;
}

int check_palette(Body c, Error &error) {
    if (c.size >= uint32_t(kPaletteSize)) return 0;
    return error.fail(FMP_ERR_READ, "a palette of %u bytes, %d are needed", c.size, kPaletteSize);
}

// Must pass before read_block is used: it establishes the record length, the total size and the
// divisor which that function takes for granted. Records longer than kReadSize are accepted.
int check_blocks_chunk(Body c, const Header &h, Error &error) {
    if (h.record_size < block::kReadSize)
        return error.fail(FMP_ERR_READ, "block records of %d bytes, at least %d are needed",
                          h.record_size, block::kReadSize);
    // A negative count is caught before the cast would turn it into a huge number, and the product
    // is taken in 64 bits so it cannot wrap. 100 records of 32 bytes need 3200 bytes; a larger
    // body is fine.
    if (h.blocks < 0 || uint64_t(h.blocks) * uint64_t(h.record_size) > c.size)
        return error.fail(FMP_ERR_READ, "%d block records of %d bytes do not fit in %u bytes",
                          h.blocks, h.record_size, c.size);
    // This product is the divisor read_block uses for map type 0, so zero must be refused here.
    // Other map types store indices and skip the test.
    if (h.type == 0 && int64_t(h.block_width) * h.block_height * bytes_per_pixel(h.depth) <= 0)
        return error.fail(FMP_ERR_READ, "graphic offsets cannot be read at depth %d", h.depth);
    return 0;
}

// Does no checks of its own. The indices it stores can still lie outside the graphics;
// check_block_graphics is what tests them.
void read_block(const unsigned char *r, const Header &h, fmp_block &b) {
    int32_t *graphics[] = {&b.bg, &b.fg, &b.fg2, &b.fg3};
    // Old-format (map type 0) graphic fields are byte offsets into the graphics.
    const int64_t graphic_bytes =
        int64_t(h.block_width) * h.block_height * bytes_per_pixel(h.depth);
    for (int k = 0; k < 4; ++k) {
        // The four graphic fields are consecutive 32-bit numbers, in the order of the pointer
        // array. For type 0 with blocks of 16 x 16 pixels at one byte each, a stored 768 becomes
        // graphic 768 / 256 = 3.
        const int32_t value = read32(r + block::kBackground + 4 * k, h.lsb);
        *graphics[k] = h.type == 0 ? int32_t(value / graphic_bytes) : value;
    }
    b.user1 = read32(r + block::kUser1, h.lsb);
    b.user2 = read32(r + block::kUser2, h.lsb);
    // The cast keeps the 16 bits as an unsigned number: 0xFFFF gives 65535, not -1.
    b.user3 = uint16_t(read16(r + block::kUser3, h.lsb));
    b.user4 = uint16_t(read16(r + block::kUser4, h.lsb));
    b.user5 = r[block::kUser5];
    b.user6 = r[block::kUser6];
    b.user7 = r[block::kUser7];
    b.flags = r[block::kFlags];
}

// The body holds 4-byte sequence entries followed by animation records. Nothing stores where the
// records begin, so the search steps back from the end one record at a time, and the entries are
// whatever lies before the terminator.
int find_anims(Body c, const Header &h, AnimChunk &out, Error &error) {
    // The terminator is the last record, counted from the end, that starts with 0xFF.
    uint32_t terminator = c.size;
    int records = 0;
    do {
        // Tested before the subtraction because the offset is unsigned and would wrap below zero.
        // An empty body also fails here, on the first pass.
        if (terminator < uint32_t(anim::kSize))
            return error.fail(FMP_ERR_READ, "no terminator record in %u bytes", c.size);
        terminator -= anim::kSize;
        ++records;
    } while (c.data[terminator] != anim::kTerminator);
    // The bytes before the terminator must divide into 4-byte entries, or the entry count would
    // leave a remainder.
    if (terminator % 4 != 0)
        return error.fail(FMP_ERR_READ, "a sequence area of %u bytes, not whole entries",
                          terminator);
    // read_sequence_entry divides by the record size for map type 0, so zero is refused before any
    // entry is read.
    if (h.type == 0 && h.record_size == 0)
        return error.fail(FMP_ERR_READ,
                          "sequence offsets cannot be read with block records of 0 bytes");
    // The record count includes the terminator. A body of 40 bytes plus three records, the first
    // of them the terminator, gives offset 40, 10 entries and 3 records.
    out = {terminator, int(terminator / 4), records};
    return 0;
}

// The entry number is not checked; it must be below the count from find_anims. For map type 0 the
// value is a byte offset: with records of 32 bytes, 96 becomes 3. Dividing in 64 bits avoids the
// overflow of the lowest 32-bit value divided by -1.
int32_t read_sequence_entry(Body c, const Header &h, int entry) {
    const int32_t value = read32(c.data + 4 * size_t(entry), h.lsb);
    return h.type == 0 ? int32_t(int64_t(value) / h.record_size) : value;
}

// A terminating zero is required even when the text is not copied. A body of `size` bytes or more
// leaves `out` all zeros and still returns 0.
int read_text(Body c, char *out, size_t size, Error &error) {
    const void *end = std::memchr(c.data, 0, c.size);
    if (!end)
        return error.fail(FMP_ERR_READ, "the text of %u bytes has no terminating zero", c.size);
    // Clearing first also supplies the terminator, since the copy below stops before the zero and
    // is shorter than `size`.
    std::memset(out, 0, size);
    if (c.size < size)
        std::memcpy(out, c.data, size_t(static_cast<const unsigned char *>(end) - c.data));
    return 0;
}

// ---- Layers ----

namespace {

// Reads the 16-bit numbers of a layer body without ever passing its end.
class ShortReader {
  public:
    // Counts whole numbers, so an odd last byte is ignored: 7 bytes hold 3 numbers.
    ShortReader(Body c, bool lsb) : p_(c.data), left_(c.size / 2), lsb_(lsb) {}
    // At the end it returns false and leaves `value` unset, so callers must test the result before
    // using it.
    bool next(int &value) {
        if (left_ == 0) return false;
        value = read16(p_, lsb_);
        p_ += 2;
        --left_;
        return true;
    }
    // Writes the next `n` numbers, or as many as are left, to `out`; returns
    // how many it wrote.
    uint32_t copy(int16_t *out, uint32_t n) {
        n = std::min(n, left_);
        // The byte order is tested once per call, not per number. Building each number from single
        // bytes needs no alignment of the body; in the first order, FE FF becomes 0xFFFE, which is
        // -2.
        if (lsb_)
            for (uint32_t i = 0; i < n; ++i) out[i] = int16_t(p_[2 * i + 1] << 8 | p_[2 * i]);
        else
            for (uint32_t i = 0; i < n; ++i) out[i] = int16_t(p_[2 * i] << 8 | p_[2 * i + 1]);
        p_ += 2 * size_t(n);
        left_ -= n;
        return n;
    }

  private:
    const unsigned char *p_;
    uint32_t left_;
    bool lsb_;
};

// Copies `count` cells, one at a time in effect, from `distance` cells
// before `to` (an overlapping source repeats its pattern).
void copy_back(int16_t *to, int distance, int count) {
    // The source must lie inside cells already written, with a distance of at least 1; decode_runs
    // checks both before calling.
    const int16_t *from = to - distance;
    if (distance == 1) return std::fill(to, to + count, from[0]);
    // memcpy requires that the ranges do not overlap, which holds once the distance is at least
    // the count.
    if (distance >= count) return void(std::memcpy(to, from, sizeof(int16_t) * size_t(count)));
    // Must run forwards, because later cells read ones this loop has just written. After 7 8, a
    // distance of 2 and a count of 5 give 7 8 7 8 7.
    for (int i = 0; i < count; ++i) to[i] = from[i];
}

int cut_short(size_t done, size_t cells, Error &error) {
    return error.fail(FMP_ERR_READ, "the body ends after %zu of %zu cells", done, cells);
}

// Map types 0 and 1: a number per cell; type 0 stores byte offsets.
int decode_plain(ShortReader in, const Header &h, int16_t *cells, size_t count, Error &error) {
    // Numbers left over after the last cell are ignored. On a failure the cells before it have
    // already been written.
    for (size_t i = 0; i < count; ++i) {
        int v;
        if (!in.next(v)) return cut_short(i, count, error);
        // The sign selects the divisor: offsets from zero up go by block record, negative ones by
        // animation record. With block records of 32 bytes, 96 becomes block 3. check_layer_chunk
        // must have refused a record size of 0.
        if (h.type == 0) v = v >= 0 ? v / h.record_size : v / anim::kSize;
        cells[i] = int16_t(v);
    }
    return 0;
}

// Map types 2 and 3: runs, each inside its row.
int decode_runs(ShortReader in, const Header &h, int16_t *cells, Error &error) {
    // A positive control number is followed by that many literal cells, a negative one by a single
    // value: the cell to repeat in type 2, or minus the distance to copy from in type 3. In a row
    // of 5, the numbers 3 10 11 12 -2 7 give 10 11 12 7 7 in type 2; ending in -2 -3 instead gives
    // 10 11 12 10 11 in type 3.
    const bool copies = h.type == 3;
    const int width = h.width, height = h.height;
    const size_t total = size_t(width) * size_t(height);
    size_t at = 0;
    for (int row = 0; row < height; ++row) {
        for (int filled = 0; filled < width;) {
            int control, value;
            if (!in.next(control)) return cut_short(at, total, error);
            // Fills nothing but has used up a number, so a body of zeros still ends in cut_short
            // rather than looping forever.
            if (control == 0) continue;
            const int count = control > 0 ? control : -control;
            // This keeps writes inside `cells`: no run exceeds what is left of its row, so `at`
            // never passes width times height.
            if (count > width - filled)
                return error.fail(FMP_ERR_READ, "a run of %d cells in row %d passes the row's end",
                                  count, row);
            if (control > 0) {
                // copy writes what is there even when the run is incomplete, so the message counts
                // those cells too.
                if (const uint32_t got = in.copy(cells + at, uint32_t(count));
                    got < uint32_t(count))
                    return cut_short(at + got, total, error);
            } else {
                if (!in.next(value)) return cut_short(at, total, error);
                // Refuses a distance of zero, a forward one, and one reaching before the first
                // cell. `at` counts from the start of the layer, so a copy may take its source
                // from earlier rows.
                if (copies && (value >= 0 || size_t(-value) > at))
                    return error.fail(
                        FMP_ERR_READ,
                        "a copy from %d cells back in row %d, where %zu cells are written", -value,
                        row, at);
                if (copies)
                    copy_back(cells + at, -value, count);
                else
                    std::fill(cells + at, cells + at + count, int16_t(value));
            }
            at += size_t(count);
            filled += count;
        }
    }
    return 0;
}

// The fewest body bytes that can fill a layer: a number per cell, or per
// row at least one run (a control number and a value) for every 32768 cells.
uint64_t least_body(const Header &h) {
    // For 100 x 50 cells, types 0 and 1 need 10000 bytes, while the run types need at least one
    // 4-byte run for each of 50 rows, 200 bytes. A width of 0 needs none, as decode_runs then
    // reads nothing. Negative sizes must be refused beforehand.
    if (h.type <= 1) return 2 * uint64_t(h.width) * uint64_t(h.height);
    return h.width > 0 ? 4 * uint64_t(h.height) * ((uint64_t(h.width) + 32767) / 32768) : 0;
}

}  // namespace

// Passing does not promise that decoding succeeds: for the run types the size is only a lower
// bound, and decode_layer can still find the body cut short.
int check_layer_chunk(Body c, const Header &h, Error &error) {
    if (h.width < 0 || h.height < 0)
        return error.fail(FMP_ERR_READ, "a map of %d x %d blocks", h.width, h.height);
    if (h.type == 0 && h.record_size == 0)
        return error.fail(FMP_ERR_READ,
                          "cell offsets cannot be read with block records of 0 bytes");
    if (c.size < least_body(h))
        return error.fail(FMP_ERR_READ, "%u bytes cannot hold a layer of %d x %d cells", c.size,
                          h.width, h.height);
    return 0;
}

// Call it after check_layer_chunk, with room for width times height cells. A failure can leave
// part of them written.
int decode_layer(Body c, const Header &h, int16_t *cells, Error &error) {
    const ShortReader in(c, h.lsb);
    return h.type <= 1 ? decode_plain(in, h, cells, size_t(h.width) * size_t(h.height), error)
                       : decode_runs(in, h, cells, error);
}

// ---- Checks of a whole map ----

size_t find_bad_cell(const int16_t *cells, size_t count, int blocks, int anims) {
    // Cells from zero up are block numbers and must be below `blocks`; negative ones stand for
    // animations -1 to -anims. With 3 animations, -3 passes and -4 does not. Returning `count`
    // means no bad cell was found.
    for (size_t i = 0; i < count; ++i)
        if (cells[i] >= blocks || -cells[i] > anims) return i;
    return count;
}

int check_cells(const int16_t *cells, size_t count, int layer, int blocks, int anims,
                bool text_only, Error &error) {
    const size_t bad = find_bad_cell(cells, count, blocks, anims);
    if (bad == count) return 0;
    const int v = cells[bad];
    const char *format =
        "cell %zu of layer %d shows %s %d, the map has %d block records and %d animation records";
    const char *kind = v >= 0 ? "block" : "animation";
    // Both ways share one format and return -1, but explain leaves the error code alone and adds
    // neither a lead nor the chunk.
    return text_only ? error.explain(format, bad, layer, kind, v, blocks, anims)
                     : error.fail(FMP_ERR_READ, format, bad, layer, kind, v, blocks, anims);
}

int check_layer_size(int layer, size_t cells, const Header &h, Error &error) {
    const size_t expected = size_t(h.width) * size_t(h.height);
    if (cells == expected) return 0;
    return error.fail(FMP_ERR_READ, "layer %d holds %zu cells, a map of %d x %d blocks has %zu",
                      layer, cells, h.width, h.height, expected);
}

int check_block_count(const Header &h, int decoded, Error &error) {
    if (h.blocks == decoded) return 0;
    return error.fail(FMP_ERR_READ, "the header announces %d block records, %d were decoded",
                      h.blocks, decoded);
}

int check_graphic(int block, const char *field, long long index, bool optional, int graphics,
                  Error &error) {
    if (index >= 0 && index < graphics) return 0;
    // Index 0 passes the range test whenever there are graphics, so this line matters only when
    // there are none.
    if (index == 0 && (optional || graphics == 0)) return 0;
    return error.fail(FMP_ERR_READ, "block %d's %s is graphic %lld, the map has %d", block, field,
                      index, graphics);
}

int check_block_graphics(int block, const long long (&fields)[4], int graphics, Error &error) {
    static constexpr const char *kFields[] = {"background", "foreground", "second foreground",
                                              "third foreground"};
    // Only the background, field 0, counts as required. The first bad field ends the loop, so its
    // message is the one kept.
    for (int k = 0; k < 4; ++k)
        if (check_graphic(block, kFields[k], fields[k], k > 0, graphics, error) != 0) return -1;
    return 0;
}

int check_graphics_size(const Header &h, int depth, size_t held, Error &error) {
    const int64_t pixels = int64_t(h.block_width) * h.block_height * h.graphics;
    const int bytes = file_bytes_per_pixel(depth);
    // A product of zero or less gives a need of 0 rather than a wrapped unsigned number; the test
    // below refuses negative products separately. Ten graphics of 16 x 16 pixels at one byte each
    // need 2560 bytes.
    const uint64_t need = pixels > 0 ? uint64_t(pixels) * uint64_t(bytes) : 0;
    if (pixels >= 0 && need <= held) return 0;
    return error.fail(FMP_ERR_READ,
                      "%d graphics of %d x %d pixels at %d bits need %llu bytes, %zu are there",
                      h.graphics, h.block_width, h.block_height, depth,
                      static_cast<unsigned long long>(need), held);
}

// ---- The container ----

bool begins_a_map(const unsigned char *head) {
    // Reads up to the end of the form type without a size check, so the caller must supply that
    // many bytes. The length between the two tags is not looked at.
    return tag_is(head, kFormTag) && tag_is(head + kFormTypeAt, kFormType);
}

bool read_by_header(const unsigned char *chunk) {
    for (const ChunkKind kind : {kBlockChunk, kAnimChunk, kGraphics8Chunk, kGraphicsChunk})
        if (tag_is(chunk, kChunkTags[kind])) return true;
    for (const char *layer : kLayerTags)
        if (tag_is(chunk, layer)) return true;
    return false;
}

// With nothing read the file stops exactly between chunks; with a few bytes, inside a header. The
// two cases get different sentences.
int ended_before_header(char *out, size_t size, long long got, long long offset) {
    if (got <= 0)
        return std::snprintf(out, size,
                             "the file ends at byte %lld, where the form length announces "
                             "another chunk",
                             offset);
    return std::snprintf(out, size, "the file ends inside the chunk header at byte %lld", offset);
}

int ends_before_header(long long got, long long offset, Error &error) {
    char detail[sizeof error.text];
    ended_before_header(detail, sizeof detail, got, offset);
    // The finished sentence is passed as an argument to "%s", so it is never itself taken as a
    // format.
    return error.fail_as(FMP_ERR_READ, lead::kCutShort, "%s", detail);
}

// Returns the start of the chunk, header included, and moves on only when the whole body is
// present. Null always means a failure with the error filled in, even when no bytes are left, so
// the caller has to know when to stop asking.
const unsigned char *MemoryChunks::next(long long offset) {
    constexpr long long kChunkHeader = kChunkHeaderSize;
    // Must come first, as the tag and the length are read from these bytes. The bound decides
    // whether the form or the file is blamed for ending.
    if (available_ < kChunkHeader) {
        if (bound_ == Bound::kForm)
            error_.fail(FMP_ERR_READ,
                        "the chunk header at byte %lld reaches past the end of the form", offset);
        else
            ends_before_header(available_, offset, error_);
        return nullptr;
    }
    // Set before the length is judged, so that a failure below names this chunk and not the
    // previous one.
    error_.set_chunk(at_, offset);
    // The length is taken as unsigned and added in 64 bits, so even 0xFFFFFFFF gives a large
    // positive number that fails the comparison below.
    const long long length = kChunkHeader + uint32_t(big_endian32(at_ + kChunkLengthAt));
    if (length > available_) {
        if (bound_ == Bound::kForm)
            error_.fail(FMP_ERR_READ,
                        "%lld body bytes announced, but the form ends %lld bytes after the "
                        "chunk's header",
                        length - kChunkHeader, available_ - kChunkHeader);
        else
            body_cut_short(length - kChunkHeader, available_ - kChunkHeader, error_);
        return nullptr;
    }
    const unsigned char *chunk = at_;
    // Moves by header and body alone; no padding byte is skipped after an odd length.
    at_ += length;
    available_ -= length;
    return chunk;
}

}  // namespace fmp::core

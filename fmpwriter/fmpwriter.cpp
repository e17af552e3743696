// fmpwriter.cpp - builds FMP map files from plain values.
#include "fmpwriter.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <initializer_list>
#include <utility>

namespace fmp {

namespace {

// The longest run a control short can describe.
constexpr int kMaxRun = 32767;

// Every body and container builder grows its output through this, so `out` keeps what it already
// holds.
void append(Bytes &out, const Bytes &more) {
    out.insert(out.end(), more.begin(), more.end());
}

// Writes the tag's characters as they come, with no padding or cut to four, so a tag of another
// length shifts everything after it.
void put_tag(Bytes &out, std::string_view tag) {
    for (const char c : tag) out.push_back(static_cast<std::uint8_t>(c));
}

// Bytes per pixel of a graphics depth: 1 for 8, 2 for 15 and 16, 3 for 24, 4 for 32.
std::int64_t pixel_bytes(int depth) {
    // The added 1 is there for 15: (15 + 1) / 8 = 2, where 15 / 8 would give 1. The other depths
    // are unaffected, as in 16: 17 / 8 = 2, or 24: 25 / 8 = 3.
    return (static_cast<std::int64_t>(depth) + 1) / 8;
}

// Bytes of one block graphic; 0 when the geometry or depth gives none.
std::int64_t graphic_bytes(const Header &h) {
    // Widening the first factor makes the whole product 64-bit. Blocks of 32 by 32 at depth 8 give
    // 32 * 32 * 1 = 1024 bytes.
    return static_cast<std::int64_t>(h.block_width) * h.block_height * pixel_bytes(h.depth);
}

// Fields written at their offsets into zero bytes, in the map's byte order.
class Record {
  public:
    using Fields = std::initializer_list<std::pair<int, std::int64_t>>;  // offset, value

    // `size` fixes the room for fields: place() does not grow the record, so every offset plus its
    // field's width must fit within it.
    Record(int size, bool lsb) : bytes_(static_cast<std::size_t>(size), 0), lsb_(lsb) {}
    // Each value goes into its lambda as a copy: clang 14 cannot capture a
    // structured binding itself.
    void bytes8(Fields fields) {
        // Keeps the low 8 bits of each value, so -1 is stored as 255.
        for (const auto &f : fields) place(f.first, [v = f.second](Bytes &b) { put8(b, int(v)); });
    }
    void shorts(Fields fields) {
        for (const auto &f : fields)
            place(f.first, [v = f.second, this](Bytes &b) { put16(b, int(v), lsb_); });
    }
    // Values stay 64-bit up to put32, which keeps the low 32 bits.
    void longs(Fields fields) {
        for (const auto &f : fields)
            place(f.first, [v = f.second, this](Bytes &b) { put32(b, v, lsb_); });
    }
    // The record cut to `size` bytes, or padded to it with zero bytes.
    Bytes bytes(int size) const {
        // A negative size counts as 0 and gives an empty result. The vector starts as zeros, so
        // copying the shorter of the two lengths does both the cutting and the padding.
        Bytes out(static_cast<std::size_t>(std::max(size, 0)), 0);
        std::copy_n(bytes_.begin(), std::min(out.size(), bytes_.size()), out.begin());
        return out;
    }

  private:
    template <typename Put>
    void place(int at, Put put) {
        // The put functions append, so the field is first built in a scratch vector and then
        // copied over the record's bytes. The record's length stays the same and the order of the
        // fields does not matter.
        Bytes b;
        put(b);
        std::copy(b.begin(), b.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at));
    }
    Bytes bytes_;
    bool lsb_;
};

// Splits [begin, end) of one row into runs no longer than kMaxRun each.
void literal_runs(Bytes &out, const std::vector<int> &cells, std::size_t begin, std::size_t end,
                  bool lsb) {
    // An empty stretch writes nothing, so the encoders can call this without checking whether a
    // literal is open. A stretch of 40000 cells becomes a control of 32767 with its cells, then
    // one of 7233 with the rest.
    while (begin < end) {
        const std::size_t n = std::min<std::size_t>(end - begin, kMaxRun);
        put16(out, static_cast<int>(n), lsb);
        for (std::size_t i = begin; i < begin + n; ++i) put16(out, cells[i], lsb);
        begin += n;
    }
}

// Control short -count and its payload, split into pieces of at most kMaxRun.
void negative_runs(Bytes &out, std::size_t count, int payload, bool lsb) {
    // Every piece repeats the same payload: 40000 equal cells become -32767, value, -7233, value.
    // A count of 0 writes nothing.
    while (count > 0) {
        const std::size_t n = std::min<std::size_t>(count, kMaxRun);
        put16(out, -static_cast<int>(n), lsb);
        put16(out, payload, lsb);
        count -= n;
    }
}

// A pending literal stretch is worth breaking for a run of `length` cells when
// the run saves space: always from 3 cells, and from 2 when no literal is open.
bool worth_a_run(std::size_t length, bool literal_open) {
    // A run costs two shorts. Two cells inside an open literal cost two as well, and breaking
    // there may need another control short to resume the literal. With no literal open, the same
    // two cells would cost three shorts, control included.
    return length >= 3 || (length == 2 && !literal_open);
}

// Rows of `width` cells; a final short row keeps what is left, and a width of
// 0 or less takes every cell as one row.
template <typename RowFn>
void for_each_row(const std::vector<int> &cells, int width, RowFn row) {
    // With no cells and no width, w is 0, but the loop below then ends before its first step, so a
    // step of 0 cannot repeat forever.
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : cells.size();
    for (std::size_t start = 0; start < cells.size(); start += w)
        row(start, std::min(start + w, cells.size()));
}

}  // namespace

// ---- Numbers ---------------------------------------------------------------

void put8(Bytes &out, int v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

void put16(Bytes &out, int v, bool lsb) {
    // Negative values come out in two's complement, which the run encoders rely on for their
    // control shorts: -3 is 0xFFFD, written FF FD big-endian and FD FF little-endian.
    const auto lo = static_cast<std::uint8_t>(v & 0xFF);
    const auto hi = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    if (lsb) {
        out.push_back(lo);
        out.push_back(hi);
    } else {
        out.push_back(hi);
        out.push_back(lo);
    }
}

void put32(Bytes &out, std::int64_t v, bool lsb) {
    // The conversion to unsigned wraps, so a negative value keeps its two's complement bits: -4
    // becomes 0xFFFFFFFC. Map type 0 positions depend on this.
    const auto u = static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) & 0xFFFFFFFFu);
    if (lsb) {
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<std::uint8_t>(u >> shift));
    } else {
        put32be(out, u);
    }
}

// Also writes the container's lengths, which stay big-endian whatever byte order the chunk bodies
// use.
void put32be(Bytes &out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// ---- Container -------------------------------------------------------------

Bytes chunk(const Chunk &c) {
    return chunk_with_length(c.tag, static_cast<std::uint32_t>(c.body.size()), c.body);
}

// `declared_length` goes out unchecked, while the body is appended whole; chunk() is the caller
// that makes the two agree.
Bytes chunk_with_length(std::string_view tag, std::uint32_t declared_length, const Bytes &body) {
    Bytes out;
    out.reserve(layout::kChunkHeaderSize + body.size());
    put_tag(out, tag);
    put32be(out, declared_length);
    append(out, body);
    return out;
}

// The chunks are joined first because the form length, which precedes them in the file, depends on
// their total size.
Bytes form(const std::vector<Chunk> &chunks) {
    Bytes all;
    for (const Chunk &c : chunks) append(all, chunk(c));
    return form_raw(all);
}

Bytes form_raw(const Bytes &chunk_bytes, std::uint32_t form_length) {
    Bytes out;
    out.reserve(layout::kFormHeaderSize + chunk_bytes.size());
    put_tag(out, layout::kFormTag);
    put32be(out, form_length);
    put_tag(out, layout::kFormType);
    append(out, chunk_bytes);
    return out;
}

// With 100 bytes of chunks the length is 104: the four characters of "FMAP" plus the chunks,
// without "FORM" and the length field itself.
Bytes form_raw(const Bytes &chunk_bytes) {
    // The form length counts from the type on.
    return form_raw(chunk_bytes,
                    static_cast<std::uint32_t>(layout::kFormHeaderSize - layout::kFormTypeAt +
                                               chunk_bytes.size()));
}

// ---- "MPHD" ----------------------------------------------------------------

Bytes mphd(const Header &h) {
    using namespace layout::mphd;
    // The record has room for every field whatever h.size says; the size asked for is applied at
    // the end, so a short header loses its last fields without any of them being written out of
    // range.
    Record r(kClickMaskEnd, h.lsb());
    r.bytes8({{kVersion, h.version}, {kByteOrder, h.lsb_flag}, {kMapType, h.map_type}});
    // A gap of -1 is replaced by the block size here. A block or graphic count of -1 is not: it is
    // written as 0xFFFF unless the caller has resolved it, as Map::chunks does.
    r.shorts({{kWidth, h.width},
              {kHeight, h.height},
              {kBlockWidth, h.block_width},
              {kBlockHeight, h.block_height},
              {kDepth, h.depth},
              {kRecordSize, h.block_rec_size},
              {kBlockCount, h.num_blocks},
              {kGraphicCount, h.num_graphics},
              {kGapX, h.gap_x == -1 ? h.block_width : h.gap_x},
              {kGapY, h.gap_y == -1 ? h.block_height : h.gap_y},
              {kStaggerX, h.stagger_x},
              {kStaggerY, h.stagger_y},
              {kClickMask, h.click_mask}});
    return r.bytes(h.size);
}

// ---- "CMAP" ----------------------------------------------------------------

Bytes cmap(const std::vector<Rgb> &colours) {
    // The number of colours is not stored; it shows only in the body's length, three bytes for
    // each.
    Bytes out;
    out.reserve(colours.size() * 3);
    for (const Rgb &c : colours) {
        out.push_back(c.r);
        out.push_back(c.g);
        out.push_back(c.b);
    }
    return out;
}

// ---- "BKDT" ----------------------------------------------------------------

Bytes bkdt(const std::vector<Block> &blocks, int record_size, bool lsb) {
    // Clamped as in Record::bytes, so that a negative record size reserves nothing and gives an
    // empty body.
    const std::size_t size = static_cast<std::size_t>(std::max(record_size, 0));
    Bytes out;
    out.reserve(blocks.size() * size);
    using namespace layout::block;
    for (const Block &b : blocks) {
        // A new record for each block starts from zeros, so nothing carries over from the block
        // before.
        Record r(kReadSize, lsb);
        r.longs({{kBackground, b.bg},
                 {kForeground, b.fg},
                 {kForeground2, b.fg2},
                 {kForeground3, b.fg3},
                 {kUser1, b.user1},
                 {kUser2, b.user2}});
        r.shorts({{kUser3, b.user3}, {kUser4, b.user4}});
        r.bytes8({{kUser5, b.user5}, {kUser6, b.user6}, {kUser7, b.user7}, {kFlags, b.flags}});
        append(out, r.bytes(record_size));
    }
    return out;
}

// ---- "ANDT" ----------------------------------------------------------------

Bytes andt(const std::vector<std::int64_t> &sequence, const std::vector<Anim> &anims, bool lsb) {
    using namespace layout::anim;
    Bytes out;
    // The extra 1 counts the terminator. old_position computes the same body length, so the two
    // must change together.
    out.reserve(sequence.size() * 4 + (anims.size() + 1) * kSize);
    for (std::int64_t entry : sequence) put32(out, entry, lsb);
    Record terminator(kSize, lsb);
    terminator.bytes8({{kType, kTerminator}});
    append(out, terminator.bytes(kSize));
    for (const Anim &a : anims) {
        Record r(kSize, lsb);
        r.bytes8({{kType, a.type}, {kDelay, a.delay}, {kCounter, a.counter}, {kUser, a.user}});
        r.longs({{kCurrent, a.cur}, {kStart, a.start}, {kEnd, a.end}});
        append(out, r.bytes(kSize));
    }
    return out;
}

std::int64_t old_sequence_entry(std::int64_t block_index, int block_rec_size) {
    // Block 3 with 32-byte records becomes 96.
    return block_index * block_rec_size;
}

std::int64_t old_position(std::int64_t position, int sequence_count, int anim_count) {
    // The loader turns a stored value s back into (s + N) / 4, N being the
    // length of the whole "ANDT" body.
    const std::int64_t body_length =
        4 * static_cast<std::int64_t>(sequence_count) +
        layout::anim::kSize * (static_cast<std::int64_t>(anim_count) + 1);
    // With 5 sequence entries, one animation and, say, 16-byte animation records, the body is 20 +
    // 32 = 52 bytes. Position 2 is stored as 8 - 52 = -44, and the loader gets (-44 + 52) / 4 = 2
    // back. A position inside the sequence comes out negative.
    return 4 * position - body_length;
}

// ---- "BGFX" / "AGFX" -------------------------------------------------------

void put_pixel(Bytes &out, int depth, Rgb c) {
    switch (depth) {
        case 8:
            // The palette index travels in r; g and b are ignored.
            out.push_back(c.r);
            break;
        case 15:
            // Each colour keeps its top 5 bits, so white becomes 0x7FFF and the top bit stays 0.
            // The false asks for big-endian, whatever the map's byte order.
            put16(out, ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3), false);
            break;
        case 16:
            // Green keeps 6 bits, which moves red up by one: pure red is 0xF800, white 0xFFFF.
            put16(out, ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3), false);
            break;
        case 24:
            out.insert(out.end(), {c.r, c.g, c.b});
            break;
        case 32:
            out.insert(out.end(), {std::uint8_t{0}, c.r, c.g, c.b});
            break;
        default:
            break;  // no pixel form for other depths
    }
}

Bytes graphics(int depth, const std::vector<std::vector<Rgb>> &pictures) {
    // Picture sizes are not checked. Each picture must hold one block's worth of pixels, or the
    // pictures after it start at the wrong offset.
    Bytes out;
    for (const auto &picture : pictures)
        for (const Rgb &c : picture) put_pixel(out, depth, c);
    return out;
}

Bytes graphics8(const std::vector<std::vector<std::uint8_t>> &pictures) {
    Bytes out;
    for (const auto &picture : pictures) append(out, picture);
    return out;
}

// ---- "NOVC" ----------------------------------------------------------------

Bytes novc(std::string_view text) {
    // Zero bytes inside the text are kept. The terminator is added by hand because a string_view
    // does not include one.
    Bytes out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

// ---- Layers ----------------------------------------------------------------

std::string layer_tag(int layer) {
    // Numbers outside the table still get a tag made from the number, such as "LYR8". From 10 on,
    // and for negative numbers, it is longer than the four characters a chunk tag takes.
    return layer >= 0 && layer < layout::kLayers ? layout::kLayerTags[layer]
                                                 : "LYR" + std::to_string(layer);
}

Bytes layer_plain(const std::vector<int> &cells, bool lsb) {
    Bytes out;
    out.reserve(cells.size() * 2);
    for (int cell : cells) put16(out, cell, lsb);
    return out;
}

int old_cell(int cell, int block_rec_size) {
    // The sign survives and tells the two kinds apart: with 32-byte block records, cell 3 becomes
    // 96, while a negative cell becomes a negative multiple of the animation record size.
    return cell >= 0 ? cell * block_rec_size : cell * layout::anim::kSize;
}

Bytes layer_runs(const std::vector<Run> &runs, bool lsb) {
    Bytes out;
    for (const Run &run : runs) {
        switch (run.kind) {
            case Run::kLiteral:
                // The control comes from the number of values, and run.count is ignored. Unlike
                // the encoders, this does not split long runs.
                put16(out, static_cast<int>(run.values.size()), lsb);
                for (int v : run.values) put16(out, v, lsb);
                break;
            case Run::kRepeat:
            case Run::kCopy:
                // A repeat and a copy have the same layout, so only the map type tells a reader
                // whether the second short is a value or a distance.
                put16(out, -run.count, lsb);
                put16(out, run.value, lsb);
                break;
            case Run::kZero:
                // A control of 0 stands alone, without a payload.
                put16(out, 0, lsb);
                break;
        }
    }
    return out;
}

// Scans each row for stretches of equal cells and gathers the rest into literals. The row 5 5 5 7
// 8 becomes -3, 5 for the repeat, then 2, 7, 8 for the literal.
Bytes layer_type2(const std::vector<int> &cells, int width, bool lsb) {
    Bytes out;
    for_each_row(cells, width, [&](std::size_t begin, std::size_t end) {
        std::size_t literal = begin;  // start of the literal stretch not yet written
        std::size_t i = begin;
        while (i < end) {
            std::size_t j = i + 1;
            while (j < end && cells[j] == cells[i]) ++j;
            // literal < i means that cells are waiting to be written. They have to go out before
            // the run, since the runs are read back in cell order.
            if (worth_a_run(j - i, literal < i)) {
                literal_runs(out, cells, literal, i, lsb);
                negative_runs(out, j - i, cells[i], lsb);
                literal = j;
            }
            // Skips the whole stretch even when it was too short for a run; its cells then stay in
            // the open literal.
            i = j;
        }
        // Writes what is still open at the end of the row, which keeps a literal from crossing
        // into the next one.
        literal_runs(out, cells, literal, end, lsb);
    });
    return out;
}

Bytes layer_type3(const std::vector<int> &cells, int width, bool lsb) {
    // Copies come from the last kNearWindow cells or from the row above.
    constexpr std::size_t kNearWindow = 256;
    // 0 stands for no row above and fails the tests below, so a layer without a width uses the
    // near window alone.
    const std::size_t row_above = width > 0 ? static_cast<std::size_t>(width) : 0;
    Bytes out;
    for_each_row(cells, width, [&](std::size_t begin, std::size_t end) {
        std::size_t literal = begin;
        std::size_t i = begin;
        while (i < end) {
            // Longest copy that stays in this row; the nearest source wins a tie.
            // Earlier cells are compared as they stand, which is what the loader
            // will have written there, so overlapping copies come out right.
            const std::size_t limit = std::min<std::size_t>(end - i, kMaxRun);
            std::size_t best_length = 0, best_distance = 0;
            // Requires d <= i, or the source would lie before the first cell. The source may run
            // into the cells being produced: for 4 4 4 4, distance 1 at the second cell matches 3
            // cells, giving 1, 4, then -3, -1.
            auto try_distance = [&](std::size_t d) {
                std::size_t n = 0;
                while (n < limit && cells[i + n] == cells[i + n - d]) ++n;
                // Strictly longer, so an equal match at a later, larger distance does not replace
                // the nearer one.
                if (n > best_length) {
                    best_length = n;
                    best_distance = d;
                }
            };
            // Sources may lie in earlier rows; only the cells produced are held to this row. The
            // search stops once a copy reaches the limit, as none can be longer.
            for (std::size_t d = 1; d <= std::min(i, kNearWindow) && best_length < limit; ++d)
                try_distance(d);
            // A row of up to 256 cells was already covered by the loop above. The first row has
            // none above it, and the distance has to fit a negative short.
            if (row_above > kNearWindow && row_above <= i && row_above <= kMaxRun &&
                best_length < limit)
                try_distance(row_above);
            if (best_length > 0 && worth_a_run(best_length, literal < i)) {
                literal_runs(out, cells, literal, i, lsb);
                // Length and distance are both written negated: -3, -1 means three cells taken
                // from one cell back.
                put16(out, -static_cast<int>(best_length), lsb);
                put16(out, -static_cast<int>(best_distance), lsb);
                i += best_length;
                literal = i;
            } else {
                // Moves on by a single cell, unlike layer_type2, because a longer copy may begin
                // at the very next one.
                ++i;
            }
        }
        literal_runs(out, cells, literal, end, lsb);
    });
    return out;
}

Bytes layer_encode(const std::vector<int> &cells, int width, int map_type, bool lsb) {
    // Types 0 and 1, and any unknown type, get plain shorts; type 0 cells must already be in their
    // stored form.
    switch (map_type) {
        case 2:
            return layer_type2(cells, width, lsb);
        case 3:
            return layer_type3(cells, width, lsb);
        default:
            return layer_plain(cells, lsb);
    }
}

// ---- A whole map -----------------------------------------------------------

std::vector<Chunk> Map::chunks() const {
    const bool lsb = header.lsb();
    const bool old = header.map_type == 0;
    const std::int64_t one_graphic = graphic_bytes(header);

    // A working copy, so the counts left at -1 can be filled in while the map itself stays
    // unchanged.
    Header h = header;
    if (h.num_blocks == -1) h.num_blocks = static_cast<int>(blocks.size());
    // Counts whole graphics only: 2500 bytes at 1024 each give 2. The test for a positive size
    // also avoids a division by zero.
    if (h.num_graphics == -1)
        h.num_graphics = one_graphic > 0
                             ? static_cast<int>(static_cast<std::int64_t>(gfx.size()) / one_graphic)
                             : 0;

    std::vector<Chunk> out;
    out.push_back({layout::kChunkTags[layout::kHeaderChunk], mphd(h)});
    if (!palette.empty()) out.push_back({layout::kChunkTags[layout::kPaletteChunk], cmap(palette)});

    if (old) {
        // The offsets go into a copy, leaving the map's own graphic indices as they are. With
        // 1024-byte graphics, index 3 is stored as 3072.
        std::vector<Block> stored = blocks;
        for (Block &b : stored) {
            b.bg *= one_graphic;
            b.fg *= one_graphic;
            b.fg2 *= one_graphic;
            b.fg3 *= one_graphic;
        }
        out.push_back(
            {layout::kChunkTags[layout::kBlockChunk], bkdt(stored, h.block_rec_size, lsb)});
    } else {
        out.push_back(
            {layout::kChunkTags[layout::kBlockChunk], bkdt(blocks, h.block_rec_size, lsb)});
    }

    // The sequence is written only along with animations; without any, its entries are left out.
    if (!anims.empty()) {
        if (old) {
            // These must be the very counts andt writes below, because every stored position is
            // measured from the length of that body.
            const int seq_count = static_cast<int>(sequence.size());
            const int anim_count = static_cast<int>(anims.size());
            std::vector<std::int64_t> seq;
            seq.reserve(sequence.size());
            for (std::int64_t entry : sequence)
                seq.push_back(old_sequence_entry(entry, h.block_rec_size));
            std::vector<Anim> stored = anims;
            for (Anim &a : stored) {
                a.cur = old_position(a.cur, seq_count, anim_count);
                a.start = old_position(a.start, seq_count, anim_count);
                a.end = old_position(a.end, seq_count, anim_count);
            }
            out.push_back({layout::kChunkTags[layout::kAnimChunk], andt(seq, stored, lsb)});
        } else {
            out.push_back({layout::kChunkTags[layout::kAnimChunk], andt(sequence, anims, lsb)});
        }
    }

    if (!gfx.empty()) out.push_back({layout::kChunkTags[layout::kGraphicsChunk], gfx});
    // The qualification is needed: inside Map, plain novc names the member string, which hides the
    // function.
    if (!novc.empty()) out.push_back({layout::kChunkTags[layout::kTextChunk], fmp::novc(novc)});

    for (int layer = 0; layer < layout::kLayers; ++layer) {
        const std::vector<int> &cells = layers[layer];
        // An empty layer gets no chunk at all, rather than one with an empty body.
        if (cells.empty()) continue;
        if (old) {
            std::vector<int> stored;
            stored.reserve(cells.size());
            for (int cell : cells) stored.push_back(old_cell(cell, h.block_rec_size));
            out.push_back({layer_tag(layer), layer_plain(stored, lsb)});
        } else {
            out.push_back({layer_tag(layer), layer_encode(cells, h.width, h.map_type, lsb)});
        }
    }

    // Added as given after everything else, even when a tag repeats one written above.
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}

Bytes Map::build() const {
    return form(chunks());
}

bool write_file(const std::string &path, const Bytes &bytes) {
    // Binary mode keeps newline bytes from being translated on systems that do so; an existing
    // file is emptied first.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the check below also catches a write that fails
    // only at that point, such as on a full disk.
    file.close();
    return !file.fail();
}

}  // namespace fmp

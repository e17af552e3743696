// The one decoder of FMP maps: the chunk loop, the chunk decoders, the checks
// that make a decoded map safe to use, and animation stepping.  The reader
// (fmp.h) decodes into its handles with it, the Allegro module into its
// globals; both fail with the same reasons and texts.  Internal.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fmp.h"
#include "fmp_layout.h"

namespace fmp::core {

// ---- Numbers in chunk bodies ----

// Chunk lengths are big-endian whatever the header says.
inline int32_t big_endian32(const unsigned char *p) {
    return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}
inline int read16(const unsigned char *p, bool lsb) {
    return int16_t(lsb ? p[1] << 8 | p[0] : p[0] << 8 | p[1]);
}
inline int32_t read32(const unsigned char *p, bool lsb) {
    if (!lsb) return big_endian32(p);
    return int32_t(uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
}

// A chunk's body: its bytes after the tag and length.
struct Body {
    const unsigned char *data;
    uint32_t size;
};
inline Body body_of(const unsigned char *chunk) {
    return {chunk + layout::kChunkHeaderSize,
            uint32_t(big_endian32(chunk + layout::kChunkLengthAt))};
}

// ---- Failures ----

// A failure's code and sentence, which says in one sentence what a user
// needs: what failed (the lead: the code's meaning, or one of the leads
// below), where (the chunk being decoded, if any) and the detail, as in
//     malformed map in chunk "BKDT" at byte 56: block records of 16 bytes, ...
// It never names the file, which the caller names first where it has one
// ("level.fmp: not an FMP map: the file is empty"), nor the code's name or
// number, which the code holds.
struct Error {
    int code = FMP_ERR_NONE;  // FMP_ERR_*: the reader's codes, and no one else's
    char text[512] = "";
    char chunk_tag[layout::kTagSize + 1] = "";  // printable form of the chunk's tag
    long long chunk_offset = -1;                // of that chunk in the form; -1: none

    // No failure, no text, no chunk.
    void clear();
    // Names the chunk being decoded in later texts; a null tag for none.
    void set_chunk(const unsigned char *tag, long long offset);
    // Sets the code and the sentence, led by the code's meaning (detail
    // printf-style, may be null).  Returns -1 so that callers can
    // `return error.fail(...)`.
    int fail(int code, const char *detail, ...) __attribute__((format(printf, 3, 4)));
    int vfail(int code, const char *detail, va_list args);
    // The same led by `lead`, for a failure that the code's meaning would
    // misname (a file that is no map fails as a malformed one does).
    int fail_as(int code, const char *lead, const char *detail, ...)
        __attribute__((format(printf, 4, 5)));
    int vfail_as(int code, const char *lead, const char *detail, va_list args);
    // The sentence alone, led by `lead` as fail_as has it, leaving the code:
    // for a caller's own failures, which no FMP_ERR_ code names.  Returns -1.
    int vdescribe(const char *lead, const char *detail, va_list args);
    // Sets the sentence alone (printf-style), leaving the code.  Returns -1.
    int explain(const char *format, ...) __attribute__((format(printf, 2, 3)));
    int vexplain(const char *format, va_list args);
};

// The printable form of a four-byte tag: '?' for a byte that is no
// printable ASCII or is a double quote.
void printable_tag(const unsigned char *tag, char (&out)[layout::kTagSize + 1]);
// The chunk that a sentence names, `tag` in printable form: 'chunk "BKDT"
// at byte 56', written to `out` (`size` bytes) as snprintf writes.
int chunk_place(char *out, size_t size, const char *tag, long long offset);

// The leads of the failures that share a code with others but not its
// meaning; maptool's own file failures use them too.
namespace lead {
inline constexpr const char *kNotAMap = "not an FMP map";           // FMP_ERR_READ
inline constexpr const char *kCutShort = "cut short";               // FMP_ERR_READ
inline constexpr const char *kCannotRead = "cannot read the file";  // FMP_ERR_READ
inline constexpr const char *kCannotOpen = "cannot open the file";  // FMP_ERR_OPEN's meaning
}  // namespace lead

// The failure for bytes that are no FMP container: `what` ("the file", "the
// data") is empty, or does not begin with "FORM", a length and "FMAP".
int not_a_map(const char *what, bool empty, Error &error);

// The failure for a chunk whose body the file or data ends inside.
int body_cut_short(long long announced, long long present, Error &error);

// ---- Chunk decoders ----

// A header's fields, read before any of them is stored.  The decoders of
// the other chunks read them from the header that came before.
struct Header {
    bool lsb = false;
    int type = 0, width = 0, height = 0, block_width = 0, block_height = 0, depth = 0;
    int record_size = 0, blocks = 0, graphics = 0;
    int gap_x = 0, gap_y = 0, stagger_x = 0, stagger_y = 0, click_mask = 0;
};
// Reads and checks a header body.
int read_header(Body c, Header &out, Error &error);

// What a header body holds beside the fields Header keeps, as it stands.
struct HeaderBody {
    int version = 0;
    int byte_order = 0;       // 1: little-endian
    bool gaps = false;        // the gaps and staggers are in the body
    bool click_mask = false;  // the click mask is in the body
};
// A header body's fields, unchecked, for read_header and for looking into
// a broken map: the body holds at least mphd::kMinSize bytes.  Without the
// gaps and staggers (all four) the gaps are the block size and the
// staggers 0; without the click mask it is 0.
void decode_header(Body c, Header &out, HeaderBody *body = nullptr);
// Whether a header body of `size` bytes (at least mphd::kMinSize) ends
// inside a field.
constexpr bool header_ends_inside_field(uint32_t size) {
    namespace mphd = layout::mphd;
    return (size > uint32_t(mphd::kGapsBegin) && size < uint32_t(mphd::kGapsEnd)) ||
           size == uint32_t(mphd::kGapsEnd + 1);
}

// A palette body long enough for 256 colours.
int check_palette(Body c, Error &error);

// Whether the header's block records fit in the body; then record i reads
// from c.data + i * record_size.
int check_blocks_chunk(Body c, const Header &h, Error &error);
void read_block(const unsigned char *record, const Header &h, fmp_block &out);

// Where an animation chunk keeps its sequence and records.
struct AnimChunk {
    uint32_t sequence_bytes = 0;  // the sequence, then the records from here
    int entries = 0;              // sequence entries
    int records = 0;              // records, the terminator included (first)
};
int find_anims(Body c, const Header &h, AnimChunk &out, Error &error);
int32_t read_sequence_entry(Body c, const Header &h, int entry);
// Record `i` (0: the terminator); works for any record type with the fields
// of fmp_anim.
template <class Anim>
void read_anim(Body c, const Header &h, const AnimChunk &a, int i, Anim &out) {
    namespace anim = layout::anim;
    const unsigned char *r = c.data + a.sequence_bytes + size_t(i) * anim::kSize;
    out.type = static_cast<signed char>(r[anim::kType]);
    out.delay = r[anim::kDelay];
    out.counter = static_cast<signed char>(r[anim::kCounter]);
    out.user = r[anim::kUser];
    int32_t *positions[] = {&out.cur, &out.start, &out.end};
    for (int k = 0; k < 3; ++k) {
        const int32_t value = read32(r + anim::kCurrent + 4 * k, h.lsb);
        *positions[k] = h.type == 0 ? int32_t((int64_t(value) + c.size) / 4) : value;
    }
}

// Whether a body can fill a layer of the header's size (checked before any
// memory is obtained for it), then the width x height cells into `cells`.
int check_layer_chunk(Body c, const Header &h, Error &error);
int decode_layer(Body c, const Header &h, int16_t *cells, Error &error);

// The zero-terminated text of a "NOVC" body into `out` (`size` bytes, all
// zero when the text does not fit).
int read_text(Body c, char *out, size_t size, Error &error);

// ---- Checks of a whole map ----

// The index of the first of `count` cells that names none of `blocks`
// records or `anims` animations (the terminator not counted), or `count`.
size_t find_bad_cell(const int16_t *cells, size_t count, int blocks, int anims);

// 0 when every cell of `layer` is sound, or -1 saying which is not: as a
// load failure (FMP_ERR_READ) or, with `text_only`, in the text alone.
int check_cells(const int16_t *cells, size_t count, int layer, int blocks, int anims,
                bool text_only, Error &error);

// A layer of `cells` cells on a map of the header's size.
int check_layer_size(int layer, size_t cells, const Header &h, Error &error);

// The header's block count against the records decoded.
int check_block_count(const Header &h, int decoded, Error &error);

// Graphic field `field` of block record `block`.
int check_graphic(int block, const char *field, long long index, bool optional, int graphics,
                  Error &error);
// The four graphic fields of a record, as fmp_block has them.
int check_block_graphics(int block, const long long (&fields)[4], int graphics, Error &error);

// Whether `held` bytes hold the header's graphics at `depth` bits (a byte a
// pixel at an unknown depth, which reads as 0).
int check_graphics_size(const Header &h, int depth, size_t held, Error &error);

// Every animation's sequence lies inside the sequence, including the start
// position that an empty one keeps showing, and names block records.
// `records` starts with the terminator.
template <class Anim>
int check_anims(const Anim *records, int count, const int32_t *sequence, int entries, int blocks,
                Error &error) {
    for (int i = 1; i < count; ++i) {
        const Anim &a = records[i];
        const int cell = i - count;  // the cell value that shows it
        if (a.start < 0 || a.start > a.end || a.end > entries || a.start >= entries)
            return error.fail(FMP_ERR_READ,
                              "animation %d runs from position %d to %d, the sequence has %d "
                              "entries",
                              cell, a.start, a.end, entries);
        for (int32_t p = a.start; p < (a.end > a.start + 1 ? a.end : a.start + 1); ++p) {
            const int block = sequence[p];
            if (block < 0 || block >= blocks)
                return error.fail(FMP_ERR_READ, "animation %d shows block %d, the map has %d", cell,
                                  block, blocks);
        }
    }
    return 0;
}

// The animations that cells can name among the `records` records of an
// animation chunk, kept terminator first from `first` (null: none): all but
// the terminator.  Cell -k names the k-th of them from the end.
template <class Anim>
constexpr int animation_count(const Anim *first, long long records) {
    return first && records > 1 ? int(records - 1) : 0;
}

// ---- Animation stepping ----
//
// Over records from `first` (the terminator) to `end`, walked from the last
// back to the terminator.  Positions are worked out in 64 bits: records
// that no load has checked may hold any values.

template <class Anim, class F>
void for_each_anim(Anim *first, Anim *end, F &&f) {
    if (!first) return;
    for (Anim *a = end - 1; a >= first && a->type != -1; --a) f(*a);
}

// Moves position c of record a, which runs from s to e - 1, one step.
template <class Anim>
void advance(Anim &a, int64_t s, int64_t e, int64_t &c) {
    switch (a.type) {
        case FMP_ANIM_LOOP_FWD:
            if (++c == e) c = s;
            break;
        case FMP_ANIM_LOOP_BACK:
            if (--c == s - 1) c = e - 1;
            break;
        case FMP_ANIM_ONCE:
            if (++c == e) c = s, a.type = FMP_ANIM_ONCE_DONE;
            break;
        case FMP_ANIM_ONCE_HOLD:
            if (c != e - 1) ++c;
            break;
        case FMP_ANIM_BOUNCE_FWD:
        case FMP_ANIM_BOUNCE_BACK_RETURN:
            if (++c == e) {
                c = e - 2;
                a.type = a.type == FMP_ANIM_BOUNCE_FWD ? FMP_ANIM_BOUNCE_FWD_RETURN
                                                       : FMP_ANIM_BOUNCE_BACK;
                if (c < s) ++c;
            }
            break;
        case FMP_ANIM_BOUNCE_FWD_RETURN:
        case FMP_ANIM_BOUNCE_BACK:
            if (--c == s - 1) {
                c = s + 1;
                a.type = a.type == FMP_ANIM_BOUNCE_FWD_RETURN ? FMP_ANIM_BOUNCE_FWD
                                                              : FMP_ANIM_BOUNCE_BACK_RETURN;
                if (c > e - 1) c = e - 1;
            }
            break;
    }
}

// Every record back to its starting state.
template <class Anim>
void init_anims(Anim *first, Anim *end) {
    for_each_anim(first, end, [](Anim &a) {
        switch (a.type) {
            case FMP_ANIM_BOUNCE_FWD_RETURN:
                a.type = FMP_ANIM_BOUNCE_FWD;
                break;
            case FMP_ANIM_BOUNCE_BACK_RETURN:
                a.type = FMP_ANIM_BOUNCE_BACK;
                break;
            case FMP_ANIM_ONCE_DONE:
                a.type = FMP_ANIM_ONCE;
                break;
        }
        const bool backward = a.type == FMP_ANIM_LOOP_BACK || a.type == FMP_ANIM_BOUNCE_BACK;
        a.cur = backward && a.start != a.end ? int32_t(int64_t(a.end) - 1) : a.start;
        a.counter = static_cast<signed char>(a.delay);
    });
}

// One tick of every record.
template <class Anim>
void update_anims(Anim *first, Anim *end) {
    for_each_anim(first, end, [](Anim &a) {
        if (a.type == FMP_ANIM_NONE) return;
        a.counter = static_cast<signed char>(a.counter - 1);
        if (a.counter >= 0) return;
        a.counter = static_cast<signed char>(a.delay);
        const int64_t s = a.start, e = a.end;
        int64_t c = a.cur;
        if (s == e) return;
        advance(a, s, e, c);
        a.cur = int32_t(c);
    });
}

// ---- The container ----

// Whether 12 bytes are "FORM", a length and "FMAP".
bool begins_a_map(const unsigned char *head);
// The bytes of a form from its "FORM" on, by the length at `length`.
inline long long form_total(const unsigned char *length) {
    return static_cast<long long>(layout::kChunkHeaderSize) + uint32_t(big_endian32(length));
}
inline bool tag_is(const unsigned char *chunk, const char *tag) {
    return std::memcmp(chunk, tag, layout::kTagSize) == 0;
}

// A file that ends `got` bytes into the chunk header at `offset`: cut there,
// or cut exactly at the end of the chunk before.
int ends_before_header(long long got, long long offset, Error &error);
// What ends_before_header says after its lead, written to `out` (`size`
// bytes) as snprintf writes.
int ended_before_header(char *out, size_t size, long long got, long long offset);

// Where the chunks of an image in memory may reach: the end of the form
// (a caller's buffer, whose size only the form length tells), or the end of
// the bytes a file held (a chunk may then carry the form past its length, as
// when the file is read chunk by chunk).
enum class Bound { kForm, kFile };

// The chunks of an image in memory: `first` is the first chunk, and
// `available` bytes lie from there on (with Bound::kForm: the form's).
// next(offset) gives the whole chunk at `offset`, or null after failing
// with the reason; drop() lets go of the chunk once it is decoded.
class MemoryChunks {
  public:
    MemoryChunks(const unsigned char *first, long long available, Bound bound, Error &error)
        : at_(first), available_(available), bound_(bound), error_(error) {}
    const unsigned char *next(long long offset);
    void drop() {}

  private:
    const unsigned char *at_;
    long long available_;
    Bound bound_;
    Error &error_;
};

// Whether a chunk is read by the header's numbers: the block records,
// animations, graphics and layers.
bool read_by_header(const unsigned char *chunk);

// Hands each chunk of a form (`total` bytes, the container header included)
// to decode(chunk), which returns 0 or -1 after failing, with the chunk
// named in the error's texts meanwhile.  A chunk read by the header's
// numbers before any header fails: the numbers would be a previous map's
// (or none).  Returns 0 when every chunk decoded.
template <class Chunks, class Decode>
int chunk_loop(Chunks &chunks, long long total, Error &error, Decode &&decode) {
    constexpr long long kFormHeader = layout::kFormHeaderSize;
    constexpr long long kChunkHeader = layout::kChunkHeaderSize;
    long long offset = kFormHeader;
    bool header = false;
    for (long long remaining = total - kFormHeader; remaining > 0;) {
        const unsigned char *chunk = chunks.next(offset);
        if (!chunk) return -1;
        error.set_chunk(chunk, offset);
        if (!header && read_by_header(chunk))
            return error.fail(FMP_ERR_READ, "the chunk comes before the map's header (\"%s\")",
                              layout::kChunkTags[layout::kHeaderChunk]);
        header = header || tag_is(chunk, layout::kChunkTags[layout::kHeaderChunk]);
        const int result = decode(chunk);
        error.set_chunk(nullptr, -1);
        const long long length =
            kChunkHeader + uint32_t(big_endian32(chunk + layout::kChunkLengthAt));
        chunks.drop();
        if (result != 0) return -1;
        remaining -= length;
        offset += length;
    }
    return 0;
}

// ---- Pixels and colours ----

// The depths the format knows, and the bytes a pixel takes at each.
constexpr bool known_depth(int depth) {
    return depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
}
constexpr int bytes_per_pixel(int depth) {
    return (depth + 1) / 8;
}
// The bytes a pixel of a file's graphics takes: at an unknown depth still a
// byte each (the pixels all read as 0), so that a header of a few bytes
// cannot ask for terabytes of converted graphics.
constexpr int file_bytes_per_pixel(int depth) {
    return known_depth(depth) ? bytes_per_pixel(depth) : 1;
}

// A 5-bit component widened to 8 bits (31 gives 255), and a 6-bit one.
constexpr int expand5(int v) {
    return v << 3 | v >> 2;
}
constexpr int expand6(int v) {
    return v << 2 | v >> 4;
}

}  // namespace fmp::core

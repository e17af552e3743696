/*
 * Rebuilds a complete FMP file in memory from an open map. The chunk list of the map's own file is
 * walked first: chunks with an unrecognised tag are copied raw, while a known kind is encoded at
 * the first place it occurs. A second pass then offers every known kind and layer again, and flags
 * shared by both passes keep anything from being written twice, so a Saver serves a single run.
 * The form header is put in front at the end, because it needs the finished length. A value the
 * requested map type cannot hold stops the save through the shared error.
 */
#include "save.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>

#include "layer_encode.h"

namespace fmp::save {

namespace {

using namespace fmp::layout;
using Bytes = std::vector<std::uint8_t>;

// Overwrites two bytes that must already exist in `out`, keeping the low 16 bits of `v`. 0x1234 is
// stored as 12 34, or as 34 12 with `lsb`; -1 becomes FF FF.
void put16_at(Bytes &out, size_t at, int v, bool lsb) {
    const auto u = std::uint16_t(v);
    out[at + (lsb ? 0 : 1)] = std::uint8_t(u & 0xff);
    out[at + (lsb ? 1 : 0)] = std::uint8_t(u >> 8);
}

// The cast keeps the low 32 bits, so 64-bit results have to pass fits_long first. -40 becomes FF
// FF FF D8, reversed with `lsb`.
void put32_at(Bytes &out, size_t at, std::int64_t v, bool lsb) {
    const auto u = std::uint32_t(v);
    for (int k = 0; k < 4; ++k) out[at + size_t(lsb ? k : 3 - k)] = std::uint8_t(u >> (8 * k));
}

// Offsets are worked out in 64 bits so that this test sees their true value before put32_at cuts
// them to 32.
bool fits_long(std::int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}

// The buffer grows first because put32_at only writes over bytes that are there.
void put32(Bytes &out, std::int64_t v, bool lsb) {
    out.resize(out.size() + 4);
    put32_at(out, out.size() - 4, v, lsb);
}

// The length is big-endian whatever byte order the form asks for, since that choice covers chunk
// bodies alone. It counts the body without the tag and the length field, and no padding follows an
// odd body.
void put_chunk(Bytes &out, std::string_view tag, const Bytes &body) {
    for (const char c : tag.substr(0, kTagSize)) out.push_back(std::uint8_t(c));
    const auto n = std::uint32_t(body.size());
    for (int k = 3; k >= 0; --k) out.push_back(std::uint8_t(n >> (8 * k)));
    out.insert(out.end(), body.begin(), body.end());
}

// What the chunk at `place` is to a save: one the reader interprets (and
// which), or one kept as it is.
enum class Kind { kHeader, kPalette, kBlocks, kAnims, kGraphics, kText, kLayer, kKept };

// `layer` is an index into the layer tags and the map's layers when the kind is kLayer, and -1
// otherwise.
struct Sort {
    Kind kind;
    int layer = -1;
};

// Needs a whole tag to be readable at `chunk`. The fixed tags are tried before the layer tags, and
// whatever matches neither is kept.
Sort sort_of(const unsigned char *chunk) {
    const std::pair<ChunkKind, Kind> kinds[] = {
        {kHeaderChunk, Kind::kHeader},     {kPaletteChunk, Kind::kPalette},
        {kBlockChunk, Kind::kBlocks},      {kAnimChunk, Kind::kAnims},
        {kGraphicsChunk, Kind::kGraphics}, {kTextChunk, Kind::kText}};
    for (const auto &[tag, kind] : kinds)
        if (core::tag_is(chunk, kChunkTags[tag])) return {kind};
    for (int layer = 0; layer < kLayers; ++layer)
        if (core::tag_is(chunk, kLayerTags[layer])) return {Kind::kLayer, layer};
    return {Kind::kKept};
}

// Holds references to the map and the error and views into the map's file bytes, so all of them
// must outlive it.
class Saver {
  public:
    Saver(const fmp_map &map, const Form &form, core::Error &error)
        : map_(map), h_(map.header), form_(form), error_(error) {
        for (size_t i = 0; i < map.chunks.size(); ++i) {
            const Kind kind = sort_of(map.bytes.data() + map.chunks[i].offset).kind;
            // first_ and last_ have slots only for the kinds declared before kLayer; these two
            // would index past their end.
            if (kind == Kind::kLayer || kind == Kind::kKept) continue;
            if (!first_[size_t(kind)]) first_[size_t(kind)] = chunk_body(i);
            last_[size_t(kind)] = chunk_body(i);
        }
    }

    int run(Bytes &out);

  private:
    // The body of the first and of the last chunk of `kind` the file had.
    std::optional<core::Body> first_body(Kind kind) const { return first_[size_t(kind)]; }
    std::optional<core::Body> last_body(Kind kind) const { return last_[size_t(kind)]; }
    int emit(Sort sort, Bytes &chunks);
    int header_body(Bytes &body);
    int blocks_body(Bytes &body);
    int anims_body(Bytes &body);
    int layer_body(int layer, Bytes &body);
    // The step between graphics in a map type 0 block record, which stores byte offsets. Casting
    // the first factor makes the whole product 64-bit.
    std::int64_t graphic_bytes() const {
        return std::int64_t(h_.block_width) * h_.block_height * core::bytes_per_pixel(h_.depth);
    }
    core::Body chunk_body(size_t i) const {
        return core::body_of(map_.bytes.data() + map_.chunks[i].offset);
    }

    const fmp_map &map_;
    const core::Header &h_;
    const Form form_;
    core::Error &error_;
    // Empty where the file had no chunk of that kind, which emit takes as the sign to fall back on
    // the map's own fields.
    std::array<std::optional<core::Body>, size_t(Kind::kLayer)> first_, last_;
    // Indexed by kind and by layer number; an entry set here means that kind has had its turn,
    // even if nothing was written for it.
    std::array<bool, int(Kind::kKept)> done_{};
    std::array<bool, kLayers> layer_done_{};
};

Bytes copy_of(const std::optional<core::Body> &body) {
    return body ? Bytes(body->data, body->data + body->size) : Bytes{};
}

// Patches the known fields into the file's last header body, so bytes that no line here names come
// through unchanged.
int Saver::header_body(Bytes &body) {
    namespace m = mphd;
    const std::optional<core::Body> was = last_body(Kind::kHeader);
    body = copy_of(was);
    // A short body is filled up with zeros so that every fixed offset below lies inside it; a
    // longer one keeps its full length.
    if (body.size() < size_t(m::kClickMaskEnd)) body.resize(size_t(m::kClickMaskEnd), 0);
    if (!was) body[m::kVersion] = 1;
    // Must agree with the order put16_at uses for the fields below, so both take form_.lsb.
    body[m::kByteOrder] = form_.lsb ? 1 : 0;
    body[m::kMapType] = std::uint8_t(form_.map_type);
    const std::pair<int, int> fields[] = {{m::kWidth, h_.width},
                                          {m::kHeight, h_.height},
                                          {m::kBlockWidth, h_.block_width},
                                          {m::kBlockHeight, h_.block_height},
                                          {m::kDepth, h_.depth},
                                          {m::kRecordSize, h_.record_size},
                                          {m::kBlockCount, h_.blocks},
                                          {m::kGraphicCount, h_.graphics},
                                          {m::kGapX, h_.gap_x},
                                          {m::kGapY, h_.gap_y},
                                          {m::kStaggerX, h_.stagger_x},
                                          {m::kStaggerY, h_.stagger_y},
                                          {m::kClickMask, h_.click_mask}};
    for (const auto &[at, value] : fields) put16_at(body, size_t(at), value, form_.lsb);
    return 0;
}

int Saver::blocks_body(Bytes &body) {
    const size_t record = size_t(h_.record_size);
    const size_t size = record * map_.blocks.size();
    const std::optional<core::Body> was = last_body(Kind::kBlocks);
    // An old body that is long enough is reused, which keeps record bytes not written below and
    // anything after the last record. With 3 records of 32 bytes, a body of 100 keeps its last 4
    // bytes; one of 90 is replaced by 96 zeros.
    body = was && was->size >= size ? copy_of(was) : Bytes(size, 0);
    // Map type 0 stores a graphic as a byte offset and the other types store its number. For 16 by
    // 16 graphics at 2 bytes a pixel the unit is 512, so graphic 3 is written as 1536, or else as
    // 3.
    const std::int64_t unit = form_.map_type == 0 ? graphic_bytes() : 1;
    for (size_t i = 0; i < map_.blocks.size(); ++i) {
        const fmp_block &b = map_.blocks[i];
        const size_t at = i * record;
        const std::int64_t graphics[4] = {b.bg, b.fg, b.fg2, b.fg3};
        for (int k = 0; k < 4; ++k) {
            const std::int64_t value = graphics[k] * unit;
            if (!fits_long(value))
                return error_.fail(FMP_ERR_READ,
                                   "map type 0 cannot hold block %zu: graphic %lld lies %lld bytes "
                                   "in, past what a long holds",
                                   i, static_cast<long long>(graphics[k]),
                                   static_cast<long long>(value));
            put32_at(body, at + size_t(block::kBackground + 4 * k), value, form_.lsb);
        }
        put32_at(body, at + block::kUser1, b.user1, form_.lsb);
        put32_at(body, at + block::kUser2, b.user2, form_.lsb);
        put16_at(body, at + block::kUser3, b.user3, form_.lsb);
        put16_at(body, at + block::kUser4, b.user4, form_.lsb);
        body[at + block::kUser5] = b.user5;
        body[at + block::kUser6] = b.user6;
        body[at + block::kUser7] = b.user7;
        body[at + block::kFlags] = b.flags;
    }
    return 0;
}

// The body is the sequence table followed by the animation records. The records are prepared in a
// copy because init_anims sets them to their starting state and the map itself must not change.
int Saver::anims_body(Bytes &body) {
    std::vector<fmp_anim> anims = map_.anims;  // the terminator first
    core::init_anims(anims.data(), anims.data() + anims.size());
    const bool old = form_.map_type == 0;
    body.clear();
    for (size_t i = 0; i < map_.sequence.size(); ++i) {
        // Map type 0 holds the byte offset of the block's record: block 5 with 32-byte records is
        // stored as 160.
        const std::int64_t entry = map_.sequence[i] * std::int64_t(old ? h_.record_size : 1);
        if (!fits_long(entry))
            return error_.fail(FMP_ERR_READ,
                               "map type 0 cannot hold sequence entry %zu: block %d lies past "
                               "what a long holds",
                               i, map_.sequence[i]);
        put32(body, entry, form_.lsb);
    }
    // The length of the finished body, taken while it holds the sequence alone. It has to be known
    // before the first record, because map type 0 positions are measured from the body's end.
    const std::int64_t size = std::int64_t(body.size()) + std::int64_t(anims.size()) * anim::kSize;
    for (const fmp_anim &a : anims) {
        body.push_back(std::uint8_t(a.type));
        body.push_back(a.delay);
        body.push_back(std::uint8_t(a.counter));
        body.push_back(a.user);
        for (const std::int32_t position : {a.cur, a.start, a.end}) {
            // A position counts 4-byte sequence entries from the start. With 4 entries and 2
            // records of 16 bytes the size is 48, so position 2 is stored as 4 * 2 - 48 = -40 at
            // map type 0 and as 2 otherwise.
            const std::int64_t value = old ? 4 * std::int64_t(position) - size : position;
            if (!fits_long(value))
                return error_.fail(FMP_ERR_READ,
                                   "map type 0 cannot hold animation position %d: its byte "
                                   "offset lies past what a long holds",
                                   position);
            put32(body, value, form_.lsb);
        }
    }
    return 0;
}

// The encoder only explains itself in `why`; the layer number and map type are added here.
int Saver::layer_body(int layer, Bytes &body) {
    const encode::LayerForm form{h_.width, h_.height, form_.map_type, form_.lsb, h_.record_size};
    std::string why;
    if (encode::encode_layer(map_.layers[size_t(layer)], form, body, why)) return 0;
    return error_.fail(FMP_ERR_READ, "layer %d cannot be saved at map type %d: %s", layer,
                       form_.map_type, why.c_str());
}

// Appends the chunk of `sort` as the map holds it now, once for each kind.
int Saver::emit(Sort sort, Bytes &chunks) {
    if (sort.kind == Kind::kLayer) {
        // A layer the handle does not hold is passed over without an error, even where the file
        // had a chunk for it.
        if (layer_done_[size_t(sort.layer)] || !map_.has_layer[size_t(sort.layer)]) return 0;
        layer_done_[size_t(sort.layer)] = true;
        Bytes body;
        if (layer_body(sort.layer, body) != 0) return -1;
        put_chunk(chunks, kLayerTags[sort.layer], body);
        return 0;
    }
    // Kept chunks must not get here, as done_ has no slot for them; run copies those itself.
    if (done_[size_t(sort.kind)]) return 0;
    done_[size_t(sort.kind)] = true;
    Bytes body;
    switch (sort.kind) {
        case Kind::kHeader:
            // A form of other chunks alone opens as an empty map with no
            // header, and stays one: a header of its zeros would not open.
            if (!last_body(Kind::kHeader) && h_.block_width == 0) return 0;
            if (header_body(body) != 0) return -1;
            put_chunk(chunks, kChunkTags[kHeaderChunk], body);
            return 0;
        case Kind::kPalette:
            // The file's own chunk wins and is copied at its full length, whatever its size; the
            // map's palette serves only when the file had none.
            if (last_body(Kind::kPalette))
                body = copy_of(last_body(Kind::kPalette));
            else if (map_.has_palette)
                body.assign(map_.palette, map_.palette + kPaletteSize);
            else
                return 0;
            put_chunk(chunks, kChunkTags[kPaletteChunk], body);
            return 0;
        case Kind::kBlocks:
            // A block chunk without a single record is still written if the file had one.
            if (map_.blocks.empty() && !last_body(Kind::kBlocks)) return 0;
            if (blocks_body(body) != 0) return -1;
            put_chunk(chunks, kChunkTags[kBlockChunk], body);
            return 0;
        case Kind::kAnims:
            if (map_.anims.empty()) return 0;
            if (anims_body(body) != 0) return -1;
            put_chunk(chunks, kChunkTags[kAnimChunk], body);
            return 0;
        case Kind::kGraphics: {
            // The first graphics chunk is the one the reader takes.
            body = copy_of(first_body(Kind::kGraphics));
            // An empty body counts as no chunk, and the graphics then come from the map's memory:
            // 10 graphics of 16 by 16 at 2 bytes a pixel make 5120 bytes.
            if (body.empty() && map_.graphics && h_.graphics > 0)
                body.assign(map_.graphics,
                            map_.graphics + size_t(h_.graphics) * size_t(h_.block_width) *
                                                size_t(h_.block_height) *
                                                size_t(core::file_bytes_per_pixel(h_.depth)));
            if (body.empty()) return 0;
            put_chunk(chunks, kChunkTags[kGraphicsChunk], body);
            return 0;
        }
        case Kind::kText:
            // Text taken from the map is stored with its closing zero, hence the + 1.
            if (last_body(Kind::kText))
                body = copy_of(last_body(Kind::kText));
            else if (map_.text[0])
                body.assign(map_.text, map_.text + std::strlen(map_.text) + 1);
            else
                return 0;
            put_chunk(chunks, kChunkTags[kTextChunk], body);
            return 0;
        // Not reached for layers, which return above; listed so that the switch covers each Kind.
        case Kind::kLayer:
        case Kind::kKept:
            return 0;
    }
    return 0;
}

int Saver::run(Bytes &out) {
    Bytes chunks;
    // The first chunk of a kind fixes the place and later ones add nothing: header, palette,
    // header is saved as header, palette.
    for (const fmp_map::ChunkPlace &place : map_.chunks) {
        const unsigned char *chunk = map_.bytes.data() + place.offset;
        const Sort sort = sort_of(chunk);
        if (sort.kind == Kind::kKept)
            chunks.insert(chunks.end(), chunk, chunk + place.size);
        else if (emit(sort, chunks) != 0)
            return -1;
    }
    // What the map holds that its file had no chunk for.
    for (const Kind kind :
         {Kind::kHeader, Kind::kPalette, Kind::kText, Kind::kBlocks, Kind::kAnims, Kind::kGraphics})
        if (emit({kind}, chunks) != 0) return -1;
    for (int layer = 0; layer < kLayers; ++layer)
        if (emit({Kind::kLayer, layer}, chunks) != 0) return -1;
    out.clear();
    for (const char c : std::string_view(kFormTag, kTagSize)) out.push_back(std::uint8_t(c));
    // Counts the form type and the chunks, but neither the form tag nor this length field: 100
    // bytes of chunks give 104.
    const auto length = std::uint32_t(kTagSize + chunks.size());
    for (int k = 3; k >= 0; --k) out.push_back(std::uint8_t(length >> (8 * k)));
    for (const char c : std::string_view(kFormType, kTagSize)) out.push_back(std::uint8_t(c));
    out.insert(out.end(), chunks.begin(), chunks.end());
    return 0;
}

}  // namespace

// A failed run has already filled in `error`, so it only falls through to the clearing below.
// Running out of memory is caught here and takes the same way out.
int serialize(const fmp_map &map, const Form &form, std::vector<std::uint8_t> &out,
              core::Error &error) {
    try {
        Saver saver(map, form, error);
        if (saver.run(out) == 0) return 0;
    } catch (const std::bad_alloc &) {
        error.fail(FMP_ERR_OUTOFMEM, nullptr);
    }
    out.clear();
    return -1;
}

}  // namespace fmp::save

// The walk over a map file that never fails, with the decoders' layout,
// header decoding and texts.
#include "survey.h"

#include "core.h"

namespace fmp::survey {

namespace {

using namespace fmp::layout;

// Signed 64-bit, so that adding a chunk length of up to 4294967295 to an offset cannot wrap.
constexpr std::int64_t kFormHeader = kFormHeaderSize;
constexpr std::int64_t kChunkHeader = kChunkHeaderSize;

// The caller makes sure that a whole tag lies at `offset`. The explicit length keeps zero bytes in
// the tag.
std::string tag_at(Bytes file, std::int64_t offset) {
    return std::string(reinterpret_cast<const char *>(file.data() + offset), kTagSize);
}

// Unsigned, so that a length with its top bit set reads as a large number and not as a negative
// one.
std::uint32_t length_at(Bytes file, std::int64_t offset) {
    return std::uint32_t(core::big_endian32(file.data() + offset));
}

// Tag bytes come straight from the file, so they pass through printable_tag before they go into a
// message.
std::string place_of(const Chunk &chunk) {
    char tag[kTagSize + 1];
    core::printable_tag(reinterpret_cast<const unsigned char *>(chunk.tag.data()), tag);
    char place[64];
    core::chunk_place(place, sizeof place, tag, chunk.offset);
    return place;
}

std::string quoted(const char *tag) {
    return std::string("\"") + tag + "\"";
}

// "FORM", length, "FMAP"; false when they are not there.
bool read_form_header(Bytes file, Container &c) {
    // Returns at once, since the tag checks below would read past the end of so short a file.
    if (file.size() < size_t(kFormHeader)) {
        c.problems.push_back("the file holds " + std::to_string(file.size()) +
                             " bytes, fewer than the " + std::to_string(kFormHeader) + " of " +
                             quoted(kFormTag) + ", a length and " + quoted(kFormType));
        return false;
    }
    // Both tags are tested before giving up, so a file with two wrong tags gets two problems.
    if (!core::tag_is(file.data(), kFormTag))
        c.problems.push_back("the file does not begin with " + quoted(kFormTag));
    if (!core::tag_is(file.data() + kFormTypeAt, kFormType))
        c.problems.push_back("bytes " + std::to_string(kFormTypeAt) + " to " +
                             std::to_string(kFormTypeAt + kTagSize - 1) + " are not " +
                             quoted(kFormType));
    if (!c.problems.empty()) return false;
    c.form_length = length_at(file, kFormLengthAt);
    c.end = core::form_total(file.data() + kFormLengthAt);
    const auto size = std::int64_t(file.size());
    // A form longer than the file is a problem but no reason to stop: the chunks that are present
    // can still be walked.
    if (c.end > size)
        c.problems.push_back("the form length " + std::to_string(c.form_length) + " announces " +
                             std::to_string(c.end) + " bytes, the file holds " +
                             std::to_string(size));
    return true;
}

// The chunk at `offset`; false when the walk cannot go on past it.
bool read_chunk(Bytes file, std::int64_t offset, Container &c) {
    const auto size = std::int64_t(file.size());
    // Too few bytes are left for a tag and a length, so no chunk is listed, only the problem.
    if (offset + kChunkHeader > size) {
        char why[128];
        core::ended_before_header(why, sizeof why, size - offset, offset);
        c.problems.push_back(why);
        return false;
    }
    Chunk chunk{tag_at(file, offset), offset, length_at(file, offset + kChunkLengthAt)};
    const std::int64_t end = offset + kChunkHeader + chunk.length;
    // A chunk cut off by the file's end is still listed, marked as not whole. find_last passes
    // over it and body_of gives null for it.
    chunk.whole = end <= size;
    c.chunks.push_back(chunk);
    if (!chunk.whole) {
        c.problems.push_back(place_of(chunk) + ": its body of " + std::to_string(chunk.length) +
                             " bytes reaches past the end of the file, which holds " +
                             std::to_string(size - offset - kChunkHeader) + " of them");
        return false;
    }
    // The bytes are there, so the chunk stays whole and counts; the walk then ends by itself
    // because nothing remains of the form.
    if (end > c.end)
        c.problems.push_back(place_of(chunk) + ": its body reaches past the form's end at byte " +
                             std::to_string(c.end));
    return true;
}

// The result points into `container.chunks` and holds only while that vector is left unchanged.
const Chunk *find_last(const Container &container, const char *tag) {
    const Chunk *found = nullptr;
    for (const Chunk &chunk : container.chunks)
        if (chunk.whole && chunk.tag == tag) found = &chunk;
    return found;
}

// The decoders decode every header chunk over the one before it: several
// are harmless, and the last one counts.
void note_headers(Container &c) {
    const char *tag = kChunkTags[kHeaderChunk];
    int count = 0;
    for (const Chunk &chunk : c.chunks) count += chunk.whole && chunk.tag == tag;
    if (count > 1)
        c.notes.push_back("the file holds " + std::to_string(count) + " " + quoted(tag) +
                          " chunks: each replaces the header before it, so the one at byte " +
                          std::to_string(find_last(c, tag)->offset) + " counts");
}

// For whole chunks only: otherwise the pointer is null while the length is not.
core::Body whole_body(Bytes file, const Chunk &chunk) {
    return {body_of(file, chunk), chunk.length};
}

}  // namespace

// Never fails: what is wrong goes into `problems`, what is merely odd into `notes`, and the chunks
// found so far are returned either way. A walk that breaks off returns before the notes are added.
Container walk(Bytes file) {
    Container c;
    c.is_fmp = read_form_header(file, c);
    if (!c.is_fmp) return c;
    std::int64_t offset = kFormHeader;
    // Driven by the form's announced end, not by the file's size. With an end of 112 and a 12-byte
    // form header, 100 bytes remain, and one chunk with a body of 92 and its 8-byte header uses
    // them up. Even an empty chunk takes its header's size, so the loop always moves on.
    for (std::int64_t remaining = c.end - kFormHeader; remaining > 0;) {
        if (!read_chunk(file, offset, c)) return c;
        const std::int64_t length = kChunkHeader + c.chunks.back().length;
        offset += length;
        remaining -= length;
    }
    // `offset` now stands just after the last chunk, so this also covers bytes added behind the
    // form.
    if (offset < std::int64_t(file.size()))
        c.notes.push_back("the " + std::to_string(std::int64_t(file.size()) - offset) +
                          " bytes from byte " + std::to_string(offset) + " on are not read");
    note_headers(c);
    return c;
}

// A pointer into `file` with `chunk.length` readable bytes, valid as long as the file's bytes are.
const unsigned char *body_of(Bytes file, const Chunk &chunk) {
    return chunk.whole ? file.data() + chunk.offset + kChunkHeader : nullptr;
}

// Decodes the last whole header chunk. `why_not` may be null, and it is written only when no
// header is returned.
std::optional<Header> header(Bytes file, const Container &container, std::string *why_not) {
    const auto fail = [&](const std::string &why) -> std::optional<Header> {
        if (why_not) *why_not = why;
        return std::nullopt;
    };
    const char *tag = kChunkTags[kHeaderChunk];
    const Chunk *chunk = find_last(container, tag);
    if (!chunk) return fail("there is no whole " + quoted(tag) + " chunk");
    // Decoding needs the first fields to be present; a shorter body is refused here, with no
    // return to an earlier header chunk.
    if (chunk->length < std::uint32_t(mphd::kMinSize))
        return fail("the " + quoted(tag) + " body holds " + std::to_string(chunk->length) +
                    " bytes, fewer than the " + std::to_string(mphd::kMinSize) +
                    " of its first fields");
    core::Header fields;
    core::HeaderBody body;
    // `fields` receives the values as the reader uses them, `body` what else the report needs to
    // know about the chunk, such as whether the gaps were in it.
    core::decode_header(whole_body(file, *chunk), fields, &body);
    Header h;
    h.tag = chunk->tag;
    h.size = chunk->length;
    h.version = body.version;
    h.byte_order_flag = body.byte_order;
    h.map_type = fields.type;
    h.width = fields.width, h.height = fields.height;
    h.block_width = fields.block_width, h.block_height = fields.block_height;
    h.depth = fields.depth, h.record_size = fields.record_size;
    h.blocks = fields.blocks, h.graphics = fields.graphics;
    h.gaps_in_file = body.gaps;
    h.gap_x = fields.gap_x, h.gap_y = fields.gap_y;
    h.stagger_x = fields.stagger_x, h.stagger_y = fields.stagger_y;
    h.click_mask_in_file = body.click_mask;
    h.click_mask = fields.click_mask;
    // Such a header is still returned, with the problem noted beside its values.
    if (core::header_ends_inside_field(h.size))
        h.problem = "a body of " + std::to_string(h.size) + " bytes ends inside a field";
    return h;
}

// Gives at least kPaletteSize readable bytes inside `file`, or null. Only the last whole palette
// chunk is considered: if it is too short, an earlier one does not stand in for it.
const unsigned char *palette(Bytes file, const Container &container) {
    const Chunk *chunk = find_last(container, kChunkTags[kPaletteChunk]);
    if (!chunk || chunk->length < std::uint32_t(kPaletteSize)) return nullptr;
    return body_of(file, *chunk);
}

}  // namespace fmp::survey

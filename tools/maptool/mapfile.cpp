#include "mapfile.h"

#include <allegro.h>

#include <cerrno>
#include <cstring>

#include "core.h"
#include "errors.h"
#include "fmp_layout.h"
#include "input_file.h"

namespace maptool {

namespace {

using namespace fmp::layout;

constexpr std::int64_t kFormHeader = kFormHeaderSize;
constexpr std::int64_t kChunkHeader = kChunkHeaderSize;

std::uint32_t big_endian32(const unsigned char *p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

PACKFILE *open_like_the_loader(const std::string &path, bool &packed) {
    PACKFILE *file = pack_fopen(path.c_str(), "rp");
    packed = file != nullptr;
    if (!file) file = pack_fopen(path.c_str(), "r");
    return file;
}

std::string tag_text(const Bytes &file, std::int64_t offset) {
    return std::string(reinterpret_cast<const char *>(file.data() + offset), kTagSize);
}

std::string chunk_name(const ChunkEntry &chunk) {
    std::string tag;
    for (const char c : chunk.tag) {
        const auto code = static_cast<unsigned char>(c);
        tag += code >= 0x20 && code < 0x7F && c != '"' ? c : '?';
    }
    return "chunk \"" + tag + "\" at byte " + std::to_string(chunk.offset);
}

// "FORM", length, "FMAP"; false when they are not there.
bool read_form_header(const Bytes &file, Container &c) {
    const std::string form_tag = kFormTag, form_type = kFormType;
    if (file.size() < size_t(kFormHeader)) {
        c.problems.push_back("the file holds " + std::to_string(file.size()) +
                             " bytes, fewer than the " + std::to_string(kFormHeader) + " of \"" +
                             form_tag + "\", a length and \"" + form_type + "\"");
        return false;
    }
    if (tag_text(file, 0) != form_tag)
        c.problems.push_back("the file does not begin with \"" + form_tag + "\"");
    if (tag_text(file, kFormTypeAt) != form_type)
        c.problems.push_back("bytes " + std::to_string(kFormTypeAt) + " to " +
                             std::to_string(kFormTypeAt + kTagSize - 1) + " are not \"" +
                             form_type + "\"");
    if (!c.problems.empty()) return false;
    c.form_length = big_endian32(file.data() + kFormLengthAt);
    c.end = kChunkHeader + std::int64_t(c.form_length);
    const auto size = std::int64_t(file.size());
    if (c.end > size)
        c.problems.push_back("the form length " + std::to_string(c.form_length) + " announces " +
                             std::to_string(c.end) + " bytes, the file holds " +
                             std::to_string(size));
    return true;
}

// The chunk at `offset`; false when the walk cannot go on past it.
bool read_chunk(const Bytes &file, std::int64_t offset, Container &c) {
    const auto size = std::int64_t(file.size());
    if (offset + kChunkHeader > size) {
        c.problems.push_back(offset >= size ? "the file ends at byte " + std::to_string(offset) +
                                                  ", where the form length announces another chunk"
                                            : "the file ends inside the chunk header at byte " +
                                                  std::to_string(offset));
        return false;
    }
    ChunkEntry chunk{tag_text(file, offset), offset,
                     big_endian32(file.data() + offset + kChunkLengthAt)};
    const std::int64_t end = offset + kChunkHeader + chunk.length;
    chunk.whole = end <= size;
    c.chunks.push_back(chunk);
    if (!chunk.whole) {
        c.problems.push_back(chunk_name(chunk) + ": its body of " + std::to_string(chunk.length) +
                             " bytes reaches past the end of the file, which holds " +
                             std::to_string(size - offset - kChunkHeader) + " of them");
        return false;
    }
    if (end > c.end)
        c.problems.push_back(chunk_name(chunk) + ": its body reaches past the form's end at byte " +
                             std::to_string(c.end));
    return true;
}

// The loader decodes every "MPHD" chunk over the one before it: several are
// harmless, and the last one counts.
void note_headers(Container &c) {
    const std::string tag = kChunkTags[kHeaderChunk];
    int count = 0;
    for (const ChunkEntry &chunk : c.chunks) count += chunk.whole && chunk.tag == tag;
    if (count > 1)
        c.notes.push_back("the file holds " + std::to_string(count) + " \"" + tag +
                          "\" chunks: each replaces the header before it, so the one at byte " +
                          std::to_string(find_last(c, tag)->offset) + " counts");
}

int short_at(const unsigned char *p, bool little_endian) {
    const unsigned v = little_endian ? (p[1] << 8 | p[0]) : (p[0] << 8 | p[1]);
    return static_cast<std::int16_t>(v);
}

void read_header_fields(const unsigned char *body, Header &h) {
    h.version = body[mphd::kVersion];
    h.byte_order_flag = body[mphd::kByteOrder];
    h.map_type = body[mphd::kMapType];
    const bool le = h.little_endian();
    auto field = [&](int offset) { return short_at(body + offset, le); };
    h.width = field(mphd::kWidth), h.height = field(mphd::kHeight);
    h.block_width = field(mphd::kBlockWidth), h.block_height = field(mphd::kBlockHeight);
    h.depth = field(mphd::kDepth), h.record_size = field(mphd::kRecordSize);
    h.blocks = field(mphd::kBlockCount), h.graphics = field(mphd::kGraphicCount);
    h.gaps_in_file = h.size >= std::uint32_t(mphd::kGapsEnd);
    h.gap_x = h.gaps_in_file ? field(mphd::kGapX) : h.block_width;
    h.gap_y = h.gaps_in_file ? field(mphd::kGapY) : h.block_height;
    h.stagger_x = h.gaps_in_file ? field(mphd::kStaggerX) : 0;
    h.stagger_y = h.gaps_in_file ? field(mphd::kStaggerY) : 0;
    h.click_mask_in_file = h.size >= std::uint32_t(mphd::kClickMaskEnd);
    h.click_mask = h.click_mask_in_file ? field(mphd::kClickMask) : 0;
}

}  // namespace

MapFile read_map_file(const std::string &path, size_t limit) {
    MapFile map;
    // As the loader: a name that does not open as a file fails so, with the
    // system's reason, unless it may name an object in a datafile.
    if (path.find('#') == std::string::npos) check_opens(path);
    errno = 0;
    PACKFILE *file = open_like_the_loader(path, map.packed);
    if (!file)
        throw Failure(path + ": " + fmp::core::lead::kCannotOpen + ": " +
                      std::string(errno ? std::strerror(errno) : "unknown reason"));
    unsigned char buffer[1 << 16];
    for (;;) {
        const long got = pack_fread(buffer, long(sizeof buffer), file);
        if (got > 0) map.bytes.insert(map.bytes.end(), buffer, buffer + got);
        if (map.bytes.size() > limit) {
            pack_fclose(file);
            throw Failure(path + ": the file holds more than " + std::to_string(limit) +
                          " bytes, too many to inspect");
        }
        if (got < long(sizeof buffer)) break;
    }
    const bool failed = pack_ferror(file) != 0;
    const int reason = errno ? errno : EIO;
    pack_fclose(file);
    if (failed) throw Failure(cannot_read(path, reason));
    return map;
}

Container walk_container(const Bytes &file) {
    Container c;
    c.is_fmp = read_form_header(file, c);
    if (!c.is_fmp) return c;
    std::int64_t offset = kFormHeader;
    for (std::int64_t remaining = c.end - kFormHeader; remaining > 0;) {
        if (!read_chunk(file, offset, c)) return c;
        const std::int64_t length = kChunkHeader + c.chunks.back().length;
        offset += length;
        remaining -= length;
    }
    if (offset < std::int64_t(file.size()))
        c.notes.push_back("the " + std::to_string(std::int64_t(file.size()) - offset) +
                          " bytes from byte " + std::to_string(offset) + " on are not read");
    note_headers(c);
    return c;
}

const unsigned char *chunk_body(const Bytes &file, const ChunkEntry &chunk) {
    return chunk.whole ? file.data() + chunk.offset + kChunkHeader : nullptr;
}

const ChunkEntry *find_last(const Container &container, const std::string &tag) {
    const ChunkEntry *found = nullptr;
    for (const ChunkEntry &chunk : container.chunks)
        if (chunk.whole && chunk.tag == tag) found = &chunk;
    return found;
}

std::optional<Header> read_header(const Bytes &file, const Container &container,
                                  std::string *why_not) {
    const auto fail = [&](const std::string &why) -> std::optional<Header> {
        if (why_not) *why_not = why;
        return std::nullopt;
    };
    const std::string tag = kChunkTags[kHeaderChunk];
    const ChunkEntry *chunk = find_last(container, tag);
    if (!chunk) return fail("there is no whole \"" + tag + "\" chunk");
    Header h;
    h.size = chunk->length;
    if (h.size < std::uint32_t(mphd::kMinSize))
        return fail("the \"" + tag + "\" body holds " + std::to_string(h.size) +
                    " bytes, fewer than the " + std::to_string(mphd::kMinSize) +
                    " of its first fields");
    read_header_fields(chunk_body(file, *chunk), h);
    if ((h.size > std::uint32_t(mphd::kGapsBegin) && h.size < std::uint32_t(mphd::kGapsEnd)) ||
        h.size == std::uint32_t(mphd::kGapsEnd + 1))
        h.problem = "a body of " + std::to_string(h.size) + " bytes ends inside a field";
    return h;
}

int layer_of_tag(const std::string &tag) {
    for (int layer = 0; layer < kLayers; ++layer)
        if (tag == kLayerTags[layer]) return layer;
    return -1;
}

}  // namespace maptool

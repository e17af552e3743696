// Looking into a map file that may be broken, for tools that show what it
// holds: the container walked chunk by chunk as the decoders walk it, but
// never failing (what is wrong is described and the walk goes as far as the
// bytes allow), and the header's fields as far as they are present.  It
// reads nothing outside the bytes it is given and trusts no length in them.
// Internal.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fmp::survey {

using Bytes = std::span<const unsigned char>;

struct Chunk {
    std::string tag;       // the four tag bytes as they stand
    std::int64_t offset;   // of the tag, from the start of the file
    std::uint32_t length;  // the body length the chunk announces
    bool whole = true;     // its body lies inside the file
};

struct Container {
    bool is_fmp = false;  // "FORM", a length, "FMAP"
    std::uint32_t form_length = 0;
    std::int64_t end = 0;  // where the form length says the container ends
    std::vector<Chunk> chunks;
    std::vector<std::string> problems;  // what is wrong with the container
    std::vector<std::string> notes;     // what is odd but harmless
};

// Walks the chunks as the decoders do: from the end of the form header while
// the form length leaves bytes to read, each chunk its header and its body
// long.  Stops at a chunk whose header or body the bytes end inside.
Container walk(Bytes file);

// A chunk's body, when the chunk lies whole in the file; else null.
const unsigned char *body_of(Bytes file, const Chunk &chunk);

// The header: the fields of the last whole header chunk, the one the
// decoders keep (each replaces the one before), read in the byte order it
// names and not checked.
struct Header {
    std::string tag;         // of the header chunk
    std::uint32_t size = 0;  // body bytes
    int version = 0, byte_order_flag = 0, map_type = 0;
    int width = 0, height = 0, block_width = 0, block_height = 0;
    int depth = 0, record_size = 0, blocks = 0, graphics = 0;
    bool gaps_in_file = false;  // gaps and staggers read from the body
    int gap_x = 0, gap_y = 0, stagger_x = 0, stagger_y = 0;
    bool click_mask_in_file = false;
    int click_mask = 0;
    std::string problem;  // a body that ends inside a field, or none

    bool little_endian() const { return byte_order_flag == 1; }
};
// Nothing when there is no whole header chunk or its body is too short for
// the fields every header has; then *why_not (if not null) says which.
std::optional<Header> header(Bytes file, const Container &container,
                             std::string *why_not = nullptr);

// The colours of the last whole palette chunk, as the decoders keep them
// (256 of red, green and blue), or null when it is missing or too short.
const unsigned char *palette(Bytes file, const Container &container);

}  // namespace fmp::survey

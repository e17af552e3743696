// A map file's bytes and what its container holds, read without trusting
// any length in it: nothing outside the file is ever looked at.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace maptool {

using Bytes = std::vector<unsigned char>;

// The file as the map loader sees it: unpacked when it is an Allegro packed
// file, as it stands otherwise.  Needs Allegro started.
struct MapFile {
    Bytes bytes;
    bool packed = false;
};
// Throws Failure when the file cannot be read, or holds more than `limit`
// bytes.
MapFile read_map_file(const std::string &path, size_t limit = size_t(256) << 20);

struct ChunkEntry {
    std::string tag;       // the four tag bytes as they stand
    std::int64_t offset;   // of the tag, from the start of the file
    std::uint32_t length;  // the body length the chunk announces
    bool whole = true;     // its body lies inside the file
};

struct Container {
    bool is_fmp = false;  // "FORM", a length, "FMAP"
    std::uint32_t form_length = 0;
    std::int64_t end = 0;  // where the form length says the container ends
    std::vector<ChunkEntry> chunks;
    std::vector<std::string> problems;  // what is wrong with the container
    std::vector<std::string> notes;     // what is odd but harmless
};

// Walks the chunks the way the loader does: from the end of the form header
// while the form length leaves bytes to read, each chunk its header and its
// body long (see fmp_layout.h).
Container walk_container(const Bytes &file);

// A chunk's body, when the chunk lies whole in the file.
const unsigned char *chunk_body(const Bytes &file, const ChunkEntry &chunk);

// The last whole chunk with `tag`, or null.
const ChunkEntry *find_last(const Container &container, const std::string &tag);

// "MPHD": the fields its body holds, read in the byte order it names.
struct Header {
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
// The fields of the last whole "MPHD" chunk, the header the loader keeps (each
// one it decodes replaces the one before); nothing when there is none or its
// body is too short for the fields every header has.
std::optional<Header> read_header(const Bytes &file, const Container &container,
                                  std::string *why_not = nullptr);

// Layer number of a layer chunk tag ("BODY" 0, "LYR1" .. "LYR7"), or -1.
int layer_of_tag(const std::string &tag);

}  // namespace maptool

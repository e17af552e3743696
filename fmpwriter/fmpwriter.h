// fmpwriter.h - builds FMP map files from plain values.
//
// An FMP file is a "FORM" container: "FORM", a 4-byte big-endian length of
// what follows, "FMAP", then chunks (4-character tag, 4-byte big-endian body
// length, body, no padding).  Numbers inside chunk bodies are big-endian, or
// little-endian when the header's byte-order flag is 1; every body builder
// here takes that choice as `lsb`.  Where each field lies is the map
// module's fmp_layout.h, which the loader reads by too.
//
// Tests and the asset builder make every map with these calls, so each one
// writes exactly the bytes asked for and nothing is "fixed up": a malformed
// map is as easy to build as a sound one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fmp_layout.h"

namespace fmp {

using Bytes = std::vector<std::uint8_t>;

// ---- Numbers ---------------------------------------------------------------

void put8(Bytes &out, int v);
void put16(Bytes &out, int v, bool lsb);           // low 16 bits of v
void put32(Bytes &out, std::int64_t v, bool lsb);  // low 32 bits of v
void put32be(Bytes &out, std::uint32_t v);

// ---- Container -------------------------------------------------------------

struct Chunk {
    std::string tag;  // exactly 4 characters
    Bytes body;
};

// tag + big-endian body.size() + body.
Bytes chunk(const Chunk &c);
// A chunk whose length field says `declared_length` whatever the body holds.
Bytes chunk_with_length(std::string_view tag, std::uint32_t declared_length, const Bytes &body);

// "FORM", length, "FMAP", then the chunks back to back.  The length counts
// "FMAP" and the bytes of all chunks unless `form_length` is given.
Bytes form(const std::vector<Chunk> &chunks);
Bytes form_raw(const Bytes &chunk_bytes, std::uint32_t form_length);
Bytes form_raw(const Bytes &chunk_bytes);  // form length: "FMAP" and chunk_bytes

// ---- "MPHD" ----------------------------------------------------------------

struct Header {
    int version = 1;   // 0 or 1
    int lsb_flag = 0;  // 1 means little-endian bodies
    int map_type = 1;  // 0 to 3
    int width = 0;     // in blocks
    int height = 0;
    int block_width = 32;
    int block_height = 32;
    int depth = 8;                                  // bits per pixel of "BGFX"
    int block_rec_size = layout::block::kReadSize;  // bytes per "BKDT" record
    int num_blocks = -1;         // block records; Map::chunks writes -1 as blocks.size()
    int num_graphics = -1;       // block graphics; Map::chunks writes -1 as the count gfx holds
    int gap_x = -1, gap_y = -1;  // -1: the block size
    int stagger_x = 0, stagger_y = 0;
    int click_mask = 0;
    // Body bytes written: every field by default, fewer for an older header
    // (see layout::mphd), or any other number to cut it.
    int size = layout::mphd::kClickMaskEnd;

    bool lsb() const { return lsb_flag == 1; }
};

// Fields at their offsets (layout::mphd); unused bytes are 0.  Exactly `size`
// bytes: cut, or padded with zero bytes.
Bytes mphd(const Header &h);

// ---- "CMAP" ----------------------------------------------------------------

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb &) const = default;
};

// 3 bytes per colour, in order (256 colours make the usual 768 bytes).
Bytes cmap(const std::vector<Rgb> &colours);

// ---- "BKDT" ----------------------------------------------------------------

struct Block {
    std::int64_t bg = 0, fg = 0, fg2 = 0, fg3 = 0;  // graphic index (or byte offset in map type 0)
    std::int64_t user1 = 0, user2 = 0;
    int user3 = 0, user4 = 0;             // 16-bit
    int user5 = 0, user6 = 0, user7 = 0;  // 8-bit
    int flags = 0;  // bit 0 flag0 ... bit 4 see_through, 5 stack_next, 6 left_half, 7 right_half
};

constexpr int kSolid = 1 << 0;
constexpr int kSeeThrough = 1 << 4;
constexpr int kStackNext = 1 << 5;
constexpr int kLeftHalf = 1 << 6;
constexpr int kRightHalf = 1 << 7;

// Each record is the layout::block::kReadSize bytes of its fields, padded with
// zero bytes to `record_size` (a smaller record_size cuts every record short).
Bytes bkdt(const std::vector<Block> &blocks, int record_size, bool lsb);

// ---- "ANDT" ----------------------------------------------------------------

struct Anim {
    int type = 1;  // ANIM_* value; the body writes its low byte
    int delay = 0, counter = 0, user = 0;
    std::int64_t cur = 0, start = 0, end = 0;
};

// The sequence entries as longs, then a terminator record (type byte
// layout::anim::kTerminator, rest zero), then the records (layout::anim).
// Values are written as given, so map type 0 callers pass byte offsets (see
// the helpers below).
Bytes andt(const std::vector<std::int64_t> &sequence, const std::vector<Anim> &anims, bool lsb);

// Map type 0 stores a sequence entry as the byte offset of its block record
// in "BKDT", and a position as a byte offset counted back from the end of the
// "ANDT" body.  These turn indices into that form for an "ANDT" body of
// `sequence_count` entries and `anim_count` records (terminator not counted).
std::int64_t old_sequence_entry(std::int64_t block_index, int block_rec_size);
std::int64_t old_position(std::int64_t position, int sequence_count, int anim_count);

// ---- "BGFX" / "AGFX" -------------------------------------------------------

// One pixel in the file's form for `depth`: 8 (palette index r), 15 and 16
// (big-endian 16-bit, 5-5-5 or 5-6-5, low bits of r, g, b dropped), 24 (r, g,
// b) and 32 (a zero byte, then r, g, b).
void put_pixel(Bytes &out, int depth, Rgb c);
// Graphics: each picture width*height pixels row by row, pictures back to back.
Bytes graphics(int depth, const std::vector<std::vector<Rgb>> &pictures);
// 8-bit graphics straight from palette indices.
Bytes graphics8(const std::vector<std::vector<std::uint8_t>> &pictures);

// ---- "NOVC" ----------------------------------------------------------------

// The text and its terminating zero byte.
Bytes novc(std::string_view text);

// ---- Layers: "BODY", "LYR1" .. "LYR7" --------------------------------------

// "BODY" for 0, "LYRn" for 1 to 7.
std::string layer_tag(int layer);

// Map types 0 and 1: one short per cell, as given (type 0 callers pass byte
// offsets: see old_cell).
Bytes layer_plain(const std::vector<int> &cells, bool lsb);
// Map type 0's form of a cell: a block index times the record size, an
// animation reference times the animation record size.
int old_cell(int cell, int block_rec_size);

// Runs, written as they stand: a control short, then its payload.
struct Run {
    enum Kind { kLiteral, kRepeat, kCopy, kZero } kind = kLiteral;
    std::vector<int> values;  // kLiteral: the cells (control = size)
    int count = 0;            // kRepeat, kCopy: cells produced (control = -count)
    int value = 0;            // kRepeat: the value; kCopy: the distance (negative)
};
Bytes layer_runs(const std::vector<Run> &runs, bool lsb);

// Encoders that turn a whole layer (width * height cells, row by row) into
// the runs of map type 2 (literals and repeats) or map type 3 (literals and
// copies from earlier cells), every run inside its row.
Bytes layer_type2(const std::vector<int> &cells, int width, bool lsb);
Bytes layer_type3(const std::vector<int> &cells, int width, bool lsb);
// The body for `map_type` 1, 2 or 3 (type 0: pass old_cell values to layer_plain).
Bytes layer_encode(const std::vector<int> &cells, int width, int map_type, bool lsb);

// ---- A whole map -----------------------------------------------------------

// Everything a usual map holds, in logical values: graphic, block and
// sequence indices and cells as the loaded map shows them.  `chunks` writes
// MPHD, CMAP (when palette is not empty), BKDT, ANDT (when anims is not
// empty), BGFX (when gfx is not empty), NOVC (when novc is not empty), then
// the layers that are not empty, in the encoding of header.map_type, and
// finally the `extra` chunks.  For map type 0 it writes the old offset forms:
// graphic fields times the bytes of one graphic, sequence entries and cells
// by old_sequence_entry / old_cell, positions by old_position.
struct Map {
    Header header;
    std::vector<Rgb> palette;
    std::vector<Block> blocks;
    std::vector<std::int64_t> sequence;
    std::vector<Anim> anims;
    Bytes gfx;  // the "BGFX" body
    std::string novc;
    std::vector<int> layers[layout::kLayers];
    std::vector<Chunk> extra;

    std::vector<Chunk> chunks() const;
    Bytes build() const;
};

// Write bytes to a file; returns false when it cannot.
bool write_file(const std::string &path, const Bytes &bytes);

}  // namespace fmp

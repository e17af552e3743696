// Tile layer data as Tiled stores it: CSV text, or base64 of little-endian
// 32-bit gids, compressed with zlib, gzip or zstd or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace maptool::tiled {

// What is wrong with the data, without the file or the layer: the reader
// that called adds them.
struct DataError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// How base64 data is compressed: the TMX attribute or JSON field
// "compression" ("" for none).  Throws DataError for another name.
enum class Compression { kNone, kZlib, kGzip, kZstd };
Compression parse_compression(const std::string &name);

// Base64 with '=' padding; white space between characters is skipped (TMX
// wraps its data in lines).  Any other character, or a length that is not a
// whole number of groups, throws DataError.
std::vector<std::uint8_t> decode_base64(std::string_view text);

// Exactly `cells` gids, each a decimal number from 0 to 4294967295,
// separated by commas; white space around them is skipped.
std::vector<std::uint32_t> gids_from_csv(std::string_view text, std::size_t cells);

// Exactly `cells` gids from base64 text, decompressed as `compression` says:
// the data must come to exactly cells * 4 bytes.
std::vector<std::uint32_t> gids_from_base64(std::string_view text, Compression compression,
                                            std::size_t cells);

}  // namespace maptool::tiled

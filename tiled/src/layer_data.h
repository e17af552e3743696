// The cells of a Tiled tile layer (global tile ids) as Tiled stores them:
// CSV text, or base64 of little-endian 32-bit gids, compressed with zlib,
// gzip or zstd or not at all.  Written by the export, read by the import.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"

namespace fmp::tiled {

// How a layer's gids are stored: CSV text, or base64 of little-endian
// 32-bit numbers, raw or compressed.
enum class LayerEncoding {
    kCsv = FMP_TILED_CSV,
    kBase64 = FMP_TILED_BASE64,
    kZlib = FMP_TILED_ZLIB,
    kGzip = FMP_TILED_GZIP,
    kZstd = FMP_TILED_ZSTD,
};

// ---- Writing ----------------------------------------------------------

// "csv", "base64", "zlib", "gzip", "zstd": the names the --encoding option
// takes.  Nothing for any other name.
std::optional<LayerEncoding> layer_encoding_named(std::string_view name);

// The TMX attributes for an encoding: encoding "csv" or "base64", and the
// compression ("zlib", "gzip", "zstd"), empty for none.
struct DataAttributes {
    const char *encoding;
    const char *compression;
};
DataAttributes data_attributes(LayerEncoding encoding);

// The <data> text for `gids`, row by row of `width` cells (CSV puts each
// row on a line of its own).  Throws an Error when it cannot
// be compressed.
std::string encode_layer(std::span<const std::uint32_t> gids, int width, LayerEncoding encoding);

// The building blocks, for data that Tiled's JSON maps also store.
std::string base64_encode(std::span<const std::uint8_t> bytes);
// The bytes as `encoding` compresses them (kCsv and kBase64: unchanged).
std::vector<std::uint8_t> compress_bytes(std::span<const std::uint8_t> bytes,
                                         LayerEncoding encoding);

// ---- Reading ----------------------------------------------------------

// What is wrong with the data, without the file or the layer: the reader
// that called adds them.
struct DataError : Error {
    explicit DataError(const std::string &problem) : Error(FMP_TILED_ERR_CONTENT, problem) {}
};

// The encoding of base64 data compressed as the TMX attribute or JSON field
// "compression" says ("" for none: kBase64).  Throws DataError for another
// name.
LayerEncoding base64_compression(const std::string &name);

// Base64 with '=' padding; white space between characters is skipped (TMX
// wraps its data in lines).  Any other character, or a length that is not a
// whole number of groups, throws DataError.
std::vector<std::uint8_t> decode_base64(std::string_view text);

// Exactly `cells` gids, each a decimal number from 0 to 4294967295,
// separated by commas; white space around them is skipped.
std::vector<std::uint32_t> gids_from_csv(std::string_view text, std::size_t cells);

// Exactly `cells` gids from base64 text, decompressed as `encoding` says:
// the data must come to exactly cells * 4 bytes.
std::vector<std::uint32_t> gids_from_base64(std::string_view text, LayerEncoding encoding,
                                            std::size_t cells);

}  // namespace fmp::tiled

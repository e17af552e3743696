// The cells of a Tiled tile layer (global tile ids) as the text of a TMX
// <data> element, in each encoding Tiled writes, and back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace maptool {

// How a layer's gids are stored: CSV text, or base64 of little-endian
// 32-bit numbers, raw or compressed.
enum class LayerEncoding { kCsv, kBase64, kZlib, kGzip, kZstd };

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
// row on a line of its own).
std::string encode_layer(std::span<const std::uint32_t> gids, int width, LayerEncoding encoding);

// The gids back from <data> text; exactly `cells` of them, or a Failure
// saying what is wrong (bad characters, a wrong count, corrupt compressed
// data).  Whitespace around and between the parts is allowed.
std::vector<std::uint32_t> decode_layer(std::string_view text, LayerEncoding encoding,
                                        std::size_t cells);

// The building blocks, for data that Tiled's JSON maps also store.
std::string base64_encode(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> base64_decode(std::string_view text);  // a Failure on bad text
std::vector<std::uint8_t> compress_bytes(std::span<const std::uint8_t> bytes,
                                         LayerEncoding encoding);
// At most `limit` bytes come out; more is a Failure, as is corrupt data.
std::vector<std::uint8_t> decompress_bytes(std::span<const std::uint8_t> bytes,
                                           LayerEncoding encoding, std::size_t limit);

}  // namespace maptool

/*
 * Converts a layer's tile numbers to the text stored in a Tiled map and back. Writing goes either
 * straight to CSV, or through little-endian bytes, optional compression and base64; reading undoes
 * the same steps. The reader has to know the number of cells beforehand: that fixes the exact byte
 * count, and data that comes out shorter or longer is refused with a DataError instead of being
 * padded or cut. The decompressors get one byte of room beyond that count, which is how they
 * notice a surplus.
 */
#include "layer_data.h"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

#include "error.h"

namespace fmp::tiled {

namespace {

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kGzipWindowBits = 15 + 16;  // zlib's way of asking for a gzip wrapper
constexpr int kZlibWindowBits = 15;
constexpr int kZstdLevel = 3;

// ---- Base64 ---------------------------------------------------------------

constexpr int kNotBase64 = -1;

// Inverts the alphabet at compile time. '=' keeps kNotBase64 like any other foreign character,
// which is what makes base64_characters refuse padding in the middle of the text.
constexpr std::array<int, 256> base64_values() {
    std::array<int, 256> values{};
    for (int &v : values) v = kNotBase64;
    for (std::size_t i = 0; i < kBase64Alphabet.size(); ++i)
        values[static_cast<unsigned char>(kBase64Alphabet[i])] = int(i);
    return values;
}

constexpr std::array<int, 256> kBase64Values = base64_values();

bool is_space(char c) {
    // The cast matters: std::isspace is undefined for negative values, which a plain char above
    // 127 can be.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The characters without white space; checks the alphabet and the padding.
std::string base64_characters(std::string_view text) {
    std::string chars;
    chars.reserve(text.size());
    for (const char c : text)
        if (!is_space(c)) chars += c;
    if (chars.size() % 4 != 0)
        throw DataError("the base64 text of " + std::to_string(chars.size()) +
                        " characters is not a whole number of 4-character groups");
    // With no data characters find_last_not_of returns npos, and adding 1 wraps it to 0. Empty
    // text therefore passes with nothing to check, while "====" counts as four padding characters
    // and is refused.
    const std::size_t data_end = chars.find_last_not_of('=') + 1;
    if (chars.size() - data_end > 2) throw DataError("the base64 text ends in too much padding");
    for (std::size_t i = 0; i < data_end; ++i)
        if (kBase64Values[static_cast<unsigned char>(chars[i])] == kNotBase64)
            throw DataError("the base64 text holds a character that is not base64 at " +
                            std::to_string(i));
    return chars;
}

// ---- Decompression --------------------------------------------------------

std::string byte_count(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

DataError wrong_size(std::size_t got, std::size_t expected) {
    return DataError("the data comes to " + byte_count(got) + ", the layer needs " +
                     byte_count(expected));
}

// `got` counts one byte past `expected` at most: the output buffers are
// that long, so that too much data shows.
void check_decompressed(std::size_t got, std::size_t expected, bool stream_ended) {
    // Has to be tested first. Surplus data fills the buffer before its stream can end, so the next
    // test would wrongly call it cut short.
    if (got > expected)
        throw DataError("the data comes to more than the " + byte_count(expected) +
                        " the layer needs");
    if (!stream_ended) throw DataError("the compressed data is cut short");
    if (got != expected) throw wrong_size(got, expected);
}

struct DeflateEnd {
    void operator()(z_stream *s) const { deflateEnd(s); }
};
std::vector<std::uint8_t> deflate_bytes(std::span<const std::uint8_t> bytes, int window_bits) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        throw Error(FMP_TILED_ERR_OUTOFMEM, "no memory to compress layer data");
    // Created only after a successful init. The deleter releases zlib's inner state on each way
    // out, throws included; the z_stream itself lives on the stack.
    const std::unique_ptr<z_stream, DeflateEnd> end(&stream);
    // deflate is called just once with Z_FINISH, so the whole result must fit at the first try;
    // deflateBound gives the worst case for these settings.
    std::vector<std::uint8_t> out(deflateBound(&stream, uLong(bytes.size())) + 32);
    stream.next_in = const_cast<Bytef *>(bytes.data());
    stream.avail_in = uInt(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        throw Error(FMP_TILED_ERR_WRITE, "layer data cannot be compressed");
    out.resize(stream.total_out);
    return out;
}

struct InflateEnd {
    void operator()(z_stream *z) const { inflateEnd(z); }
};

// zlib and gzip both: windowBits 15 + 32 detects the header.  One byte more
// than expected is asked for, so data that is too long shows.
std::vector<std::uint8_t> inflate_exactly(std::span<const std::uint8_t> in, std::size_t expected) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 32) != Z_OK) throw DataError("zlib cannot start");
    const std::unique_ptr<z_stream, InflateEnd> end(&z);
    std::vector<std::uint8_t> out(expected + 1);
    z.next_in = const_cast<Bytef *>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int status = inflate(&z, Z_FINISH);
    // Z_OK and Z_BUF_ERROR mean only that input or room ran out before the stream's end, so they
    // go on to check_decompressed, which can tell too long from cut short. Other codes count as
    // corruption.
    if (status != Z_STREAM_END && status != Z_OK && status != Z_BUF_ERROR)
        throw DataError(std::string("the compressed data is corrupt: ") +
                        (z.msg ? z.msg : "zlib error " + std::to_string(status)));
    check_decompressed(out.size() - z.avail_out, expected, status == Z_STREAM_END);
    // Drops the extra byte, which the check has just shown to be unused.
    out.resize(expected);
    return out;
}

std::vector<std::uint8_t> zstd_compress(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out(ZSTD_compressBound(bytes.size()));
    const std::size_t size =
        ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), kZstdLevel);
    if (ZSTD_isError(size))
        throw Error(FMP_TILED_ERR_WRITE,
                    std::string("layer data cannot be compressed: ") + ZSTD_getErrorName(size));
    out.resize(size);
    return out;
}

struct DctxFree {
    void operator()(ZSTD_DCtx *d) const { ZSTD_freeDCtx(d); }
};

std::vector<std::uint8_t> unzstd_exactly(std::span<const std::uint8_t> in, std::size_t expected) {
    const std::unique_ptr<ZSTD_DCtx, DctxFree> dctx(ZSTD_createDCtx());
    if (!dctx) throw DataError("zstd cannot start");
    std::vector<std::uint8_t> out(expected + 1);
    ZSTD_inBuffer input{in.data(), in.size(), 0};
    ZSTD_outBuffer output{out.data(), out.size(), 0};
    // Starts as "not finished", so empty input, for which the loop never runs, is reported as cut
    // short. ZSTD_decompressStream returns 0 once a frame is fully decoded and written out.
    std::size_t pending = 1;
    // Stops when the input is used up, the output is full, or a pass moved neither position. The
    // last test prevents an endless loop, and SIZE_MAX lets the first pass through.
    for (std::size_t before = SIZE_MAX;
         input.pos < input.size && output.pos < output.size && input.pos + output.pos != before;) {
        before = input.pos + output.pos;
        pending = ZSTD_decompressStream(dctx.get(), &output, &input);
        if (ZSTD_isError(pending))
            throw DataError(std::string("the compressed data is corrupt: ") +
                            ZSTD_getErrorName(pending));
    }
    check_decompressed(output.pos, expected, pending == 0);
    out.resize(expected);
    return out;
}

// Assembles the numbers by shifts, so the result doesn't depend on the machine's byte order. Bytes
// beyond a multiple of 4 would be dropped, but the callers have already checked for exactly 4 a
// cell.
std::vector<std::uint32_t> little_endian_gids(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint32_t> gids(bytes.size() / 4);
    for (std::size_t i = 0; i < gids.size(); ++i) {
        const std::uint8_t *b = &bytes[i * 4];
        gids[i] = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                  std::uint32_t(b[3]) << 24;
    }
    return gids;
}

std::vector<std::uint8_t> little_endian(std::span<const std::uint32_t> gids) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(gids.size() * 4);
    for (const std::uint32_t gid : gids)
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(std::uint8_t(gid >> shift));
    return bytes;
}

std::string csv_text(std::span<const std::uint32_t> gids, int width) {
    std::string text = "\n";
    for (std::size_t i = 0; i < gids.size(); ++i) {
        text += std::to_string(gids[i]);
        if (i + 1 < gids.size()) text += ',';
        // The comma after a row's last value stays in front of the line break, and only the final
        // value has none: 1, 2, 3, 4 at width 2 gives "1,2," and "3,4" on separate lines. A width
        // of 0 or less puts all values on one line.
        const bool row_ends = width > 0 && (i + 1) % std::size_t(width) == 0;
        if (row_ends || i + 1 == gids.size()) text += '\n';
    }
    return text;
}

// ---- CSV ------------------------------------------------------------------

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

std::uint32_t csv_gid(std::string_view field, std::size_t index) {
    const std::string_view digits = trimmed(field);
    std::uint64_t value = 0;
    // Ten digits hold the largest 32-bit value, 4294967295, and can't overflow the 64-bit sum.
    // Longer fields have already failed here, so what `value` then wraps to doesn't matter. An
    // empty field fails too.
    bool fits = !digits.empty() && digits.size() <= 10;
    for (const char c : digits) {
        fits = fits && std::isdigit(static_cast<unsigned char>(c));
        value = value * 10 + std::uint64_t(c - '0');
    }
    if (!fits || value > 0xFFFFFFFFu)
        throw DataError("CSV value " + std::to_string(index + 1) + " (\"" +
                        std::string(digits.substr(0, 20)) + "\") is not a tile number");
    return std::uint32_t(value);
}

}  // namespace

std::optional<LayerEncoding> layer_encoding_named(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, LayerEncoding>, 5> kNames = {{
        {"csv", LayerEncoding::kCsv},
        {"base64", LayerEncoding::kBase64},
        {"zlib", LayerEncoding::kZlib},
        {"gzip", LayerEncoding::kGzip},
        {"zstd", LayerEncoding::kZstd},
    }};
    // The comparison is exact, so "CSV" or "Zlib" finds nothing.
    for (const auto &entry : kNames)
        if (entry.first == name) return entry.second;
    return std::nullopt;
}

// Compressed data is still base64 text, so the compression is named in the second attribute, which
// stays empty for the two uncompressed forms.
DataAttributes data_attributes(LayerEncoding encoding) {
    switch (encoding) {
        case LayerEncoding::kCsv:
            return {"csv", ""};
        case LayerEncoding::kBase64:
            return {"base64", ""};
        case LayerEncoding::kZlib:
            return {"base64", "zlib"};
        case LayerEncoding::kGzip:
            return {"base64", "gzip"};
        case LayerEncoding::kZstd:
            return {"base64", "zstd"};
    }
    return {"csv", ""};
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        // Missing bytes of the last group count as zero, and n bytes yield n + 1 characters before
        // the padding. A lone byte 255 makes the group 0xFF0000, whose first two 6-bit values are
        // 63 and 48, giving "/w==".
        for (std::size_t k = 0; k < 3; ++k) group = group << 8 | (k < n ? bytes[i + k] : 0);
        for (std::size_t k = 0; k < 4; ++k)
            text += k <= n ? kBase64Alphabet[group >> (18 - 6 * k) & 63] : '=';
    }
    return text;
}

std::vector<std::uint8_t> compress_bytes(std::span<const std::uint8_t> bytes,
                                         LayerEncoding encoding) {
    switch (encoding) {
        case LayerEncoding::kZlib:
            return deflate_bytes(bytes, kZlibWindowBits);
        case LayerEncoding::kGzip:
            return deflate_bytes(bytes, kGzipWindowBits);
        case LayerEncoding::kZstd:
            return zstd_compress(bytes);
        case LayerEncoding::kCsv:
        case LayerEncoding::kBase64:
            break;
    }
    // Reached for the two encodings without compression: the bytes are returned as an unchanged
    // copy.
    return {bytes.begin(), bytes.end()};
}

std::string encode_layer(std::span<const std::uint32_t> gids, int width, LayerEncoding encoding) {
    if (encoding == LayerEncoding::kCsv) return csv_text(gids, width);
    return base64_encode(compress_bytes(little_endian(gids), encoding));
}

// Maps the compression attribute of base64 data, where an empty name means uncompressed. Other
// names throw, since the bytes could not be read without knowing their format.
LayerEncoding base64_compression(const std::string &name) {
    if (name.empty()) return LayerEncoding::kBase64;
    if (name == "zlib") return LayerEncoding::kZlib;
    if (name == "gzip") return LayerEncoding::kGzip;
    if (name == "zstd") return LayerEncoding::kZstd;
    throw DataError("the compression \"" + name + "\" is not one of zlib, gzip and zstd");
}

std::vector<std::uint8_t> decode_base64(std::string_view text) {
    const std::string chars = base64_characters(text);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(chars.size() / 4 * 3);
    std::uint32_t bits = 0;
    int held = 0;
    for (const char c : chars) {
        if (c == '=') break;
        // The lookup can't yield kNotBase64, because base64_characters has refused such
        // characters. Old bits shift out at the top of the unsigned value, and only the lowest
        // `held` are still unused.
        bits = bits << 6 | std::uint32_t(kBase64Values[static_cast<unsigned char>(c)]);
        held += 6;
        if (held >= 8) {
            held -= 8;
            // The cast keeps just the eight bits wanted. For "/w==", 63 and 48 make 4080 with 12
            // bits held; shifting by 4 gives the byte 255, and the 4 bits left over are dropped.
            bytes.push_back(std::uint8_t(bits >> held));
        }
    }
    return bytes;
}

std::vector<std::uint32_t> gids_from_csv(std::string_view text, std::size_t cells) {
    std::vector<std::uint32_t> gids;
    const std::string_view all = trimmed(text);
    // `start <= all.size()` allows one more pass after a trailing comma, so the empty field there
    // is refused rather than ignored. Blank text makes no pass and counts as zero cells.
    for (std::size_t start = 0; !all.empty() && start <= all.size();) {
        const std::size_t comma = std::min(all.find(',', start), all.size());
        // Checked before the value is parsed, so overlong data stops at the first surplus cell and
        // the list never outgrows the layer.
        if (gids.size() == cells)
            throw DataError("the CSV data holds more than the " + std::to_string(cells) +
                            " cells of the layer");
        gids.push_back(csv_gid(all.substr(start, comma - start), gids.size()));
        start = comma + 1;
    }
    if (gids.size() != cells)
        throw DataError("the CSV data holds " + std::to_string(gids.size()) +
                        " cells, the layer has " + std::to_string(cells));
    return gids;
}

std::vector<std::uint32_t> gids_from_base64(std::string_view text, LayerEncoding compression,
                                            std::size_t cells) {
    const std::vector<std::uint8_t> raw = decode_base64(text);
    const std::size_t expected = cells * 4;
    switch (compression) {
        case LayerEncoding::kZlib:
        case LayerEncoding::kGzip:
            // One decoder serves both because it detects the header itself, so data labelled zlib
            // but wrapped as gzip is read as well.
            return little_endian_gids(inflate_exactly(raw, expected));
        case LayerEncoding::kZstd:
            return little_endian_gids(unzstd_exactly(raw, expected));
        case LayerEncoding::kCsv:
        case LayerEncoding::kBase64:
            break;
    }
    // Uncompressed data has no decompressor to check its length, so it is compared here: a layer
    // of 100 cells needs exactly 400 bytes.
    if (raw.size() != expected) throw wrong_size(raw.size(), expected);
    return little_endian_gids(raw);
}

}  // namespace fmp::tiled

/*
 * Turns the gids of one tile layer into text and back. encode_layer hands CSV straight to csv_text
 * and takes the other encodings through little_endian, compress_bytes and base64_encode;
 * decode_layer runs the matching steps in reverse, ending in gids_of. The caller's cell count
 * governs decoding: it sets the limit for decompression and the exact number of gids expected. Bad
 * data surfaces as a Failure whose text names neither file nor layer.
 */
#include "layer_data.h"

#include <zlib.h>
#include <zstd.h>

#include <array>
#include <charconv>
#include <memory>

#include "args.h"

namespace maptool {

namespace {

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kGzipWindowBits = 15 + 16;  // zlib's way of asking for a gzip wrapper
// A window of 2^15 bytes, the largest deflate allows, so inflate can also read streams written
// with a smaller one.
constexpr int kZlibWindowBits = 15;
constexpr int kZstdLevel = 3;

bool is_space(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// ---- Base64 -----------------------------------------------------------

int base64_value(char c) {
    // The position in the alphabet is the value: 'A' is 0, 'a' 26, '0' 52 and '/' 63. '=' is not
    // in it and gives -1, which is how base64_decode refuses misplaced padding.
    const std::size_t at = kBase64Alphabet.find(c);
    return at == std::string_view::npos ? -1 : int(at);
}

std::string without_spaces(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text)
        if (!is_space(c)) kept += c;
    return kept;
}

// ---- zlib and gzip ----------------------------------------------------

struct DeflateEnd {
    // Releases only what zlib allocated inside; the z_stream itself is a local variable and must
    // not be deleted.
    void operator()(z_stream *s) const { deflateEnd(s); }
};
struct InflateEnd {
    void operator()(z_stream *s) const { inflateEnd(s); }
};

std::vector<std::uint8_t> deflate_bytes(std::span<const std::uint8_t> bytes, int window_bits) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        throw Failure("no memory to compress layer data");
    // Set up only once deflateInit2 has succeeded; from here on each return and throw releases
    // zlib's state.
    const std::unique_ptr<z_stream, DeflateEnd> end(&stream);
    // deflateBound needs the initialised stream, as the bound depends on its settings. With room
    // for the whole result a single Z_FINISH call completes, so any status but Z_STREAM_END is a
    // failure.
    std::vector<std::uint8_t> out(deflateBound(&stream, uLong(bytes.size())) + 32);
    stream.next_in = const_cast<Bytef *>(bytes.data());
    stream.avail_in = uInt(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        throw Failure("layer data cannot be compressed");
    out.resize(stream.total_out);
    return out;
}

// Unpacks one complete stream in a single call. The window bits also pick the wrapper, so gzip
// data declared as zlib is refused as corrupt, and the reverse.
std::vector<std::uint8_t> inflate_bytes(std::span<const std::uint8_t> bytes, int window_bits,
                                        std::size_t limit, const char *what) {
    z_stream stream{};
    if (inflateInit2(&stream, window_bits) != Z_OK)
        throw Failure("no memory to decompress layer data");
    const std::unique_ptr<z_stream, InflateEnd> end(&stream);
    // One byte beyond the limit, so that output overrunning it shows in total_out and can be told
    // from damaged data. For 100 cells the limit is 400 and the buffer 401 bytes.
    std::vector<std::uint8_t> out(limit + 1);
    stream.next_in = const_cast<Bytef *>(bytes.data());
    stream.avail_in = uInt(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    const int status = inflate(&stream, Z_FINISH);
    if (status != Z_STREAM_END) {
        if (stream.total_out > limit)
            throw Failure(std::string(what) + " data holds more than " + std::to_string(limit) +
                          " bytes");
        // zlib sets no message for input that merely stops early, hence the test for null.
        throw Failure(std::string("corrupt ") + what + " data" +
                      (stream.msg ? std::string(": ") + stream.msg : std::string()));
    }
    // inflate stops at the end of the first stream, so a second gzip member also counts as bytes
    // left over.
    if (stream.avail_in != 0) throw Failure(std::string("bytes after the ") + what + " data");
    out.resize(stream.total_out);
    return out;
}

// ---- zstd -------------------------------------------------------------

struct ZstdFree {
    void operator()(ZSTD_DCtx *c) const { ZSTD_freeDCtx(c); }
};

std::vector<std::uint8_t> zstd_compress(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out(ZSTD_compressBound(bytes.size()));
    const std::size_t size =
        ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), kZstdLevel);
    if (ZSTD_isError(size))
        throw Failure(std::string("layer data cannot be compressed: ") + ZSTD_getErrorName(size));
    out.resize(size);
    return out;
}

std::vector<std::uint8_t> zstd_decompress(std::span<const std::uint8_t> bytes, std::size_t limit) {
    const std::unique_ptr<ZSTD_DCtx, ZstdFree> context(ZSTD_createDCtx());
    if (!context) throw Failure("no memory to decompress layer data");
    std::vector<std::uint8_t> out(limit + 1);
    ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
    ZSTD_outBuffer to{out.data(), out.size(), 0};
    // Starts nonzero so that empty input, which never enters the loop, is reported as cut short.
    // Afterwards it holds zstd's hint of what is still expected; 0 means the frame is fully
    // decoded and flushed.
    std::size_t left = 1;
    while (in.pos < in.size && left != 0) {
        left = ZSTD_decompressStream(context.get(), &to, &in);
        if (ZSTD_isError(left))
            throw Failure(std::string("corrupt zstd data: ") + ZSTD_getErrorName(left));
        if (to.pos > limit)
            throw Failure("zstd data holds more than " + std::to_string(limit) + " bytes");
    }
    if (left != 0) throw Failure("the zstd data is cut short");
    // The loop ends with the first frame, so a further frame is refused here.
    if (in.pos != in.size) throw Failure("bytes after the zstd data");
    out.resize(to.pos);
    return out;
}

// ---- Gids as bytes ----------------------------------------------------

std::vector<std::uint8_t> little_endian(std::span<const std::uint32_t> gids) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(gids.size() * 4);
    // Shifting fixes the byte order whatever the host's: gid 513 becomes 1, 2, 0, 0.
    for (const std::uint32_t gid : gids)
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(std::uint8_t(gid >> shift));
    return bytes;
}

std::vector<std::uint32_t> gids_of(std::span<const std::uint8_t> bytes, std::size_t cells) {
    if (bytes.size() != cells * 4)
        throw Failure("the layer data holds " + std::to_string(bytes.size()) + " bytes, " +
                      std::to_string(cells) + " cells need " + std::to_string(cells * 4));
    std::vector<std::uint32_t> gids(cells);
    // Goes from the highest byte down, so 1, 2, 0, 0 gives 0, 0, 2 and then 2 * 256 + 1 = 513.
    for (std::size_t i = 0; i < cells; ++i)
        for (int k = 3; k >= 0; --k) gids[i] = gids[i] << 8 | bytes[i * 4 + std::size_t(k)];
    return gids;
}

// A comma follows each gid but the last, even at the end of a row: the gids 1 to 6 at width 3 give
// "\n1,2,3,\n4,5,6\n".
std::string csv_text(std::span<const std::uint32_t> gids, int width) {
    std::string text = "\n";
    for (std::size_t i = 0; i < gids.size(); ++i) {
        text += std::to_string(gids[i]);
        if (i + 1 < gids.size()) text += ',';
        // The width test comes first to keep the modulo from dividing by zero; without a positive
        // width the gids share one line.
        const bool row_ends = width > 0 && (i + 1) % std::size_t(width) == 0;
        if (row_ends || i + 1 == gids.size()) text += '\n';
    }
    return text;
}

std::vector<std::uint32_t> csv_gids(std::string_view text, std::size_t cells) {
    std::vector<std::uint32_t> gids;
    const char *at = text.data(), *const end = text.data() + text.size();
    auto skip_spaces = [&] {
        while (at < end && is_space(*at)) ++at;
    };
    skip_spaces();
    while (at < end) {
        std::uint32_t gid = 0;
        // With an unsigned target from_chars accepts no sign, and a number above 4294967295 is an
        // error too, so both end in the message below.
        const auto [next, error] = std::from_chars(at, end, gid);
        if (error != std::errc())
            throw Failure("CSV layer data: \"" +
                          std::string(at, std::min<std::size_t>(12, end - at)) + "\" at cell " +
                          std::to_string(gids.size()) + " is no tile id");
        gids.push_back(gid);
        at = next;
        skip_spaces();
        if (at < end && *at == ',') ++at, skip_spaces();
        // One gid too many settles it; the rest of an oversized text is not parsed.
        if (gids.size() > cells) break;
    }
    if (gids.size() > cells)
        throw Failure("CSV layer data holds more than the layer's " + std::to_string(cells) +
                      " tile ids");
    if (gids.size() < cells)
        throw Failure("CSV layer data holds " + std::to_string(gids.size()) +
                      " tile ids, the layer has " + std::to_string(cells) + " cells");
    return gids;
}

}  // namespace

std::optional<LayerEncoding> layer_encoding_named(std::string_view name) {
    // Names must match exactly, case included. A new encoding needs a row here and a case in
    // data_attributes, compress_bytes and decompress_bytes.
    static constexpr std::array<std::pair<std::string_view, LayerEncoding>, 5> kNames = {{
        {"csv", LayerEncoding::kCsv},
        {"base64", LayerEncoding::kBase64},
        {"zlib", LayerEncoding::kZlib},
        {"gzip", LayerEncoding::kGzip},
        {"zstd", LayerEncoding::kZstd},
    }};
    for (const auto &entry : kNames)
        if (entry.first == name) return entry.second;
    return std::nullopt;
}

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
    // Each started group of 3 bytes takes 4 characters: 4 bytes reserve (4 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        // Missing bytes of the last group count as 0, which keeps the shifts the same. n bytes
        // fill n + 1 characters and '=' the rest: the single byte 77 gives "TQ==".
        for (std::size_t k = 0; k < 3; ++k) group = group << 8 | (k < n ? bytes[i + k] : 0);
        for (std::size_t k = 0; k < 4; ++k)
            text += k <= n ? kBase64Alphabet[group >> (18 - 6 * k) & 63] : '=';
    }
    return text;
}

std::vector<std::uint8_t> base64_decode(std::string_view text) {
    const std::string kept = without_spaces(text);
    if (kept.size() % 4 != 0)
        throw Failure("base64 data of " + std::to_string(kept.size()) +
                      " characters: not a multiple of 4");
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kept.size() / 4 * 3);
    for (std::size_t i = 0; i < kept.size(); i += 4) {
        const bool last = i + 4 == kept.size();
        // Padding is recognised only at the end of the last group: "TQ==" has 2 and yields 1 byte.
        // An '=' elsewhere reaches base64_value and is refused.
        const int padding = !last || kept[i + 3] != '=' ? 0 : kept[i + 2] == '=' ? 2 : 1;
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const bool pad = int(k) >= 4 - padding;
            const int value = pad ? 0 : base64_value(kept[i + k]);
            if (value < 0)
                throw Failure("base64 data: \"" + std::string(1, kept[i + k]) +
                              "\" is no base64 character");
            group = group << 6 | std::uint32_t(value);
        }
        for (int k = 0; k < 3 - padding; ++k) bytes.push_back(std::uint8_t(group >> (16 - 8 * k)));
    }
    return bytes;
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
    return {bytes.begin(), bytes.end()};
}

// The limit applies to the compressed encodings; plain base64 data is copied as it is, and gids_of
// checks its length.
std::vector<std::uint8_t> decompress_bytes(std::span<const std::uint8_t> bytes,
                                           LayerEncoding encoding, std::size_t limit) {
    switch (encoding) {
        case LayerEncoding::kZlib:
            return inflate_bytes(bytes, kZlibWindowBits, limit, "zlib");
        case LayerEncoding::kGzip:
            return inflate_bytes(bytes, kGzipWindowBits, limit, "gzip");
        case LayerEncoding::kZstd:
            return zstd_decompress(bytes, limit);
        case LayerEncoding::kCsv:
        case LayerEncoding::kBase64:
            break;
    }
    return {bytes.begin(), bytes.end()};
}

std::string encode_layer(std::span<const std::uint32_t> gids, int width, LayerEncoding encoding) {
    if (encoding == LayerEncoding::kCsv) return csv_text(gids, width);
    return base64_encode(compress_bytes(little_endian(gids), encoding));
}

std::vector<std::uint32_t> decode_layer(std::string_view text, LayerEncoding encoding,
                                        std::size_t cells) {
    if (encoding == LayerEncoding::kCsv) return csv_gids(text, cells);
    // The limit ties the output buffer to the layer's size, not to what the data unpacks to;
    // gids_of then demands exactly that many bytes.
    return gids_of(decompress_bytes(base64_decode(text), encoding, cells * 4), cells);
}

}  // namespace maptool

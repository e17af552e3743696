// The layer encoder on any layer: the first bytes give the width, height,
// map type, byte order, size class and record size, the rest the cells (repeated to
// fill the layer, so that a few bytes make rows that copies can reach).
// Whatever it encodes must decode to the same cells by the reader's own
// decoder; whatever it refuses must be a layer that map type 0 cannot hold,
// refused with a reason and no bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core.h"
#include "layer_encode.h"

namespace {

[[noreturn]] void broken(const char *what) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

constexpr size_t kSettings = 5;

std::vector<std::int16_t> cells_from(const uint8_t *data, size_t size, size_t count) {
    std::vector<std::int16_t> cells(count, 0);
    const size_t bytes = size - kSettings;
    for (size_t i = 0; bytes >= 2 && i < count; ++i) {
        const size_t at = kSettings + (2 * i) % (bytes - bytes % 2);
        cells[i] = std::int16_t(data[at] | data[at + 1] << 8);
    }
    return cells;
}

// Whether map type 0 can store every cell at this record size.
bool offsets_fit(const std::vector<std::int16_t> &cells, int record_size) {
    for (const std::int16_t c : cells) {
        const long long offset = c >= 0 ? static_cast<long long>(c) * record_size : c * 16LL;
        if (offset > 32767 || offset < -32768) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < kSettings) return 0;
    fmp::encode::LayerForm form;
    // Bit 4: one or two rows up to 32641 cells long (literals and copies
    // of thousands of cells); else a layer of up to 63 x 63.
    if (data[2] & 16) {
        form.width = 1 + data[0] * 128;
        form.height = 1 + data[1] % 2;
    } else {
        form.width = data[0] % 64;
        form.height = data[1] % 64;
    }
    form.map_type = data[2] & 3;
    form.lsb = (data[2] & 4) != 0;
    form.record_size = data[3];
    // Bit 3: cells as given; else folded into what a type 0 map can store.
    const bool raw = (data[2] & 8) != 0;
    std::vector<std::int16_t> cells =
        cells_from(data, size, size_t(form.width) * size_t(form.height));
    if (!raw && form.map_type == 0 && form.record_size > 0)
        for (std::int16_t &c : cells)
            c = std::int16_t(c >= 0 ? c % (32767 / form.record_size + 1) : -(-(c + 1) % 2048) - 1);

    std::vector<uint8_t> body(7, 0xEE);
    std::string why;
    if (!fmp::encode::encode_layer(cells, form, body, why)) {
        if (!body.empty() || why.empty()) broken("a refusal leaves bytes or gives no reason");
        if (form.map_type != 0 || (form.record_size > 0 && offsets_fit(cells, form.record_size)))
            broken("a layer the map type can hold is refused");
        return 0;
    }
    if (form.map_type == 0 && (form.record_size <= 0 || !offsets_fit(cells, form.record_size)))
        broken("a layer type 0 cannot hold is encoded");
    if (form.map_type <= 1 && body.size() != 2 * cells.size())
        broken("plain cells take other than 2 bytes each");

    fmp::core::Header h;
    h.lsb = form.lsb;
    h.type = form.map_type;
    h.width = form.width;
    h.height = form.height;
    h.record_size = form.record_size;
    std::vector<std::int16_t> decoded(cells.size() + 1, 0x5A5A);
    fmp::core::Error error;
    if (fmp::core::decode_layer({body.data(), uint32_t(body.size())}, h, decoded.data(), error) !=
        0)
        broken("the reader refuses an encoded layer");
    if (decoded.back() != 0x5A5A) broken("the reader decodes past the layer");
    decoded.pop_back();
    if (decoded != cells) broken("an encoded layer decodes to other cells");
    return 0;
}

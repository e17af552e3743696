// What a reader handle holds: a map decoded and checked whole.  Internal.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core.h"
#include "file.h"
#include "fmp.h"

struct fmp_map {
    // The form as read or given; `graphics` points into it.
    fmp::file::Buffer bytes;
    size_t size = 0;

    fmp::core::Header header;    // the last header, as the decoders read it
    fmp_header public_header{};  // the same, as fmp_get_header gives it
    uint8_t palette[fmp::layout::kPaletteSize] = {};
    bool has_palette = false;
    std::vector<fmp_block> blocks;
    std::vector<int32_t> sequence;
    std::vector<fmp_anim> anims;  // the terminator first, as in the file
    std::array<std::vector<int16_t>, FMP_LAYERS> layers;
    std::array<bool, FMP_LAYERS> has_layer{};
    // header.graphics graphics of header.block_width x header.block_height
    // pixels at header.depth bits, every byte of them present.
    const unsigned char *graphics = nullptr;
    char text[70] = "";  // "NOVC", as the module keeps it

    // Every chunk of the form in `bytes`, in order, so that a save keeps
    // the ones the reader does not interpret, and where each one was.
    struct ChunkPlace {
        size_t offset;  // of the chunk's tag in `bytes`
        size_t size;    // tag, length and body
    };
    std::vector<ChunkPlace> chunks;

    // Animations that cells can name: all but the terminator.
    int animation_count() const {
        return fmp::core::animation_count(anims.data(), static_cast<long long>(anims.size()));
    }
    void reset_anims() { fmp::core::init_anims(anims.data(), anims.data() + anims.size()); }
};

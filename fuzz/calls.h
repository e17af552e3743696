// The input of the calls target: a series of steps, each a byte that picks
// the kind of step (Step, modulo kStepKinds) followed by the bytes that the
// step reads for its arguments.  Shared with the seed writer, which starts
// the series with steps that make sense.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "samples.h"
#include "tilemap.h"

namespace fuzz::calls {

enum Step : uint8_t {
    kLoadFile,     // MapLoad, MapLoadVRAM or MapLoadABM: a sample, packed or plain, or input bytes
    kDecodeImage,  // MapDecode, MapDecodeVRAM or MapDecodeABM
    kDecodeChunk,  // one chunk decoder, on a chunk of a sample or of input bytes
    kAssemble,     // a sample's chunks through their decoders, then perhaps a relocation
    kRelocate,     // MapRelocate or MapRelocate2
    kLayerFile,    // MapLoadMAR or MapDecodeMAR
    kSetBlock,     // MapSetBlock or MapSetBlockInPixels
    kLookUp,       // MapGetBlock(InPixels), offsets, MEClickmask, MapGetBlockID,
                   // MapGet{chksz,short,long}
    kChangeLayer,  // MapChangeLayer
    kRowTables,    // MapGenerateYLookup
    kAnimate,      // MapInitAnims or MapUpdateAnims
    kColours,      // MapSetPal8, MapCorrectColours, MapRestore, Mapconv8to6pal
    kDraw,         // a drawing call
    kScreen,       // another depth for the stand-in screen, or none
    kFreeMem,      // MapFreeMem
    kStepKinds
};

// The chunk decoders, as kDecodeChunk picks them with its first byte.  For
// kLayer a second byte gives the layer (modulo 12, less 2, so that wrong
// numbers come up too).  Then one byte picks the chunk's body: 0 (modulo 3)
// takes input bytes (two bytes of length, then the bytes); otherwise one
// byte picks the sample, one a chunk of it, one whether the decoder's own
// chunk replaces that (non-zero modulo 4: yes), and two bytes that are 0
// leave it as it is.
enum Decoder : uint8_t {
    kMPHD,
    kCMAP,
    kBKDT,
    kANDT,
    kAGFX,
    kBGFX,
    kNOVC,
    kNULL,
    kLayer,
    kDecoders
};
inline constexpr const char *kDecoderTags[] = {"MPHD", "CMAP", "BKDT", "ANDT", "AGFX",
                                               "BGFX", "NOVC", "XTRA", "BODY"};

// The decoder of a chunk tag, and for a layer its number.
inline Decoder decoder_of(const std::string &tag, int &layer) {
    layer = 0;
    for (int l = 0; l < MAP_LAYERS; ++l)
        if (tag == fmp::layer_tag(l)) return layer = l, kLayer;
    for (int d = 0; d < kLayer; ++d)
        if (tag == kDecoderTags[d]) return Decoder(d);
    return kNULL;
}

// The sample maps that the steps take whole maps and chunks from: each
// shape's sample, then each one narrowed (see narrowed_sample).  A step
// picks one with a byte, modulo kSamples.  kAssemble reads, after that
// byte, one byte whether to release the map first (odd: yes), one byte for
// each of the sample's chunks (0 to 5 decode it as it is), then one byte
// whether to relocate (odd: yes) and one for which (0: MapRelocate).
inline constexpr Shape kShapes[] = {
    {1, 8, 0}, {2, 16, 0}, {3, 32, 1}, {0, 24, 1}, {1, 15, 0}, {2, 16, 0, 2, 0}, {3, 32, 1, 2, 2},
};
inline constexpr size_t kSamples = 2 * std::size(kShapes);

inline fmp::Map sample_map(size_t i) {
    return i < std::size(kShapes) ? sample(kShapes[i])
                                  : narrowed_sample(kShapes[i - std::size(kShapes)]);
}

}  // namespace fuzz::calls

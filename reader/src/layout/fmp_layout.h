// The layout of an FMP map file: where the container, the header and the
// records keep each of their fields.  The reader (and through it the map
// module) reads maps by it, maptool surveys them by it and the FMP writer
// writes them by it, so that they cannot come to disagree.  Internal: not
// installed, and part of neither fmp.h nor tilemap.h.
#pragma once

namespace fmp::layout {

// ---- Container ---------------------------------------------------------------
//
// A chunk is a 4-character tag, a 4-byte big-endian body length and the body;
// chunks follow each other without padding.  The file is itself such a
// chunk: "FORM", the form length, then a body that begins with the type
// "FMAP" and goes on with the map's chunks.  So the form length counts from
// "FMAP" on, and the container ends kChunkHeaderSize + form length bytes from
// the start of the file.

inline constexpr int kTagSize = 4;
inline constexpr int kChunkLengthAt = 4;  // in a chunk header, after the tag
inline constexpr int kChunkHeaderSize = kTagSize + 4;

inline constexpr char kFormTag[] = "FORM";
inline constexpr char kFormType[] = "FMAP";
inline constexpr int kFormLengthAt = kChunkLengthAt;
inline constexpr int kFormTypeAt = kChunkHeaderSize;
inline constexpr int kFormHeaderSize = kFormTypeAt + kTagSize;  // the first chunk begins here

// ---- Chunk tags --------------------------------------------------------------

// The chunks the loader decodes, in the order it compares their tags.  A tag
// it does not know is skipped.
enum ChunkKind {
    kHeaderChunk,     // the map's geometry and counts (see mphd below)
    kPaletteChunk,    // 256 colours (see kPaletteSize)
    kBlockChunk,      // the block records (see block below)
    kAnimChunk,       // the animation sequence and records (see anim below)
    kGraphics8Chunk,  // 8-bit copies of the graphics, for 8-bit screens
    kGraphicsChunk,   // the graphics at the header's depth
    kTextChunk,       // a zero-terminated text
    kChunkKinds
};
inline constexpr const char *kChunkTags[kChunkKinds] = {"MPHD", "CMAP", "BKDT", "ANDT",
                                                        "AGFX", "BGFX", "NOVC"};

// The layers: "BODY" is layer 0, "LYR1" to "LYR7" are layers 1 to 7.
inline constexpr int kLayers = 8;
inline constexpr const char *kLayerTags[kLayers] = {"BODY", "LYR1", "LYR2", "LYR3",
                                                    "LYR4", "LYR5", "LYR6", "LYR7"};

// ---- "MPHD": the header --------------------------------------------------------
//
// Numbers from kWidth on are 16-bit, in the byte order the flag at
// kByteOrder names (1: little-endian, anything else: big-endian), as are
// all numbers in the other chunks' bodies.  Bytes 1, 8 to 11 and 24 to 27
// are unused.  Older headers stop early; how long the body is decides which
// of the later fields it holds:
//   fewer than kMinSize bytes    too short: rejected
//   kMinSize to kGapsBegin       no gaps, staggers or click mask: the gaps are
//                                the block size, the rest 0
//   up to kGapsEnd               would end inside the gaps or staggers: rejected
//   kGapsEnd                     gaps and staggers, no click mask (0)
//   up to kClickMaskEnd          would end inside the click mask: rejected
//   kClickMaskEnd or more        every field; bytes after it are ignored
// A map may hold several headers: each one the loader meets replaces the one
// before, so the last one counts.
namespace mphd {
inline constexpr int kVersion = 0;    // byte: 0 or 1
inline constexpr int kByteOrder = 2;  // byte
inline constexpr int kMapType = 3;    // byte: 0 to 3
inline constexpr int kWidth = 4;      // in blocks
inline constexpr int kHeight = 6;
inline constexpr int kBlockWidth = 12;  // in pixels
inline constexpr int kBlockHeight = 14;
inline constexpr int kDepth = 16;         // bits per pixel of the graphics
inline constexpr int kRecordSize = 18;    // bytes per block record
inline constexpr int kBlockCount = 20;    // block records
inline constexpr int kGraphicCount = 22;  // block graphics
inline constexpr int kMinSize = 24;       // every header holds the fields above
inline constexpr int kGapsBegin = 28;     // a longer body holds the fields below
inline constexpr int kGapX = kGapsBegin;  // the pitch from cell to cell, in pixels
inline constexpr int kGapY = 30;
inline constexpr int kStaggerX = 32;  // the shift of odd rows, in pixels
inline constexpr int kStaggerY = 34;
inline constexpr int kGapsEnd = 36;          // the end of the gaps and staggers
inline constexpr int kClickMask = kGapsEnd;  // a graphic: which cell a pixel belongs to
inline constexpr int kClickMaskEnd = 38;     // the end of the last field
}  // namespace mphd

// ---- "CMAP": the palette ---------------------------------------------------------

// 256 colours of red, green and blue, a byte each; the body may be longer.
inline constexpr int kPaletteSize = 256 * 3;

// ---- "BKDT": the block records -------------------------------------------------
//
// Records of the header's record size back to back; the loader reads the
// first kReadSize bytes of each, and a record may be longer.  The graphic
// fields are graphic indices, or byte offsets into the graphics in map type 0.
namespace block {
inline constexpr int kBackground = 0;  // longs
inline constexpr int kForeground = 4;
inline constexpr int kForeground2 = 8;
inline constexpr int kForeground3 = 12;
inline constexpr int kUser1 = 16;  // longs
inline constexpr int kUser2 = 20;
inline constexpr int kUser3 = 24;  // shorts
inline constexpr int kUser4 = 26;
inline constexpr int kUser5 = 28;  // bytes
inline constexpr int kUser6 = 29;
inline constexpr int kUser7 = 30;
inline constexpr int kFlags = 31;     // byte: bits 0 to 3 flag0 to flag3, 4 see-through,
                                      // 5 stack next, 6 left half, 7 right half
inline constexpr int kReadSize = 32;  // the bytes of the fields above
}  // namespace block

// ---- "ANDT": the animations ----------------------------------------------------
//
// The sequence (longs: block records, or in map type 0 their byte offsets in
// "BKDT"), then records of kSize bytes to the end of the body.  The last
// record whose type byte is kTerminator ends the sequence; the records after
// it are the animations, which a layer cell -n names counting from the end
// of the body (-1 is the last record), in map type 0 as the byte offset
// -kSize * n.
namespace anim {
inline constexpr int kType = 0;  // byte: ANIM_* (signed)
inline constexpr int kDelay = 1;
inline constexpr int kCounter = 2;  // signed
inline constexpr int kUser = 3;
inline constexpr int kCurrent = 4;  // longs: positions in the sequence, or in map
inline constexpr int kStart = 8;    // type 0 byte offsets counted back from the
inline constexpr int kEnd = 12;     // end of the body
inline constexpr int kSize = 16;
inline constexpr int kTerminator = 0xFF;  // the type byte that ends the sequence
}  // namespace anim

// ---- Checks --------------------------------------------------------------------

static_assert(mphd::kMinSize == mphd::kGraphicCount + 2);
static_assert(mphd::kGapY == mphd::kGapX + 2 && mphd::kStaggerX == mphd::kGapY + 2 &&
              mphd::kStaggerY == mphd::kStaggerX + 2 && mphd::kGapsEnd == mphd::kStaggerY + 2);
static_assert(mphd::kClickMaskEnd == mphd::kClickMask + 2);
static_assert(block::kFlags + 1 == block::kReadSize);
// The loader reads the three positions as longs one after the other.
static_assert(anim::kStart == anim::kCurrent + 4 && anim::kEnd == anim::kStart + 4 &&
              anim::kSize == anim::kEnd + 4);

}  // namespace fmp::layout

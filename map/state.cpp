// The map state, its release, the failure texts and the byte-order readers.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "internal.h"

// Keeps the map in globals and turns failures into a code plus a sentence. fail and
// release_and_fail set maperror and build the text from the code's meaning, the chunk noted by
// set_chunk_context and the caller's detail, while explain replaces the text alone. MapGetshort
// and MapGetlong follow mapislsb, so it must be set before they read.
short mapwidth, mapheight, mapblockwidth, mapblockheight, mapdepth;
int mapaltdepth;
short mapblockstrsize, mapnumblockstr, mapnumblockgfx;
int mapblockgapx, mapblockgapy, mapblockstaggerx, mapblockstaggery, mapclickmask;
int mapislsb, maptype;

unsigned char *mapcmappt;
PALETTE mapcmap6bit;
unsigned char *mapblockgfxpt;
BLOCKREC *mapblockstrpt;
int *mapanimseqpt;
ANIMREC *mapanimstrpt, *mapanimstrendpt;
short *mapmappt[MAP_LAYERS];
short **mapmaparraypt[MAP_LAYERS];
short *mappt;
short **maparraypt;
BITMAP **abmTiles;
char mapnovctext[MAP_NOVC_TEXT_SIZE];

int maperror, mapgfxinbitmaps;
PACKFILE *mapfilept;
int mapblocksinvidmem, mapblocksinsysmem;

namespace tilemap {

State state;

namespace {

// A reference keeps the array type, so sizeof error_text below is the buffer's size; a pointer
// would give the size of a pointer.
auto &error_text = state.errors.text;

const char *meaning(int code) {
    switch (code) {
        case MAPERR_NONE:
            return "no error";
        case MAPERR_OUTOFMEM:
            return "out of memory";
        case MAPERR_READ:
            return "the map data is malformed or cut short";
        case MAPERR_OPEN:
            return "the map file cannot be opened";
        case MAPERR_NOSCREEN:
            return "there is no screen bitmap to convert the graphics for";
        case MAPERR_BITMAP:
            return "a block bitmap cannot be created";
        case MAPERR_VERSION:
            return "the map's version or map type is not supported";
    }
    return "unknown error";
}

int fail_with(int code, const char *detail, va_list args) {
    maperror = code;
    int used = std::snprintf(error_text, sizeof error_text, "%s", meaning(code));
    // snprintf returns the length it wanted to write, so used can pass the buffer's size after a
    // truncation; room() then gives 0 and nothing more is written.
    auto room = [&] { return used < int(sizeof error_text) ? sizeof error_text - used : 0; };
    if (state.errors.chunk_offset >= 0)
        used += std::snprintf(error_text + used, room(), " (chunk \"%s\" at byte %lld)",
                              state.errors.chunk_tag, state.errors.chunk_offset);
    // The separator and its terminating zero take 3 bytes, so with 2 or fewer left the detail is
    // dropped.
    if (detail && room() > 2) {
        used += std::snprintf(error_text + used, room(), ": ");
        std::vsnprintf(error_text + used, room(), detail, args);
    }
    return -1;
}

}  // namespace

int fail(int code, const char *detail, ...) {
    va_list args;
    va_start(args, detail);
    fail_with(code, detail, args);
    va_end(args);
    return -1;
}

// The map goes before the text is formatted, so a string argument must not point into map data.
// The chunk context survives the release and still appears in the text.
int release_and_fail(int code, const char *detail, ...) {
    release_map();
    va_list args;
    va_start(args, detail);
    fail_with(code, detail, args);
    va_end(args);
    return -1;
}

int explain(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(error_text, sizeof error_text, format, args);
    va_end(args);
    return -1;
}

int refuse_when_loaded(const char *call) {
    return explain(
        "%s: the map is loaded already; release it (MapFreeMem) or decode a header "
        "to start a new map",
        call);
}

void clear_error() {
    maperror = MAPERR_NONE;
    error_text[0] = '\0';
    // An offset of -1 makes fail_with leave out the chunk part.
    set_chunk_context(nullptr, -1);
}

void set_chunk_context(const unsigned char *tag, long long offset) {
    state.errors.chunk_offset = tag ? offset : -1;
    for (int i = 0; i < fmp::layout::kTagSize; ++i) {
        const unsigned char c = tag ? tag[i] : ' ';
        // Bytes outside printable ASCII, and the quote that would end the quoted tag early, become
        // '?': a 0x0A byte shows as '?'.
        state.errors.chunk_tag[i] = (c >= 0x20 && c < 0x7F && c != '"') ? char(c) : '?';
    }
    state.errors.chunk_tag[fmp::layout::kTagSize] = '\0';
}

}  // namespace tilemap

using namespace tilemap;

const char *MapErrorText(void) {
    return error_text;
}

// Leaves state.file alone, because a load may still be decoding chunks from that buffer.
void tilemap::release_map() {
    for (auto &layer : mapmappt) release(layer);
    // mappt only aliases one of the layers released above, so it is cleared, not released.
    mappt = nullptr;
    for (auto &rows : mapmaparraypt) release(rows);
    maparraypt = nullptr;
    release(mapcmappt);
    release(mapblockgfxpt);
    release(mapblockstrpt);
    release(mapanimseqpt);
    release(mapanimstrpt);
    mapanimstrendpt = nullptr;
    if (abmTiles) {
        // Ends at the null slot rather than at mapnumblockgfx, so the table must stay
        // null-terminated.
        for (BITMAP **slot = abmTiles; *slot; ++slot) destroy_bitmap(*slot);
        release(abmTiles);
    }
    mapnovctext[0] = '\0';
    mapblocksinvidmem = 0;
    mapblocksinsysmem = 0;
    state.extents = Extents{};
}

void MapFreeMem(void) {
    release_map();
    release(state.file.data);
    state.file.capacity = 0;
}

int MapGetchksz(const unsigned char *p) {
    // Unsigned shifts avoid signed overflow for a top byte of 0x80 or more. The result can be
    // negative: FF FF FF FE gives -2, so a length needs a sign check.
    return int(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}

int MapGetshort(const unsigned char *p) {
    const unsigned v = mapislsb ? (p[1] << 8 | p[0]) : (p[0] << 8 | p[1]);
    // The cast extends the sign: bytes FE FF give -2 little-endian and -257 big-endian.
    return int16_t(v);
}

int MapGetlong(const unsigned char *p) {
    if (!mapislsb) return MapGetchksz(p);
    return int(uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
}

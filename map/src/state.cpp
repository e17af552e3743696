// The map state, its release, the failure texts and the byte-order readers.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "internal.h"

// Holds the public map globals and the module's one state, frees what they own, and turns failures
// into maperror and a text. Load failures pass through fail_with, which sets both; explain changes
// the text alone, and failed translates a code already left in state.errors. release_map clears
// pointers, counts and extents but leaves the geometry numbers as they were, so those say nothing
// about whether a map is loaded.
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

// The module's codes beside the reader's: the failures both know share a
// meaning (and the reader's sentences); the module's own, which the reader
// cannot meet, have their leads here.
struct Code {
    int maperror;
    int reader;        // FMP_ERR_*, or -1 for the module's own failures
    const char *lead;  // the module's own failures' first words
};
// Searched both ways: by maperror to word a failure, by reader to translate a reader's code. A row
// has a lead exactly when its reader is -1, and fail_with branches on that.
constexpr Code kCodes[] = {
    {MAPERR_NONE, FMP_ERR_NONE, nullptr},
    {MAPERR_OUTOFMEM, FMP_ERR_OUTOFMEM, nullptr},
    {MAPERR_READ, FMP_ERR_READ, nullptr},
    {MAPERR_OPEN, FMP_ERR_OPEN, nullptr},
    {MAPERR_VERSION, FMP_ERR_VERSION, nullptr},
    {MAPERR_NOSCREEN, -1, "there is no screen bitmap to convert the graphics for"},
    {MAPERR_BITMAP, -1, "a block bitmap cannot be created"},
};

const Code *code_of_module(int maperror_code) {
    for (const Code &c : kCodes)
        if (c.maperror == maperror_code) return &c;
    return nullptr;
}

// A code missing from kCodes gets the reader's read-failure wording, yet maperror still receives
// the code as passed.
int fail_with(int code, const char *detail, va_list args) {
    const Code *c = code_of_module(code);
    if (c && c->lead)
        state.errors.vdescribe(c->lead, detail, args);
    else
        state.errors.vfail(c ? c->reader : FMP_ERR_READ, detail, args);
    maperror = code;
    return -1;
}

}  // namespace

int maperror_of(int reader_code) {
    for (const Code &c : kCodes)
        if (c.reader == reader_code) return c.maperror;
    return MAPERR_READ;
}

int fail(int code, const char *detail, ...) {
    va_list args;
    va_start(args, detail);
    fail_with(code, detail, args);
    va_end(args);
    return -1;
}

int release_and_fail(int code, const char *detail, ...) {
    // The map goes before the text is formatted, so the detail arguments must not point into map
    // buffers or at mapnovctext, which is emptied here.
    release_map();
    va_list args;
    va_start(args, detail);
    fail_with(code, detail, args);
    va_end(args);
    return -1;
}

int failed() {
    maperror = maperror_of(state.errors.code);
    return -1;
}

int explain(const char *format, ...) {
    va_list args;
    va_start(args, format);
    state.errors.vexplain(format, args);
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
    state.errors.clear();
}

fmp::core::Header current_header() {
    fmp::core::Header h;
    h.lsb = mapislsb != 0;
    h.type = maptype;
    h.width = mapwidth;
    h.height = mapheight;
    h.block_width = mapblockwidth;
    h.block_height = mapblockheight;
    h.depth = mapdepth;
    h.record_size = mapblockstrsize;
    h.blocks = mapnumblockstr;
    h.graphics = mapnumblockgfx;
    h.gap_x = mapblockgapx;
    h.gap_y = mapblockgapy;
    h.stagger_x = mapblockstaggerx;
    h.stagger_y = mapblockstaggery;
    h.click_mask = mapclickmask;
    return h;
}

}  // namespace tilemap

using namespace tilemap;

const char *MapErrorText(void) {
    return state.errors.text;
}

void tilemap::release_map() {
    for (auto &layer : mapmappt) release(layer);
    // Points at one of the layer arrays just freed, so it is only set to null; maparraypt is
    // treated the same way below.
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
        // The walk stops at the first null, so an array that is only partly filled needs one after
        // its last bitmap.
        for (BITMAP **slot = abmTiles; *slot; ++slot) destroy_bitmap(*slot);
        release(abmTiles);
    }
    // The sub-bitmaps in abmTiles use this bitmap's pixel memory, so it has to outlive them.
    if (state.extents.sheet) destroy_bitmap(state.extents.sheet);
    mapnovctext[0] = '\0';
    mapblocksinvidmem = 0;
    mapblocksinsysmem = 0;
    // Also drops the sheet pointer and turns map_loaded() false, so a second release finds nothing
    // left to free.
    state.extents = Extents{};
}

void MapFreeMem(void) {
    release_map();
    state.file.release();
}

// Big-endian whatever mapislsb says: bytes 0, 0, 1, 2 give 258.
int MapGetchksz(const unsigned char *p) {
    return fmp::core::big_endian32(p);
}

// Follows the map's byte order, so mapislsb must be set first: bytes 1, 2 give 513 when it is
// nonzero and 258 when it is 0.
int MapGetshort(const unsigned char *p) {
    return fmp::core::read16(p, mapislsb != 0);
}

int MapGetlong(const unsigned char *p) {
    return fmp::core::read32(p, mapislsb != 0);
}

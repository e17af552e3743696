// Every call of the map module in any order, as the input's bytes steer it
// (see calls.h): the six loads, the chunk decoders and relocations that
// assemble a map by hand, layer files, lookups and edits, layer switches,
// row tables, animation ticks, palettes and every drawing call, with the
// stand-in screen's depth switched between calls.
//
// The harness follows the map's state from the calls' results alone: a load
// or relocation that succeeds makes the map loaded; MapFreeMem, a load or
// relocation that fails, and a sound header on a loaded map let it go.
// After every call it checks what the module promises: a loaded map holds
// together; a call that fails leaves the map exactly as it was (the loads
// and relocations release it instead) and says why; only loads and load
// steps touch maperror; lookups, edits and drawing act on a loaded map only.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "calls.h"
#include "support.h"

namespace {

using fuzz::Reader;
using namespace fuzz::calls;

constexpr int kMostSteps = 64;
// A map of more cells is let go as soon as it is checked, so that each
// input runs fast; layers of more cells are not decoded.
constexpr size_t kMostCells = 4096;

// ---- What the harness knows of the map ----

struct Model {
    bool loaded = false;
    size_t cells[MAP_LAYERS] = {};  // of each layer, as decoded
    int blocks = 0;                 // block records decoded
    int sequence = 0;               // sequence entries that may be read
    int maperror = MAPERR_NONE;     // what maperror must still hold
};
Model model;

// Nothing is held any more; maperror is whatever the call left.
void forget_map() {
    model = Model{.maperror = maperror};
}

size_t map_cells() {
    return size_t(std::max<short>(mapwidth, 0)) * size_t(std::max<short>(mapheight, 0));
}

int animation_records() {
    return mapanimstrpt ? int(mapanimstrendpt - mapanimstrpt) - 1 : 0;
}

// A loaded map's sequence reaches at least as far as its animations do.
int sequence_reached() {
    int reached = 0;
    for (const ANIMREC *a = mapanimstrpt ? mapanimstrpt + 1 : nullptr; a && a < mapanimstrendpt;
         ++a)
        reached = std::max({reached, a->end, a->start + 1});
    return reached;
}

// ---- Snapshots of the whole map state ----

// The areas of a snapshot, to say which of them a call may change.
enum Area : unsigned {
    kGeometry = 1u << 0,  // the header's numbers
    kAltDepth = 1u << 1,
    kBookkeeping = 1u << 2,
    kPalette = 1u << 3,
    kGraphics = 1u << 4,
    kRecords = 1u << 5,
    kAnims = 1u << 6,
    kSequence = 1u << 7,
    kRows = 1u << 8,
    kCurrent = 1u << 9,
    kTiles = 1u << 10,
    kNovc = 1u << 11,
    kLayer0 = 1u << 12,  // kLayer0 << n: layer n
};
constexpr const char *kAreaNames[] = {
    "the map's geometry", "the graphics' depth", "the load bookkeeping", "the palette",
    "the graphics",       "the block records",   "the animations",       "the sequence",
    "the row tables",     "the current layer",   "the bitmap table",     "the NOVC text",
};

using Record = std::array<long long, 19>;
using Anim = std::array<int, 7>;

Record fields(const BLOCKREC &b) {
    return {b.bg.index, b.fg.index,    b.fg2.index,  b.fg3.index, b.user1,     b.user2, b.user3,
            b.user4,    b.user5,       b.user6,      b.user7,     b.flag0,     b.flag1, b.flag2,
            b.flag3,    b.see_through, b.stack_next, b.left_half, b.right_half};
}

Anim fields(const ANIMREC &a) {
    return {a.type, a.delay, a.counter, a.user, a.cur, a.start, a.end};
}

struct Snapshot {
    std::vector<long long> geometry, bookkeeping;
    int altdepth;
    const void *cmap, *gfx;
    std::vector<uint8_t> palette;
    std::array<RGB, PAL_SIZE> palette6;
    const BLOCKREC *records_at;
    std::vector<Record> records;
    const ANIMREC *anims_at, *anims_end;
    std::vector<Anim> anims;
    const int *sequence_at;
    std::vector<int> sequence;
    std::array<const short *, MAP_LAYERS> layer_at;
    std::array<std::vector<short>, MAP_LAYERS> layers;
    std::array<short **, MAP_LAYERS> rows;
    const short *current;
    short **current_rows;
    BITMAP **tiles_at;
    std::vector<BITMAP *> tiles;
    std::string novc;
};

// The palette that Mapconv8to6pal makes of 256 colours of 8-bit components.
void expect_six_bit(Snapshot &s, const uint8_t *colours) {
    for (int i = 0; i < PAL_SIZE; ++i) {
        s.palette6[size_t(i)].r = colours[3 * i] >> 2;
        s.palette6[size_t(i)].g = colours[3 * i + 1] >> 2;
        s.palette6[size_t(i)].b = colours[3 * i + 2] >> 2;
    }
}

bool same_six_bit(const std::array<RGB, PAL_SIZE> &a, const std::array<RGB, PAL_SIZE> &b) {
    for (int i = 0; i < PAL_SIZE; ++i)
        if (a[size_t(i)].r != b[size_t(i)].r || a[size_t(i)].g != b[size_t(i)].g ||
            a[size_t(i)].b != b[size_t(i)].b)
            return false;
    return true;
}

Snapshot snapshot() {
    Snapshot s;
    s.geometry = {mapwidth,         mapheight,        mapblockwidth,  mapblockheight, mapdepth,
                  mapblockstrsize,  mapnumblockstr,   mapnumblockgfx, mapblockgapx,   mapblockgapy,
                  mapblockstaggerx, mapblockstaggery, mapclickmask,   mapislsb,       maptype};
    s.bookkeeping = {mapgfxinbitmaps, mapfilept != nullptr, mapblocksinvidmem, mapblocksinsysmem};
    s.altdepth = mapaltdepth;
    s.cmap = mapcmappt;
    if (mapcmappt) s.palette.assign(mapcmappt, mapcmappt + 768);
    std::memcpy(s.palette6.data(), mapcmap6bit, sizeof(PALETTE));
    s.gfx = mapblockgfxpt;
    s.records_at = mapblockstrpt;
    for (int i = 0; mapblockstrpt && i < model.blocks; ++i)
        s.records.push_back(fields(mapblockstrpt[i]));
    s.anims_at = mapanimstrpt;
    s.anims_end = mapanimstrendpt;
    for (const ANIMREC *a = mapanimstrpt; a && a < mapanimstrendpt; ++a)
        s.anims.push_back(fields(*a));
    s.sequence_at = mapanimseqpt;
    if (mapanimseqpt) s.sequence.assign(mapanimseqpt, mapanimseqpt + model.sequence);
    for (int layer = 0; layer < MAP_LAYERS; ++layer) {
        s.layer_at[layer] = mapmappt[layer];
        if (mapmappt[layer])
            s.layers[layer].assign(mapmappt[layer], mapmappt[layer] + model.cells[layer]);
        s.rows[layer] = mapmaparraypt[layer];
    }
    s.current = mappt;
    s.current_rows = maparraypt;
    s.tiles_at = abmTiles;
    for (BITMAP **t = abmTiles; t && *t; ++t) s.tiles.push_back(*t);
    s.novc.assign(mapnovctext, sizeof mapnovctext);
    return s;
}

unsigned differences(const Snapshot &a, const Snapshot &b) {
    unsigned d = 0;
    auto mark = [&d](bool same, unsigned area) { d |= same ? 0 : area; };
    mark(a.geometry == b.geometry, kGeometry);
    mark(a.altdepth == b.altdepth, kAltDepth);
    mark(a.bookkeeping == b.bookkeeping, kBookkeeping);
    mark(a.cmap == b.cmap && a.palette == b.palette && same_six_bit(a.palette6, b.palette6),
         kPalette);
    mark(a.gfx == b.gfx, kGraphics);
    mark(a.records_at == b.records_at && a.records == b.records, kRecords);
    mark(a.anims_at == b.anims_at && a.anims_end == b.anims_end && a.anims == b.anims, kAnims);
    mark(a.sequence_at == b.sequence_at && a.sequence == b.sequence, kSequence);
    mark(a.rows == b.rows, kRows);
    mark(a.current == b.current && a.current_rows == b.current_rows, kCurrent);
    mark(a.tiles_at == b.tiles_at && a.tiles == b.tiles, kTiles);
    mark(a.novc == b.novc, kNovc);
    for (int layer = 0; layer < MAP_LAYERS; ++layer)
        mark(a.layer_at[layer] == b.layer_at[layer] && a.layers[layer] == b.layers[layer],
             kLayer0 << layer);
    return d;
}

// Stops the run when the map state differs from `expected` in an area that
// `may_change` does not name.
void expect_state(const Snapshot &expected, unsigned may_change, const char *call) {
    const unsigned d = differences(expected, snapshot()) & ~may_change;
    if (!d) return;
    static char what[200];
    const int area = __builtin_ctz(d);
    if (area < int(std::size(kAreaNames)))
        std::snprintf(what, sizeof what, "%s changed %s", call, kAreaNames[area]);
    else
        std::snprintf(what, sizeof what, "%s changed layer %d", call, area - 12);
    fuzz::broken(what);
}

void expect_reason(const char *what) {
    if (!*MapErrorText()) fuzz::broken(what);
}

// A call that failed and does not release the map: the map is exactly as it
// was and the text says why.
void expect_failed(const Snapshot &before, const char *call) {
    expect_state(before, 0, call);
    expect_reason("a call failed without a reason");
}

// Layer `layer` was filled: in place when it existed with as many cells
// (its row table stays), otherwise replaced (its row table goes, and the
// current layer follows it).
void replace_layer(Snapshot &expected, const Snapshot &after, int layer, bool in_place) {
    expected.layers[layer] = after.layers[layer];
    if (in_place) return;
    if (expected.layer_at[layer] && expected.current == expected.layer_at[layer])
        expected.current = after.layer_at[layer];
    if (expected.current_rows && expected.current_rows == expected.rows[layer])
        expected.current_rows = nullptr;
    expected.layer_at[layer] = after.layer_at[layer];
    expected.rows[layer] = nullptr;
}

// After every step: maperror as the loads left it, a loaded map sound, and
// nothing found in a map that is not loaded.
void check_step() {
    if (maperror != model.maperror) fuzz::broken("a call that is no load step changed maperror");
    if (mapfilept) fuzz::broken("a packed file was left open");
    if (model.loaded)
        fuzz::check_sound_map();
    else if (MapGetBlock(0, 0) || MapGetBlockInPixels(0, 0))
        fuzz::broken("a lookup found a block in a map that is not loaded");
}

// ---- Samples and chunks ----

struct Sample {
    fmp::Bytes bytes;
    std::vector<fmp::Chunk> chunks;
};

const Sample &sample(Reader &in) {
    static const std::vector<Sample> samples = [] {
        std::vector<Sample> all;
        for (size_t i = 0; i < kSamples; ++i) {
            const fmp::Map map = sample_map(i);
            all.push_back({map.build(), map.chunks()});
        }
        return all;
    }();
    return samples[in.byte() % kSamples];
}

// The bytes with a few of them changed and sometimes cut short, as `in`
// says; a 0 leaves them as they are.
fmp::Bytes mutated(fmp::Bytes bytes, Reader &in) {
    const int changes = std::max(0, in.byte() % 8 - 4);
    for (int i = 0; i < changes && !bytes.empty(); ++i)
        bytes[size_t(in.between(0, int(bytes.size()) - 1))] ^= in.byte();
    if (in.byte() % 8 == 7) bytes.resize(size_t(in.between(0, int(bytes.size()))));
    return bytes;
}

constexpr const char *kDecoderNames[] = {"MapDecodeMPHD", "MapDecodeCMAP", "MapDecodeBKDT",
                                         "MapDecodeANDT", "MapDecodeAGFX", "MapDecodeBGFX",
                                         "MapDecodeNOVC", "MapDecodeNULL", "MapDecodeLayer"};

int call_decoder(Decoder which, const unsigned char *chunk, int layer) {
    static constexpr int (*kCalls[])(const unsigned char *) = {
        MapDecodeMPHD, MapDecodeCMAP, MapDecodeBKDT, MapDecodeANDT,
        MapDecodeAGFX, MapDecodeBGFX, MapDecodeNOVC, MapDecodeNULL};
    return which == kLayer ? MapDecodeLayer(chunk, layer) : kCalls[which](chunk);
}

// The tag of a sample chunk that `which` decodes.
std::string sample_tag(Decoder which, int layer) {
    if (which == kLayer) return fmp::layer_tag(std::clamp(layer, 0, MAP_LAYERS - 1));
    return which == kAGFX ? "BGFX" : kDecoderTags[which];
}

// The sequence entries of an animation body that its decoder took: the
// terminator is the last record from the end that begins with 0xFF.
int sequence_entries(const fmp::Bytes &body) {
    for (size_t at = body.size(); at >= 16;) {
        at -= 16;
        if (body[at] == 0xFF) return int(at / 4);
    }
    return 0;
}

// ---- Load steps ----

// A chunk decoder over a whole chunk in a block of exactly its size.
void decode(Decoder which, const fmp::Bytes &body, int layer) {
    const bool was_loaded = model.loaded;
    const size_t cells = size_t(mapwidth) * size_t(mapheight);
    if (which == kLayer && cells > kMostCells) return;
    const std::string tag = which == kLayer && layer >= 0 && layer < MAP_LAYERS
                                ? fmp::layer_tag(layer)
                                : kDecoderTags[which];
    const fmp::Bytes bytes = fmp::chunk({tag, body});
    const auto chunk = fuzz::exact_copy(bytes.data(), bytes.size());
    const char *name = kDecoderNames[which];
    const Snapshot before = snapshot();
    const int result = call_decoder(which, chunk.get(), layer);

    const bool refused =
        was_loaded && (which == kBKDT || which == kANDT || which == kAGFX || which == kBGFX);
    if (refused) {
        if (result != -1) fuzz::broken("a loaded map took new records or graphics");
        return expect_failed(before, name);
    }
    if (result != 0) {
        if (result != -1) fuzz::broken("a chunk decoder gave neither 0 nor -1");
        if (maperror == MAPERR_NONE) fuzz::broken("a chunk decoder failed with no error code");
        model.maperror = maperror;
        return expect_failed(before, name);
    }
    model.maperror = maperror;
    switch (which) {
        case kMPHD:
            if (was_loaded) {
                // A sound header starts a new map: the loaded one is gone.
                fuzz::check_empty();
                return forget_map();
            }
            // A map being assembled keeps its parts, but not the row tables
            // made for the old geometry.
            for (short **rows : mapmaparraypt)
                if (rows) fuzz::broken("a header kept a row table");
            if (maparraypt || mappt != before.current)
                fuzz::broken("a header changed the current layer");
            return expect_state(before, kGeometry | kAltDepth | kRows | kCurrent, name);
        case kCMAP: {
            Snapshot expected = before;
            expected.cmap = mapcmappt;
            expected.palette.assign(body.begin(), body.begin() + 768);
            expect_six_bit(expected, body.data());
            return expect_state(expected, 0, name);
        }
        case kBKDT:
            model.blocks = mapnumblockstr;
            return expect_state(before, kRecords, name);
        case kANDT:
            model.sequence = sequence_entries(body);
            return expect_state(before, kAnims | kSequence, name);
        case kAGFX:
            if (mapaltdepth != 8 && mapaltdepth != before.altdepth)
                fuzz::broken("8-bit graphics were taken at another depth");
            return expect_state(before, kGraphics | kAltDepth, name);
        case kBGFX:
            return expect_state(before, kGraphics, name);
        case kNOVC:
            if (!std::memchr(mapnovctext, 0, sizeof mapnovctext))
                fuzz::broken("the NOVC text has no terminating zero");
            return expect_state(before, kNovc, name);
        case kNULL:
            return expect_state(before, 0, name);
        case kLayer: {
            if (layer < 0 || layer >= MAP_LAYERS) fuzz::broken("a layer number out of range");
            // A layer that exists with as many cells is overwritten in place.
            const bool in_place = before.layer_at[layer] && model.cells[layer] == cells;
            model.cells[layer] = cells;
            const Snapshot after = snapshot();
            Snapshot expected = before;
            replace_layer(expected, after, layer, in_place);
            if (layer == 0)
                expected.current = after.layer_at[0], expected.current_rows = after.rows[0];
            return expect_state(expected, 0, name);
        }
        case kDecoders:
            break;
    }
}

void decode_chunk(Reader &in) {
    const auto which = Decoder(in.byte() % kDecoders);
    const int layer = which == kLayer ? in.byte() % 12 - 2 : 0;
    fmp::Bytes body;
    if (in.byte() % 3 == 0) {
        body = in.take(size_t(in.between(0, 1024)));
    } else {
        const Sample &s = sample(in);
        const fmp::Chunk *chosen = &s.chunks[in.byte() % s.chunks.size()];
        if (in.byte() % 4) {
            const std::string tag = sample_tag(which, layer);
            for (const fmp::Chunk &c : s.chunks)
                if (c.tag == tag) chosen = &c;
        }
        body = mutated(chosen->body, in);
    }
    decode(which, body, layer);
}

// MapRelocate or MapRelocate2: on a loaded map refused; otherwise the map
// is made, or released on failure.
void relocate(bool second) {
    const char *name = second ? "MapRelocate2" : "MapRelocate";
    const Snapshot before = snapshot();
    const int result = second ? MapRelocate2() : MapRelocate();
    if (model.loaded) {
        if (result != -1) fuzz::broken("a loaded map was relocated again");
        return expect_failed(before, name);
    }
    model.maperror = maperror;
    if (result != 0) {
        if (result != -1) fuzz::broken("a relocation gave neither 0 nor -1");
        fuzz::check_released();
        return forget_map();
    }
    if (mapnumblockstr != model.blocks)
        fuzz::broken("a map was made whose header announces other block records");
    for (int layer = 0; layer < MAP_LAYERS; ++layer)
        if (mapmappt[layer] && model.cells[layer] != map_cells())
            fuzz::broken("a map was made with a layer of another size");
    model.loaded = true;
    // The records now point at bitmaps; their other fields stay.
    const Snapshot after = snapshot();
    for (size_t i = 0; i < after.records.size(); ++i)
        if (!std::equal(after.records[i].begin() + 4, after.records[i].end(),
                        before.records[i].begin() + 4))
            fuzz::broken("a relocation changed a block record's fields");
    expect_state(before, kGeometry | kBookkeeping | kGraphics | kRecords | kTiles, name);
    if (map_cells() > kMostCells) MapFreeMem(), forget_map();
}

void assemble(Reader &in) {
    const Sample &s = sample(in);
    if (in.byte() % 2) {
        MapFreeMem();
        fuzz::check_empty();
        forget_map();
    }
    for (const fmp::Chunk &c : s.chunks) {
        const int choice = in.byte() % 8;
        if (choice == 7) continue;  // left out
        const fmp::Bytes body = choice == 6 ? mutated(c.body, in) : c.body;
        int layer;
        const Decoder which = decoder_of(c.tag, layer);
        decode(which, body, layer);
        check_step();
    }
    if (in.byte() % 2) relocate(in.byte() % 4 == 1);
}

// ---- Loads ----

// Whether the file begins like an FMP map when opened as the loads open
// it: packed, or else plain.
bool begins_like_a_map(const char *path) {
    PACKFILE *f = pack_fopen(path, "rp");
    if (!f) f = pack_fopen(path, "r");
    if (!f) return false;
    unsigned char head[12];
    const bool whole = pack_fread(head, sizeof head, f) == long(sizeof head);
    pack_fclose(f);
    return whole && std::memcmp(head, "FORM", 4) == 0 && std::memcmp(head + 8, "FMAP", 4) == 0;
}

// After a load entry point: a map loaded whole, or (`kept`) the previous map
// exactly as it was, or nothing.
void after_load(int result, bool kept, const Snapshot &before) {
    model.maperror = maperror;
    if (result == 0) {
        fuzz::check_loaded();
        model.loaded = true;
        for (int layer = 0; layer < MAP_LAYERS; ++layer)
            model.cells[layer] = mapmappt[layer] ? map_cells() : 0;
        model.blocks = mapnumblockstr;
        model.sequence = sequence_reached();
        if (map_cells() > kMostCells) MapFreeMem(), forget_map();
    } else if (kept) {
        if (maperror == MAPERR_NONE) fuzz::broken("a failed load gave no error code");
        expect_failed(before, "a load of a file that is no map");
    } else {
        fuzz::check_released();
        forget_map();
    }
}

void load_file(Reader &in) {
    static constexpr int (*kLoads[])(const char *) = {MapLoad, MapLoadVRAM, MapLoadABM};
    const auto load = kLoads[in.byte() % 3];
    std::string path = fuzz::scratch_path();
    const int source = in.byte() % 5;
    if (source == 0) {
        path += ".missing";  // never written
    } else if (source == 1) {
        const std::vector<uint8_t> bytes = in.take(size_t(in.between(0, 4096)));
        fuzz::write_scratch(bytes.data(), bytes.size());
    } else {
        const fmp::Bytes bytes = mutated(sample(in).bytes, in);
        fuzz::write_scratch(bytes.data(), bytes.size(), source == 2);
    }
    // A file that opens neither way, or does not begin like a map, leaves
    // the previous map as it was.
    const bool map_file = begins_like_a_map(path.c_str());
    const Snapshot before = snapshot();
    const int result = load(path.c_str());
    if (result == 0 && !map_file) fuzz::broken("a file that is no map loaded");
    after_load(result, !map_file, before);
}

void decode_image(Reader &in) {
    static constexpr int (*kDecodes[])(const unsigned char *) = {MapDecode, MapDecodeVRAM,
                                                                 MapDecodeABM};
    const auto decode = kDecodes[in.byte() % 3];
    std::vector<uint8_t> bytes =
        in.byte() % 3 == 0 ? in.take(size_t(in.between(0, 4096))) : mutated(sample(in).bytes, in);
    bytes.resize(std::max<size_t>(bytes.size(), 12));  // the least a caller may pass
    const Snapshot before = snapshot();
    after_load(fuzz::decode_bytes(bytes.data(), bytes.size(), decode), false, before);
}

void free_map() {
    const Snapshot before = snapshot();
    MapFreeMem();
    fuzz::check_empty();
    // The geometry and file properties stay.
    expect_state(before, ~(kGeometry | kAltDepth), "MapFreeMem");
    forget_map();
}

// ---- Layer files ----

bool names_something(short cell) {
    const int blocks = mapblockstrpt ? model.blocks : 0;
    return cell >= 0 ? cell < blocks : -cell <= animation_records();
}

// A cell value that names a block or an animation where the map has any.
int sound_value(Reader &in) {
    const int blocks = mapblockstrpt ? model.blocks : 0;
    return in.between(-animation_records(), std::max(0, blocks - 1));
}

// The cells of a layer image as the module is to take them: little-endian,
// and in the older offset form when every cell is a multiple of 16.
// `exact` is false where that form leaves the value open (a block offset
// between two records).
std::vector<short> image_cells(const std::vector<uint8_t> &image, bool &exact) {
    std::vector<short> cells;
    for (size_t i = 0; i + 1 < image.size(); i += 2)
        cells.push_back(short(image[i] | image[i + 1] << 8));
    exact = true;
    if (!std::all_of(cells.begin(), cells.end(), [](short c) { return c % 16 == 0; })) return cells;
    for (short &c : cells) {
        if (c > 0 && c % 32) exact = false;
        c = short(c >= 0 ? c / 32 : c / 16);
    }
    return cells;
}

void layer_file(Reader &in) {
    const int layer = in.byte() % 11 - 1;
    const size_t count = map_cells();
    if (count > kMostCells) return;
    std::vector<uint8_t> image;
    const int form = in.byte() % 4;
    if (form == 0) {
        image = in.take(2 * count);
        image.resize(2 * count);
    } else {
        for (size_t i = 0; i < count; ++i) {
            int v = sound_value(in);
            if (form == 3) v *= v >= 0 ? 32 : 16;  // the older offset form
            image.push_back(uint8_t(v)), image.push_back(uint8_t(v >> 8));
        }
    }
    bool exact;
    const std::vector<short> cells = image_cells(image, exact);
    bool sound = layer >= 0 && layer < MAP_LAYERS &&
                 std::all_of(cells.begin(), cells.end(), names_something);
    bool predictable = true;
    const bool from_file = in.byte() % 2;
    std::string path = fuzz::scratch_path();
    if (from_file) {
        std::vector<uint8_t> file = image;
        const int cut = in.byte() % 8;
        if (cut == 0) {
            path += ".missing";  // never written
            sound = false;
        } else if (cut == 1) {
            file.resize(size_t(in.between(0, int(file.size()) + 4)));
            sound = sound && file.size() >= image.size();
        }
        // Allegro opens a file that begins with its magic as a packed one.
        predictable = file.size() < 3 || std::memcmp(file.data(), "slh", 3) != 0;
        fuzz::write_scratch(file.data(), file.size());
    }
    const auto copy = fuzz::exact_copy(image.data(), image.size());
    const char *name = from_file ? "MapLoadMAR" : "MapDecodeMAR";
    const Snapshot before = snapshot();
    const int result =
        from_file ? MapLoadMAR(path.c_str(), layer) : MapDecodeMAR(copy.get(), layer);
    if (predictable && (result == 0) != sound)
        fuzz::broken(sound ? "a sound layer file was refused"
                           : "a layer file that names blocks "
                             "or animations the map lacks, "
                             "or is cut short, was taken");
    if (result != 0) return expect_failed(before, name);
    const bool in_place = before.layer_at[layer] && model.cells[layer] == count;
    model.cells[layer] = count;
    const Snapshot after = snapshot();
    Snapshot expected = before;
    replace_layer(expected, after, layer, in_place);
    if (exact) expected.layers[layer] = cells;
    expect_state(expected, 0, name);
}

// ---- Lookups and edits ----

int current_layer() {
    for (int layer = 0; layer < MAP_LAYERS; ++layer)
        if (mappt && mappt == mapmappt[layer]) return layer;
    return -1;
}

// A cell position: mostly in or next to the map, sometimes anything.
int near(Reader &in, int extent) {
    return in.byte() % 8 ? in.between(-1, extent) : fuzz::coordinate(in);
}

bool inside(int column, int row) {
    return column >= 0 && row >= 0 && column < mapwidth && row < mapheight;
}

bool inside_in_pixels(int x, int y) {
    return x >= 0 && y >= 0 && int64_t(x) < int64_t(mapwidth) * mapblockwidth &&
           int64_t(y) < int64_t(mapheight) * mapblockheight;
}

void set_block(Reader &in) {
    const bool in_pixels = in.byte() % 2;
    int column, row, x = 0, y = 0;
    if (in_pixels) {
        x = fuzz::coordinate(in), y = fuzz::coordinate(in);
        column = MapGetXOffset(x, y), row = MapGetYOffset(x, y);
    } else {
        column = near(in, mapwidth), row = near(in, mapheight);
    }
    const int value = in.byte() % 4 ? sound_value(in) : in.between(-70000, 70000);
    const bool shown = model.loaded && mappt;
    const bool cell = shown && (in_pixels ? inside_in_pixels(x, y) : inside(column, row));
    const bool taken = cell && names_something(short(value));
    const Snapshot before = snapshot();
    if (in_pixels)
        MapSetBlockInPixels(x, y, value);
    else
        MapSetBlock(column, row, value);
    Snapshot expected = before;
    if (taken) expected.layers[current_layer()][size_t(row) * mapwidth + column] = short(value);
    if (!taken && (cell || !in_pixels)) expect_reason("a refused edit gave no reason");
    expect_state(expected, 0, in_pixels ? "MapSetBlockInPixels" : "MapSetBlock");
}

long long user_field(const BLOCKREC &b, int field) {
    const long long values[] = {b.user1, b.user2, b.user3, b.user4, b.user5, b.user6, b.user7};
    return values[field - 1];
}

void find_block_id(Reader &in) {
    const int field = in.byte() % 9;
    const int blocks = mapblockstrpt ? model.blocks : 0;
    int value = in.between(-2, 300);
    if (blocks > 0 && field >= 1 && field <= 7 && in.byte() % 2)
        value = int(user_field(mapblockstrpt[in.byte() % blocks], field));
    const int found = MapGetBlockID(value, field);
    int expected = -1;
    for (int i = 0; field >= 1 && field <= 7 && i < blocks && expected < 0; ++i)
        if (user_field(mapblockstrpt[i], field) == value) expected = i;
    if (found != expected) fuzz::broken("MapGetBlockID did not give the lowest matching block");
    if (field < 1 || field > 7) expect_reason("MapGetBlockID gave no reason for a wrong field");
}

// The number readers, each over exactly the bytes it reads.
void read_numbers(Reader &in) {
    std::vector<uint8_t> raw = in.take(4);
    raw.resize(4);
    const auto four = fuzz::exact_copy(raw.data(), 4), two = fuzz::exact_copy(raw.data(), 2);
    const uint32_t big = uint32_t(raw[0]) << 24 | raw[1] << 16 | raw[2] << 8 | raw[3];
    const uint32_t little = uint32_t(raw[3]) << 24 | raw[2] << 16 | raw[1] << 8 | raw[0];
    const int16_t half = int16_t(mapislsb ? raw[1] << 8 | raw[0] : raw[0] << 8 | raw[1]);
    if (MapGetchksz(four.get()) != int(big)) fuzz::broken("MapGetchksz is not big-endian");
    if (MapGetlong(four.get()) != int(mapislsb ? little : big))
        fuzz::broken("MapGetlong does not follow mapislsb");
    if (MapGetshort(two.get()) != half) fuzz::broken("MapGetshort does not follow mapislsb");
}

void look_up(Reader &in) {
    const Snapshot before = snapshot();
    const bool shown = model.loaded && mappt;
    switch (in.byte() % 5) {
        case 0: {
            const int column = near(in, mapwidth), row = near(in, mapheight);
            const BLOCKREC *expected = shown && inside(column, row)
                                           ? fuzz::shown_by(mappt[row * mapwidth + column])
                                           : nullptr;
            if (MapGetBlock(column, row) != expected)
                fuzz::broken("MapGetBlock gave another record than the cell shows");
            break;
        }
        case 1: {
            const int x = fuzz::coordinate(in), y = fuzz::coordinate(in);
            const BLOCKREC *b = MapGetBlockInPixels(x, y);
            const int column = MapGetXOffset(x, y), row = MapGetYOffset(x, y);
            if (column < 0 || column >= std::max<int>(1, mapwidth) || row < 0 ||
                row >= std::max<int>(1, mapheight))
                fuzz::broken("a pixel's cell lies outside the map");
            const bool plain = mapblockstaggerx == 0 && mapblockstaggery == 0;
            if (model.loaded && plain && mapwidth > 0 && mapheight > 0 &&
                (column != std::clamp(x / mapblockgapx, 0, mapwidth - 1) ||
                 row != std::clamp(y / mapblockgapy, 0, mapheight - 1)))
                fuzz::broken("a plain map's pixel is not in the cell of its pitch");
            const BLOCKREC *expected =
                shown && inside_in_pixels(x, y) ? MapGetBlock(column, row) : nullptr;
            if (b != expected)
                fuzz::broken("MapGetBlockInPixels gave another record than its cell");
            break;
        }
        case 2: {
            const int x = fuzz::coordinate(in), y = fuzz::coordinate(in), axis = in.byte() % 4 - 1;
            const int adjust = MEClickmask(x, y, axis);
            if (adjust < -1 || adjust > 1) fuzz::broken("a click mask adjustment past one cell");
            const bool mask = model.loaded && mapclickmask > 0 && mapclickmask < mapnumblockgfx;
            if (!mask && adjust != 0) fuzz::broken("a click mask that names no graphic adjusted");
            break;
        }
        case 3:
            find_block_id(in);
            break;
        default:
            read_numbers(in);
    }
    expect_state(before, 0, "a lookup");
}

void change_layer(Reader &in) {
    const int layer = in.byte() % 12 - 2;
    const bool exists = layer >= 0 && layer < MAP_LAYERS && mapmappt[layer];
    const Snapshot before = snapshot();
    const int result = MapChangeLayer(layer);
    if (result != (exists ? layer : -1)) fuzz::broken("MapChangeLayer gave the wrong result");
    if (!exists) return expect_failed(before, "MapChangeLayer");
    Snapshot expected = before;
    expected.current = mapmappt[layer];
    expected.current_rows = mapmaparraypt[layer];
    expect_state(expected, 0, "MapChangeLayer");
}

void make_row_tables() {
    const Snapshot before = snapshot();
    if (MapGenerateYLookup() != 0) return expect_failed(before, "MapGenerateYLookup");
    for (int layer = 0; layer < MAP_LAYERS; ++layer)
        if (!mapmaparraypt[layer] != !mapmappt[layer])
            fuzz::broken("MapGenerateYLookup made no row table for a layer");
    fuzz::check_row_tables();
    const int current = current_layer();
    if (maparraypt != (current >= 0 ? mapmaparraypt[current] : nullptr))
        fuzz::broken("MapGenerateYLookup left another current row table");
    expect_state(before, kRows | kCurrent, "MapGenerateYLookup");
    if (mappt != before.current) fuzz::broken("MapGenerateYLookup changed the current layer");
}

// ---- Animations, palettes, drawing ----

void animate(Reader &in) {
    const Snapshot before = snapshot();
    if (in.byte() % 3 == 0) {
        MapInitAnims();
        // Every animation at its start: phases folded back, counter reset.
        Snapshot expected = before;
        for (size_t i = 1; i < expected.anims.size(); ++i) {
            Anim &a = expected.anims[i];
            int &type = a[0];
            if (type == ANIM_BOUNCE_FWD_RETURN) type = ANIM_BOUNCE_FWD;
            if (type == ANIM_BOUNCE_BACK_RETURN) type = ANIM_BOUNCE_BACK;
            if (type == ANIM_ONCE_DONE) type = ANIM_ONCE;
            const bool backward = type == ANIM_LOOP_BACK || type == ANIM_BOUNCE_BACK;
            a[4] = backward && a[5] != a[6] ? a[6] - 1 : a[5];
            a[2] = static_cast<signed char>(a[1]);
        }
        return expect_state(expected, 0, "MapInitAnims");
    }
    for (int tick = in.byte() % 8; tick >= 0; --tick) MapUpdateAnims();
    // Ticks move positions, counters and phases, never the records' ranges.
    const Snapshot after = snapshot();
    for (size_t i = 0; i < after.anims.size() && i < before.anims.size(); ++i)
        if (after.anims[i][1] != before.anims[i][1] || after.anims[i][3] != before.anims[i][3] ||
            after.anims[i][5] != before.anims[i][5] || after.anims[i][6] != before.anims[i][6])
            fuzz::broken("MapUpdateAnims changed an animation's range or delay");
    expect_state(before, kAnims, "MapUpdateAnims");
}

std::vector<int> tile_pixels() {
    std::vector<int> pixels;
    for (BITMAP **t = abmTiles; t && *t; ++t)
        for (int y = 0; y < (*t)->h; ++y)
            for (int x = 0; x < (*t)->w; ++x) pixels.push_back(getpixel(*t, x, y));
    return pixels;
}

bool same_colours(const PALETTE a, const PALETTE b) {
    for (int i = 0; i < PAL_SIZE; ++i)
        if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b) return false;
    return true;
}

void colours(Reader &in) {
    const Snapshot before = snapshot();
    switch (in.byte() % 4) {
        case 0: {
            PALETTE old, now;
            get_palette(old);
            MapSetPal8();
            get_palette(now);
            const bool eight_bits =
                model.loaded && screen && bitmap_color_depth(screen) == 8 && mapdepth == 8;
            if (!same_colours(now, eight_bits ? mapcmap6bit : old))
                fuzz::broken(eight_bits ? "MapSetPal8 did not set the map's palette"
                                        : "MapSetPal8 changed the palette of a screen it does "
                                          "not serve");
            return expect_state(before, 0, "MapSetPal8");
        }
        case 1:
            MapCorrectColours();
            return expect_state(before, 0, "MapCorrectColours");
        case 2: {
            // The bitmaps were made from the kept graphics: refilling them
            // changes no pixel.
            const std::vector<int> pixels = tile_pixels();
            MapRestore();
            if (tile_pixels() != pixels) fuzz::broken("MapRestore changed the block bitmaps");
            return expect_state(before, 0, "MapRestore");
        }
        default: {
            const std::vector<uint8_t> colours = in.take(768);
            const auto held = fuzz::exact_copy(colours.data(), colours.size(), 768);
            Mapconv8to6pal(held.get());
            Snapshot expected = before;
            expect_six_bit(expected, held.get());
            return expect_state(expected, 0, "Mapconv8to6pal");
        }
    }
}

void draw(Reader &in) {
    const Snapshot before = snapshot();
    fuzz::draw_window(in, model.loaded && mappt);
    expect_state(before, 0, "drawing");
}

// Another depth for the stand-in screen, or sometimes no screen at all, for
// which the loads have nothing to convert the graphics for.
void switch_screen(Reader &in) {
    const int choice = in.byte() % 6;
    if (choice < 5)
        fuzz::use_screen(fuzz::kDepths[choice]);
    else
        screen = nullptr;
}

void step(Reader &in) {
    switch (Step(in.byte() % kStepKinds)) {
        case kLoadFile:
            return load_file(in);
        case kDecodeImage:
            return decode_image(in);
        case kDecodeChunk:
            return decode_chunk(in);
        case kAssemble:
            return assemble(in);
        case kRelocate:
            return relocate(in.byte() % 4 == 1);
        case kLayerFile:
            return layer_file(in);
        case kSetBlock:
            return set_block(in);
        case kLookUp:
            return look_up(in);
        case kChangeLayer:
            return change_layer(in);
        case kRowTables:
            return make_row_tables();
        case kAnimate:
            return animate(in);
        case kColours:
            return colours(in);
        case kDraw:
            return draw(in);
        case kScreen:
            return switch_screen(in);
        case kFreeMem:
        case kStepKinds:
            return free_map();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::start_allegro();
    Reader in(data, size);
    fuzz::use_screen(fuzz::kDepths[in.byte() % 5]);
    MapFreeMem();
    forget_map();
    for (int i = 0; i < kMostSteps && in.left() > 0; ++i) {
        step(in);
        check_step();
    }
    MapFreeMem();
    return 0;
}

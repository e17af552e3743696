/*
 * Starts Allegro without a display for the whole test program, puts a memory bitmap in the place
 * of the global `screen`, and copies the map's global state into values that compare with ==. The
 * environment registered here sets Allegro up before the first test body runs, and FakeScreen
 * relies on that when it creates its bitmap. TakeSnapshot only reads the map globals, so a test
 * can take one before and one after a call and compare them.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace harness {
namespace {

class AllegroEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // SYSTEM_NONE gives memory bitmaps and colour conversion without a window system; the
        // result is zero on success.
        if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
            throw std::runtime_error("Allegro does not start without a display");
    }
    void TearDown() override {
        // The map goes first, while Allegro is still up, because its tile table can hold Allegro
        // bitmaps.
        MapFreeMem();
        allegro_exit();
    }
};

// The initialiser runs before main, which registers the environment ahead of RUN_ALL_TESTS.
// GoogleTest owns the object and deletes it, so nothing here may.
const auto *const environment = ::testing::AddGlobalTestEnvironment(new AllegroEnvironment);

struct Shifts {
    int r, g, b;
};

// Other depths, 8 among them, change nothing: an 8-bit pixel is a palette index and has no shifts.
void set_shifts(int depth, Shifts s) {
    switch (depth) {
        case 15:
            _rgb_r_shift_15 = s.r, _rgb_g_shift_15 = s.g, _rgb_b_shift_15 = s.b;
            break;
        case 16:
            _rgb_r_shift_16 = s.r, _rgb_g_shift_16 = s.g, _rgb_b_shift_16 = s.b;
            break;
        case 24:
            _rgb_r_shift_24 = s.r, _rgb_g_shift_24 = s.g, _rgb_b_shift_24 = s.b;
            break;
        case 32:
            _rgb_r_shift_32 = s.r, _rgb_g_shift_32 = s.g, _rgb_b_shift_32 = s.b;
            break;
    }
}

}  // namespace

std::string layout_name(Layout layout) {
    return layout == Layout::kRedHigh ? "RedHigh" : "RedLow";
}

// The outer components swap places and green stays put. At 16 bits green has six bits, so the top
// component starts at 11 instead of 10: full red is 31 << 11 = 0xF800 with red high and 0x001F
// with red low.
void set_layout(Layout layout) {
    const bool high = layout == Layout::kRedHigh;
    set_shifts(15, high ? Shifts{10, 5, 0} : Shifts{0, 5, 10});
    set_shifts(16, high ? Shifts{11, 5, 0} : Shifts{0, 5, 11});
    set_shifts(24, high ? Shifts{16, 8, 0} : Shifts{0, 8, 16});
    set_shifts(32, high ? Shifts{16, 8, 0} : Shifts{0, 8, 16});
}

const RGB *test_palette() {
    static PALETTE pal;
    // The static initialiser fills the table once, on the first call. Components stay within
    // Allegro's 0 to 63: entry 100 gets r = 36, g = 700 & 63 = 60 and b = 25. Red holds the low
    // six bits of i and blue the high six, so no two entries are equal.
    static const bool filled = [] {
        for (int i = 0; i < PAL_SIZE; ++i) {
            pal[i].r = static_cast<unsigned char>(i & 63);
            pal[i].g = static_cast<unsigned char>((i * 7) & 63);
            pal[i].b = static_cast<unsigned char>((i >> 2) & 63);
            pal[i].filler = 0;
        }
        return true;
    }();
    (void)filled;
    return pal;
}

// The old screen is saved in the initialiser list, before the body overwrites the global.
FakeScreen::FakeScreen(int depth, Layout layout, int w, int h) : previous_(screen) {
    set_layout(layout);
    // create_bitmap uses the current colour depth, so this has to come before it.
    set_color_depth(depth);
    if (depth == 8) set_palette(test_palette());
    screen = create_bitmap(w, h);
    if (!screen) throw std::runtime_error("cannot create the stand-in screen");
}

// Screens that overlap must end in reverse order of creation, since each puts back the pointer it
// found. The colour depth stays as the constructor set it.
FakeScreen::~FakeScreen() {
    destroy_bitmap(screen);
    screen = previous_;
    set_layout(Layout::kRedHigh);
}

TempFile::TempFile(const std::string &name) {
    // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
    // array.
    char pattern[] = "/tmp/tilemap-test-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary directory");
    dir_ = pattern;
    path_ = dir_ + "/" + name;
}

TempFile::~TempFile() {
    // With an error_code, a failed removal is not thrown out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

bool TempFile::write(const void *data, size_t size) const {
    FILE *f = std::fopen(path_.c_str(), "wb");
    if (!f) return false;
    // With size 0 the data may be null, and the result is an empty file. The file is closed even
    // after a short write, and a failing fclose counts too because buffered bytes may reach the
    // disk only then.
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

namespace {

// Here n counts elements, not bytes. A null pointer adds nothing, so callers can pass map pointers
// that are not set.
template <class T>
void append(std::vector<std::uint8_t> &out, const T *p, std::size_t n) {
    if (!p) return;
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(p);
    out.insert(out.end(), bytes, bytes + n * sizeof(T));
}

}  // namespace

MapSnapshot TakeSnapshot() {
    MapSnapshot s;
    s.numbers = {mapwidth,     mapheight,        mapblockwidth,     mapblockheight,   mapdepth,
                 mapaltdepth,  mapblockstrsize,  mapnumblockstr,    mapnumblockgfx,   mapblockgapx,
                 mapblockgapy, mapblockstaggerx, mapblockstaggery,  mapclickmask,     mapislsb,
                 maptype,      mapgfxinbitmaps,  mapblocksinvidmem, mapblocksinsysmem};
    // Addresses are compared as well as contents, so a buffer replaced by an equal one elsewhere
    // still shows as a change.
    s.pointers = {mapcmappt,       mapblockgfxpt, mapblockstrpt, mapanimseqpt, mapanimstrpt,
                  mapanimstrendpt, mappt,         maparraypt,    abmTiles};
    // The test for positive sizes keeps a negative one from turning into a huge unsigned count.
    const std::size_t cells = mapwidth > 0 && mapheight > 0 ? std::size_t(mapwidth) * mapheight : 0;
    for (int i = 0; i < MAP_LAYERS; ++i) {
        s.pointers.push_back(mapmappt[i]);
        s.pointers.push_back(mapmaparraypt[i]);
        append(s.contents, mapmappt[i], cells);
        append(s.contents, mapmaparraypt[i], mapmaparraypt[i] ? std::size_t(mapheight) : 0);
    }
    append(s.contents, mapblockstrpt, mapblockstrpt ? std::size_t(mapnumblockstr) : 0);
    if (mapanimstrpt) {
        const auto records = std::size_t(mapanimstrendpt - mapanimstrpt);
        append(s.contents, mapanimstrpt, records);
        // The sequence positions that the records can show.
        std::int32_t last = -1;
        // Record 0 is left out. An end is exclusive, while a start counts even when the record is
        // empty: start 0, end 4 and start 4, end 4 give last = 4, so five entries are copied.
        // Without further records last stays -1 and none are.
        for (std::size_t i = 1; i < records; ++i)
            last = std::max({last, mapanimstrpt[i].end - 1, mapanimstrpt[i].start});
        append(s.contents, mapanimseqpt, std::size_t(last + 1));
    }
    append(s.contents, mapcmappt, mapcmappt ? std::size_t(768) : 0);
    // Adding 1 rounds 15 bits up to 2 bytes a pixel and leaves 8, 16, 24 and 32 bits at 1, 2, 3
    // and 4.
    append(s.contents, mapblockgfxpt,
           std::size_t(mapblockwidth) * mapblockheight * mapnumblockgfx * ((mapdepth + 1) / 8));
    append(s.contents, mapcmap6bit, PAL_SIZE);
    // The table ends at a null pointer. Only the bitmaps' addresses are recorded, not their
    // pixels.
    if (abmTiles)
        for (BITMAP **b = abmTiles; *b; ++b) s.pointers.push_back(*b);
    append(s.contents, mapnovctext, sizeof mapnovctext);
    return s;
}

}  // namespace harness

/*
 * Registers the start and stop of Allegro with GoogleTest and builds FakeScreen on the headless
 * helpers. A FakeScreen saves the global `screen`, lets the helpers make the replacement, and on
 * destruction drops that and puts the saved pointer back.
 */
#include "harness/allegro.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tilemap.h"

namespace headless {

void PrintTo(Layout layout, std::ostream *os) {
    *os << (layout == Layout::kRedHigh ? "red high" : "red low");
}

}  // namespace headless

namespace harness {
namespace {

class AllegroEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (!headless::start())
            throw std::runtime_error("Allegro does not start without a display");
    }
    void TearDown() override {
        // A map may still own Allegro bitmaps, so it is freed before the library shuts down.
        MapFreeMem();
        allegro_exit();
    }
};

// Registration happens during static initialisation, before the tests run; GoogleTest then owns
// the object.
const auto *const environment = ::testing::AddGlobalTestEnvironment(new AllegroEnvironment);

}  // namespace

std::string layout_name(Layout layout) {
    return layout == Layout::kRedHigh ? "RedHigh" : "RedLow";
}

const RGB *test_palette() {
    static PALETTE pal;
    // Filled once, on first use; the mask and the shift keep each component between 0 and 63.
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

FakeScreen::FakeScreen(int depth, Layout layout, int w, int h) : previous_(screen) {
    set_layout(layout);
    // Only 8-bit pixels are palette indexes, so other depths pass no palette.
    if (!headless::make_screen(depth, w, h, depth == 8 ? test_palette() : nullptr))
        throw std::runtime_error("cannot create the stand-in screen");
}

FakeScreen::~FakeScreen() {
    headless::drop_screen();
    // This follows drop_screen so that the saved pointer is the value `screen` ends up with.
    screen = previous_;
    set_layout(Layout::kRedHigh);
}

}  // namespace harness

// Allegro for the tests: started once per test program without a display,
// and a memory bitmap of a chosen depth and colour layout standing in as
// `screen`.
//
// The start-up is a GoogleTest environment defined beside FakeScreen: every
// program that makes a FakeScreen has it.  It stops Allegro (and releases
// any map left loaded) when the tests are done.
#pragma once

#include <ostream>
#include <string>

#include "allegro_headless.h"

// GoogleTest finds a PrintTo by the argument's namespace: this one shows a
// layout in test parameters as "red high" or "red low".
namespace headless {
void PrintTo(Layout layout, std::ostream *os);
}

namespace harness {

// Where a true-colour pixel keeps red, and Allegro's colour shifts of every
// depth set to a layout.
using headless::Layout;
using headless::set_layout;

// "RedHigh" or "RedLow", for test names.
std::string layout_name(Layout layout);

// The palette a FakeScreen sets at 8 bits: entry i has distinct components,
// so that makecol at 8 bits finds exact matches for these colours.
const RGB *test_palette();

// While alive: colour depth `depth`, layout `layout`, `screen` a memory
// bitmap of that depth (and at 8 bits the test palette set).  Restores the
// previous screen (normally null) and the default layout afterwards.
class FakeScreen {
  public:
    explicit FakeScreen(int depth, Layout layout = Layout::kRedHigh, int w = 64, int h = 64);
    ~FakeScreen();
    FakeScreen(const FakeScreen &) = delete;
    FakeScreen &operator=(const FakeScreen &) = delete;

  private:
    BITMAP *previous_;
};

}  // namespace harness

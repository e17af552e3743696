// Allegro 4 without a display: the start-up under the display-less system
// driver and a memory bitmap standing in as `screen`.
//
// maptool (a program the project ships), the tests, the fuzz targets and the
// benchmarks all run this way, so it is a small library of its own under
// tools/ rather than part of the test harness.  It knows nothing of the map
// module; each program adds its own handling on top (maptool's messages and
// exit status, the tests' GoogleTest environment, the fuzz targets' abort).
//
// Under the display-less driver install_timer, create_video_bitmap,
// create_system_bitmap, vsync and set_gfx_mode (with a stand-in screen set)
// crash inside Allegro: code that runs this way must not reach them.
#pragma once

#include <allegro.h>

namespace headless {

// Starts Allegro with the display-less system driver (SYSTEM_NONE) and no
// other driver.  With `exit_at_end`, allegro_exit is registered to run when
// the program ends.  False when Allegro does not start.
bool start(bool exit_at_end = true);

// Where a true-colour pixel keeps red: in the high bits (as X11 and most
// drivers pack it) or in the low bits (as the display-less driver does).
enum class Layout { kRedHigh, kRedLow };

// Sets Allegro's colour shifts of every true-colour depth (15, 16, 24 and
// 32 bits) to `layout`; makecol, getr and the loaders follow them.
void set_layout(Layout layout);

// Sets the colour depth to `depth`, and the palette to `palette` when given
// (makecol at 8 bits picks the best-fitting entry of the current palette),
// and makes `screen` a new memory bitmap of that depth and w x h.  Returns it; null,
// with `screen` null, when there is no memory.  Whatever `screen` was before
// is left alone: drop it first, or keep it to put back.
BITMAP *make_screen(int depth, int w, int h, const RGB *palette = nullptr);

// Destroys `screen` when there is one and sets it to null.
void drop_screen();

}  // namespace headless

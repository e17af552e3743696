// Sprite records, the sprite pictures and the small sprite operations.
#include <cstdio>
#include <cstdlib>

#include "game.h"

// loadsprites cuts the player's sheet into frames and builds both sprite records, and these
// globals own the results until freesprites. A failure at any step goes through failed, which
// frees whatever was already made, so freesprites has to accept a half-filled set.
SPRITE *tavrin, *icecube;
BITMAP *tavrin_image[kPlayerFrames];
BITMAP *icecube_image;

namespace {

constexpr int kFrameSize = 31, kSheetColumns = 5, kCubeSize = 32;

// load_bitmap reads the palette argument at 8 bits without filling it first.
BITMAP *load_picture(const char *name) {
    PALETTE palette = {};
    return load_bitmap(name, palette);
}

SPRITE *new_sprite() {
    // Zeroed memory: a field that loadsprites leaves alone starts at 0, and with frame_dir 0
    // updatesprite never changes the frame.
    return static_cast<SPRITE *>(std::calloc(1, sizeof(SPRITE)));
}

int failed(char *why, size_t why_size, const char *what) {
    std::snprintf(why, why_size, "%s", what);
    freesprites();
    return -1;
}

}  // namespace

BITMAP *grabframe(BITMAP *sheet, int width, int height, int startx, int starty, int columns,
                  int frame) {
    BITMAP *bmp = create_bitmap(width, height);
    if (!bmp) return nullptr;
    // Frames are numbered row by row. With 5 columns of 31 pixels, frame 3 starts at (93, 0) and
    // frame 7 would start at (62, 31).
    blit(sheet, bmp, startx + frame % columns * width, starty + frame / columns * height, 0, 0,
         width, height);
    return bmp;
}

int loadsprites(char *why, size_t why_size) {
    BITMAP *temp = load_picture("tavrin.bmp");
    if (!temp) return failed(why, why_size, "cannot load the player's pictures \"tavrin.bmp\"");
    // blit clips to the sheet, so a smaller one would leave parts of the new frames unwritten.
    if (temp->w < kFrameSize * kSheetColumns || temp->h < kFrameSize) {
        destroy_bitmap(temp);
        return failed(why, why_size, "\"tavrin.bmp\" is smaller than five 31 x 31 frames");
    }
    for (int n = 0; n < kPlayerFrames; ++n)
        tavrin_image[n] = grabframe(temp, kFrameSize, kFrameSize, 0, 0, kSheetColumns, n);
    destroy_bitmap(temp);
    // Checked after the sheet is destroyed, so this way out does not leak it.
    for (BITMAP *frame : tavrin_image)
        if (!frame) return failed(why, why_size, "out of memory for the player's frames");

    tavrin = new_sprite();
    if (!tavrin) return failed(why, why_size, "out of memory for the player");
    tavrin->x = 300;
    tavrin->y = 416;
    tavrin->frame_wait = 4;
    tavrin->last_frame = 4;
    tavrin->width = tavrin_image[0]->w;
    tavrin->height = tavrin_image[0]->h;

    icecube_image = load_picture("ice_cube.bmp");
    if (!icecube_image)
        return failed(why, why_size, "cannot load the ice cube's picture \"ice_cube.bmp\"");
    icecube = new_sprite();
    if (!icecube) return failed(why, why_size, "out of memory for the ice cube");
    icecube->active = 1;
    icecube->x = 230;
    icecube->y = 319;
    icecube->width = kCubeSize;
    icecube->height = kCubeSize;
    icecube->step_x = 2;
    icecube->step_y = 2;
    return 0;
}

void freesprites() {
    // By reference, so that the array entry itself becomes null and a second call does nothing.
    for (BITMAP *&frame : tavrin_image) {
        if (frame) destroy_bitmap(frame);
        frame = nullptr;
    }
    std::free(tavrin);
    tavrin = nullptr;
    if (icecube_image) destroy_bitmap(icecube_image);
    icecube_image = nullptr;
    std::free(icecube);
    icecube = nullptr;
}

void updatesprite(SPRITE *s) {
    // The step is both delay and distance: with step_x = 2 the tick reaches 3 on the third call,
    // and x then moves by 2.
    if (++s->tick_x > s->step_x) {
        s->tick_x = 0;
        s->x += s->step_x;
    }
    if (++s->tick_y > s->step_y) {
        s->tick_y = 0;
        s->y += s->step_y;
    }
    if (++s->frame_tick > s->frame_wait) {
        s->frame_tick = 0;
        if (s->frame_dir == -1) {
            if (--s->frame < 0) s->frame = s->last_frame;
        } else if (s->frame_dir == 1) {
            if (++s->frame > s->last_frame) s->frame = 0;
        }
    }
}

int inside(int x, int y, int left, int top, int right, int bottom) {
    // The edges count as outside: with left = 10 and right = 20, x passes from 11 to 19.
    return left < x && x < right && top < y && y < bottom;
}

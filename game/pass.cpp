// One pass of the frame loop, and the picture it shows.
#include <cstring>

#include "game.h"

// A pass moves first and draws last. run_pass handles input, the cube and wall collisions while
// drawing into buffer; compose_frame copies buffer and draws the player and cube over it at their
// final positions. present_changes then sends on just the rows that differ from the previous
// picture.
BITMAP *buffer;

void reset_game_state() {
    facing = 1;
    jump_count = kStanding;
    view_x = view_y = 0;
}

void run_pass() {
    start_x = tavrin->x;
    checkinput();
    updateIceCube();
    tile_collision();
}

void compose_frame(BITMAP *frame) {
    blit(buffer, frame, 0, 0, 0, 0, buffer->w, buffer->h);
    BITMAP *player = tavrin_image[tavrin->frame];
    if (facing)
        draw_sprite(frame, player, tavrin->x - view_x, tavrin->y - view_y);
    else
        draw_sprite_h_flip(frame, player, tavrin->x - view_x, tavrin->y - view_y);
    // The cube stays where it came to rest.
    draw_sprite(frame, icecube_image, icecube->x, icecube->y);
}

namespace {

bool same_row(BITMAP *a, BITMAP *b, int y) {
    // Adding 1 rounds depth 15 up to 2 bytes: 16 / 8; 32 still gives 33 / 8 = 4.
    const size_t bytes = size_t(a->w) * size_t((bitmap_color_depth(a) + 1) / 8);
    return std::memcmp(a->line[y], b->line[y], bytes) == 0;
}

}  // namespace

void present_changes(BITMAP *frame, BITMAP *shown, BITMAP *dest) {
    for (int y = 0; y < frame->h;) {
        if (same_row(frame, shown, y)) {
            ++y;
            continue;
        }
        int end = y + 1;
        while (end < frame->h && !same_row(frame, shown, end)) ++end;
        blit(frame, dest, 0, y, 0, y, frame->w, end - y);
        // Keeps shown equal to dest, since the next pass compares against it.
        blit(frame, shown, 0, y, 0, y, frame->w, end - y);
        y = end;
    }
}

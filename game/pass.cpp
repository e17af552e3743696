// One pass of the frame loop, and the picture it shows.
#include "game.h"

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

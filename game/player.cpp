// The player: walking, jumping, falling, landing and walls.
#include "game.h"
#include "tilemap.h"

int facing = 1;
int jump_count = kStanding;
int view_x, view_y;
int start_x;

namespace {

constexpr int kJumpStart = 25;   // jump_count when a jump begins
constexpr int kJumpDivisor = 3;  // the player rises jump_count / 3 a pass
constexpr int kFloorProbe = 5;   // pixels below the feet
constexpr int kLandingLift = 2;  // pixels a pass out of the floor
constexpr int kMapDrawW = 639, kMapDrawH = 479;

int middle_x() {
    return tavrin->x + tavrin->width / 2;
}
int feet_y() {
    return tavrin->y + tavrin->height;
}

void walk(int direction) {
    facing = direction > 0;
    tavrin->x += direction;
    if (++tavrin->frame_tick > tavrin->frame_wait) {
        tavrin->frame_tick = 0;
        if (++tavrin->frame > tavrin->last_frame) tavrin->frame = 1;
    }
}

void move_vertically() {
    if (jump_count == kStanding) {
        if (!collided(middle_x(), feet_y() + kFloorProbe)) jump_count = 0;
        if (key[KEY_SPACE]) jump_count = kJumpStart;
    } else {
        tavrin->y -= jump_count / kJumpDivisor;
        --jump_count;
    }
    if (jump_count < 0 && collided(middle_x(), feet_y())) {
        jump_count = kStanding;
        while (collided(middle_x(), feet_y())) tavrin->y -= kLandingLift;
    }
}

}  // namespace

int collided(int x, int y) {
    // The sides are solid at every height, above the map too.
    const int column = x / mapblockwidth;
    if (x < 0 || column >= mapwidth) return 1;
    // Above the map is open sky.  Test y itself: the division truncates
    // towards zero, so y = -1 would read row 0.
    if (y < 0) return 0;
    const int row = y / mapblockheight;
    if (row >= mapheight) return 1;
    return MapGetBlock(column, row)->flag0;
}

void checkinput() {
    if (key[KEY_RIGHT])
        walk(1);
    else if (key[KEY_LEFT])
        walk(-1);
    else
        tavrin->frame = 0;
    move_vertically();
    BITMAP *picture = tavrin_image[tavrin->frame];
    if (facing)
        draw_sprite(buffer, picture, tavrin->x - view_x, tavrin->y - view_y);
    else
        draw_sprite_h_flip(buffer, picture, tavrin->x - view_x, tavrin->y - view_y);
}

void tile_collision() {
    const int probe_x = facing == 0 ? tavrin->x : tavrin->x + tavrin->width;
    if (collided(probe_x, feet_y())) tavrin->x = start_x;
    MapDrawBG(buffer, view_x, view_y, 0, 0, kMapDrawW, kMapDrawH);
    MapDrawFG(buffer, view_x, view_y, 0, 0, kMapDrawW, kMapDrawH, 0);
}

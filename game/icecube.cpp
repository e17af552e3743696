// The ice cube: slides down and right until a bottom corner lands, and is
// shoved right while its bottom-right corner is inside the player.
#include "game.h"

namespace {
constexpr int kShove = 2;
}

void updateIceCube() {
    SPRITE *cube = icecube;
    if (!cube->active) return;
    updatesprite(cube);
    draw_sprite(buffer, icecube_image, cube->x, cube->y);
    const int bottom = cube->y + cube->height, right = cube->x + cube->width;
    if (collided(cube->x, bottom) || collided(right, bottom)) cube->active = 0;
    if (inside(right, bottom, tavrin->x, tavrin->y, tavrin->x + tavrin->width,
               tavrin->y + tavrin->height))
        cube->x += kShove;
}

// The platform game: a player who walks, jumps, falls and lands on the
// map's solid blocks, and an ice cube that slides until it lands and can be
// shoved while it slides.
#pragma once

#include <allegro.h>

// A moving thing.  Counts are in passes of the frame loop.
struct SPRITE {
    int spare;
    int active;  // non-zero while the sprite takes part in the pass
    int x, y;    // top-left corner, in map pixels
    int width, height;
    int spare_x, spare_y;
    int step_x, step_y;  // pixels moved each time the tick exceeds them
    int tick_x, tick_y;
    int frame, last_frame;
    int frame_dir;  // -1 counts frames down, 1 up, anything else holds
    int frame_tick, frame_wait;
};

constexpr int kScreenW = 640, kScreenH = 480;
constexpr int kPlayerFrames = 5;
constexpr int kStanding = 1600;  // jump_count while on the ground

// The game's state; main owns it from start-up to shutdown.
extern BITMAP *buffer;
extern SPRITE *tavrin;
extern BITMAP *tavrin_image[kPlayerFrames];
extern SPRITE *icecube;
extern BITMAP *icecube_image;
extern int start_x;
extern int facing;      // 1 facing right, 0 left
extern int jump_count;  // kStanding on the ground, else the vertical speed times 3
extern int view_x, view_y;

// ---- Sprites ----

// A new width x height bitmap holding frame `frame` of a sheet laid out in
// rows of `columns` frames from (startx, starty); null without memory.
BITMAP *grabframe(BITMAP *sheet, int width, int height, int startx, int starty, int columns,
                  int frame);
// Loads "tavrin.bmp" (five 31 x 31 frames) and "ice_cube.bmp" from the
// working directory and sets up both records.  Returns 0, or -1 after
// writing what failed to `why` (and releasing what it had made).
int loadsprites(char *why, size_t why_size);
// Releases what loadsprites made; harmless when it made nothing.
void freesprites();
// Moves the sprite by its step counters and steps its frame.
void updatesprite(SPRITE *sprite);
// 1 when (x, y) lies strictly inside the box, else 0.
int inside(int x, int y, int left, int top, int right, int bottom);

// ---- Player and map ----

// 1 when the block under map pixel (x, y) is solid.  Outside the map the
// sides (x < 0 or past the last column, at any y, above the map included)
// and everything below the last row count as solid; above the map (y < 0,
// x within the columns) is open sky, so a jump from near the top rises out
// of the map and falls back onto what is below.
int collided(int x, int y);
// Walking, jumping, falling and landing; draws the player into buffer.
void checkinput();
// Puts the player back where the pass began when it walked into a wall,
// then draws the map into buffer.
void tile_collision();

// ---- Ice cube ----

// Slides, draws, lands and shoves the ice cube while it is active.
void updateIceCube();

// ---- Start-up and shutdown ----

// Loads the map "test.FMP" (after the graphics mode is set, so that its
// graphics take the screen's depth), makes `buffer` (cleared) and the
// picture shown, and loads the sprites, from the working directory.
// Returns 0, or -1 after writing what failed to `why` and releasing what it
// had obtained.
int load_game_data(char *why, size_t why_size);
// Releases what load_game_data obtained, each once: the player's frames and
// record, the ice cube's picture and record, the pictures and the map.
void release_game_data();
// The picture shown each pass (buffer with the sprites over the map).
extern BITMAP *frame;

// ---- The frame loop ----

// Puts the player and the view at their starting values.
void reset_game_state();
// One pass: the player, the ice cube, the wall test and the map.
void run_pass();

// The picture a pass shows: buffer with the player and the ice cube drawn
// over the map (a pass draws them into buffer before the map covers them).
void compose_frame(BITMAP *frame);

// Copies to `dest` the runs of rows in which `frame` differs from `shown`
// (a memory bitmap of the same size and depth holding what `dest` shows),
// and records them in `shown`.  A still picture then costs the display
// nothing.
void present_changes(BITMAP *frame, BITMAP *shown, BITMAP *dest);

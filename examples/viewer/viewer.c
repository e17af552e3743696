/*
 * viewer - looks at a tile map the way a level designer would.
 *
 *   viewer [MAP [PICTURE]]
 *
 * Opens a 640 x 480 window and shows MAP (default: test.FMP, the game's
 * map) below a line of text that names what is shown.  PICTURE (default:
 * parallax.bmp, when there is one) repeats behind the map's see-through
 * blocks, scrolling at half the map's speed.
 *
 *   arrow keys  scroll, SCROLL_SPEED pixels a tick
 *   L           the next layer of the map
 *   R           foregrounds with MapDrawFG, or the window row by row with
 *               MapDrawRow (blocks stacked upward)
 *   P           pause or run the block animations
 *   Home        the block animations back to their start (tick 0)
 *   mouse       the cell and block under the pointer
 *   Escape      quit
 *
 * The map moves and animates TICKS_PER_SECOND ticks a second whatever the
 * frame rate.  Whenever the line of text changes while no arrow key is held,
 * it is also printed on standard output, so that a script can follow it.
 * A map or picture that fails to load ends the program with a message on
 * standard error and status 1.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <tilemap.h>

#define WINDOW_W 640
#define WINDOW_H 480
#define TEXT_H 16 /* the line of text above the map */
#define VIEW_W WINDOW_W
#define VIEW_H (WINDOW_H - TEXT_H)
#define TICKS_PER_SECOND 60
#define SCROLL_SPEED 4 /* pixels a tick */
#define MAX_CATCH_UP 6 /* ticks run at once after a slow frame */

/* Ticks due: the timer adds one every 1/TICKS_PER_SECOND s. */
static volatile int ticks_due = 0;
static void count_tick(void) {
    ticks_due++;
}
END_OF_FUNCTION(count_tick)

typedef struct Viewer {
    const char *map_name;
    BITMAP *frame;    /* drawn off screen, then copied to the window */
    BITMAP *parallax; /* null without a picture */
    int scroll_x, scroll_y, max_x, max_y;
    int layer;
    int rows;          /* 1: MapDrawRow, 0: MapDrawFG */
    int paused;        /* block animations stopped */
    long anim_ticks;   /* ticks the animations have run */
    char status[128];  /* the line of text */
    char printed[128]; /* the last line printed on stdout */
} Viewer;

/* Why the last Allegro call failed: Allegro's own reason when it gives one
 * (its X11 start-up gives none when there is no display to open).  A copy,
 * since fail() leaves the graphics mode, which clears allegro_error. */
static const char *allegro_reason(void) {
    static char reason[ALLEGRO_ERROR_SIZE + 64];
    const char *display = getenv("DISPLAY");
    if (allegro_error[0])
        snprintf(reason, sizeof reason, "%s", allegro_error);
    else if (!display || !*display)
        snprintf(reason, sizeof reason, "no X display (DISPLAY is not set)");
    else
        snprintf(reason, sizeof reason, "no reason given (is the X display \"%s\" running?)",
                 display);
    return reason;
}

static int fail(const char *what, const char *why) {
    if (screen) set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    fprintf(stderr, "viewer: %s: %s\n", what, why);
    return 1;
}

static int staggered(void) {
    return mapblockstaggerx != 0 || mapblockstaggery != 0;
}

static int at_least_zero(int n) {
    return n > 0 ? n : 0;
}

/* ---- Start-up --------------------------------------------------------- */

static int open_window(void) {
    if (allegro_init() != 0) return fail("cannot start Allegro", allegro_reason());
    if (install_timer() != 0) return fail("cannot start the timer", allegro_reason());
    if (install_keyboard() != 0) return fail("cannot read the keyboard", allegro_reason());
    if (install_mouse() < 0) return fail("cannot read the mouse", allegro_reason());
    set_color_depth(32);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, WINDOW_W, WINDOW_H, 0, 0) != 0)
        return fail("cannot open a 640 x 480 window at 32 bits", allegro_reason());
    set_window_title("tilemap viewer");
    return 0;
}

/* The picture repeated for MapDrawParallax; it must be made after the map
 * is loaded, for the map's block size.  A missing default picture is no
 * failure: the map is shown without one. */
static int load_parallax(Viewer *v, const char *name, int named_by_user) {
    PALETTE palette;
    BITMAP *picture;
    if (!named_by_user && !exists(name)) return 0;
    get_palette(palette);
    picture = load_bitmap(name, palette);
    if (!picture) return fail(name, "cannot be read as a picture (BMP, PCX, LBM or TGA)");
    v->parallax = MapMakeParallaxBitmap(picture, 0);
    destroy_bitmap(picture);
    if (!v->parallax) return fail(name, "the picture must be at least one block in each direction");
    return 0;
}

static int start(Viewer *v, const char *map_name, const char *picture, int picture_named) {
    memset(v, 0, sizeof *v);
    v->map_name = map_name;
    if (open_window() != 0) return 1;
    /* The graphics are converted for the screen, so the window comes first. */
    if (MapLoad(map_name) != 0) return fail(map_name, MapErrorText());
    if (load_parallax(v, picture, picture_named) != 0) return 1;
    v->frame = create_bitmap(WINDOW_W, WINDOW_H);
    if (!v->frame) return fail("cannot make the frame", "out of memory");
    v->max_x = at_least_zero(mapwidth * mapblockgapx - VIEW_W);
    v->max_y = at_least_zero(mapheight * mapblockgapy - VIEW_H);
    LOCK_VARIABLE(ticks_due);
    LOCK_FUNCTION(count_tick);
    if (install_int_ex(count_tick, BPS_TO_TIMER(TICKS_PER_SECOND)) != 0)
        return fail("cannot install the tick timer", allegro_reason());
    return 0;
}

static void shut_down(Viewer *v) {
    if (v->parallax) destroy_bitmap(v->parallax);
    if (v->frame) destroy_bitmap(v->frame);
    MapFreeMem();
    allegro_exit();
}

/* ---- Keys and ticks --------------------------------------------------- */

static int clamp(int n, int low, int high) {
    return n < low ? low : n > high ? high : n;
}

static int scroll_key_held(void) {
    return key[KEY_LEFT] || key[KEY_RIGHT] || key[KEY_UP] || key[KEY_DOWN];
}

/* One tick: scroll while an arrow key is held, step the animations. */
static void run_tick(Viewer *v) {
    const int dx = (key[KEY_RIGHT] ? SCROLL_SPEED : 0) - (key[KEY_LEFT] ? SCROLL_SPEED : 0);
    const int dy = (key[KEY_DOWN] ? SCROLL_SPEED : 0) - (key[KEY_UP] ? SCROLL_SPEED : 0);
    v->scroll_x = clamp(v->scroll_x + dx, 0, v->max_x);
    v->scroll_y = clamp(v->scroll_y + dy, 0, v->max_y);
    if (!v->paused) {
        MapUpdateAnims();
        v->anim_ticks++;
    }
}

/* The layer after the current one that the map has, round to layer 0. */
static void next_layer(Viewer *v) {
    int step;
    for (step = 1; step <= MAP_LAYERS; step++) {
        const int layer = (v->layer + step) % MAP_LAYERS;
        if (MapChangeLayer(layer) == layer) {
            v->layer = layer;
            return;
        }
    }
}

/* True once each time key k goes down. */
static int pressed(int k) {
    static char was_down[KEY_MAX];
    const int down = key[k] != 0;
    const int result = down && !was_down[k];
    was_down[k] = (char)down;
    return result;
}

/* Every animation at its start, as when the map was loaded. */
static void rewind_anims(Viewer *v) {
    MapInitAnims();
    v->anim_ticks = 0;
}

static int handle_keys(Viewer *v) {
    if (pressed(KEY_L)) next_layer(v);
    if (pressed(KEY_R)) v->rows = !v->rows;
    if (pressed(KEY_P)) v->paused = !v->paused;
    if (pressed(KEY_HOME)) rewind_anims(v);
    return !key[KEY_ESC];
}

/* ---- Drawing ---------------------------------------------------------- */

/* Every window row from the first map row in view to the map's end: blocks
 * below the window reach up into it. */
static void draw_rows(const Viewer *v) {
    const int first = staggered() ? 2 * ((v->scroll_y - mapblockstaggery) / mapblockgapy)
                                  : v->scroll_y / mapblockgapy;
    const int end = staggered() ? mapheight - 1 - first : mapheight - first;
    int row;
    for (row = first < 0 ? -first : 0; row < end; row++)
        MapDrawRow(v->frame, v->scroll_x, v->scroll_y, 0, TEXT_H, VIEW_W, VIEW_H, row, NULL);
}

static void draw_map(const Viewer *v) {
    clear_to_color(v->frame, makecol(0, 0, 0));
    if (v->parallax)
        MapDrawParallax(v->frame, v->parallax, v->scroll_x, v->scroll_y, 0, TEXT_H, VIEW_W, VIEW_H);
    MapDrawBGT(v->frame, v->scroll_x, v->scroll_y, 0, TEXT_H, VIEW_W, VIEW_H);
    if (v->rows)
        draw_rows(v);
    else
        MapDrawFG(v->frame, v->scroll_x, v->scroll_y, 0, TEXT_H, VIEW_W, VIEW_H, 0);
}

/* What the pointer is over: "cell C,R block B", or where it is not. */
static void describe_pointer(const Viewer *v, char *out, size_t size) {
    const int x = v->scroll_x + mouse_x, y = v->scroll_y + mouse_y - TEXT_H;
    const BLOCKREC *block;
    if (mouse_y < TEXT_H) {
        snprintf(out, size, "pointer above the map");
        return;
    }
    block = MapGetBlockInPixels(x, y);
    if (!block) {
        snprintf(out, size, "pointer outside the map");
        return;
    }
    snprintf(out, size, "cell %d,%d block %d", MapGetXOffset(x, y), MapGetYOffset(x, y),
             (int)(block - mapblockstrpt));
}

static void describe(Viewer *v) {
    char pointer[48], anims[32];
    describe_pointer(v, pointer, sizeof pointer);
    if (v->paused)
        snprintf(anims, sizeof anims, "paused at %ld", v->anim_ticks);
    else
        snprintf(anims, sizeof anims, "animating");
    snprintf(v->status, sizeof v->status, "%s  layer %d  x %d y %d  %s  %s  %s",
             get_filename(v->map_name), v->layer, v->scroll_x, v->scroll_y, v->rows ? "rows" : "fg",
             anims, pointer);
}

static void show(Viewer *v) {
    draw_map(v);
    rectfill(v->frame, 0, 0, WINDOW_W - 1, TEXT_H - 1, makecol(32, 32, 48));
    textout_ex(v->frame, font, v->status, 4, (TEXT_H - text_height(font)) / 2,
               makecol(255, 255, 255), -1);
    acquire_screen();
    blit(v->frame, screen, 0, 0, 0, 0, WINDOW_W, WINDOW_H);
    release_screen();
}

/* Prints the line of text when it has changed and no scroll is under way. */
static void report(Viewer *v) {
    if (scroll_key_held() || strcmp(v->status, v->printed) == 0) return;
    strcpy(v->printed, v->status);
    printf("%s\n", v->status);
    fflush(stdout);
}

/* ---- Main loop -------------------------------------------------------- */

static void run(Viewer *v) {
    while (handle_keys(v)) {
        int ticks = ticks_due;
        if (ticks == 0) {
            rest(1);
            continue;
        }
        ticks_due -= ticks;
        if (ticks > MAX_CATCH_UP) ticks = MAX_CATCH_UP; /* after a stall, do not race */
        while (ticks-- > 0) run_tick(v);
        describe(v);
        show(v);
        report(v);
    }
}

int main(int argc, char **argv) {
    Viewer v;
    const char *map_name = argc > 1 ? argv[1] : "test.FMP";
    const char *picture = argc > 2 ? argv[2] : "parallax.bmp";
    int status;
    if (argc > 3) {
        fprintf(stderr, "usage: viewer [MAP [PICTURE]]\n");
        return 2;
    }
    status = start(&v, map_name, picture, argc > 2);
    if (status == 0) run(&v);
    shut_down(&v);
    return status;
}
END_OF_MAIN()

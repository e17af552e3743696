/*
 * viewer - looks at a tile map the way a level designer would.
 *
 *   viewer [--watch] [MAP [PICTURE]]
 *   viewer --help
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
 *
 * With --watch the map is loaded again each time its file is saved (see
 * watch.h), at the same scroll position as far as the new map reaches.  A
 * save that fails to load fills the window with the reason until the next
 * save; so does a map that fails at the start.  Each load prints a line on
 * standard output: "reloaded MAP", or "cannot load MAP: reason".
 */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <tilemap.h>

#include "watch.h"

#define WINDOW_W 640
#define WINDOW_H 480
#define TEXT_H 16 /* the line of text above the map */
#define VIEW_W WINDOW_W
#define VIEW_H (WINDOW_H - TEXT_H)
#define TICKS_PER_SECOND 60
#define SCROLL_SPEED 4                /* pixels a tick */
#define MAX_CATCH_UP 6                /* ticks run at once after a slow frame */
#define SAVE_SETTLE_TICKS 6           /* a save is loaded once its file has been quiet this long */
#define FAILURE_BACKGROUND 96, 24, 24 /* the window while a map fails to load */
#define FAILURE_MARGIN 16
#define LINE_H 12

/* Ticks due: the timer adds one every 1/TICKS_PER_SECOND s. */
static volatile int ticks_due = 0;
static void count_tick(void) {
    ticks_due++;
}
END_OF_FUNCTION(count_tick)

static const char usage[] =
    "usage: viewer [--watch] [MAP [PICTURE]]\n"
    "       viewer --help\n"
    "Shows MAP (default test.FMP) in a window, PICTURE (default parallax.bmp,\n"
    "when there is one) behind its see-through blocks.\n"
    "  --watch  load MAP again whenever its file is saved; a save that fails\n"
    "           to load shows why until the next save\n"
    "Keys: arrows scroll, L next layer, R rows or foregrounds, P pause the\n"
    "animations, Home rewind them, Escape quit.\n";

typedef struct Options {
    const char *map_name, *picture_name;
    int picture_named; /* else the default picture, when there is one */
    int watch;
} Options;

typedef struct Viewer {
    const char *map_name, *picture_name;
    BITMAP *frame;           /* drawn off screen, then copied to the window */
    BITMAP *picture;         /* as loaded; null without a picture */
    BITMAP *parallax;        /* the picture for the map's block size */
    FileWatch *watch;        /* null without --watch */
    int save_wait;           /* ticks until a save is loaded; 0 when none waits */
    int failed;              /* the map failed to load: the window shows why */
    const char *failed_file; /* the map, or the picture when it does not fit the map */
    char reason[512];
    char note[1024]; /* a line for stdout once the frame is shown */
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

static int at_least_zero(int n) {
    return n > 0 ? n : 0;
}

static int clamp(int n, int low, int high) {
    return n < low ? low : n > high ? high : n;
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

/* The picture repeated behind the map, kept as loaded: each map needs it
 * made for its block size.  A missing default picture is no failure: the
 * map is shown without one. */
static int load_picture(Viewer *v, int named_by_user) {
    PALETTE palette;
    if (!named_by_user && !exists(v->picture_name)) return 0;
    get_palette(palette);
    v->picture = load_bitmap(v->picture_name, palette);
    if (!v->picture)
        return fail(v->picture_name, "cannot be read as a picture (BMP, PCX, LBM or TGA)");
    return 0;
}

static int load_failed(Viewer *v, const char *file, const char *reason) {
    v->failed = 1;
    v->failed_file = file;
    snprintf(v->reason, sizeof v->reason, "%s", reason);
    return -1;
}

/* The view on a newly loaded map: scrolled where it was as far as the map
 * reaches, on the same layer when the map has it, the animations at their
 * start. */
static void fit_view(Viewer *v) {
    v->max_x = at_least_zero(mapwidth * mapblockgapx - VIEW_W);
    v->max_y = at_least_zero(mapheight * mapblockgapy - VIEW_H);
    v->scroll_x = clamp(v->scroll_x, 0, v->max_x);
    v->scroll_y = clamp(v->scroll_y, 0, v->max_y);
    if (MapChangeLayer(v->layer) != v->layer) {
        v->layer = 0;
        MapChangeLayer(0);
    }
    v->anim_ticks = 0;
}

/* Loads the map, with the parallax bitmap made for its block size; on
 * failure, says why in v->reason. */
static int load_map(Viewer *v) {
    if (MapLoad(v->map_name) != 0) return load_failed(v, v->map_name, MapErrorText());
    if (v->parallax) destroy_bitmap(v->parallax);
    v->parallax = v->picture ? MapMakeParallaxBitmap(v->picture, 0) : NULL;
    if (v->picture && !v->parallax)
        return load_failed(v, v->picture_name,
                           "the picture must be at least one block in each direction");
    fit_view(v);
    v->failed = 0;
    return 0;
}

static int start_watch(Viewer *v) {
    char reason[128];
    v->watch = watch_start(v->map_name);
    if (v->watch) return 0;
    snprintf(reason, sizeof reason, "cannot be watched: %s", strerror(errno));
    return fail(v->map_name, reason);
}

static int start(Viewer *v, const Options *options) {
    memset(v, 0, sizeof *v);
    v->map_name = options->map_name;
    v->picture_name = options->picture_name;
    if (open_window() != 0) return 1;
    /* Before the load, so that no save after it goes unseen. */
    if (options->watch && start_watch(v) != 0) return 1;
    if (load_picture(v, options->picture_named) != 0) return 1;
    v->frame = create_bitmap(WINDOW_W, WINDOW_H);
    if (!v->frame) return fail("cannot make the frame", "out of memory");
    /* The graphics are converted for the screen, so the window comes first. */
    if (load_map(v) != 0) {
        if (!v->watch) return fail(v->failed_file, v->reason);
        snprintf(v->note, sizeof v->note, "cannot load %s: %s", v->failed_file, v->reason);
    }
    LOCK_VARIABLE(ticks_due);
    LOCK_FUNCTION(count_tick);
    if (install_int_ex(count_tick, BPS_TO_TIMER(TICKS_PER_SECOND)) != 0)
        return fail("cannot install the tick timer", allegro_reason());
    return 0;
}

static void shut_down(Viewer *v) {
    if (v->parallax) destroy_bitmap(v->parallax);
    if (v->picture) destroy_bitmap(v->picture);
    if (v->frame) destroy_bitmap(v->frame);
    watch_stop(v->watch);
    MapFreeMem();
    allegro_exit();
}

/* ---- Keys and ticks --------------------------------------------------- */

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

/* Escape, and while a map is shown the keys that change the view. */
static int handle_keys(Viewer *v) {
    if (!v->failed) {
        if (pressed(KEY_L)) next_layer(v);
        if (pressed(KEY_R)) v->rows = !v->rows;
        if (pressed(KEY_P)) v->paused = !v->paused;
        if (pressed(KEY_HOME)) rewind_anims(v);
    }
    return !key[KEY_ESC];
}

static void reload(Viewer *v) {
    v->save_wait = 0;
    if (load_map(v) == 0)
        snprintf(v->note, sizeof v->note, "reloaded %s", v->map_name);
    else
        snprintf(v->note, sizeof v->note, "cannot load %s: %s", v->failed_file, v->reason);
}

/* Each save starts the wait again, so that a file written in steps (made,
 * then filled) is loaded once, whole. */
static void follow_saves(Viewer *v, int ticks) {
    if (!v->watch) return;
    if (watch_saw_save(v->watch))
        v->save_wait = SAVE_SETTLE_TICKS;
    else if (v->save_wait > 0 && (v->save_wait -= ticks) <= 0)
        reload(v);
}

/* ---- Drawing ---------------------------------------------------------- */

/* Every window row from the first map row in view to the map's end: blocks
 * below the window reach up into it. */
static void draw_rows(const Viewer *v) {
    const int rows = MapRowsInWindow(v->scroll_y);
    int row;
    for (row = 0; row < rows; row++)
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

static void present(const Viewer *v) {
    acquire_screen();
    blit(v->frame, screen, 0, 0, 0, 0, WINDOW_W, WINDOW_H);
    release_screen();
}

static void show(Viewer *v) {
    draw_map(v);
    rectfill(v->frame, 0, 0, WINDOW_W - 1, TEXT_H - 1, makecol(32, 32, 48));
    textout_ex(v->frame, font, v->status, 4, (TEXT_H - text_height(font)) / 2,
               makecol(255, 255, 255), -1);
    present(v);
}

/* How much of `text` goes on a line of `columns` characters: all of it, or
 * up to its last space that fits, or a whole line when it has none. */
static int line_break(const char *text, int columns) {
    int end = (int)strlen(text), at;
    if (end <= columns) return end;
    for (at = columns; at > 0; at--)
        if (text[at] == ' ') return at;
    return columns;
}

/* Draws `text` in lines that fit between the margins; returns the y below
 * the last one.  Allegro's font is fixed-width. */
static int textout_wrapped(BITMAP *b, const char *text, int y, int colour) {
    const int columns = (WINDOW_W - 2 * FAILURE_MARGIN) / text_length(font, "m");
    char line[WINDOW_W + 1];
    while (*text) {
        const int length = line_break(text, columns);
        memcpy(line, text, (size_t)length);
        line[length] = '\0';
        textout_ex(b, font, line, FAILURE_MARGIN, y, colour, -1);
        text += length;
        while (*text == ' ') text++;
        y += LINE_H;
    }
    return y;
}

/* The window while the map fails to load: the file, why, and what next. */
static void show_failure(Viewer *v) {
    const int white = makecol(255, 255, 255);
    char heading[WINDOW_W];
    int y = FAILURE_MARGIN;
    snprintf(heading, sizeof heading, "Cannot load %s:", v->failed_file);
    clear_to_color(v->frame, makecol(FAILURE_BACKGROUND));
    y = textout_wrapped(v->frame, heading, y, white) + LINE_H;
    y = textout_wrapped(v->frame, v->reason, y, white) + LINE_H;
    textout_wrapped(v->frame, "Waiting for the next save. Escape quits.", y, white);
    present(v);
}

/* Prints the note of a load, if any, then the line of text when it has
 * changed and no scroll is under way (after a load, whether or not it
 * changed). */
static void report(Viewer *v) {
    if (v->note[0]) {
        printf("%s\n", v->note);
        v->note[0] = v->printed[0] = '\0';
    }
    if (!v->failed && !scroll_key_held() && strcmp(v->status, v->printed) != 0) {
        strcpy(v->printed, v->status);
        printf("%s\n", v->status);
    }
    fflush(stdout);
}

/* ---- Main loop -------------------------------------------------------- */

/* One frame, after `ticks` ticks. */
static void step(Viewer *v, int ticks) {
    follow_saves(v, ticks);
    if (v->failed) {
        show_failure(v);
    } else {
        while (ticks-- > 0) run_tick(v);
        describe(v);
        show(v);
    }
    report(v);
}

static void run(Viewer *v) {
    while (handle_keys(v)) {
        int ticks = ticks_due;
        if (ticks == 0) {
            rest(1);
            continue;
        }
        ticks_due -= ticks;
        if (ticks > MAX_CATCH_UP) ticks = MAX_CATCH_UP; /* after a stall, do not race */
        step(v, ticks);
    }
}

/* 0 with the options, 1 for --help, -1 for arguments that make no sense. */
static int parse_arguments(int argc, char **argv, Options *options) {
    const char *names[2] = {"test.FMP", "parallax.bmp"};
    int named = 0, i;
    memset(options, 0, sizeof *options);
    for (i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0) return 1;
        if (strcmp(argv[i], "--watch") == 0)
            options->watch = 1;
        else if (argv[i][0] == '-' || named == 2)
            return -1;
        else
            names[named++] = argv[i];
    }
    options->map_name = names[0];
    options->picture_name = names[1];
    options->picture_named = named == 2;
    return 0;
}

int main(int argc, char **argv) {
    Viewer v;
    Options options;
    int status;
    switch (parse_arguments(argc, argv, &options)) {
        case 1:
            fputs(usage, stdout);
            return 0;
        case -1:
            fputs(usage, stderr);
            return 2;
    }
    status = start(&v, &options);
    if (status == 0) run(&v);
    shut_down(&v);
    return status;
}
END_OF_MAIN()

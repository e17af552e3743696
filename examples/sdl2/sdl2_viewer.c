/*
 * sdl2_viewer - an FMP map in an SDL2 window, read with the fmp library
 * alone (no Allegro).
 *
 *   sdl2_viewer MAP.fmp [--size WxH] [--at X,Y] [--ticks N]
 *
 *   --size WxH  the window, in pixels (default 640x480)
 *   --at X,Y    the map pixel at the window's top-left corner to start from,
 *               kept within the map (default: the map's top-left corner)
 *   --ticks N   the animations stop after N ticks (default: they run on)
 *
 *   arrow keys  scroll, SCROLL_SPEED pixels a tick, as far as the map goes
 *   Space       prints "x X y Y tick T" on standard output: the scroll
 *               position and the ticks the animations have run
 *   Escape      quit (closing the window too)
 *
 * Every graphic of the map goes once into one texture; each frame draws the
 * cells of layer 0 that the window shows, the backgrounds of all, then their
 * first foregrounds, as the Allegro module's MapDrawBG and MapDrawFG(..., 0)
 * do on a black screen: on a plain map the backgrounds are opaque (the
 * map's transparent pixels show the mask colour, 255, 0, 255), on a
 * staggered map they are masked and graphic 0 is left out; foregrounds are
 * masked, and 0 means none.  The map moves and animates TICKS_PER_SECOND
 * ticks a second whatever the frame rate.
 *
 * Status 0 after Escape or closing the window; 1 when the map does not open
 * (the reason on standard error) or SDL fails; 2 for a usage error.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <SDL.h>
#include <fmp.h>

#define TICKS_PER_SECOND 60
#define SCROLL_SPEED 4 /* pixels a tick */
#define MAX_CATCH_UP 6 /* ticks run at once after a slow frame */
#define MAX_WINDOW_SIDE 16384
#define MAX_TICKS 10000000L
/* The module draws nothing for scroll positions this far out; neither do
 * we go there. */
#define FARTHEST ((1L << 29) - 1)

typedef struct Options {
    const char *map;
    int width, height;
    int at_given, at_x, at_y;
    long tick_limit; /* -1: no limit */
} Options;

typedef struct Viewer {
    fmp_map *map;
    const fmp_header *header;
    const fmp_block *blocks;
    SDL_Window *window;
    SDL_Renderer *renderer;
    SDL_Texture *atlas; /* every graphic, laid out as `layout` says */
    fmp_atlas_layout layout;
    unsigned char *holes;   /* per graphic: 1 when some of its pixels are transparent */
    fmp_window_cell *cells; /* the cells the window shows, cell_capacity at most */
    int cell_capacity;
    int view_w, view_h;
    int min_x, min_y, max_x, max_y; /* how far the scroll goes */
    int scroll_x, scroll_y;
    long ticks, tick_limit;
} Viewer;

static const char usage_text[] =
    "usage: sdl2_viewer MAP.fmp [--size WxH] [--at X,Y] [--ticks N]\n"
    "  arrow keys scroll, Space prints the position and tick, Escape quits\n";

static int usage(const char *why) {
    fprintf(stderr, "sdl2_viewer: %s\n%s", why, usage_text);
    return 2;
}

static int sdl_failure(const char *what) {
    fprintf(stderr, "sdl2_viewer: %s: %s\n", what, SDL_GetError());
    return 1;
}

/* ---- Arguments ------------------------------------------------------------ */

/* A whole decimal number from low to high at *text, which moves past it. */
static int read_number(const char **text, long low, long high, long *out) {
    char *end;
    long n;
    if (**text != '-' && (**text < '0' || **text > '9')) return -1;
    n = strtol(*text, &end, 10);
    if (end == *text || n < low || n > high) return -1;
    *text = end;
    *out = n;
    return 0;
}

/* Two numbers from low to high with `separator` between them. */
static int read_pair(const char *text, char separator, long low, long high, int *a, int *b) {
    long first, second;
    if (read_number(&text, low, high, &first) != 0 || *text++ != separator ||
        read_number(&text, low, high, &second) != 0 || *text != '\0')
        return -1;
    *a = (int)first;
    *b = (int)second;
    return 0;
}

static int parse_options(int argc, char **argv, Options *o) {
    int i;
    memset(o, 0, sizeof *o);
    o->width = 640;
    o->height = 480;
    o->tick_limit = -1;
    for (i = 1; i < argc; i++) {
        const char *arg = argv[i], *value = i + 1 < argc ? argv[i + 1] : NULL;
        if (arg[0] != '-' || arg[1] == '\0') {
            if (o->map) return usage("one map only");
            o->map = arg;
            continue;
        }
        if (!value) return usage("an option without its value");
        i++;
        if (strcmp(arg, "--size") == 0) {
            if (read_pair(value, 'x', 1, MAX_WINDOW_SIDE, &o->width, &o->height) != 0)
                return usage("--size takes WxH, each 1 to 16384");
        } else if (strcmp(arg, "--at") == 0) {
            if (read_pair(value, ',', -FARTHEST, FARTHEST, &o->at_x, &o->at_y) != 0)
                return usage("--at takes X,Y");
            o->at_given = 1;
        } else if (strcmp(arg, "--ticks") == 0) {
            const char *text = value;
            if (read_number(&text, 0, MAX_TICKS, &o->tick_limit) != 0 || *text != '\0')
                return usage("--ticks takes a number from 0 to 10000000");
        } else {
            return usage("unknown option");
        }
    }
    if (!o->map) return usage("no map given");
    return 0;
}

/* ---- Where the map lies ----------------------------------------------------- */

static int staggered(const Viewer *v) {
    return v->header->stagger_x != 0 || v->header->stagger_y != 0;
}

static long long clamp(long long n, long long low, long long high) {
    return n < low ? low : n > high ? high : n;
}

/* The scroll goes from the map's top-left corner to where the window shows
 * its bottom-right corner (no farther than the top-left on a map smaller
 * than the window). */
static void set_scroll_range(Viewer *v) {
    fmp_rect map = {0, 0, 0, 0}; /* a map of no cells covers nothing */
    fmp_get_map_rect(v->map, &map);
    v->min_x = (int)clamp(map.x, -FARTHEST, FARTHEST);
    v->min_y = (int)clamp(map.y, -FARTHEST, FARTHEST);
    v->max_x = (int)clamp((long long)map.x + map.w - v->view_w, v->min_x, FARTHEST);
    v->max_y = (int)clamp((long long)map.y + map.h - v->view_h, v->min_y, FARTHEST);
}

/* ---- The texture of graphics -------------------------------------------- */

/* Notes which graphics have transparent pixels, from the atlas picture. */
static void find_holes(Viewer *v, const uint8_t *pixels) {
    const size_t pitch = (size_t)v->layout.width * 4;
    fmp_rect r;
    int g, x, y;
    for (g = 0; fmp_get_atlas_rect(v->map, &v->layout, g, &r) == 0; g++)
        for (y = r.y; y < r.y + r.h && !v->holes[g]; y++)
            for (x = r.x; x < r.x + r.w; x++)
                if (pixels[(size_t)y * pitch + (size_t)x * 4 + 3] == 0) v->holes[g] = 1;
}

/* Puts every graphic into one RGBA texture, as wide as the renderer allows,
 * and notes which have transparent pixels. */
static int upload_graphics(Viewer *v) {
    const int count = v->header->graphic_count;
    SDL_RendererInfo info;
    uint8_t *pixels;
    int status = 0;

    if (count == 0) return 0; /* nothing to draw */
    if (SDL_GetRendererInfo(v->renderer, &info) != 0) return sdl_failure("no renderer information");
    if (fmp_get_atlas_layout(v->map, info.max_texture_width, &v->layout) != 0 ||
        (info.max_texture_height > 0 && v->layout.height > info.max_texture_height)) {
        fprintf(stderr, "sdl2_viewer: %d graphics of %d x %d pixels do not fit in one texture\n",
                count, v->header->block_width, v->header->block_height);
        return 1;
    }
    v->holes = calloc((size_t)count, 1);
    pixels = malloc(v->layout.bytes);
    if (!v->holes || !pixels) {
        fprintf(stderr, "sdl2_viewer: no memory for the graphics\n");
        status = 1;
    }
    if (status == 0) {
        fmp_get_atlas_rgba(v->map, &v->layout, pixels);
        find_holes(v, pixels);
        v->atlas = SDL_CreateTexture(v->renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                     v->layout.width, v->layout.height);
        if (!v->atlas || SDL_UpdateTexture(v->atlas, NULL, pixels, v->layout.width * 4) != 0 ||
            SDL_SetTextureBlendMode(v->atlas, SDL_BLENDMODE_BLEND) != 0)
            status = sdl_failure("cannot make the texture of graphics");
    }
    free(pixels);
    return status;
}

/* ---- Drawing ---------------------------------------------------------------- */

typedef enum Pass { BACKGROUNDS, FOREGROUNDS } Pass;

/* Draws what `pass` takes of the block that cell (column, row) shows, with
 * its top-left corner at window pixel (x, y). */
static void draw_cell(const Viewer *v, Pass pass, int column, int row, int x, int y) {
    const int block = fmp_get_shown_block(v->map, 0, column, row);
    const fmp_block *b;
    SDL_Rect from, to = {x, y, 0, 0};
    fmp_rect place;
    int g;
    if (block < 0) return;
    b = &v->blocks[block];
    g = pass == BACKGROUNDS ? b->bg : b->fg;
    /* Graphic 0 is the empty block wherever the copy is masked, and as a
     * foreground it means none. */
    if (g == 0 && (pass == FOREGROUNDS || staggered(v))) return;
    if (fmp_get_atlas_rect(v->map, &v->layout, g, &place) != 0) return;
    to.w = from.w = place.w;
    to.h = from.h = place.h;
    /* An opaque copy shows the mask colour where the graphic is clear. */
    if (pass == BACKGROUNDS && !staggered(v) && v->holes[g]) SDL_RenderFillRect(v->renderer, &to);
    from.x = place.x;
    from.y = place.y;
    SDL_RenderCopy(v->renderer, v->atlas, &from, &to);
}

/* One pass over the cells the window shows, in the order the map draws
 * them. */
static void draw_pass(const Viewer *v, Pass pass, int count) {
    int i;
    for (i = 0; i < count; i++)
        draw_cell(v, pass, v->cells[i].column, v->cells[i].row, v->cells[i].x, v->cells[i].y);
}

/* Lists the cells the window shows in v->cells, which grows to hold them;
 * their number, or 0 when there is no memory for them. */
static int list_cells(Viewer *v) {
    int count = 0;
    if (fmp_get_window_cells(v->map, v->scroll_x, v->scroll_y, v->view_w, v->view_h, v->cells,
                             v->cell_capacity, &count) != 0)
        return 0;
    if (count > v->cell_capacity) {
        fmp_window_cell *more = realloc(v->cells, (size_t)count * sizeof *more);
        if (!more) return 0;
        v->cells = more;
        v->cell_capacity = count;
        fmp_get_window_cells(v->map, v->scroll_x, v->scroll_y, v->view_w, v->view_h, v->cells,
                             v->cell_capacity, &count);
    }
    return count;
}

static void draw_frame(Viewer *v) {
    SDL_SetRenderDrawColor(v->renderer, 0, 0, 0, 255);
    SDL_RenderClear(v->renderer);
    if (v->atlas) {
        const int count = list_cells(v);
        SDL_SetRenderDrawColor(v->renderer, 255, 0, 255, 255); /* the mask colour */
        draw_pass(v, BACKGROUNDS, count);
        draw_pass(v, FOREGROUNDS, count);
    }
    SDL_RenderPresent(v->renderer);
}

/* ---- Start-up and the main loop ----------------------------------------- */

static int start(Viewer *v, const Options *o) {
    fmp_error error;
    char title[256];
    const char *name = strrchr(o->map, '/');
    memset(v, 0, sizeof *v);
    v->map = fmp_open_file(o->map, &error);
    if (!v->map) {
        fprintf(stderr, "sdl2_viewer: %s: %s\n", o->map, error.text);
        return 1;
    }
    v->header = fmp_get_header(v->map);
    v->blocks = fmp_get_blocks(v->map, NULL);
    v->view_w = o->width;
    v->view_h = o->height;
    v->tick_limit = o->tick_limit;
    set_scroll_range(v);
    v->scroll_x = (int)clamp(o->at_given ? o->at_x : v->min_x, v->min_x, v->max_x);
    v->scroll_y = (int)clamp(o->at_given ? o->at_y : v->min_y, v->min_y, v->max_y);

    if (SDL_Init(SDL_INIT_VIDEO) != 0) return sdl_failure("cannot start SDL's video");
    snprintf(title, sizeof title, "sdl2_viewer: %s", name ? name + 1 : o->map);
    v->window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, o->width,
                                 o->height, 0);
    if (!v->window) return sdl_failure("cannot open a window");
    v->renderer = SDL_CreateRenderer(v->window, -1, 0);
    if (!v->renderer) return sdl_failure("cannot make a renderer");
    return upload_graphics(v);
}

static void shut_down(Viewer *v) {
    if (v->atlas) SDL_DestroyTexture(v->atlas);
    if (v->renderer) SDL_DestroyRenderer(v->renderer);
    if (v->window) SDL_DestroyWindow(v->window);
    if (SDL_WasInit(0)) SDL_Quit();
    free(v->holes);
    free(v->cells);
    fmp_close(v->map);
}

/* One tick: scroll while an arrow key is held, step the animations until
 * the limit. */
static void run_tick(Viewer *v) {
    const Uint8 *key = SDL_GetKeyboardState(NULL);
    const int dx = SCROLL_SPEED * (key[SDL_SCANCODE_RIGHT] - key[SDL_SCANCODE_LEFT]);
    const int dy = SCROLL_SPEED * (key[SDL_SCANCODE_DOWN] - key[SDL_SCANCODE_UP]);
    v->scroll_x = (int)clamp(v->scroll_x + dx, v->min_x, v->max_x);
    v->scroll_y = (int)clamp(v->scroll_y + dy, v->min_y, v->max_y);
    if (v->tick_limit < 0 || v->ticks < v->tick_limit) {
        fmp_tick_anims(v->map);
        v->ticks++;
    }
}

static void report(const Viewer *v) {
    printf("x %d y %d tick %ld\n", v->scroll_x, v->scroll_y, v->ticks);
    fflush(stdout);
}

/* Handles the events waiting; 0 once it is time to quit. */
static int handle_events(const Viewer *v) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) return 0;
        if (e.type != SDL_KEYDOWN) continue;
        if (e.key.keysym.sym == SDLK_ESCAPE) return 0;
        if (e.key.keysym.sym == SDLK_SPACE && !e.key.repeat) report(v);
    }
    return 1;
}

static void run(Viewer *v) {
    const Uint64 tick_length = SDL_GetPerformanceFrequency() / TICKS_PER_SECOND;
    Uint64 next_tick = SDL_GetPerformanceCounter() + tick_length;
    draw_frame(v);
    while (handle_events(v)) {
        const Uint64 now = SDL_GetPerformanceCounter();
        Uint64 due;
        if (now < next_tick) {
            SDL_Delay(1);
            continue;
        }
        due = (now - next_tick) / tick_length + 1;
        next_tick += due * tick_length;
        if (due > MAX_CATCH_UP) due = MAX_CATCH_UP; /* after a stall, do not race */
        while (due-- > 0) run_tick(v);
        draw_frame(v);
    }
}

int main(int argc, char **argv) {
    Options options;
    Viewer viewer;
    int status = parse_options(argc, argv, &options);
    if (status != 0) return status;
    status = start(&viewer, &options);
    if (status == 0) run(&viewer);
    shut_down(&viewer);
    return status;
}

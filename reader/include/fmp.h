/* fmp.h: FMP tile maps for any renderer, without Allegro.
 *
 * Opens a map from a file or from memory into a handle, checks it whole (a
 * map that opens is safe to read everywhere), and gives its header, block
 * records, animations, layers and each graphic as 32-bit RGBA, to upload to
 * SDL2, OpenGL or any other renderer.  Link with -lfmp (pkg-config fmp,
 * CMake find_package(fmp), target fmp::fmp).
 *
 *     fmp_error error;
 *     fmp_map *map = fmp_open_file("level.fmp", &error);
 *     if (!map) { fprintf(stderr, "level.fmp: %s\n", error.text); return 1; }
 *     const fmp_header *h = fmp_get_header(map);
 *     // Only a map with graphics holds their pixels: the blocks of one
 *     // without may still be 32767 x 32767 pixels, 4 GiB of RGBA.
 *     uint8_t *rgba = h->graphic_count > 0 ? malloc(fmp_get_graphic_bytes(map)) : NULL;
 *     for (int g = 0; rgba && g < h->graphic_count; ++g) {
 *         fmp_get_graphic_rgba(map, g, rgba);  // h->block_width x h->block_height
 *         ... upload rgba as graphic g ...
 *     }
 *     free(rgba);
 *     // every frame: what cell (x, y) of layer 0 shows now
 *     int block = fmp_get_shown_block(map, 0, x, y);  // -1 outside the map
 *     if (block >= 0) {
 *         const fmp_block *b = &fmp_get_blocks(map, NULL)[block];
 *         ... draw graphic b->bg, then b->fg if not 0 ...
 *     }
 *     fmp_tick_anims(map);  // 60 times a second
 *     fmp_close(map);
 *
 * The calls' names: actions are verbs (fmp_open_file, fmp_close,
 * fmp_tick_anims, ...), and every question to a map is fmp_get_ something.
 * The names of earlier releases still work (see "Former names" at the end).
 *
 * The reader checks what the Allegro module checks, so both open and refuse
 * the same maps, with the same reasons; in addition an 8-bit map with
 * graphics needs its palette (RGBA needs colours).  It reads the graphics at
 * the header's depth ("BGFX"); the 8-bit copies some maps carry for 8-bit
 * screens ("AGFX") are skipped.
 *
 * Several maps may be open at once.  The library keeps no state outside its
 * handles: different handles may be used from different threads at the same
 * time; one handle from one thread at a time (or from several that only read
 * it, calling nothing but the fmp_get_ calls).
 */
#ifndef FMP_H
#define FMP_H

#include <stddef.h>
#include <stdint.h>

#include "fmp_version.h" /* FMP_VERSION_MAJOR, _MINOR, _PATCH, _NUMBER, _AT_LEAST */

#ifdef __cplusplus
extern "C" {
#endif

/* The library is built with everything hidden that this header does not
 * declare: a shared one exports these names and no others. */
#ifdef __GNUC__
#pragma GCC visibility push(default)
#endif

#define FMP_LAYERS 8 /* layers: 0 is "BODY", 1 to 7 are "LYR1" to "LYR7" */

/* Why an open failed: the reader's own codes, FMP_ERR_*, and a sentence.
 * (The Allegro module decodes with this library: for the same map its
 * maperror holds the same number and MapErrorText the same sentence.)
 * The text is one sentence for
 * the user: what failed, then where and why, as in
 *     not an FMP map: the file is empty
 *     not an FMP map: the file does not begin with "FORM", a length and "FMAP"
 *     cannot open the file: Is a directory          (the system's reason)
 *     cut short in chunk "BODY" at byte 96: the file ends inside its body, ...
 *     malformed map in chunk "BKDT" at byte 56: block records of 16 bytes, ...
 * It names neither the file, which the caller puts first where it has one
 * ("level.fmp: not an FMP map: the file is empty"), nor the code, which a
 * program tells apart by `code`. */
#define FMP_ERR_NONE 0
#define FMP_ERR_OUTOFMEM 1 /* memory ran out */
#define FMP_ERR_READ 2     /* unreadable, not FMP, cut short, malformed or beyond a limit */
#define FMP_ERR_OPEN 3     /* the file does not open (nor does a directory) */
#define FMP_ERR_VERSION 7  /* header version above 1 or map type above 3 */
#define FMP_ERR_WRITE 8    /* a file cannot be written (the old one, if any, is kept) */

typedef struct fmp_error {
    int code;       /* FMP_ERR_*; FMP_ERR_NONE after a success */
    char text[512]; /* a sentence: what is wrong, where and why; "" after a success */
} fmp_error;

/* An open map.  Opaque: read it through the calls below. */
typedef struct fmp_map fmp_map;

/* The map's header ("MPHD"): its geometry and counts. */
typedef struct fmp_header {
    int map_type;      /* 0 to 3: how the file stores cells (the cells read the same) */
    int little_endian; /* 1: the file's numbers are little-endian */
    int width, height; /* in cells, 0 to 32767 */
    int block_width;   /* in pixels, 1 to 32767: the size of every graphic */
    int block_height;  /* in pixels, 1 to 32767 */
    int depth;         /* bits a pixel of the file's graphics: 8, 15, 16, 24 or 32
                        * (graphics of any other depth read as opaque black) */
    int block_count;   /* block records */
    int graphic_count; /* graphics */
    int gap_x, gap_y;  /* pitch from cell to cell in pixels (the block size in
                        * maps whose header has no gaps) */
    int stagger_x;     /* how far odd rows are shifted right, in pixels; with */
    int stagger_y;     /* stagger_y, 0 and 0 on a plain map */
    int click_mask;    /* graphic that tells a staggered map's cells apart; 0, or a
                        * number naming no graphic: none */
} fmp_header;

/* The flag bits of fmp_block.flags. */
#define FMP_FLAG0 0x01 /* bits 0 to 3: the map's own meaning (often "solid") */
#define FMP_FLAG1 0x02
#define FMP_FLAG2 0x04
#define FMP_FLAG3 0x08
#define FMP_SEE_THROUGH 0x10 /* the background is drawn masked over what lies behind */
#define FMP_STACK_NEXT 0x20  /* row drawing stacks the next record's graphics on this one */
#define FMP_LEFT_HALF 0x40   /* row drawing draws the left half of each graphic */
#define FMP_RIGHT_HALF 0x80  /* row drawing draws the right half, at the cell's left edge */

/* One block record ("BKDT"), what a cell shows. */
typedef struct fmp_block {
    int32_t bg;           /* background graphic, 0 to graphic_count - 1 (0 on a map
                           * without graphics); graphic 0 is the empty block */
    int32_t fg, fg2, fg3; /* foreground graphics drawn over it, bottom to top; 0: none */
    int32_t user1, user2; /* the map's own values */
    uint16_t user3, user4;
    uint8_t user5, user6, user7;
    uint8_t flags; /* FMP_FLAG0 ... FMP_RIGHT_HALF */
} fmp_block;

/* Animation types (fmp_anim.type), with the phases that stepping sets. */
#define FMP_ANIM_NONE 0               /* does not animate (nor does an unknown type) */
#define FMP_ANIM_LOOP_FWD 1           /* start .. end-1, then again from start */
#define FMP_ANIM_LOOP_BACK 2          /* end-1 .. start, then again from end-1 */
#define FMP_ANIM_ONCE 3               /* start .. end-1 once, then back on start, done */
#define FMP_ANIM_ONCE_HOLD 4          /* start .. end-1 once, stays on end-1 */
#define FMP_ANIM_BOUNCE_FWD 5         /* ping-pong from start, outbound */
#define FMP_ANIM_BOUNCE_BACK 6        /* ping-pong from end-1, outbound */
#define FMP_ANIM_BOUNCE_BACK_RETURN 7 /* return phase of FMP_ANIM_BOUNCE_BACK */
#define FMP_ANIM_BOUNCE_FWD_RETURN 8  /* return phase of FMP_ANIM_BOUNCE_FWD */
#define FMP_ANIM_ONCE_DONE 9          /* a finished FMP_ANIM_ONCE: stays on start */

/* One animation ("ANDT").  It shows block sequence[cur]. */
typedef struct fmp_anim {
    int8_t type;    /* FMP_ANIM_* */
    uint8_t delay;  /* a step every delay + 1 ticks (every tick above 128) */
    int8_t counter; /* ticks left before the next step */
    uint8_t user;   /* the map's own value */
    int32_t cur;    /* the position shown now, in the sequence */
    int32_t start;  /* first position, in the sequence */
    int32_t end;    /* one past the last position */
} fmp_anim;

/* ---- Version ---------------------------------------------------------- */

/* The version of the reader library that the program runs with, as one int
 * (FMP_VERSION_OF: major * 1000000 + minor * 1000 + patch); compare it with
 * FMP_VERSION_NUMBER, the version of the headers the program was compiled
 * with.  Callable at any time and from any thread. */
int fmp_version(void);

/* ---- Opening and closing ---------------------------------------------- */

/* Opens the FMP map in file `path` (read whole; a file changed meanwhile
 * gives the map as read or a failure).  Returns the handle, or NULL with
 * the reason in *error (which may be NULL); a NULL path fails with
 * FMP_ERR_OPEN. */
fmp_map *fmp_open_file(const char *path, fmp_error *error);

/* Opens an FMP map from `size` bytes at `data`, which the handle copies:
 * the caller may free them at once.  Bytes past the form's length are
 * ignored.  Returns the handle, or NULL with the reason in *error (which
 * may be NULL); NULL data fails with FMP_ERR_READ. */
fmp_map *fmp_open_memory(const void *data, size_t size, fmp_error *error);

/* Frees the map and everything read from it.  NULL is ignored. */
void fmp_close(fmp_map *map);

/* ---- Saving ----------------------------------------------------------- */

/* How a saved map stores what it holds; -1 in a field keeps the map's own. */
typedef struct fmp_save_options {
    int map_type;      /* 0 to 3: a number a cell (0: as byte offsets, 1), or runs
                        * (2: with fills, 3: with copies), always as few bytes as
                        * the form allows */
    int little_endian; /* 1: little-endian numbers, 0: big-endian */
} fmp_save_options;

/* The map as FMP bytes: *data holds *size bytes, to be freed with fmp_free.
 * The chunks the reader interprets are written as the handle holds them
 * (animations in their starting state); every other chunk of the map's file
 * (an editor's, "AGFX") is kept byte for byte, in its place.  The bytes are
 * opened again before the call returns: a saved map always opens.
 * `options` may be NULL (the map's own type and byte order).  Returns 0,
 * or -1 with *data NULL, *size 0 and the reason in *error (which may be
 * NULL): FMP_ERR_READ for a NULL map or output, an option out of range, or
 * a map the form asked for cannot hold (map type 0 keeps byte offsets,
 * which must fit); FMP_ERR_OUTOFMEM.  Reads the map only: callable from
 * several threads on one map that nothing changes meanwhile. */
int fmp_save_memory(const fmp_map *map, const fmp_save_options *options, void **data, size_t *size,
                    fmp_error *error);

/* The same bytes into the file `path`, whole or not at all: they go to a
 * new file beside it, which is synced and then renamed over `path`, so that
 * a failure (a full disk, a folder that cannot be written) leaves a file
 * already there as it was.  An existing file keeps its permissions; a
 * symbolic link keeps pointing to the file it names, which is replaced.
 * Returns 0, or -1 with the reason in *error: the reasons of
 * fmp_save_memory, and FMP_ERR_WRITE ("cannot be written: No space left on
 * device", ...) for the file, whose name the text does not repeat. */
int fmp_save_file(const fmp_map *map, const char *path, const fmp_save_options *options,
                  fmp_error *error);

/* Frees the bytes of fmp_save_memory.  NULL is ignored. */
void fmp_free(void *data);

/* ---- What the map holds ------------------------------------------------ */

/* Every call from here on takes a NULL map as a map that holds nothing:
 * NULL records (with a count of 0), no layer, the text "", cell 0, block
 * -1, 0 bytes of graphics, -1 from fmp_get_graphic_rgba; fmp_tick_anims and
 * fmp_reset_anims do nothing.  Other arguments out of range are answered
 * the same way, never by a crash: a layer outside 0 to FMP_LAYERS - 1 is a
 * missing layer, a graphic the map lacks or a NULL `rgba` gives -1 and
 * writes nothing, and a NULL `count` is left alone. */

/* The header; NULL for a NULL map. */
const fmp_header *fmp_get_header(const fmp_map *map);

/* The palette ("CMAP"): 256 colours of red, green and blue, a byte each, or
 * NULL when the map has none (only maps deeper than 8 bits may lack it). */
const uint8_t *fmp_get_palette(const fmp_map *map);

/* The block records; their number in *count (if not NULL). */
const fmp_block *fmp_get_blocks(const fmp_map *map, int *count);

/* The animations; their number in *count.  A cell -k (k from 1) shows
 * animation count - k, the last one for -1. */
const fmp_anim *fmp_get_anims(const fmp_map *map, int *count);

/* The animation sequence: block record numbers; their number in *count. */
const int32_t *fmp_get_sequence(const fmp_map *map, int *count);

/* Layer `layer` (0 to FMP_LAYERS - 1): width x height cells row by row, or
 * NULL when the map lacks it.  A cell 0 or more is a block record, a cell
 * below 0 an animation (see fmp_get_anims). */
const int16_t *fmp_get_layer(const fmp_map *map, int layer);

/* The text of the "NOVC" chunk ("" without one). */
const char *fmp_get_text(const fmp_map *map);

/* The cell at column x, row y of `layer`, or 0 outside the layer or the
 * map, or on a missing layer. */
int fmp_get_cell(const fmp_map *map, int layer, int x, int y);

/* The block record that cell (x, y) of `layer` shows now: the cell's block,
 * or its animation's current block.  -1 outside the layer or the map, or
 * on a missing layer. */
int fmp_get_shown_block(const fmp_map *map, int layer, int x, int y);

/* ---- Animation ------------------------------------------------------------ */

/* Moves every animation on by one tick (maps are made for 60 a second). */
void fmp_tick_anims(fmp_map *map);

/* Puts every animation back where it starts, as the map was opened. */
void fmp_reset_anims(fmp_map *map);

/* ---- Graphics ---------------------------------------------------------- */

/* Bytes of one graphic as RGBA: block_width x block_height x 4. */
size_t fmp_get_graphic_bytes(const fmp_map *map);

/* Writes graphic `graphic` (0 to graphic_count - 1) to `rgba` as
 * fmp_get_graphic_bytes(map) bytes: rows from the top, each pixel red,
 * green, blue, alpha.  Alpha is 255, or 0 (with red, green and blue 0) for the
 * map's transparent pixels: palette index 0 of an 8-bit map, and any pixel
 * of the colour 255, 0, 255 (also from the palette), as the Allegro module
 * draws them on a true-colour screen.  15- and 16-bit components are
 * widened by repeating their top bits (31 gives 255).  Returns 0, or -1
 * for a graphic the map lacks (nothing is written). */
int fmp_get_graphic_rgba(const fmp_map *map, int graphic, uint8_t *rgba);

/* ---- Where cells lie ----------------------------------------------------- */

/* The calls in this section and the next read the map only, as the
 * fmp_get_ calls do (see the thread rules at the top); they return 0, or -1
 * for a NULL map, a NULL output or a value out of range, and then write
 * nothing.
 *
 * Positions are map pixels.  On a plain map cell (column, row) has its
 * top-left corner at (column * gap_x, row * gap_y).  A staggered map (a
 * stagger other than 0) goes in bands of two rows, one pitch up and left:
 * row 2k + p (p is 0 or 1) puts the cell at
 * ((column - 1) * gap_x + (p + 1) * stagger_x, (k - 1) * gap_y + (p + 1) * stagger_y),
 * so odd rows lie shifted by the stagger from the even row above, and some
 * positions are below 0.  Every cell shows its block's graphics there, at
 * block_width x block_height pixels: where cells overlap, later rows, and
 * later cells of a row, are drawn over earlier ones. */

/* A rectangle of pixels: its top-left corner, its width and height. */
typedef struct fmp_rect {
    int x, y, w, h;
} fmp_rect;

/* The pixels cell (column, row) covers, 0 to width - 1 and 0 to
 * height - 1: block_width x block_height at its position above. */
int fmp_get_cell_rect(const fmp_map *map, int column, int row, fmp_rect *rect);

/* The pixels the whole map covers: width x height cells at the pitch from
 * (0, 0) on a plain map; on a staggered one, the smallest rectangle that
 * holds every cell's rectangle.  -1 also for a map of no cells. */
int fmp_get_map_rect(const fmp_map *map, fmp_rect *rect);

/* The cell under map pixel (x, y), as the Allegro module's
 * MapGetBlockInPixels finds it: the pixels that find a cell are
 * width * block_width x height * block_height from (0, 0) (-1 for any
 * other).  A plain map divides by the pitch.  A staggered map with a click
 * mask (a graphic of the header's click_mask, 1 or above) finds the band's
 * even-row cell by the pitch from the pixel plus the stagger, then uses the
 * mask: where the mask is clear (alpha 0 by fmp_get_graphic_rgba), the pixel
 * belongs to the odd row above or below, by the quarter of the block it
 * lies in, and the pitch left out by the block belongs to the odd rows too.
 * A staggered map without one takes the block drawn on top there.  The
 * cell found is kept within the map.  Either output may be NULL. */
int fmp_get_cell_at_pixel(const fmp_map *map, int x, int y, int *column, int *row);

/* One cell that a window shows, and where: the top-left corner of its
 * block in window pixels (0, 0 the window's corner; it may lie outside). */
typedef struct fmp_window_cell {
    int column, row;
    int x, y;
} fmp_window_cell;

/* The cells that a window of w x h pixels showing map pixel (x, y) at its
 * top-left corner draws, in the order to draw them: rows top to bottom,
 * cells left to right, and on a staggered map each band's even row, then
 * its odd row.  They are the cells the Allegro module's MapDrawBG draws for
 * the same window: from the cell at the window's corner, each whose pitch
 * rectangle begins before the window's right and bottom edges.
 * Puts their number in *count, and the first `capacity` of them (all, when
 * there are no more) in cells[], which may be NULL with a capacity of 0:
 * call once for the number, or keep an array of the most a window has.
 * A list rather than a callback: a renderer walks it once a pass (the
 * backgrounds, then the foregrounds) with no function of its own to pass
 * in, and any language that calls C can read it.
 * x and y are -536870911 to 536870911, w and h 1 to 536870911; the count
 * is never more than the map's cells. */
int fmp_get_window_cells(const fmp_map *map, int x, int y, int w, int h, fmp_window_cell *cells,
                         int capacity, int *count);

/* ---- The graphics as one picture ------------------------------------------ */

/* A grid of every graphic of the map in one RGBA picture (an atlas, to
 * upload as one texture): `columns` graphics to a row, graphic g at column
 * g % columns, row g / columns. */
typedef struct fmp_atlas_layout {
    int columns, rows; /* graphics to a row; rows of graphics */
    int width, height; /* the picture, in pixels */
    size_t bytes;      /* the picture's bytes: width x height x 4 */
} fmp_atlas_layout;

/* Lays out the map's graphics as nearly square as they go (the fewest
 * columns whose square holds them all), but no wider than max_width pixels
 * when that is above 0 (a renderer's widest texture).  -1 for a map without
 * graphics, for max_width below 0 or narrower than one graphic, and for a
 * picture too big: width x 4, height and bytes must each fit an int. */
int fmp_get_atlas_layout(const fmp_map *map, int max_width, fmp_atlas_layout *layout);

/* Where graphic `graphic` (0 to graphic_count - 1) lies in the picture of
 * `layout`, which fmp_get_atlas_layout gave for this map. */
int fmp_get_atlas_rect(const fmp_map *map, const fmp_atlas_layout *layout, int graphic,
                       fmp_rect *rect);

/* Writes the picture of `layout` (from fmp_get_atlas_layout for this map)
 * to `rgba`, layout->bytes of them: rows from the top, each pixel red,
 * green, blue, alpha, every graphic as fmp_get_graphic_rgba writes it, and the
 * pixels of the last row's empty places 0 (clear).  -1 for a layout this
 * map would not give. */
int fmp_get_atlas_rgba(const fmp_map *map, const fmp_atlas_layout *layout, uint8_t *rgba);

/* ---- Former names ----------------------------------------------------- */

/* The names of earlier releases, deprecated: they name the calls above, so
 * that programs written for them still build.  FMP_NO_FORMER_NAMES, defined
 * before this header, leaves them out. */
#ifndef FMP_NO_FORMER_NAMES
#define fmp_cell fmp_get_cell
#define fmp_block_at fmp_get_shown_block
#define fmp_tick fmp_tick_anims
#define fmp_graphic_bytes fmp_get_graphic_bytes
#define fmp_graphic_rgba fmp_get_graphic_rgba
#endif

#ifdef __GNUC__
#pragma GCC visibility pop
#endif

#ifdef __cplusplus
}
#endif

#endif /* FMP_H */

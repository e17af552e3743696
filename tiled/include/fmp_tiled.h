/* fmp_tiled.h: FMP maps to and from Tiled, without Allegro.
 *
 * Exports an open FMP map (see fmp.h) as a Tiled map: a TMX file and two
 * tileset pictures beside it, which Tiled draws as the Allegro module draws
 * the map on a 32-bit screen.  Imports a map made in Tiled, TMX (XML) or
 * JSON, with its tilesets and their PNG pictures, as an FMP map that draws
 * the same.  Link with the static library fmp_tiled and the reader, fmp.
 *
 *     static void print(void *context, const char *text) {
 *         fprintf(context, "%s\n", text);
 *     }
 *     ...
 *     fmp_tiled_report report = {print, print, stderr};  // warnings, summary
 *     fmp_tiled_error error;
 *
 *     fmp_error open_error;
 *     fmp_map *map = fmp_open_file("level.fmp", &open_error);
 *     if (!map) { fprintf(stderr, "level.fmp: %s\n", open_error.text); return 1; }
 *     // writes level.tmx, level-blocks.png and level-graphics.png, or none
 *     if (fmp_tiled_export(map, "level.tmx", FMP_TILED_CSV, &report, &error) != 0)
 *         fprintf(stderr, "%s\n", error.text);
 *     fmp_close(map);
 *
 *     // and back: writes edited.fmp whole, or leaves it as it was
 *     if (fmp_tiled_import_file("edited.tmx", "edited.fmp", &report, &error) != 0)
 *         fprintf(stderr, "%s\n", error.text);
 *
 * Each call does its work whole or not at all: a failure leaves no output
 * file behind and none changed.  What the other side cannot show as this
 * one does (a run-once animation in Tiled, an object layer in FMP, ...)
 * does not fail the call: it is reported as a warning.
 *
 * The library keeps no state between calls: calls may run from several
 * threads at the same time, on different maps or on one map (an export only
 * reads it), as long as they write different files.  The report's functions
 * are called from the calling thread, before the call returns.
 */
#ifndef FMP_TILED_H
#define FMP_TILED_H

#include <stddef.h>

#include "fmp.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Why a call failed.  The text is one sentence for the user that names the
 * file it is about first, as in
 *     maps/level.tmx: neither a TMX map (XML) nor a JSON map
 *     maps/level.tmx: cannot open the file: No such file or directory
 *     out/level-blocks.png: cannot be written: Permission denied
 * and a program tells the kinds apart by `code`. */
#define FMP_TILED_ERR_NONE 0
/* The request is wrong: a NULL argument, an unknown encoding, an export to
 * a name that does not end in .tmx. */
#define FMP_TILED_ERR_USAGE 1
#define FMP_TILED_ERR_OPEN 2 /* an input file does not open or cannot be read */
/* The input cannot be carried over: not a Tiled map or tileset, a picture
 * that cannot be read, something the other format cannot hold, a tileset
 * picture too large. */
#define FMP_TILED_ERR_CONTENT 3
#define FMP_TILED_ERR_WRITE 4    /* an output file cannot be written (then none is) */
#define FMP_TILED_ERR_OUTOFMEM 5 /* memory ran out */

typedef struct fmp_tiled_error {
    int code;       /* FMP_TILED_ERR_*; FMP_TILED_ERR_NONE after a success */
    char text[512]; /* the sentence, cut at 511 bytes; "" after a success */
} fmp_tiled_error;

/* Where a call says what it did.  Any member may be NULL: that message is
 * not given.  The texts are valid during the call to the function only. */
typedef struct fmp_tiled_report {
    /* Each thing left out or shown otherwise, once, in the order met.  The
     * import gives them after its work, on success and failure alike; the
     * export once the Tiled map is made, before any file is written (so
     * also when one then cannot be). */
    void (*warning)(void *context, const char *text);
    /* One line after a success: what was written, as
     *     level.tmx: 20 x 15 cells in 8 tile layers, tilesets level-blocks.png and ...
     *     level.fmp: 20 x 15 cells, 1 layer, 12 blocks, 9 graphics, 0 animations */
    void (*summary)(void *context, const char *text);
    void *context; /* passed to both */
} fmp_tiled_report;

/* ---- Export to Tiled ---------------------------------------------------- */

/* How the TMX file stores its layers' cells (Tiled reads them all). */
#define FMP_TILED_CSV 0    /* text, a row to a line */
#define FMP_TILED_BASE64 1 /* base64 of 32-bit little-endian tile numbers */
#define FMP_TILED_ZLIB 2   /* the same compressed with zlib, then base64 */
#define FMP_TILED_GZIP 3   /* ... with gzip */
#define FMP_TILED_ZSTD 4   /* ... with zstd */

/* The encoding called `name`: "csv", "base64", "zlib", "gzip" or "zstd"
 * (FMP_TILED_CSV ... FMP_TILED_ZSTD), or -1 for any other name or NULL. */
int fmp_tiled_encoding_named(const char *name);

/* Whether fmp_tiled_export takes `tmx_path` as the file to write: 0 when
 * it ends in ".tmx" after at least one character, or -1 with the reason
 * (FMP_TILED_ERR_USAGE) in *error (which may be NULL), the same as the
 * export gives.  For callers that check their words before opening a map. */
int fmp_tiled_check_tmx_path(const char *tmx_path, fmp_tiled_error *error);

/* Writes `map` as the Tiled map `tmx_path` and, beside it, its tileset
 * pictures STEM-blocks.png and STEM-graphics.png (STEM: tmx_path without
 * ".tmx"), all three or none.  Tileset "blocks" holds each block's
 * background, then one tile per animation; tileset "graphics" each graphic,
 * an empty tile, then three tiles per animation (its fg, fg2 and fg3).
 * Every layer N of the map, up to the highest it has, becomes four tile
 * layers "layer N bg", "layer N fg", "layer N fg2" and "layer N fg3"; only
 * "layer 0 bg" and "layer 0 fg" are visible.  Block tiles carry the user
 * values and flags that are set, as properties.  Graphics are drawn with
 * the colours fmp_get_graphic_rgba gives, transparent pixels as the colour
 * 255, 0, 255, which the tilesets name as their transparent colour.
 *
 * `encoding` is one of FMP_TILED_CSV ... FMP_TILED_ZSTD.  `report` (may be
 * NULL) hears warnings (a run-once animation, which Tiled cannot play; a
 * missing layer below the highest; staggers that are not half the gaps)
 * and the summary.  Existing files of the three names are replaced.
 *
 * Returns 0, or -1 with the reason in *error (which may be NULL):
 * FMP_TILED_ERR_USAGE for a NULL map or path, a path not ending in ".tmx"
 * or an unknown encoding; FMP_TILED_ERR_CONTENT for a map whose tileset
 * pictures would be more than 32768 pixels on a side; FMP_TILED_ERR_WRITE
 * when a file cannot be written; FMP_TILED_ERR_OUTOFMEM. */
int fmp_tiled_export(const fmp_map *map, const char *tmx_path, int encoding,
                     const fmp_tiled_report *report, fmp_tiled_error *error);

/* ---- Import from Tiled -------------------------------------------------- */

/* Reads the Tiled map in file `tiled_path`, TMX or JSON (told by its first
 * character), with its tilesets (embedded, or in .tsx or .tsj files beside
 * it) and their PNG pictures, and writes it as the FMP map `fmp_path`
 * (24-bit graphics), whole: a failure leaves a file already there as it
 * was.  Tile layers, bottom up, go four to an FMP layer: background,
 * foreground, second and third foreground of layer 0, then of layer 1, and
 * so on.  Each distinct tile becomes a graphic, each distinct cell a block;
 * the tile properties user1 to user7 and the flag names (flag0 to flag3,
 * see_through, stack_next, left_half, right_half) give its values.
 * Animated tiles become animations at 60 ticks a second.  What FMP cannot
 * hold (object and image layers, opacity, other properties) is left out
 * with a warning to `report` (may be NULL), which then hears the summary
 * naming `fmp_path`.
 *
 * Without FMP_TILED_EXACT (see below) a layer's opacity and tint and
 * pixels of partial alpha in a foreground are left out with a warning (a
 * foreground pixel of alpha 128 and above is drawn opaque, the rest not).
 *
 * A tile layer hidden in Tiled (unticked, or in a hidden group) is left
 * out with a warning naming it, since Tiled does not draw it;
 * FMP_TILED_KEEP_HIDDEN keeps it.  What refuses the map as a whole (an
 * infinite map, one neither orthogonal nor staggered on axis y, index odd,
 * a map or tile size out of bounds, tilesets of unlike tile sizes) is
 * found before anything is warned: such a refusal comes with no warning.
 *
 * Returns 0, or -1 with the reason in *error (which may be NULL):
 * FMP_TILED_ERR_USAGE for a NULL path; FMP_TILED_ERR_OPEN when the map, a
 * tileset or a picture does not open or cannot be read;
 * FMP_TILED_ERR_CONTENT when a file is not what it should be or the map
 * cannot be made into an FMP map; FMP_TILED_ERR_WRITE when `fmp_path`
 * cannot be written; FMP_TILED_ERR_OUTOFMEM. */
int fmp_tiled_import_file(const char *tiled_path, const char *fmp_path,
                          const fmp_tiled_report *report, fmp_tiled_error *error);

/* The import's choices, for the _with calls, or-ed together (0: none, the
 * same as the calls without _with). */
#define FMP_TILED_KEEP_HIDDEN 1u /* keep the tile layers hidden in Tiled, in their place */
/* Draw, as Tiled draws it, what FMP cannot hold as it stands: a layer's
 * opacity and tint colour (its groups' too), pixels of partial alpha in a
 * foreground, and more tile layers with tiles in a cell than its four.
 * Such a tile is composited onto the graphics below it in its cell, into
 * graphics of its own, with the arithmetic of Tiled's painter (Qt 5's, as
 * it runs on an x86-64 processor with AVX2), so that on an orthogonal map
 * whose tiles have the map's tile size the FMP map draws Tiled's picture
 * (tmxrasterizer's, laid over black) to the byte, but for flipped tiles
 * with soft edges in a layer of partial opacity (a colour a step off).  Every
 * tile layer then goes into FMP layer 0, and tiles that FMP holds apart
 * stay apart (up to four in a cell); a composited layer is named in a
 * warning.  Offsets and parallax factors are still left out. */
#define FMP_TILED_EXACT 2u

/* fmp_tiled_import_file with the choices in `flags`.  A flag this library
 * does not know fails the call with FMP_TILED_ERR_USAGE, so that what a
 * caller asks for is never dropped unseen. */
int fmp_tiled_import_file_with(const char *tiled_path, const char *fmp_path, unsigned flags,
                               const fmp_tiled_report *report, fmp_tiled_error *error);

/* The same import into memory: on success *data holds the FMP map's *size
 * bytes (open them with fmp_open_memory), to be freed with fmp_tiled_free,
 * and the summary names `tiled_path`.  On failure *data is NULL and *size 0,
 * with the same errors but FMP_TILED_ERR_WRITE. */
int fmp_tiled_import_memory(const char *tiled_path, void **data, size_t *size,
                            const fmp_tiled_report *report, fmp_tiled_error *error);

/* fmp_tiled_import_memory with the choices in `flags`, as
 * fmp_tiled_import_file_with takes them. */
int fmp_tiled_import_memory_with(const char *tiled_path, unsigned flags, void **data, size_t *size,
                                 const fmp_tiled_report *report, fmp_tiled_error *error);

/* Frees the bytes of fmp_tiled_import_memory.  NULL is ignored. */
void fmp_tiled_free(void *data);

#ifdef __cplusplus
}
#endif

#endif /* FMP_TILED_H */

/*
 * tilemap.h - tile maps in the FMP format for Allegro 4.
 *
 * A map is a grid of cells in up to 8 layers.  A cell names a block record
 * (BLOCKREC: a background graphic, up to three foreground graphics, seven
 * user values and eight flags) or an animation (ANIMREC), which shows block
 * records in turn.  The module holds one map at a time, in the global
 * variables below.  A load reads an FMP file ("FORM", a length, "FMAP", then
 * chunks), checks it as a whole, converts the block graphics to the colour
 * depth of `screen` and makes one bitmap per graphic.
 *
 * ---- Usage ----------------------------------------------------------------
 *
 * In a function that returns int, once allegro_init(), install_keyboard(),
 * set_color_depth() and set_gfx_mode() have succeeded (a load converts the
 * graphics for `screen`, so the graphics mode comes first):
 *
 *     BITMAP *buffer = create_bitmap(SCREEN_W, SCREEN_H);
 *     BLOCKREC *block;
 *     int x = 0, y = 0;  // the map pixel at the buffer's top-left corner
 *
 *     if (!buffer) return 1;
 *     if (MapLoad("level.fmp") == -1) {
 *         allegro_message("level.fmp: %s\n", MapErrorText());
 *         destroy_bitmap(buffer);
 *         return 1;
 *     }
 *     block = MapGetBlock(0, 0);  // cell (column 0, row 0); null outside the map
 *     if (block && block->flag0) allegro_message("the top-left block is solid\n");
 *     while (!key[KEY_ESC]) {
 *         MapDrawBG(buffer, x, y, 0, 0, SCREEN_W, SCREEN_H);     // backgrounds, opaque
 *         MapDrawFG(buffer, x, y, 0, 0, SCREEN_W, SCREEN_H, 0);  // fg over them, masked
 *         blit(buffer, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
 *         // The block at a map pixel, here the window's middle; null outside the map.
 *         block = MapGetBlockInPixels(x + SCREEN_W / 2, y + SCREEN_H / 2);
 *         if (key[KEY_RIGHT] && !(block && block->flag0)) x++;  // stops on a solid block
 *         MapUpdateAnims();  // one tick of every animation: call it once a tick
 *         rest(16);
 *     }
 *     destroy_bitmap(buffer);
 *     MapFreeMem();
 *
 * A call that fails returns -1 (null for the calls that return a pointer)
 * and, unless it only looked outside the map, MapErrorText() says why in a
 * sentence; each call below says how it fails.  A load that fails also sets
 * `maperror`.
 *
 * A map is either loaded (a load, or MapRelocate after the load steps,
 * succeeded) or being assembled by the load steps.  Lookups, edits and
 * drawing act on a loaded map only, and no call leaves a loaded map with
 * cells, records or animations that point at nothing: a call that would is
 * refused and changes nothing.
 *
 * One thread only: no two calls of the module may run at once (MapVersion
 * excepted).
 *
 * ---- Limits ---------------------------------------------------------------
 *
 * A map file must keep to the format's limits, which docs/format.md in the
 * source tree describes with the layout of every chunk.  A load that meets
 * a file beyond them fails with MAPERR_READ unless another code is named,
 * holds no map afterwards (a file that is no FMP container at all leaves
 * the previous map: see MapLoad), and MapErrorText names the chunk, its
 * byte offset and the limit.  What a caller meets besides:
 *
 *   - Sizes: the header's numbers are 16-bit signed, so no size or count
 *     exceeds 32767 (see the geometry globals below).
 *   - Layers: 8 (MAP_LAYERS), each of exactly mapwidth x mapheight cells.
 *   - Cells: 16-bit signed.  0 to (block records - 1) names a block record;
 *     -1 to -(animations) an animation, -1 the last one.  MapSetBlock and
 *     the layer files take no other value.
 *   - "NOVC" text: at most 68 characters fill mapnovctext
 *     (MAP_NOVC_TEXT_SIZE, 70 bytes); a longer one leaves it empty.
 *   - Screen: a load needs `screen` (MAPERR_NOSCREEN without it) and converts
 *     to its depth, 8, 15, 16, 24 or 32 bits; 8-bit graphics on a screen of
 *     more than 8 bits need the map's palette.
 *   - Drawing: scroll positions, window corners and sizes strictly between
 *     -2^29 and 2^29 pixels; a destination of mapdepth bits.  A parallax
 *     picture of at least one block each way.
 *   - Calls: layer numbers 0 to 7, user fields 1 to 7, layer files of
 *     2 x width x height bytes.
 *   - Memory: no declared size obtains memory that the data does not back
 *     (see "Memory" under Loading); sizes are worked out without overflow.
 *     Running out fails with MAPERR_OUTOFMEM (MAPERR_BITMAP for a block
 *     bitmap).
 */
#ifndef TILEMAP_H
#define TILEMAP_H

#include <allegro.h>
#include <stdint.h>

#include "tilemap_version.h" /* TILEMAP_VERSION_MAJOR, _MINOR, _PATCH, _NUMBER, _AT_LEAST */

#ifdef __cplusplus
extern "C" {
#endif

/* The library is built with everything hidden that this header does not
 * declare: a shared one exports these names and no others. */
#ifdef __GNUC__
#pragma GCC visibility push(default)
#endif

/* ---- Constants -------------------------------------------------------- */

#define MAP_LAYERS 8          /* layers: 0 is "BODY", 1 to 7 are "LYR1" to "LYR7" */
#define MAP_NOVC_TEXT_SIZE 70 /* bytes of mapnovctext, terminating zero included */

/* maperror codes; the numbers are fixed, 5 is unused. */
#define MAPERR_NONE 0
#define MAPERR_OUTOFMEM 1 /* memory ran out: a buffer, layer, record array or bitmap table */
#define MAPERR_READ 2     /* unreadable, not FMP, cut short, malformed or beyond a limit */
#define MAPERR_OPEN 3     /* the file opens neither packed nor plain (nor does a directory) */
#define MAPERR_NOSCREEN 4 /* no `screen` to convert the graphics for */
#define MAPERR_BITMAP 6   /* a block bitmap cannot be created */
#define MAPERR_VERSION 7  /* header version above 1 or map type above 3 */

/* ANIMREC.type values.  Positions run from start to end - 1 of the record;
 * a record whose start equals its end never moves. */
#define ANIM_END (-1)             /* terminator record */
#define ANIM_NONE 0               /* does not animate, nor does a type not listed */
#define ANIM_LOOP_FWD 1           /* start .. end-1, then again from start */
#define ANIM_LOOP_BACK 2          /* end-1 .. start, then again from end-1 */
#define ANIM_ONCE 3               /* start .. end-1 once, then back on start as ANIM_ONCE_DONE */
#define ANIM_ONCE_HOLD 4          /* start .. end-1 once, stays on end-1 */
#define ANIM_BOUNCE_FWD 5         /* ping-pong starting at start, outbound */
#define ANIM_BOUNCE_BACK 6        /* ping-pong starting at end-1, outbound */
#define ANIM_BOUNCE_BACK_RETURN 7 /* return phase of ANIM_BOUNCE_BACK */
#define ANIM_BOUNCE_FWD_RETURN 8  /* return phase of ANIM_BOUNCE_FWD */
#define ANIM_ONCE_DONE 9          /* a finished ANIM_ONCE: stays on start */

/* ---- Records ---------------------------------------------------------- */

/* A block's graphic: a graphic index while the map is assembled, a bitmap
 * of abmTiles once it is loaded. */
typedef union MAPGFX {
    intptr_t index; /* graphic 0 to mapnumblockgfx - 1, before MapRelocate */
    BITMAP *bitmap; /* abmTiles[index] after it; null for a missing foreground */
} MAPGFX;

/* One block record, as the "BKDT" chunk gives it.  The module draws the
 * graphics and reads the flags named below; the user values and flag0 to
 * flag3 it only stores (and MapGetBlockID compares the user values): what
 * they mean is the program's. */
typedef struct BLOCKREC {
    MAPGFX bg;      /* background, drawn by MapDrawBG and MapDrawBGT; set on
                     * every block (null only on a map without graphics).
                     * Graphic 0 is the map's empty block: where those two
                     * draw masked, they leave it out */
    MAPGFX fg;      /* first foreground, null for none: MapDrawFG with
                     * fgselect 0, and the lowest slot of MapDrawRow's stack */
    MAPGFX fg2;     /* second foreground, null for none: MapDrawFG with
                     * fgselect 1, the stack's next slot up */
    MAPGFX fg3;     /* third foreground, null for none: MapDrawFG with any
                     * other fgselect, the stack's slot above fg2 */
    int32_t user1;  /* 32-bit value from the file, signed */
    int32_t user2;  /* 32-bit value from the file, signed */
    uint16_t user3; /* 16-bit value, 0 to 65535 (MapGetBlockID finds no
                     * negative value here) */
    uint16_t user4; /* 16-bit value, 0 to 65535, as user3 */
    uint8_t user5;  /* 8-bit value, 0 to 255 */
    uint8_t user6;  /* 8-bit value, 0 to 255 */
    uint8_t user7;  /* 8-bit value, 0 to 255 */
    /* The file's flag byte, bit 0 first. */
    unsigned int flag0 : 1;       /* bit 0: stored only; this project's game
                                   * takes it for "solid" */
    unsigned int flag1 : 1;       /* bit 1: stored only */
    unsigned int flag2 : 1;       /* bit 2: stored only */
    unsigned int flag3 : 1;       /* bit 3: stored only */
    unsigned int see_through : 1; /* bit 4: MapDrawBGT draws bg masked, and
                                   * MapDrawParallax its picture, in this cell */
    unsigned int stack_next : 1;  /* bit 5: MapDrawRow stacks the next block
                                   * record's graphics above this one's */
    unsigned int left_half : 1;   /* bit 6: MapDrawRow draws the left half
                                   * (mapblockwidth / 2 pixels) of each of
                                   * this record's graphics */
    unsigned int right_half : 1;  /* bit 7: MapDrawRow draws the right half,
                                   * at the cell's left edge.  Both halves
                                   * set, or neither: the whole graphic */
} BLOCKREC;

/* One animation record.  mapanimstrpt starts with the terminator (type -1);
 * a cell -k shows the record k places before mapanimstrendpt, and that
 * record shows block record mapanimseqpt[cur]. */
typedef struct ANIMREC {
    signed char type;    /* ANIM_*: how cur moves; the stepping sets the
                          * RETURN and DONE phases */
    unsigned char delay; /* a step every delay + 1 ticks; above 128 every
                          * tick */
    signed char counter; /* ticks left before the next step (it steps
                          * when this passes below 0); set to delay by
                          * MapInitAnims, so the file's value is unused */
    unsigned char user;  /* a byte from the file, stored only */
    int32_t cur;         /* the position shown, in mapanimseqpt; set by
                          * MapInitAnims, so the file's value is unused */
    int32_t start;       /* first position of the animation */
    int32_t end;         /* one past its last position */
} ANIMREC;

/* ---- Map state -------------------------------------------------------- */

/* Geometry and file properties, from the header chunk ("MPHD").  MapFreeMem
 * leaves them as they are; the next header replaces them. */
extern short mapwidth, mapheight;              /* in blocks, 0 to 32767 */
extern short mapblockwidth, mapblockheight;    /* in pixels, 1 to 32767 */
extern short mapdepth;                         /* bits a pixel of mapblockgfxpt: the header's
                                                * while assembling, the screen's after a load */
extern int mapaltdepth;                        /* bits a pixel of the graphics taken from the
                                                * file: the header's, or 8 when "AGFX" was taken */
extern short mapblockstrsize;                  /* bytes a block record in the file; at least
                                                * 32 on a map with block records */
extern short mapnumblockstr;                   /* block records, 0 to 32767 */
extern short mapnumblockgfx;                   /* block graphics, 0 to 32767 */
extern int mapblockgapx, mapblockgapy;         /* pitch from cell to cell in pixels, 1 to 32767;
                                                * the block size when the header has no gaps */
extern int mapblockstaggerx, mapblockstaggery; /* shift of odd rows in pixels; 0, 0 = plain */
extern int mapclickmask; /* graphic telling a staggered map's cells apart; 0, or a
                          * number naming no graphic: none */
extern int mapislsb;     /* 1: numbers in chunk bodies are little-endian; 0: big-endian */
extern int maptype;      /* 0 to 3: how cells are stored (see MapDecodeLayer) */

/* Loaded data; null where the map has none.  MapFreeMem releases them. */
extern unsigned char *mapcmappt;     /* copy of the "CMAP" body: 256 x red, green, blue */
extern PALETTE mapcmap6bit;          /* the palette at 6 bits a component; MapFreeMem leaves it,
                                      * and a map without a palette leaves the last one's */
extern unsigned char *mapblockgfxpt; /* the graphics at mapdepth, converted, kept for
                                      * MapRestore (see MapRelocate2 for the layout) */
extern BLOCKREC *mapblockstrpt;      /* mapnumblockstr block records */
extern int *mapanimseqpt;            /* animation sequence: block record indices */
extern ANIMREC *mapanimstrpt;        /* animation records, terminator first */
extern ANIMREC *mapanimstrendpt;     /* one past the last record */
extern short *mapmappt[MAP_LAYERS];  /* layers: mapwidth x mapheight cells, row by row */
extern short **mapmaparraypt[MAP_LAYERS]; /* row tables of the layers (MapGenerateYLookup) */
extern short *mappt;       /* the current layer: layer 0 after a load, null when the map
                            * has no layer 0 ("BODY") until MapChangeLayer */
extern short **maparraypt; /* row table of the current layer, or null */
extern BITMAP **abmTiles;  /* mapnumblockgfx block bitmaps, then null; memory
                            * bitmaps are sub-bitmaps of one bitmap that the
                            * module holds (do not destroy them yourself) */
extern char mapnovctext[MAP_NOVC_TEXT_SIZE]; /* "NOVC": graphics kept out of video memory */

/* Load bookkeeping. */
extern int maperror;        /* MAPERR_* of the last failed load or load step; 0 after
                             * a successful load or MapRelocate */
extern int mapgfxinbitmaps; /* the bitmaps the last load asked for: 0 no load yet,
                             * 1 video (MapLoadVRAM, MapDecodeVRAM), 2 memory.  Set as a
                             * load starts to decode (MapLoad: once the file is found
                             * to be FMP), kept by MapFreeMem.  A map assembled by hand
                             * gets this kind; 0 becomes 2 */
extern PACKFILE *mapfilept; /* the Allegro packed file during its load, null otherwise */
extern int mapblocksinvidmem, mapblocksinsysmem; /* bitmaps of each kind in abmTiles */

/* ---- Version ---------------------------------------------------------- */

/* The version of the module's library that the program runs with, as one
 * int (TILEMAP_VERSION_OF: major * 1000000 + minor * 1000 + patch), for
 * comparing with TILEMAP_VERSION_NUMBER, the version of the header the
 * program was compiled with:
 *
 *     if (MapVersion() < TILEMAP_VERSION_NUMBER) ... an older library ...
 *
 * It cannot fail and reads no map state: it may be called at any time,
 * before Allegro starts, and from any thread, also while another call of
 * the module runs. */
int MapVersion(void);

/* ---- Loading ---------------------------------------------------------- */

/* Memory.  A loaded map of W x H blocks in L layers, with N block records,
 * A animations over S sequence entries and G graphics of BW x BH pixels
 * converted to the screen's P bytes a pixel, holds:
 *   layers          L * W * H * 2 bytes (a layer of 32767 x 32767 is 2 GiB),
 *                   plus H pointers a layer once MapGenerateYLookup runs;
 *   graphics        G * BW * BH * P bytes kept for MapRestore, and as much
 *                   again in the G block bitmaps;
 *   records         N * sizeof(BLOCKREC) + (A + 1) * sizeof(ANIMREC) + S * 4;
 *   palette         the "CMAP" body (768 bytes or more) when the map has one.
 * While it loads, a plain file is read whole into a buffer and decoded in
 * place; the buffer is kept for the next load until MapFreeMem.  A file
 * read through Allegro's packed-file calls (see MapLoad) is read a chunk at
 * a time, each chunk whole.  The conversion
 * reads the file's graphics where they lie and holds the converted ones; to
 * an 8-bit screen from true colour it also holds a 512 KiB colour table.
 * Declared sizes never obtain memory that the data does not back: a plain
 * layer needs 2 bytes a cell in the file, a run layer at least 4 bytes a
 * row, graphics at least a byte a pixel.  When memory runs out the load
 * fails with MAPERR_OUTOFMEM (MAPERR_BITMAP for a block bitmap). */

/* Load the FMP file `name` (Allegro packed or plain) with memory bitmaps.
 * When the file cannot be opened, is no FMP container, cannot be read or
 * there is no memory to read it into, the previous map stays loaded and
 * usable; from then on it is released, and a failure leaves no map.
 *
 * A plain file is read whole with plain reads; if another program rewrites,
 * shortens or removes it meanwhile, the load gives either the map as the
 * reads found it, every check passed, or -1.  Allegro packed files, pipes
 * and datafile objects ("file.dat#name") are read chunk by chunk through
 * Allegro's packed-file calls, and a packed file that becomes shorter than
 * it was when opened makes the load wait for ever: Allegro retries the
 * missing bytes without end. */
int MapLoad(const char *name);
/* As MapLoad, with block bitmaps in video memory where a graphics mode is set,
 * the "NOVC" list does not keep them out and video memory is left; memory
 * bitmaps otherwise. */
int MapLoadVRAM(const char *name);
/* Same as MapLoad. */
int MapLoadABM(const char *name);

/* Decode a whole FMP file that lies in memory.  `data` must hold at least
 * 12 bytes and then as many as the form length (bytes 4 to 7) says: a chunk
 * that reaches past that end is rejected with MAPERR_READ.  The previous map
 * is released first, whatever `data` holds. */
int MapDecode(const unsigned char *data);
int MapDecodeVRAM(const unsigned char *data); /* as MapDecode, like MapLoadVRAM */
int MapDecodeABM(const unsigned char *data);  /* same as MapDecode */

/* Release the whole map, and the buffer that loads read plain files into;
 * harmless when nothing is loaded.  The header's values (geometry, depths,
 * byte order, map type), mapcmap6bit, maperror, mapgfxinbitmaps and
 * MapErrorText stay as they are. */
void MapFreeMem(void);

/* A sentence on the last failure.  For a load or a load step: what failed,
 * then, where known, the chunk and the limit it broke, or the system's
 * reason, as in
 *     not an FMP map: the file is empty
 *     cannot open the file: No such file or directory
 *     malformed map in chunk "BKDT" at byte 56: block records of 16 bytes, ...
 * (the reader's fmp_error texts, fmp.h, for the same map).  It names neither
 * the file, which the caller puts first ("level.fmp: ..."), nor maperror's
 * name.  For any other call: what it refused and why.  Every load empties
 * it first, so it is empty after a successful load.  Never null; the text
 * changes with the next failure or load. */
const char *MapErrorText(void);

/* ---- Lookup and editing ----------------------------------------------- */

/* Cells are addressed in the current layer (mappt, or its row table
 * maparraypt when built); a cell holds a block index (0 or more) or an
 * animation reference (-1 is the last animation record). */

/* The block record shown in cell (column, row) of the current layer, an
 * animation's current block for an animation cell; null outside the layer
 * (0 <= column < mapwidth, 0 <= row < mapheight) or when no map with a
 * current layer is loaded. */
BLOCKREC *MapGetBlock(int column, int row);
/* Store the low 16 bits of `value` in cell (column, row).  Nothing changes
 * (MapErrorText says why) for a cell that MapGetBlock would not find, or a
 * value that names no block record or animation of the map. */
void MapSetBlock(int column, int row, int value);

/* The block record shown at map pixel (x, y), in the cell MapGetXOffset and
 * MapGetYOffset give; null outside 0 <= x < mapwidth * mapblockwidth,
 * 0 <= y < mapheight * mapblockheight (the block size, not the pitch) or
 * when no map with a current layer is loaded. */
BLOCKREC *MapGetBlockInPixels(int x, int y);
/* Store `value` in the cell at map pixel (x, y); nothing outside the map,
 * and nothing for a value that MapSetBlock refuses. */
void MapSetBlockInPixels(int x, int y, int value);

/* The column and row of map pixel (x, y), clamped to the map (0 for a map
 * without cells).  Plain maps divide by the block pitch.  Staggered maps use
 * the click mask graphic (mapclickmask) when they have one; without it they
 * give the cell whose block the drawing puts on top at that pixel, taking
 * blocks as rectangles (a pixel no block covers gets the even row of its
 * pitch cell). */
int MapGetXOffset(int x, int y);
int MapGetYOffset(int x, int y);
/* Adjustment (-1, 0 or 1) of the column (axis 0) or row (axis 1) for a pixel
 * of a staggered map, shifted by the staggers, from the click mask's
 * transparent pixels; 0 when mapclickmask is 0 or names no graphic. */
int MEClickmask(int x, int y, int axis);

/* Make layer 0..7 current; returns the layer, or -1 (nothing changes) when
 * the map has no such layer. */
int MapChangeLayer(int layer);
/* Build a table of row pointers for every layer (mapmaparraypt), the current
 * layer's in maparraypt; -1 when memory runs out, leaving the old tables.
 * A header decoded later drops the tables (the geometry may change), and a
 * layer replaced by one of another size drops its own. */
int MapGenerateYLookup(void);
/* The lowest block index whose user value `userfield` (1 to 7) equals
 * `value`; -1 when none does, or (with a reason) the field does not exist. */
int MapGetBlockID(int value, int userfield);

/* ---- Layer files ------------------------------------------------------ */

/* Fill layer 0..7 from a raw image of mapwidth x mapheight little-endian
 * 16-bit cells (a file, packed or plain, or memory holding at least that
 * many bytes); the layer is created when the map lacks it.  An image whose
 * every cell is a multiple of 16 is taken for the older offset form (blocks
 * at 32 bytes, animations at 16) and converted.  Returns 0, or -1 leaving
 * the layer exactly as it was (a new layer is not created) when the layer
 * number is wrong, the file cannot be read whole, memory runs out or a cell
 * names a block or animation that the map lacks.  maperror is untouched. */
int MapLoadMAR(const char *name, int layer);
int MapDecodeMAR(const unsigned char *image, int layer);
/* Either way MapErrorText says why a call failed. */

/* ---- Drawing ---------------------------------------------------------- */

/* Every drawing call shows the current layer in the window (destx, desty,
 * destw, desth) of `dest`, with map pixel (scrollx, scrolly) at the window's
 * top-left corner.  Only cells that exist are drawn: a window reaching past
 * the layer leaves the rest untouched.  The destination's clip rectangle is
 * the window during the call, whatever it was before, and is put back
 * exactly afterwards.  Nothing is drawn without a loaded map with a current
 * layer, into a bitmap whose depth differs from the graphics' (mapdepth), or
 * for positions and sizes beyond +-2^29 pixels.  Masked copies leave out
 * the mask colour: palette index 0 at 8 bits, 255, 0, 255 otherwise.
 *
 * Cells are drawn row by row from the top, left to right, later ones over
 * earlier ones.  On a plain map cell (c, r) lies at map pixel
 * (c * mapblockgapx, r * mapblockgapy).  On a staggered map the rows go in
 * pairs, an even row and then the odd row after it, and cell (c, m) of row
 * m = 2k + p (p 0 or 1) lies at map pixel
 * ((c - 1) * gapx + (p + 1) * staggerx, (k - 1) * gapy + (p + 1) * staggery). */

/* Backgrounds, opaque; on a staggered map masked, with graphic 0 left out. */
void MapDrawBG(BITMAP *dest, int scrollx, int scrolly, int destx, int desty, int destw, int desth);
/* Backgrounds, with see_through blocks masked (graphic 0 left out) so that
 * what was drawn before (a parallax picture) shows through; the others
 * opaque.  On a staggered map the same as MapDrawBG. */
void MapDrawBGT(BITMAP *dest, int scrollx, int scrolly, int destx, int desty, int destw, int desth);
/* Foregrounds, masked: fgselect 0 draws fg, 1 fg2, any other value fg3. */
void MapDrawFG(BITMAP *dest, int scrollx, int scrolly, int destx, int desty, int destw, int desth,
               int fgselect);

/* A repeating picture for MapDrawParallax: `source` with its first block
 * row and column repeated past its edges, as a memory bitmap at the current
 * colour depth (invideo 0) or a video bitmap (invideo 1).  Null
 * (MapErrorText says why) without a loaded map with a current layer, for
 * another invideo, a picture smaller than one block, no graphics mode for
 * video memory, or no memory.  The caller destroys it. */
BITMAP *MapMakeParallaxBitmap(BITMAP *source, int invideo);
/* Draw `parallax` (made for the current block size) into the see_through
 * cells of the window, taking cells at the block size, scrolling at half
 * the map's speed.  Nothing on a staggered map or with a bitmap that does
 * not fit the block size. */
void MapDrawParallax(BITMAP *dest, BITMAP *parallax, int scrollx, int scrolly, int destx, int desty,
                     int destw, int desth);

/* Draw window row `row` (0 at the top) with blocks reaching upward, masked:
 * each cell's fg, fg2 and fg3 in slots one block height apart, going up,
 * and while a record has stack_next set, the next record's bg, fg, fg2 and
 * fg3 above them (never past the last record).  A missing graphic leaves
 * its slot empty; left_half / right_half pick half of each graphic.
 * `cellcallback` (may be null) is called as (column, row, x, y), with the
 * cell's map column and row and its place in `dest`, for every cell before
 * it is drawn.  Nothing for rows past the map, and on a staggered map for
 * its last row too. */
void MapDrawRow(BITMAP *dest, int scrollx, int scrolly, int destx, int desty, int destw, int desth,
                int row, void (*cellcallback)(int, int, int, int));
/* How many window rows MapDrawRow takes at scroll `scrolly`: rows 0 to the
 * result - 1, of which the last shows the map's last row it draws (rows
 * above the map's first show nothing); 0 without a loaded map or when
 * nothing lies below the window's top.  A program that draws its sprites
 * between the rows goes through them in order:
 *     for (row = 0; row < MapRowsInWindow(scrolly); row++) ... */
int MapRowsInWindow(int scrolly);

/* ---- Animation -------------------------------------------------------- */

/* Put every animation at its start: phases folded back (RETURN and DONE to
 * the type they came from), cur at start (end - 1 for ANIM_LOOP_BACK and
 * ANIM_BOUNCE_BACK), counter at delay.  A load does this.  Nothing happens
 * on a map without animations. */
void MapInitAnims(void);
/* Advance every animation by one tick: each counter counts down, and a
 * record whose counter passes below 0 takes a step and starts again from
 * delay. */
void MapUpdateAnims(void);

/* ---- Palette and restore ---------------------------------------------- */

/* Set the screen palette to mapcmap6bit when a map is loaded, the screen is
 * 8-bit and the map's graphics were converted for an 8-bit screen
 * (mapdepth 8), whatever depth the file gave them; otherwise do nothing.
 *
 * At 8 bits the module makes these choices: 8-bit graphics keep their
 * palette indices, with or without a palette in the file; graphics of more
 * bits take, for each colour, the nearest entry of the palette set when the
 * load runs (255, 0, 255 becomes index 0, the mask), so set the map's
 * palette first.  On a screen of more bits, 8-bit graphics take the map's
 * palette, index 0 becoming the mask colour; a map with 8-bit graphics but
 * no palette fails to load (MAPERR_READ). */
void MapSetPal8(void);
/* Does nothing; kept for programs that call it. */
void MapCorrectColours(void);
/* Refill every block bitmap from mapblockgfxpt, for a map loaded with
 * MapLoadVRAM or MapDecodeVRAM after video memory was lost.  Does nothing
 * for other maps. */
void MapRestore(void);

/* ---- Load steps -------------------------------------------------------- */

/* The steps every load runs, one by one, for programs that assemble a map
 * by hand: MapFreeMem, MapDecodeMPHD first, the other chunks in any order,
 * then MapRelocate, which checks the assembled map as a load does and fails
 * the same way.  Until MapRelocate succeeds the map is being assembled and
 * the lookup, edit and drawing calls treat it as absent.  Decoded by hand,
 * the graphics are copied; a load lends them from its file image.
 *
 * Each chunk's bytes, and which of several chunks of a kind counts: see
 * docs/format.md. */

/* Chunk decoders, used by the loads.  Each takes a whole chunk (tag, 4-byte
 * big-endian body length N, then N body bytes, all of which must be
 * readable), fills its part of the map state and returns 0, or sets
 * maperror and returns -1 leaving the map as it was.  A body that breaks its
 * chunk's limits is rejected with MAPERR_READ (the header's version and map
 * type with MAPERR_VERSION); nothing outside it is read.
 * On a loaded map: the header starts a new map (the loaded one is released
 * once the header is found sound); the palette, "NOVC" and unknown chunks
 * are taken; a layer is taken when each of its cells names a block or an
 * animation of the map; block records, animations and graphics are refused
 * (-1, maperror untouched), since the records point at bitmaps made from the
 * graphics. */
int MapDecodeMPHD(const unsigned char *chunk); /* header: geometry, byte order */
int MapDecodeCMAP(const unsigned char *chunk); /* palette, 768 bytes or more; fills
                                                * mapcmap6bit */
int MapDecodeBKDT(const unsigned char *chunk); /* block records, as many as the header says */
int MapDecodeANDT(const unsigned char *chunk); /* animation sequence and records; then
                                                * MapInitAnims */
int MapDecodeAGFX(const unsigned char *chunk); /* 8-bit graphics: taken, replacing any
                                                * taken before, while `screen` exists
                                                * and has 8 bits or less; ignored
                                                * otherwise */
int MapDecodeBGFX(const unsigned char *chunk); /* graphics at the header's depth: taken
                                                * when none were taken before */
int MapDecodeNOVC(const unsigned char *chunk); /* graphics kept out of video memory */
int MapDecodeNULL(const unsigned char *chunk); /* unknown chunk: does nothing */
/* Decode "BODY" (layer 0) or "LYR1".."LYR7" into mapmappt[layer]; layer 0
 * becomes current.  Cells go row by row.  Map types 0 and 1 store a short a
 * cell (type 0 as byte offsets: blocks at the record size, animations at
 * 16 bytes).  Map types 2 and 3 store each row as runs: a short n, then for
 * n > 0 n cells, for n < 0 one short v and -n cells that are v (type 2) or
 * copies of the cells -v places back (type 3, v < 0; the copy may reach
 * into earlier rows and overlap the cells it writes); n = 0 is skipped.  A
 * run that passes the end of its row, a copy from before the layer's first
 * cell or a body cut short fails with MAPERR_READ; bytes after the layer
 * are unused.  A layer that exists with as many cells is overwritten in
 * place, so that its row table stays valid; otherwise its row table is
 * dropped. */
int MapDecodeLayer(const unsigned char *chunk, int layer);

/* Finish a decoded map (the last step of every load): check it as a whole
 * (layer sizes, cells, animations), then that `screen` exists
 * (MAPERR_NOSCREEN) and the graphics are all there, convert them from
 * mapaltdepth to the depth of `screen`, then check the graphic numbers and
 * make the block bitmaps as MapRelocate2 does.  Colours are packed for the
 * screen's depth with Allegro's current colour layout.  It sets maperror to
 * 0 and empties MapErrorText first; on failure it sets maperror and
 * releases the map.  On a loaded map it is refused (-1, nothing changes, maperror
 * untouched). */
int MapRelocate(void);
/* Make abmTiles from the graphics in mapblockgfxpt, taken to hold mapdepth
 * pixels in the converted layout, and point the block records at their
 * bitmaps; MapRelocate calls it after converting.  The converted layout
 * holds Allegro colour values (makecol's) a graphic after the other, row by
 * row: at 8 bits a byte, at 15 and 16 bits 2 bytes in the machine's order,
 * at 24 bits 3 bytes high first, at 32 bits a zero byte and then 3 bytes
 * high first.  Memory bitmaps are made as parts of one bitmap, one graphic
 * below the other (one allocation, faster to fill and to free), or one each
 * when that bitmap cannot be had.  It checks the map as MapRelocate does,
 * and the graphics' size; on failure it sets maperror and releases the map.
 * On a loaded map it is refused as MapRelocate is. */
int MapRelocate2(void);

/* Fill mapcmap6bit from 768 bytes of 8-bit red, green, blue (each shifted
 * right by 2). */
void Mapconv8to6pal(const unsigned char *palette);

/* Numbers: 4 bytes big-endian (chunk lengths; cast to uint32_t for lengths
 * of 2^31 or more); 2 bytes (sign-extended) and 4 bytes in the byte order
 * of mapislsb. */
int MapGetchksz(const unsigned char *p);
int MapGetshort(const unsigned char *p);
int MapGetlong(const unsigned char *p);

#ifdef __GNUC__
#pragma GCC visibility pop
#endif

#ifdef __cplusplus
}
#endif

#endif /* TILEMAP_H */

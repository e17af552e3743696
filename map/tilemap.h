/*
 * tilemap.h - tile maps in the FMP format for Allegro 4.
 *
 * The module holds one map at a time in the global variables below.  A load
 * reads an FMP container ("FORM" / "FMAP" followed by chunks), converts the
 * block graphics to the colour depth of `screen` and makes one bitmap per
 * graphic.  Every call returns 0 (or a non-negative result) on success and -1
 * on failure, with a sentence about the failure in MapErrorText(); a failed
 * load also leaves the reason in `maperror` and has released the map.
 *
 * A map is either loaded (a load, or MapRelocate after the chunk decoders,
 * succeeded) or being assembled by the chunk decoders.  Lookups, edits and
 * drawing act on a loaded map only, and no call leaves a loaded map with
 * cells, records or animations that point at nothing: a call that would is
 * refused and changes nothing.
 *
 * One thread only: no two calls of the module may run at once.
 */
#ifndef TILEMAP_H
#define TILEMAP_H

#include <allegro.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Constants -------------------------------------------------------- */

#define MAP_LAYERS 8          /* layers: 0 is "BODY", 1 to 7 are "LYR1" to "LYR7" */
#define MAP_NOVC_TEXT_SIZE 70 /* bytes of mapnovctext, terminating zero included */

/* maperror codes; the numbers are fixed, 5 is unused. */
#define MAPERR_NONE 0
#define MAPERR_OUTOFMEM 1 /* memory for a buffer, layer or bitmap table */
#define MAPERR_READ 2     /* not an FMP container, data cut short or malformed */
#define MAPERR_OPEN 3     /* the file opens neither packed nor plain */
#define MAPERR_NOSCREEN 4 /* no `screen` to convert the graphics for */
#define MAPERR_BITMAP 6   /* a block bitmap cannot be created */
#define MAPERR_VERSION 7  /* header version above 1 or map type above 3 */

/* ANIMREC.type values. */
#define ANIM_END (-1)             /* terminator record */
#define ANIM_NONE 0               /* does not animate */
#define ANIM_LOOP_FWD 1           /* start .. end-1, then again from start */
#define ANIM_LOOP_BACK 2          /* end-1 .. start, then again from end-1 */
#define ANIM_ONCE 3               /* start .. end-1 once, then back on start */
#define ANIM_ONCE_HOLD 4          /* start .. end-1 once, stays on end-1 */
#define ANIM_BOUNCE_FWD 5         /* ping-pong starting at start, outbound */
#define ANIM_BOUNCE_BACK 6        /* ping-pong starting at end-1, outbound */
#define ANIM_BOUNCE_BACK_RETURN 7 /* return phase of ANIM_BOUNCE_BACK */
#define ANIM_BOUNCE_FWD_RETURN 8  /* return phase of ANIM_BOUNCE_FWD */
#define ANIM_ONCE_DONE 9          /* a finished ANIM_ONCE */

/* ---- Records ---------------------------------------------------------- */

/* A block's graphic: a graphic index while the map is decoded, a bitmap of
 * abmTiles once it is loaded.  After a load `bg.bitmap` is the background
 * (null only on a map without graphics) and a null `fg`, `fg2` or `fg3`
 * bitmap means the block has no such foreground. */
typedef union MAPGFX {
    intptr_t index;
    BITMAP *bitmap;
} MAPGFX;

/* One block record.  The flags are the file's flag byte, bit 0 first. */
typedef struct BLOCKREC {
    MAPGFX bg, fg, fg2, fg3;
    int32_t user1, user2;
    uint16_t user3, user4;
    uint8_t user5, user6, user7;
    unsigned int flag0 : 1; /* bit 0: solid, by convention */
    unsigned int flag1 : 1;
    unsigned int flag2 : 1;
    unsigned int flag3 : 1;
    unsigned int see_through : 1; /* bg drawn masked by MapDrawBGT */
    unsigned int stack_next : 1;  /* row drawing stacks the next record above */
    unsigned int left_half : 1;
    unsigned int right_half : 1;
} BLOCKREC;

/* One animation record.  The array starts with the terminator (type -1);
 * a cell -k shows the record k places before mapanimstrendpt, and its block
 * is mapanimseqpt[cur]. */
typedef struct ANIMREC {
    signed char type;
    unsigned char delay; /* a step every delay + 1 ticks; above 128 every tick */
    signed char counter; /* countdown to the next step */
    unsigned char user;
    int32_t cur, start, end; /* positions in mapanimseqpt; end is one past */
} ANIMREC;

/* ---- Map state -------------------------------------------------------- */

/* Geometry and file properties; MapFreeMem leaves them as they are. */
extern short mapwidth, mapheight;           /* in blocks */
extern short mapblockwidth, mapblockheight; /* in pixels */
extern short mapdepth;                      /* depth of mapblockgfxpt: the screen's after a load */
extern int mapaltdepth;                     /* depth of the graphics taken from the file */
extern short mapblockstrsize, mapnumblockstr, mapnumblockgfx;
extern int mapblockgapx, mapblockgapy;         /* pitch from cell to cell */
extern int mapblockstaggerx, mapblockstaggery; /* shift of odd rows; 0 = plain */
extern int mapclickmask;                       /* click mask graphic, 0 = none */
extern int mapislsb;                           /* chunk bodies little-endian */
extern int maptype;                            /* 0 to 3: cell encoding */

/* Loaded data; null where the map has none. */
extern unsigned char *mapcmappt;             /* the "CMAP" body: 256 x r, g, b */
extern PALETTE mapcmap6bit;                  /* the same palette at 6 bits a component */
extern unsigned char *mapblockgfxpt;         /* graphics at mapdepth, kept for MapRestore */
extern BLOCKREC *mapblockstrpt;              /* mapnumblockstr block records */
extern int *mapanimseqpt;                    /* animation sequence: block indices */
extern ANIMREC *mapanimstrpt;                /* animation records, terminator first */
extern ANIMREC *mapanimstrendpt;             /* one past the last record */
extern short *mapmappt[MAP_LAYERS];          /* layers: mapwidth x mapheight cells */
extern short **mapmaparraypt[MAP_LAYERS];    /* row tables of the layers */
extern short *mappt;                         /* the current layer */
extern short **maparraypt;                   /* row table of the current layer */
extern BITMAP **abmTiles;                    /* mapnumblockgfx bitmaps, then null */
extern char mapnovctext[MAP_NOVC_TEXT_SIZE]; /* graphics kept out of video memory */

/* Load bookkeeping. */
extern int maperror;        /* MAPERR_* of the last load */
extern int mapgfxinbitmaps; /* 0 nothing loaded yet, 1 video bitmaps, 2 memory bitmaps;
                             * a map assembled by hand before any load sets 2 */
extern PACKFILE *mapfilept; /* a packed file during its load, null otherwise */
extern int mapblocksinvidmem, mapblocksinsysmem; /* bitmaps made of each kind */

/* ---- Loading ---------------------------------------------------------- */

/* Memory.  A loaded map of W x H blocks in L layers, with N block records,
 * A animations over S sequence entries and G graphics of BW x BH pixels
 * converted to the screen's P bytes a pixel, holds:
 *   layers          L * W * H * 2 bytes (a layer of 32767 x 32767 is 2 GiB),
 *                   plus H pointers a layer once MapGenerateYLookup runs;
 *   graphics        G * BW * BH * P bytes kept for MapRestore, and as much
 *                   again in the G block bitmaps;
 *   records         N * sizeof(BLOCKREC) + (A + 1) * sizeof(ANIMREC) + S * 4;
 *   palette         768 bytes when the map has one.
 * While it loads, a plain file is read whole into a buffer and decoded in
 * place; the buffer is kept for the next load until MapFreeMem.  An Allegro
 * packed file is read a chunk at a time, each chunk whole.  The conversion
 * reads the file's graphics where they lie and holds the converted ones.  Declared sizes never
 * obtain memory that the data does not back: a plain layer needs 2 bytes a cell in the file, a run
 * layer at least 4 bytes a row, graphics at least a byte a pixel.  When
 * memory runs out the load fails with MAPERR_OUTOFMEM (MAPERR_BITMAP for a
 * block bitmap) and holds nothing. */

/* Load the FMP file `name` (Allegro packed or plain) with memory bitmaps.
 * If the file cannot be opened, read or is no FMP container, the previous
 * map is left loaded and usable; from then on it is replaced or, on failure,
 * gone.  A plain file that another program rewrites, shortens or removes
 * during the load gives either the map as the reads found it, every check
 * passed, or -1.  Allegro packed files and datafile objects ("file.dat#name")
 * are read by Allegro, whose reads of a file that shrinks meanwhile may not
 * end. */
int MapLoad(const char *name);
/* As MapLoad, with block bitmaps in video memory where a graphics mode is set
 * and the "NOVC" list does not keep them out; memory bitmaps otherwise. */
int MapLoadVRAM(const char *name);
/* Same as MapLoad. */
int MapLoadABM(const char *name);

/* Decode a whole FMP file that lies in memory.  `data` must hold at least
 * 12 bytes and then as many as the form length (bytes 4 to 7) says: a chunk
 * that reaches past that end is rejected with MAPERR_READ.  The previous map
 * is released first. */
int MapDecode(const unsigned char *data);
int MapDecodeVRAM(const unsigned char *data); /* as MapDecode, like MapLoadVRAM */
int MapDecodeABM(const unsigned char *data);  /* same as MapDecode */

/* Release the whole map, and the buffer that loads read plain files into;
 * harmless when nothing is loaded. */
void MapFreeMem(void);

/* A sentence on the last failure: for a load or a load step the meaning of
 * maperror and, where known, the chunk and the limit it broke; for any
 * other call what it refused and why.  Every load empties it first, so it
 * is empty after a successful load.  Never null; the text changes with the
 * next failure or load. */
const char *MapErrorText(void);

/* Numbers: 4 bytes big-endian; 2 bytes (sign-extended) and 4 bytes in the
 * byte order of mapislsb. */
int MapGetchksz(const unsigned char *p);
int MapGetshort(const unsigned char *p);
int MapGetlong(const unsigned char *p);

/* ---- Load steps -------------------------------------------------------- */

/* The steps every load runs, for programs that assemble a map by hand:
 * MapFreeMem, MapDecodeMPHD first, the other chunks in any order, then
 * MapRelocate, which checks the assembled map as a load does and fails the
 * same way.  Until MapRelocate succeeds the map is being assembled and the
 * lookup, edit and drawing calls treat it as absent. */

/* Chunk decoders, used by the loads.  Each takes a whole chunk (tag, 4-byte
 * big-endian body length N, then N body bytes, all of which must be
 * readable), fills its part of the map state and returns 0, or sets
 * maperror and returns -1 leaving the map as it was.  A body that breaks its
 * chunk's limits is rejected with MAPERR_READ; nothing outside it is read.
 * On a loaded map: the header starts a new map (the loaded one is released
 * once the header is found sound); the palette, "NOVC" and unknown chunks
 * are taken; a layer is taken when each of its cells names a block or an
 * animation of the map; block records, animations and graphics are refused
 * (-1, maperror untouched), since the records point at bitmaps made from the
 * graphics. */
int MapDecodeMPHD(const unsigned char *chunk); /* header: geometry, byte order */
int MapDecodeCMAP(const unsigned char *chunk); /* palette, 768 bytes */
int MapDecodeBKDT(const unsigned char *chunk); /* block records */
int MapDecodeANDT(const unsigned char *chunk); /* animation sequence and records */
int MapDecodeAGFX(const unsigned char *chunk); /* 8-bit graphics, for 8-bit screens */
int MapDecodeBGFX(const unsigned char *chunk); /* graphics at the header's depth */
int MapDecodeNOVC(const unsigned char *chunk); /* graphics kept out of video memory */
int MapDecodeNULL(const unsigned char *chunk); /* unknown chunk: does nothing */
/* Decode "BODY" (layer 0) or "LYR1".."LYR7" into mapmappt[layer]; layer 0
 * becomes current.  A run that passes the end of the layer, a copy from
 * before its first cell or a body cut short fails with MAPERR_READ.  A
 * layer that exists with as many cells is overwritten in place, so that its
 * row table stays valid; otherwise its row table is dropped. */
int MapDecodeLayer(const unsigned char *chunk, int layer);

/* Fill mapcmap6bit from 768 bytes of 8-bit red, green, blue. */
void Mapconv8to6pal(const unsigned char *palette);

/* Finish a decoded map (the last step of every load): check it as a whole
 * (layer sizes, cells, animations, graphic numbers), convert its graphics
 * from mapaltdepth to the depth of `screen`, then make the block bitmaps
 * with MapRelocate2.  Colours are packed for the screen's depth with
 * Allegro's current colour layout.  It sets maperror to 0 and empties
 * MapErrorText first; on failure it sets maperror and releases the map.  On
 * a loaded map it is refused (-1, nothing changes,
 * maperror untouched). */
int MapRelocate(void);
/* Make abmTiles from the graphics in mapblockgfxpt, taken to hold mapdepth
 * pixels in the converted layout, and point the block records at their
 * bitmaps; MapRelocate calls it after converting.  It checks the map as
 * MapRelocate does, and the graphics' size; on failure it sets maperror and
 * releases the map.  On a loaded map it is refused as MapRelocate is. */
int MapRelocate2(void);

/* ---- Palette and restore ---------------------------------------------- */

/* Set the screen palette to the map's (mapcmap6bit) when both the screen and
 * the loaded graphics are 8-bit; otherwise do nothing. */
void MapSetPal8(void);
/* Does nothing; kept for programs that call it. */
void MapCorrectColours(void);
/* Refill every block bitmap from mapblockgfxpt, for a map loaded with
 * MapLoadVRAM or MapDecodeVRAM after video memory was lost.  Does nothing
 * for other maps. */
void MapRestore(void);

/* ---- Lookup and editing ----------------------------------------------- */

/* Cells are addressed in the current layer (mappt, or its row table
 * maparraypt when built); a cell holds a block index (0 or more) or an
 * animation reference (-1 is the last animation record). */

/* The block record shown in cell (column, row) of the current layer; null
 * outside the layer (0 <= column < mapwidth, 0 <= row < mapheight) or when
 * no map with a current layer is loaded. */
BLOCKREC *MapGetBlock(int column, int row);
/* Store the low 16 bits of `value` in cell (column, row).  Nothing changes
 * (MapErrorText says why) for a cell that MapGetBlock would not find, or a
 * value that names no block record or animation of the map. */
void MapSetBlock(int column, int row, int value);

/* The block record shown at map pixel (x, y), or null outside the map
 * (0 <= x < mapwidth * mapblockwidth, likewise y). */
BLOCKREC *MapGetBlockInPixels(int x, int y);
/* Store `value` in the cell at map pixel (x, y); nothing outside the map,
 * and nothing for a value that MapSetBlock refuses. */
void MapSetBlockInPixels(int x, int y, int value);

/* The column and row of map pixel (x, y), clamped to the map.  Plain maps
 * divide by the block pitch.  Staggered maps use the click mask graphic
 * (mapclickmask) when they have one; without it they give the cell whose
 * block the drawing puts on top at that pixel, taking blocks as rectangles
 * (a pixel no block covers gets the even row of its pitch cell). */
int MapGetXOffset(int x, int y);
int MapGetYOffset(int x, int y);
/* Adjustment (-1, 0 or 1) of the column (axis 0) or row (axis 1) for a pixel
 * of a staggered map, shifted by the staggers, from the click mask's
 * transparent pixels; 0 when mapclickmask names no graphic. */
int MEClickmask(int x, int y, int axis);

/* Make layer 0..7 current; returns the layer, or -1 (nothing changes) when
 * the map has no such layer. */
int MapChangeLayer(int layer);
/* Build a table of row pointers for every layer (mapmaparraypt), the current
 * layer's in maparraypt; -1 when memory runs out, leaving the old tables.
 * A header decoded later drops the tables (the geometry may change). */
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
 * the window during the call and is put back exactly afterwards.  Nothing is
 * drawn without a loaded map, into a bitmap whose depth differs from the
 * graphics' (mapdepth), or for positions beyond +-2^29 pixels. */

/* Backgrounds, opaque; on a staggered map masked, with graphic 0 left out. */
void MapDrawBG(BITMAP *dest, int scrollx, int scrolly, int destx, int desty, int destw, int desth);
/* Backgrounds, with see_through blocks masked (graphic 0 left out) so that
 * what was drawn before (a parallax picture) shows through. */
void MapDrawBGT(BITMAP *dest, int scrollx, int scrolly, int destx, int desty, int destw, int desth);
/* Foregrounds, masked: fgselect 0 draws fg, 1 fg2, any other value fg3. */
void MapDrawFG(BITMAP *dest, int scrollx, int scrolly, int destx, int desty, int destw, int desth,
               int fgselect);

/* A repeating picture for MapDrawParallax: `source` with its first block
 * row and column repeated past its edges, as a memory (invideo 0) or video
 * (invideo 1) bitmap.  Null (MapErrorText says why) without a loaded map
 * with a current layer, for another invideo, a picture smaller than one
 * block, no graphics mode for video memory, or no memory.  The caller
 * destroys it. */
BITMAP *MapMakeParallaxBitmap(BITMAP *source, int invideo);
/* Draw `parallax` (made for the current block size) into the see_through
 * cells of the window, scrolling at half the map's speed.  Nothing on a
 * staggered map or with a bitmap that does not fit the block size. */
void MapDrawParallax(BITMAP *dest, BITMAP *parallax, int scrollx, int scrolly, int destx, int desty,
                     int destw, int desth);

/* Draw window row `row` (0 at the top) with blocks reaching upward: each
 * cell's fg, fg2 and fg3 stacked one block height apart, continued by the
 * following block records while stack_next is set (never past the last
 * record); left_half / right_half draw half-width graphics.  `cellcallback`
 * (may be null) is called as (column, row, x, y) for every cell before it is
 * drawn.  Nothing for rows past the map (on a staggered map, its last row). */
void MapDrawRow(BITMAP *dest, int scrollx, int scrolly, int destx, int desty, int destw, int desth,
                int row, void (*cellcallback)(int, int, int, int));

/* ---- Animation -------------------------------------------------------- */

/* Put every animation at its start: phases folded back, position and
 * counter reset.  Nothing happens on a map without animations. */
void MapInitAnims(void);
/* Advance every animation by one tick. */
void MapUpdateAnims(void);

#ifdef __cplusplus
}
#endif

#endif /* TILEMAP_H */

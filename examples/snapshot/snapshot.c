/*
 * snapshot - one frame of a tile map, saved as a picture.
 *
 *   snapshot MAP OUT.bmp [X Y W H]
 *
 * Loads MAP and draws a window of it as a game draws a frame, backgrounds
 * then first foregrounds, into a memory bitmap of W x H pixels with map
 * pixel (X, Y) at its top-left corner (default: 0 0 and mapwidth x mapheight
 * cells), and saves it with save_bitmap (the extension picks BMP, PCX or
 * TGA).  A load converts the graphics for `screen`, so a window is opened
 * first.  Exit status: 0 written, 1 failed ("snapshot: WHAT: reason"), 2 bad
 * usage.
 */
#include <stdio.h>
#include <stdlib.h>

#include <tilemap.h>

static int fail(const char *what, const char *why) {
    fprintf(stderr, "snapshot: %s: %s\n", what, why);
    return 1;
}

/* A whole decimal number of the drawing calls' range into *out. */
static int number(const char *text, int *out) {
    char *end;
    const long value = strtol(text, &end, 10);
    *out = (int)value;
    return end != text && *end == '\0' && value > -(1L << 29) && value < (1L << 29);
}

int main(int argc, char **argv) {
    int x = 0, y = 0, w = 0, h = 0, status = 0;
    BITMAP *frame;
    PALETTE palette;
    if ((argc != 3 && argc != 7) ||
        (argc == 7 && !(number(argv[3], &x) && number(argv[4], &y) && number(argv[5], &w) &&
                        number(argv[6], &h) && w > 0 && h > 0))) {
        fprintf(stderr, "usage: snapshot MAP OUT.bmp [X Y W H]  (W and H above 0)\n");
        return 2;
    }
    if (allegro_init() != 0) return fail("cannot start Allegro", allegro_error);
    set_color_depth(32);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, 320, 200, 0, 0) != 0)
        return fail("cannot open a window at 32 bits", allegro_error);
    if (MapLoad(argv[1]) == -1) return fail(argv[1], MapErrorText());
    if (argc == 3) w = mapwidth * mapblockgapx, h = mapheight * mapblockgapy;
    frame = w > 0 && h > 0 ? create_bitmap(w, h) : NULL;
    if (!frame) return fail(argv[1], "no picture of that size can be made");
    clear_bitmap(frame);
    MapDrawBG(frame, x, y, 0, 0, w, h);
    MapDrawFG(frame, x, y, 0, 0, w, h, 0);
    get_palette(palette);
    if (save_bitmap(argv[2], frame, palette) != 0)
        status = fail(argv[2], "cannot be written (BMP, PCX or TGA)");
    destroy_bitmap(frame);
    MapFreeMem();
    return status;
}

/* A C program includes the interface header, uses its records and globals
 * and links the library. */
#include <stdio.h>

#include "tilemap.h"

int main(void) {
    static const unsigned char bytes[] = {0xFF, 0xFE, 0x12, 0x34};
    BLOCKREC block = {0};
    ANIMREC anim = {ANIM_LOOP_FWD, 3, 3, 0, 0, 0, 2};
    int failures = 0;

    block.flag0 = 1;
    block.bg.index = 2;
    mapislsb = 0;
    failures += MapGetshort(bytes) != -2;
    mapislsb = 1;
    failures += MapGetshort(bytes) != -257;
    failures += MapGetchksz(bytes) != (int)0xFFFE1234u;
    failures += MapGetlong(bytes) != 0x3412FEFF;
    failures += !block.flag0 || block.bg.index != 2 || anim.end != 2;
    MapFreeMem();
    failures += mappt != NULL || abmTiles != NULL || maperror != MAPERR_NONE;
    if (failures) printf("%d checks failed\n", failures);
    return failures != 0;
}

/* A C program includes the interface headers, uses their records, globals
 * and version macros and links the libraries. */
#include <stdio.h>
#include <string.h>

#include "fmp.h"
#include "tilemap.h"

/* The version macros serve the preprocessor, as a program checks them. */
#if !TILEMAP_VERSION_AT_LEAST(TILEMAP_VERSION_MAJOR, TILEMAP_VERSION_MINOR, TILEMAP_VERSION_PATCH)
#error "TILEMAP_VERSION_AT_LEAST fails for the header's own version"
#endif
#if FMP_VERSION_AT_LEAST(FMP_VERSION_MAJOR + 1, 0, 0) || \
    FMP_VERSION_NUMBER != TILEMAP_VERSION_NUMBER
#error "FMP_VERSION_AT_LEAST holds for a later version, or the two headers' versions differ"
#endif

/* Checks from plain C that the headers' records, globals and macros work and that the libraries
   link. version_failures compares the macros and the two version calls with BUILD_VERSION, and
   main adds its own checks to that count. One failure or more makes the exit status 1. */
static int version_failures(void) {
    char parts[32];
    int failures = 0;
    snprintf(parts, sizeof parts, "%d.%d.%d", TILEMAP_VERSION_MAJOR, TILEMAP_VERSION_MINOR,
             TILEMAP_VERSION_PATCH);
    failures += strcmp(parts, BUILD_VERSION) != 0;
    failures += strcmp(TILEMAP_VERSION_STRING, BUILD_VERSION) != 0;
    failures += strcmp(FMP_VERSION_STRING, BUILD_VERSION) != 0;
    failures += MapVersion() != TILEMAP_VERSION_NUMBER;
    failures += fmp_version() != FMP_VERSION_NUMBER;
    if (failures)
        printf("version: headers %s and %s, parts %s, calls %d and %d; the build's is %s\n",
               TILEMAP_VERSION_STRING, FMP_VERSION_STRING, parts, MapVersion(), fmp_version(),
               BUILD_VERSION);
    return failures;
}

int main(void) {
    static const unsigned char bytes[] = {0xFF, 0xFE, 0x12, 0x34};
    BLOCKREC block = {0};
    /* Filled by position: the last value must land in end, which the check on anim.end below
       confirms. */
    ANIMREC anim = {ANIM_LOOP_FWD, 3, 3, 0, 0, 0, 2};
    int failures = version_failures();

    block.flag0 = 1;
    block.bg.index = 2;
    /* mapislsb picks the byte order of the reads that follow: FF FE is 0xFFFE, or -2, with 0, and
       0xFEFF, or -257, with 1. */
    mapislsb = 0;
    failures += MapGetshort(bytes) != -2;
    mapislsb = 1;
    failures += MapGetshort(bytes) != -257;
    /* A chunk size is read big-endian even while mapislsb is 1, unlike the long below. */
    failures += MapGetchksz(bytes) != (int)0xFFFE1234u;
    failures += MapGetlong(bytes) != 0x3412FEFF;
    failures += !block.flag0 || block.bg.index != 2 || anim.end != 2;
    MapFreeMem();
    failures += mappt != NULL || abmTiles != NULL || maperror != MAPERR_NONE;
    if (failures) printf("%d checks failed\n", failures);
    return failures != 0;
}

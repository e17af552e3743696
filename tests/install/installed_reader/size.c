/* A program outside the repository, built against the installed reader
 * alone (no Allegro anywhere): opens the map named on its command line and
 * prints its size as "W x H blocks", or the reason it cannot be opened
 * (status 1).  A library of another version than its header fails it
 * (status 3). */
#include <stdio.h>

#include <fmp.h>

int main(int argc, char **argv) {
    fmp_error error;
    fmp_map *map;
    if (argc != 2) {
        fprintf(stderr, "usage: size MAP\n");
        return 2;
    }
    if (fmp_version() != FMP_VERSION_NUMBER) {
        fprintf(stderr, "size: fmp.h is of version %s, the library of %d\n", FMP_VERSION_STRING,
                fmp_version());
        return 3;
    }
    map = fmp_open_file(argv[1], &error);
    if (!map) {
        printf("%s\n", error.text);
        return 1;
    }
    printf("%d x %d blocks\n", fmp_get_header(map)->width, fmp_get_header(map)->height);
    fmp_close(map);
    return 0;
}

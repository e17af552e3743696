/* A program outside the repository, built against the installed library:
 * loads the map named on its command line without a display and prints its
 * size as "W x H blocks", or the reason it cannot be loaded (status 1).  A
 * library of another version than its header fails it (status 3). */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

#include <tilemap.h>

int main(int argc, char **argv) {
    int status = 0;
    if (argc != 2) {
        fprintf(stderr, "usage: size MAP\n");
        return 2;
    }
    if (MapVersion() != TILEMAP_VERSION_NUMBER) {
        fprintf(stderr, "size: tilemap.h is of version %s, the library of %d\n",
                TILEMAP_VERSION_STRING, MapVersion());
        return 3;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 2;
    set_color_depth(32);
    screen = create_bitmap(32, 32); /* the depth the graphics are converted to */
    if (!screen) return 2;
    if (MapLoad(argv[1]) == 0) {
        printf("%d x %d blocks\n", mapwidth, mapheight);
    } else {
        printf("%s\n", MapErrorText());
        status = 1;
    }
    MapFreeMem();
    destroy_bitmap(screen);
    screen = NULL;
    allegro_exit();
    return status;
}

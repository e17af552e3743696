// What the game loads at start-up and releases at shutdown.
#include <cstdio>

#include "game.h"
#include "tilemap.h"

BITMAP *frame;

namespace {
constexpr const char *kMapFile = "test.FMP";
}

int load_game_data(char *why, size_t why_size) {
    // A failed load returns directly, as no picture or sprite has been made yet.
    if (MapLoad(kMapFile) != 0) {
        std::snprintf(why, why_size, "cannot load the map \"%s\": %s", kMapFile, MapErrorText());
        return -1;
    }
    buffer = create_bitmap(kScreenW, kScreenH);
    frame = create_bitmap(kScreenW, kScreenH);
    // One picture may exist while the other is null; release_game_data skips the null one and
    // frees the rest, the map included.
    if (!buffer || !frame) {
        std::snprintf(why, why_size, "out of memory for the picture");
        release_game_data();
        return -1;
    }
    clear_bitmap(buffer);
    if (loadsprites(why, why_size) != 0) {
        release_game_data();
        return -1;
    }
    return 0;
}

void release_game_data() {
    freesprites();
    if (buffer) destroy_bitmap(buffer);
    if (frame) destroy_bitmap(frame);
    // Cleared so that a second release does not destroy them again.
    buffer = frame = nullptr;
    MapFreeMem();
}

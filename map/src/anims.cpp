// Block animation: starting states and one tick of every record, stepped as
// the reader steps them.
#include "internal.h"

void MapInitAnims(void) {
    fmp::core::init_anims(mapanimstrpt, mapanimstrendpt);
}

void MapUpdateAnims(void) {
    fmp::core::update_anims(mapanimstrpt, mapanimstrendpt);
}

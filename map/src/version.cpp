// The version the module was built as, for programs to compare with the
// header they were compiled with.
#include "tilemap.h"

int MapVersion(void) {
    return TILEMAP_VERSION_NUMBER;
}

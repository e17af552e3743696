// MapDecode of any bytes, at a screen depth that the input's size picks.
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::start_allegro();
    if (size < 12) return 0;  // the least that MapDecode may be given
    fuzz::use_screen(fuzz::kDepths[size % 5]);
    if (fuzz::decode_bytes(data, size) == 0)
        fuzz::check_loaded();
    else
        fuzz::check_released();
    MapFreeMem();
    return 0;
}

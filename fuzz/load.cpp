// MapLoad of any file.
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::start_allegro();
    fuzz::write_scratch(data, size);
    fuzz::use_screen(fuzz::kDepths[size % 5]);
    MapFreeMem();
    if (MapLoad(fuzz::scratch_path().c_str()) == 0)
        fuzz::check_loaded();
    else
        fuzz::check_released();
    MapFreeMem();
    return 0;
}

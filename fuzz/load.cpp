// MapLoad of any file, or MapLoadVRAM or MapLoadABM, as the input's size
// picks, at a screen depth that the size also picks.
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static constexpr int (*kLoaders[])(const char *) = {MapLoad, MapLoadVRAM, MapLoadABM};
    fuzz::start_allegro();
    fuzz::write_scratch(data, size);
    fuzz::use_screen(fuzz::kDepths[size % 5]);
    MapFreeMem();
    if (kLoaders[size / 5 % 3](fuzz::scratch_path().c_str()) == 0)
        fuzz::check_loaded();
    else
        fuzz::check_released();
    MapFreeMem();
    return 0;
}

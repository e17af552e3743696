// MapDecodeMAR and MapLoadMAR on a loaded map.  The first byte chooses the
// layer (-1 to 8, so wrong numbers come up too), the rest is the layer file.
// The map is the sample map (layers 0, 1 and 7, animations).  A call that
// fails must leave the layer exactly as it was.
#include <vector>

#include "samples.h"
#include "support.h"

namespace {

const fmp::Bytes &sample_map() {
    static const fmp::Bytes bytes = fuzz::sample({2, 16, 0}).build();
    return bytes;
}

struct Layer {
    bool present;
    std::vector<short> cells;
};

Layer snapshot(int layer) {
    if (layer < 0 || layer >= MAP_LAYERS || !mapmappt[layer]) return {false, {}};
    return {true, {mapmappt[layer], mapmappt[layer] + mapwidth * mapheight}};
}

template <class Apply>
void try_layer_file(int layer, Apply apply) {
    MapFreeMem();
    if (MapDecode(sample_map().data()) != 0) fuzz::broken("the sample map does not load");
    const Layer before = snapshot(layer);
    if (apply() == 0) {
        if (layer < 0 || layer >= MAP_LAYERS) fuzz::broken("a wrong layer number was taken");
        fuzz::check_loaded(false);
    } else {
        const Layer after = snapshot(layer);
        if (after.present != before.present || after.cells != before.cells)
            fuzz::broken("a failed layer file changed the layer");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::start_allegro();
    fuzz::use_screen(16);
    fuzz::Reader in(data, size);
    const int layer = in.byte() % 10 - 1;

    // In memory the caller promises a whole image: short input is padded.
    const auto image =
        fuzz::exact_copy(in.rest(), in.left(), 2 * fuzz::kSampleWidth * fuzz::kSampleHeight);
    try_layer_file(layer, [&] { return MapDecodeMAR(image.get(), layer); });

    fuzz::write_scratch(in.rest(), in.left());
    try_layer_file(layer, [&] { return MapLoadMAR(fuzz::scratch_path().c_str(), layer); });
    MapFreeMem();
    return 0;
}

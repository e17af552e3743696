#include "loaded.h"

#include "errors.h"
#include "headless.h"

namespace maptool {

void load_or_fail(const std::string &path) {
    const LoadResult result = load_map(path);
    if (!result.ok) throw Failure(path + ": the map does not load: " + describe_failure(result));
}

std::vector<int> present_layers() {
    std::vector<int> layers;
    for (int layer = 0; layer < MAP_LAYERS; ++layer)
        if (mapmappt[layer]) layers.push_back(layer);
    return layers;
}

std::string layer_list(const std::vector<int> &layers) {
    if (layers.empty()) return "none";
    std::string text;
    for (const int layer : layers) text += (text.empty() ? "" : ", ") + std::to_string(layer);
    return text;
}

void select_layer(const std::string &path, int layer) {
    if (MapChangeLayer(layer) != layer)
        throw Failure(path + ": the map has no layer " + std::to_string(layer) +
                      " (its layers: " + layer_list(present_layers()) + ")");
}

int graphic_index(const BITMAP *bitmap) {
    if (!abmTiles || !bitmap) return -1;
    for (int g = 0; g < mapnumblockgfx && abmTiles[g]; ++g)
        if (abmTiles[g] == bitmap) return g;
    return -1;
}

short cell_at(int column, int row) {
    return mappt[size_t(row) * size_t(mapwidth) + size_t(column)];
}

}  // namespace maptool

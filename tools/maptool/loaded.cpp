/*
 * Answers questions about the loaded map straight from the module's globals, keeping no state of
 * its own. load_or_fail has to succeed first; select_layer then makes a layer current, and cell_at
 * reads from that one. Failures carry the path, which the module's text lacks.
 */
#include "loaded.h"

#include "errors.h"
#include "headless.h"

namespace maptool {

void load_or_fail(const std::string &path) {
    const LoadResult result = load_map(path);
    if (!result.ok) throw Failure(path + ": " + describe_failure(result));
}

std::vector<int> present_layers() {
    std::vector<int> layers;
    // Tests every slot, as layers may have holes: 0 and 3 without 1 and 2.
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

bool map_is_staggered() {
    return mapblockstaggerx != 0 || mapblockstaggery != 0;
}

void select_layer(const std::string &path, int layer) {
    if (MapChangeLayer(layer) != layer)
        throw Failure(path + ": the map has no layer " + std::to_string(layer) +
                      " (its layers: " + layer_list(present_layers()) + ")");
}

int graphic_index(const BITMAP *bitmap) {
    if (!abmTiles || !bitmap) return -1;
    // Ends at the count or at the first null entry, whichever comes first.
    for (int g = 0; g < mapnumblockgfx && abmTiles[g]; ++g)
        if (abmTiles[g] == bitmap) return g;
    return -1;
}

std::vector<std::string> block_flag_names(const BLOCKREC &b) {
    // Must stay in the same order as bits below; the two are matched by index.
    static const char *const kNames[8] = {"flag0",       "flag1",      "flag2",     "flag3",
                                          "see_through", "stack_next", "left_half", "right_half"};
    const bool bits[8] = {bool(b.flag0),     bool(b.flag1),       bool(b.flag2),
                          bool(b.flag3),     bool(b.see_through), bool(b.stack_next),
                          bool(b.left_half), bool(b.right_half)};
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i)
        if (bits[i]) names.push_back(kNames[i]);
    return names;
}

// Rows are stored one after another: at width 10, column 3 of row 2 is cell 23. The caller keeps
// both within the map.
short cell_at(int column, int row) {
    return mappt[size_t(row) * size_t(mapwidth) + size_t(column)];
}

}  // namespace maptool

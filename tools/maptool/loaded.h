// Questions about the map the module holds, for the commands that load one.
#pragma once

#include <string>
#include <vector>

#include "tilemap.h"

namespace maptool {

// MapLoad, or a Failure that says why the map does not load.
void load_or_fail(const std::string &path);

// The layers the loaded map has, lowest first.
std::vector<int> present_layers();
// "0, 2, 5", or "none".
std::string layer_list(const std::vector<int> &layers);

// Whether the loaded map lays its rows out staggered.
bool map_is_staggered();

// MapChangeLayer, or a Failure naming the layers there are.
void select_layer(const std::string &path, int layer);

// The index of `bitmap` in abmTiles, or -1 when it is not there.
int graphic_index(const BITMAP *bitmap);

// The names of the flags a block record has set, bit 0 first: "flag0" to
// "flag3", "see_through", "stack_next", "left_half", "right_half".
std::vector<std::string> block_flag_names(const BLOCKREC &block);

// The current layer's cell (column, row).
short cell_at(int column, int row);

}  // namespace maptool

// The reader's calls on where cells lie and on the graphics as one
// picture, all by geometry.h.
#include "geometry.h"

#include <cstring>

#include "map.h"
#include "rgba.h"

using namespace fmp::geometry;

namespace {

// The values go in by position, in the order Grid declares its members. All of them are int, so a
// changed order there would still compile and swap sizes, pitches or staggers here.
Grid grid_of(const fmp::core::Header &h) {
    return {h.width, h.height, h.block_width, h.block_height,
            h.gap_x, h.gap_y,  h.stagger_x,   h.stagger_y};
}

// Whether the map has cells to place.
bool has_cells(const fmp_map *map) {
    // A true result also means both pitches are above 0, which the divisions by gap_x and gap_y in
    // geometry.h rely on.
    return map && grid_of(map->header).has_cells();
}

// Whether the header's click mask names a graphic that tells cells apart.
bool has_click_mask(const fmp_map &map) {
    const int g = map.header.click_mask;
    // Graphic 0 counts as no mask.
    return g > 0 && g < map.header.graphics;
}

// Whether pixel (px, py) of the click mask is clear, by the colour rules of
// fmp_get_graphic_rgba; pixels outside the graphic are not.
bool mask_pixel_is_clear(const fmp_map &map, int px, int py) {
    const fmp::core::Header &h = map.header;
    // A negative stagger would make click_mask_step pass a negative remainder. The answer "not
    // clear" then keeps the even cell and no pixel is read.
    if (px < 0 || py < 0 || px >= h.block_width || py >= h.block_height) return false;
    uint8_t rgba[4];
    fmp::rgba::convert_pixels(map, h.click_mask, size_t(py) * size_t(h.block_width) + size_t(px), 1,
                              rgba);
    // Only alpha 0 is clear; a partly transparent pixel still belongs to the cell.
    return rgba[3] == 0;
}

fmp_rect rect_of(const Extent &e) {
    return {int(e.x0), int(e.y0), int(e.x1 - e.x0), int(e.y1 - e.y0)};
}

bool window_is_sane(int x, int y, int w, int h) {
    // Each value stays below 2^29 in size, so sums such as x + w fit an int in
    // for_each_visible_run.
    return sane(x) && sane(y) && sane(w) && sane(h) && w > 0 && h > 0;
}

// Whether `layout` is the one the map gives for its number of columns.
bool matches_map(const fmp_map &map, const fmp_atlas_layout &layout, AtlasLayout &out) {
    const fmp::core::Header &h = map.header;
    // The layout is worked out afresh from the header, so one made for a map of other sizes, or
    // altered since, fails here. Callers go on with `out`.
    return atlas_with_columns(h.graphics, h.block_width, h.block_height, layout.columns, out) &&
           out.rows == layout.rows && out.width == layout.width && out.height == layout.height &&
           out.bytes == layout.bytes;
}

// Converts each graphic's rows straight into its place in the picture.
void write_atlas(const fmp_map &map, const AtlasLayout &a, uint8_t *rgba) {
    const fmp::core::Header &h = map.header;
    const size_t row_bytes = size_t(a.width) * 4, graphic_row = size_t(h.block_width);
    // The last row of the grid may have places left over: 5 graphics in 3 columns leave one, which
    // stays transparent.
    std::memset(rgba, 0, a.bytes);
    for (int g = 0; g < h.graphics; ++g) {
        const Point at = atlas_origin(a, g, h.block_width, h.block_height);
        // With 32 x 32 blocks in 3 columns, graphic 4 lies at (32, 32) and a picture row is 384
        // bytes, so it begins at byte 32 * 384 + 32 * 4 = 12416.
        uint8_t *to = rgba + size_t(at.y) * row_bytes + size_t(at.x) * 4;
        for (int y = 0; y < h.block_height; ++y, to += row_bytes)
            fmp::rgba::convert_pixels(map, g, size_t(y) * graphic_row, graphic_row, to);
    }
}

}  // namespace

extern "C" {

int fmp_get_cell_rect(const fmp_map *map, int column, int row, fmp_rect *rect) {
    if (!has_cells(map) || !rect) return -1;
    const Grid g = grid_of(map->header);
    if (column < 0 || row < 0 || column >= g.width || row >= g.height) return -1;
    // On a staggered map the origin can be negative: pitch 64 x 32 with stagger 32, 16 puts cell
    // (0, 0) at (-32, -16).
    const Point p = cell_origin(g, column, row);
    *rect = {int(p.x), int(p.y), g.block_width, g.block_height};
    return 0;
}

int fmp_get_map_rect(const fmp_map *map, fmp_rect *rect) {
    if (!has_cells(map) || !rect) return -1;
    *rect = rect_of(map_extent(grid_of(map->header)));
    return 0;
}

int fmp_get_cell_at_pixel(const fmp_map *map, int x, int y, int *column, int *row) {
    if (!has_cells(map)) return -1;
    const Grid g = grid_of(map->header);
    // This limit counts blocks, not pitches, so a pixel may pass and still lie beyond the last
    // cell; cell_at_pixel then clamps it. With 10 columns, block width 64 and pitch 32 on a plain
    // map, x = 400 gives column 12, kept to 9.
    if (!finds_a_cell(g, x, y)) return -1;
    const auto is_clear = [map](int px, int py) { return mask_pixel_is_clear(*map, px, py); };
    const Cell c = cell_at_pixel(g, x, y, has_click_mask(*map) ? &is_clear : nullptr);
    if (column) *column = int(c.column);
    if (row) *row = int(c.row);
    return 0;
}

// `count` gets the number of cells visible, even above `capacity`, so a call with capacity 0 and
// null `cells` tells how much room is needed.
int fmp_get_window_cells(const fmp_map *map, int x, int y, int w, int h, fmp_window_cell *cells,
                         int capacity, int *count) {
    if (!has_cells(map) || !count || capacity < 0 || (capacity > 0 && !cells) ||
        !window_is_sane(x, y, w, h))
        return -1;
    const Grid g = grid_of(map->header);
    int n = 0;
    // The destination corner is (0, 0), so positions are relative to the window: on a plain map
    // with pitch 32, x = 40 starts at column 1, placed at -8.
    for_each_visible_run(g, Window{0, 0, w, h, x, y}, [&](const Run &run) {
        for (int j = 0; j < run.count && n + j < capacity; ++j)
            cells[n + j] = {run.column + j, run.row, run.x + j * g.gap_x, run.y};
        // Counting goes on once the array is full; only the writing stops.
        n += run.count;
    });
    *count = n;
    return 0;
}

// A max_width of 0 sets no limit; one narrower than a single block leaves no column and fails.
int fmp_get_atlas_layout(const fmp_map *map, int max_width, fmp_atlas_layout *layout) {
    AtlasLayout a{};
    if (!map || !layout ||
        !atlas_layout(map->header.graphics, map->header.block_width, map->header.block_height,
                      max_width, a))
        return -1;
    *layout = {a.columns, a.rows, a.width, a.height, a.bytes};
    return 0;
}

int fmp_get_atlas_rect(const fmp_map *map, const fmp_atlas_layout *layout, int graphic,
                       fmp_rect *rect) {
    AtlasLayout a{};
    if (!map || !layout || !rect || !matches_map(*map, *layout, a) || graphic < 0 ||
        graphic >= map->header.graphics)
        return -1;
    const Point at = atlas_origin(a, graphic, map->header.block_width, map->header.block_height);
    *rect = {int(at.x), int(at.y), map->header.block_width, map->header.block_height};
    return 0;
}

int fmp_get_atlas_rgba(const fmp_map *map, const fmp_atlas_layout *layout, uint8_t *rgba) {
    AtlasLayout a{};
    if (!map || !layout || !rgba || !matches_map(*map, *layout, a)) return -1;
    // The picture fills a.bytes bytes, which matches_map found equal to layout->bytes, so `rgba`
    // must have room for that many.
    write_atlas(*map, a, rgba);
    return 0;
}

}  // extern "C"

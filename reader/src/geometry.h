// Where the cells of an FMP map lie in pixels: the one statement of the
// cell geometry, for the reader's calls and the Allegro module's drawing
// loops alike.  Everything is inline, so that the drawing loops built on
// it cost what hand-written ones do.  Internal.
//
// A plain map puts cell (c, r) at (c * gap_x, r * gap_y).  A staggered map
// (a stagger other than 0) goes in bands of two rows, one pitch up and left
// of the plain grid: row m = 2k + p (p 0 or 1) puts cell c at
// ((c - 1) * gap_x + (p + 1) * stagger_x, (k - 1) * gap_y + (p + 1) * stagger_y),
// so each odd row is shifted by the stagger from the even row above it.
// Every cell shows a block of block_width x block_height pixels there.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace fmp::geometry {

// Positions beyond this many pixels are nonsense for a bitmap; refusing
// them keeps every position a window walk works out inside an int.
inline constexpr int kFarthest = 1 << 29;

constexpr bool sane(int v) {
    return v > -kFarthest && v < kFarthest;
}

// What the geometry needs of a map's header.
struct Grid {
    int width, height;              // cells
    int block_width, block_height;  // pixels of each cell's block
    int gap_x, gap_y;               // pitch from cell to cell
    int stagger_x, stagger_y;       // shift of the odd rows

    constexpr bool staggered() const { return stagger_x != 0 || stagger_y != 0; }
    // Without a pitch there is no pixel arithmetic at all.
    constexpr bool has_pitch() const { return gap_x > 0 && gap_y > 0; }
    constexpr bool has_cells() const { return has_pitch() && width > 0 && height > 0; }
};

struct Point {
    int64_t x, y;
};

struct Cell {
    int64_t column, row;
};

// A rectangle of pixels, x1 and y1 exclusive.
struct Extent {
    int64_t x0, y0, x1, y1;
};

// Floor division, for positions left of and above the map.
constexpr int64_t floor_div(int64_t a, int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// The map pixel of the top-left corner of cell (column, row); any column
// and row, also outside the map.
constexpr Point cell_origin(const Grid &g, int64_t column, int64_t row) {
    if (!g.staggered()) return {column * g.gap_x, row * g.gap_y};
    const int64_t odd = row & 1, band = floor_div(row, 2);
    return {(column - 1) * g.gap_x + (odd + 1) * g.stagger_x,
            (band - 1) * g.gap_y + (odd + 1) * g.stagger_y};
}

// The pixels the map covers: on a plain map width x height cells at the
// pitch from (0, 0), on a staggered one the blocks of its shifted rows.
// Every even row starts at the same x, every odd row too, and rows go
// down, so the first two rows and the last two bound them all.
constexpr Extent map_extent(const Grid &g) {
    if (!g.staggered() || g.width <= 0 || g.height <= 0)
        return {0, 0, int64_t(g.width) * g.gap_x, int64_t(g.height) * g.gap_y};
    Extent e{0, 0, 0, 0};
    bool first = true;
    for (const int row : {0, 1, g.height - 2, g.height - 1}) {
        if (row < 0 || row >= g.height) continue;
        const Point p = cell_origin(g, 0, row);
        const Extent r{p.x, p.y, p.x + int64_t(g.width - 1) * g.gap_x + g.block_width,
                       p.y + g.block_height};
        e = first ? r
                  : Extent{std::min(e.x0, r.x0), std::min(e.y0, r.y0), std::max(e.x1, r.x1),
                           std::max(e.y1, r.y1)};
        first = false;
    }
    return e;
}

// ---- The cells a window shows ----

// A window of the map: (x, y) the destination pixel of its top-left
// corner, w x h pixels, showing map pixel (scroll_x, scroll_y) there.
struct Window {
    int x, y, w, h;
    int scroll_x, scroll_y;
};

// How many of start, start + step, ... lie before end.
constexpr int steps_before(int start, int end, int step) {
    return start < end ? (end - start + step - 1) / step : 0;
}

// The cell column at the window's left edge and the map row of its first
// window row, both counted as the drawing counts them (dividing towards 0).
// On a staggered map a window row is a row of bands: its first map row is
// even.
constexpr int first_column(const Grid &g, int scroll_x) {
    return (g.staggered() ? scroll_x - g.stagger_x : scroll_x) / g.gap_x;
}
constexpr int first_map_row(const Grid &g, int scroll_y) {
    return g.staggered() ? 2 * ((scroll_y - g.stagger_y) / g.gap_y) : scroll_y / g.gap_y;
}

// How many window rows from the first have a map row to draw (the last row
// of a staggered map is never a first one).
constexpr int window_rows(const Grid &g, int scroll_y) {
    return (g.staggered() ? g.height - 1 : g.height) - first_map_row(g, scroll_y);
}

// Where cell (column, row) lies in the window's destination.
constexpr Point window_position(const Grid &g, const Window &win, int column, int row) {
    const Point p = cell_origin(g, column, row);
    return {win.x + p.x - win.scroll_x, win.y + p.y - win.scroll_y};
}

// Cells of one map row that a window shows: `count` of them from `column`,
// the first with its top-left corner at (x, y) of the destination, the next
// ones gap_x further right each.
struct Run {
    int row, column, count, x, y;
};

// Calls visit(run) for the cells of map row `row` from column `column` on,
// the first at window position (x, y), while they begin left of `right`;
// cells outside the map are left out, and so is a run of none.
template <class Visit>
void visit_run(const Grid &g, int row, int column, int x, int y, int right, Visit &&visit) {
    if (row < 0 || row >= g.height) return;
    const int first = std::max(0, -column);
    const int last = std::min(steps_before(x, right, g.gap_x), g.width - column);
    if (first < last) visit(Run{row, column + first, last - first, x + first * g.gap_x, y});
}

// Calls visit(run) for the cells the window shows, in drawing order: rows
// top to bottom, cells left to right, and on a staggered map each band's
// even row, then the odd row below it.  It starts from the cell at the
// window's top-left corner and takes each cell whose pitch rectangle begins
// before the window's right and bottom edges.  The map needs a pitch, and
// every value of the window must be sane().
template <class Visit>
void for_each_visible_run(const Grid &g, const Window &win, Visit visit) {
    const int rows_a_band = g.staggered() ? 2 : 1;
    const int c0 = first_column(g, win.scroll_x), m0 = first_map_row(g, win.scroll_y);
    const int band0 = m0 / rows_a_band, bands = (g.height + rows_a_band - 1) / rows_a_band;
    const int right = win.x + win.w, bottom = win.y + win.h;
    const int y0 = int(window_position(g, win, c0, m0).y);
    const int last = std::min(steps_before(y0, bottom, g.gap_y), bands - band0);
    for (int i = std::max(0, -band0); i < last; ++i)
        for (int k = 0; k < rows_a_band; ++k) {
            const int row = m0 + i * rows_a_band + k;
            const Point at = window_position(g, win, c0, row);
            visit_run(g, row, c0, int(at.x), int(at.y), right, visit);
        }
}

// ---- The cell under a pixel ----

// Whether map pixel (x, y) finds a cell: the pixels of width x height
// blocks from (0, 0), as the module has always counted them.
constexpr bool finds_a_cell(const Grid &g, int64_t x, int64_t y) {
    return x >= 0 && y >= 0 && x < int64_t(g.width) * g.block_width &&
           y < int64_t(g.height) * g.block_height;
}

constexpr int64_t clamp_to(int64_t v, int count) {
    return v < 0 ? 0 : v >= count ? count - 1 : v;
}

// On a staggered map without a click mask: the cell whose block the drawing
// puts on top at map pixel (x, y), taking blocks as rectangles; later rows,
// and later cells of a row, are drawn over earlier ones.  A pixel that no
// block covers gets the cell of its pitch cell's even row.
constexpr Cell covering_cell(const Grid &g, int64_t x, int64_t y) {
    const int64_t gx = g.gap_x, gy = g.gap_y, bh = g.block_height;
    int64_t top_row = -1;  // the lowest map row whose band of pixels holds y
    for (int p = 0; p < 2; ++p)
        top_row = std::max(top_row, 2 * (floor_div(y - (p + 1) * g.stagger_y, gy) + 1) + p);
    // Rows further up reach down to y only while their blocks are tall enough.
    const int64_t reach = 2 * (bh / gy + 2);
    for (int64_t m = std::min<int64_t>(top_row, g.height - 1); m >= 0 && m > top_row - reach; --m) {
        const int64_t p = m & 1;
        const int64_t top = cell_origin(g, 0, m).y;
        if (y < top || y >= top + bh) continue;
        const int64_t c =
            std::min<int64_t>(floor_div(x - (p + 1) * g.stagger_x, gx) + 1, g.width - 1);
        const int64_t left = cell_origin(g, c, m).x;
        if (c >= 0 && x >= left && x < left + g.block_width) return {c, m};
    }
    return {(x + g.stagger_x) / gx, 2 * ((y + g.stagger_y) / gy)};
}

// How a click mask moves the cell of a staggered map found by the pitch
// alone, at (x, y) = the map pixel plus the stagger: the column by -1 or 0,
// the map row (from the even row of the band) by -1 (the odd row above) or
// 1 (the odd row below), or not at all.  Pixels of the pitch that the block
// leaves out belong to the odd rows; inside the block, a pixel that
// is_clear(px, py) of the mask graphic calls clear belongs to the quarter's
// odd neighbour, any other to the even cell itself.
struct Step {
    int column, row;
};
template <class IsClear>
constexpr Step click_mask_step(const Grid &g, int x, int y, IsClear &&is_clear) {
    const int px = x % g.gap_x, py = y % g.gap_y;
    if (px >= g.block_width) return {0, py < g.stagger_y ? -1 : 1};
    if (py >= g.block_height) return {px < g.stagger_x ? -1 : 0, 1};
    if (!is_clear(px, py)) return {0, 0};
    return {px < g.block_width / 2 ? -1 : 0, py < g.block_height / 2 ? -1 : 1};
}

// The cell of map pixel (x, y), kept within the map: on a staggered map by
// the click mask when is_clear (whether a pixel of the mask graphic is
// clear; null: the map has no click mask), by the blocks drawn otherwise.
// The map needs a pitch and a cell.
template <class IsClear>
constexpr Cell cell_at_pixel(const Grid &g, int x, int y, const IsClear *is_clear) {
    Cell c;
    if (!g.staggered()) {
        c = {x / g.gap_x, y / g.gap_y};
    } else if (!is_clear) {
        c = covering_cell(g, x, y);
    } else {
        const int64_t sx = int64_t(x) + g.stagger_x, sy = int64_t(y) + g.stagger_y;
        const Step s = click_mask_step(g, int(sx), int(sy), *is_clear);
        c = {sx / g.gap_x + s.column, 2 * (sy / g.gap_y) + s.row};
    }
    return {clamp_to(c.column, g.width), clamp_to(c.row, g.height)};
}

// ---- The graphics as one picture ----

// A grid of graphics, `columns` to a row, in one RGBA picture.
struct AtlasLayout {
    int columns, rows;
    int width, height;  // pixels
    size_t bytes;       // width x height x 4
};

// The biggest picture laid out: its rows (width x 4 bytes), its height and
// its bytes all fit an int, as renderers count them.
inline constexpr int64_t kAtlasMostBytes = 0x7fffffff;

// The layout of `count` graphics of block_width x block_height with
// `columns` to a row; false when there is nothing to lay out or the
// picture would be too big.
constexpr bool atlas_with_columns(int count, int block_width, int block_height, int64_t columns,
                                  AtlasLayout &out) {
    if (count <= 0 || block_width <= 0 || block_height <= 0 || columns < 1 || columns > count)
        return false;
    const int64_t rows = (count + columns - 1) / columns;
    const int64_t width = columns * block_width, height = rows * block_height;
    if (width > kAtlasMostBytes / 4 || height > kAtlasMostBytes / 4 / width) return false;
    out = {int(columns), int(rows), int(width), int(height), size_t(width * height * 4)};
    return true;
}

// As nearly square a grid as there is (the fewest columns whose square
// holds every graphic), narrowed to max_width pixels when that is above 0.
constexpr bool atlas_layout(int count, int block_width, int block_height, int max_width,
                            AtlasLayout &out) {
    if (count <= 0 || block_width <= 0 || max_width < 0) return false;
    int64_t columns = 1;
    while (columns * columns < count) ++columns;
    if (max_width > 0) columns = std::min<int64_t>(columns, max_width / block_width);
    return atlas_with_columns(count, block_width, block_height, columns, out);
}

// The top-left pixel of graphic g in the picture.
constexpr Point atlas_origin(const AtlasLayout &a, int graphic, int block_width, int block_height) {
    return {int64_t(graphic % a.columns) * block_width,
            int64_t(graphic / a.columns) * block_height};
}

}  // namespace fmp::geometry

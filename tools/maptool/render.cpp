// maptool render: a window of a layer drawn by the module into a picture.
#include <algorithm>
#include <iostream>

#include "commands.h"
#include "geometry.h"
#include "headless.h"
#include "input_file.h"
#include "survey.h"
#include "loaded.h"
#include "mapfile.h"
#include "picture.h"
#include "render_options.h"

namespace maptool {

namespace {

// ---- Preparing the map ------------------------------------------------

// At 8 bits the graphics of a true-colour map are matched to the palette
// set while it loads, so the map's own palette is set first (when it has
// one; Allegro's default palette otherwise).  True when the map has one.
bool set_palette_before_load(const std::string &path) {
    // A Failure from reading ends this attempt quietly and drops to the default palette below, so
    // the real load can report the error.
    try {
        const MapFile file = read_map_file(path);
        const fmp::survey::Container container = fmp::survey::walk(file.bytes);
        // The survey gives a null pointer when the map carries no palette. The conversion must run
        // before set_palette, which takes components of 0 to 63 and not 0 to 255.
        if (const unsigned char *colours = fmp::survey::palette(file.bytes, container)) {
            Mapconv8to6pal(colours);
            set_palette(mapcmap6bit);
            return true;
        }
    } catch (const Failure &) {
        // The load that follows says what is wrong with the file.
    }
    set_palette(default_palette);
    return false;
}

// Called after MapLoadMAR has refused the file, and works by elimination: the file does not open,
// then it is too short, then it cannot be read. If none of these holds, the cell values are the
// cause that remains. Needs the map loaded, as the size is judged by its dimensions.
std::string why_layer_file_fails(const LayerFile &f) {
    // Two bytes a cell: a map of 100 x 50 cells needs 10000. The leading 2LL keeps the whole
    // product in long long.
    const long long needed = 2LL * mapwidth * mapheight;
    // A name with '#' may name an object in a datafile, which only Allegro opens.
    if (f.path.find('#') == std::string::npos)
        if (const std::string why = why_not_open(f.path); !why.empty()) return why;
    try {
        // This counts the bytes after unpacking, so a packed layer file is not taken for a short
        // one.
        const long long size = static_cast<long long>(read_map_file(f.path).bytes.size());
        if (size < needed)
            return "it holds " + std::to_string(size) + " bytes, a layer of " +
                   std::to_string(mapwidth) + " x " + std::to_string(mapheight) + " cells needs " +
                   std::to_string(needed);
        return "a cell names a block or animation that the map lacks";
    } catch (const Failure &) {
        return "the file cannot be read";
    }
}

// Applies the files in the order given and stops at the first that fails. The reason is worked out
// on failure alone, since that reads the file again.
void apply_layer_files(const std::vector<LayerFile> &files) {
    for (const LayerFile &f : files)
        if (MapLoadMAR(f.path.c_str(), f.layer) != 0)
            throw Failure(f.path + ": cannot be put into layer " + std::to_string(f.layer) + ": " +
                          why_layer_file_fails(f));
}

// ---- The window -------------------------------------------------------

// The loaded map's geometry.
fmp::geometry::Grid loaded_grid() {
    return {mapwidth,     mapheight,    mapblockwidth,    mapblockheight,
            mapblockgapx, mapblockgapy, mapblockstaggerx, mapblockstaggery};
}

// Turns the extent of the loaded map into a window, or fails when there is nothing to draw or too
// much for one picture. The sizes stay in long long until they have passed the limits.
WindowRect whole_map(const std::string &path) {
    const fmp::geometry::Extent e = fmp::geometry::map_extent(loaded_grid());
    const long long w = e.x1 - e.x0, h = e.y1 - e.y0;
    if (mapwidth <= 0 || mapheight <= 0 || w <= 0 || h <= 0)
        throw Failure(path + ": the map of " + std::to_string(mapwidth) + " x " +
                      std::to_string(mapheight) + " blocks covers no pixels");
    // The sides are tested first, so the product is at most 32768 x 32768. An extent of 8192 x
    // 8192 pixels is exactly kMaxPixels and passes; 8192 x 8193 does not.
    if (w > kMaxSide || h > kMaxSide || w * h > kMaxPixels)
        throw Failure(path + ": the whole map is " + std::to_string(w) + " x " + std::to_string(h) +
                      " pixels, too large for one picture; choose a part with --window");
    return {int(e.x0), int(e.y0), int(w), int(h)};
}

// ---- Drawing ----------------------------------------------------------

void draw_parallax(BITMAP *dest, const WindowRect &win, const std::string &path) {
    // The picture comes back at the current colour depth, the same depth as `dest`. Both bitmaps
    // here free themselves on return, also when a Failure is thrown.
    const BitmapPtr picture = load_picture(path);
    const BitmapPtr parallax(MapMakeParallaxBitmap(picture.get(), 0));
    if (!parallax)
        throw Failure(path + ": a picture of " + std::to_string(picture->w) + " x " +
                      std::to_string(picture->h) + " pixels cannot repeat behind blocks of " +
                      std::to_string(mapblockwidth) + " x " + std::to_string(mapblockheight) +
                      ": it must be at least one block in each direction");
    // Only a warning: the picture is loaded and checked by now, so an unusable one fails the
    // command on a staggered map too.
    if (map_is_staggered())
        warn(kRenderCommand, "the parallax picture is not drawn on a staggered map");
    MapDrawParallax(dest, parallax.get(), win.x, win.y, 0, 0, win.w, win.h);
}

// kNone matches neither line and leaves the fill colour, and any parallax picture, as the
// background.
void draw_background(BITMAP *dest, const WindowRect &win, Background bg) {
    if (bg == Background::kOpaque) MapDrawBG(dest, win.x, win.y, 0, 0, win.w, win.h);
    if (bg == Background::kSeeThrough) MapDrawBGT(dest, win.x, win.y, 0, 0, win.w, win.h);
}

// Every window row whose map row exists, top to bottom: blocks below the
// window can reach up into it.
void draw_rows(BITMAP *dest, const WindowRect &win) {
    const fmp::geometry::Grid g = loaded_grid();
    const long long end = fmp::geometry::window_rows(g, win.y);
    // Window rows above the map are skipped: if the window starts at map row -3, drawing begins at
    // window row 3; if it starts at map row 5, at window row 0.
    for (long long row = std::max(0, -fmp::geometry::first_map_row(g, win.y)); row < end; ++row)
        MapDrawRow(dest, win.x, win.y, 0, 0, win.w, win.h, int(row), nullptr);
}

// MapDrawFG's selectors, bottom up: fg, fg2, fg3.
constexpr int kForegrounds[] = {0, 1, 2};

// Paints from back to front, so the order of the steps decides what covers what. The fill comes
// first because a new bitmap's contents are undefined. An empty `fg` without `rows` or `all` draws
// no foreground.
void draw(BITMAP *dest, const WindowRect &win, const RenderOptions &o) {
    clear_to_color(dest, makecol(o.fill.r, o.fill.g, o.fill.b));
    if (!o.parallax.empty()) draw_parallax(dest, win, o.parallax);
    draw_background(dest, win, o.bg);
    if (o.rows)
        draw_rows(dest, win);
    else if (o.all)
        for (const int fg : kForegrounds) MapDrawFG(dest, win.x, win.y, 0, 0, win.w, win.h, fg);
    else if (o.fg)
        MapDrawFG(dest, win.x, win.y, 0, 0, win.w, win.h, *o.fg);
}

int run_render(const RenderOptions &o) {
    // Declared first so that it is destroyed last, after the bitmaps below have been freed.
    Headless allegro;
    allegro.use_depth(o.depth);
    // At other depths the && skips the call, and the palette is left alone.
    const bool map_palette = o.depth == 8 && set_palette_before_load(o.map);
    load_or_fail(o.map);
    // Layer files replace cells of a loaded map, so they come after the load and before anything
    // is drawn.
    apply_layer_files(o.layer_files);
    select_layer(o.map, o.layer);
    for (int tick = 0; tick < o.ticks; ++tick) MapUpdateAnims();
    if (map_palette) MapSetPal8();
    // whole_map reads the loaded geometry, so it cannot run before the load.
    const WindowRect win = o.window ? *o.window : whole_map(o.map);
    const BitmapPtr picture = make_bitmap(win.w, win.h, "a picture");
    draw(picture.get(), win, o);
    // Takes the palette in force after drawing; an 8-bit picture is written with these colours.
    PALETTE palette;
    get_palette(palette);
    save_picture(o.out, o.format, picture.get(), palette);
    std::cout << o.out << ": " << win.w << " x " << win.h << " pixels at " << o.depth << " bits\n";
    return 0;
}

}  // namespace

const Command kRenderCommand = {
    "render",
    "draws a window of a layer into a PNG or BMP picture",
    "maptool render MAP -o OUT.png|OUT.bmp [options]",
    "Loads the map, draws a window of one layer with the map module's drawing\n"
    "calls into a memory bitmap and writes it; the file's extension (.png or\n"
    ".bmp) chooses the format.  By default the whole map is drawn at 32 bits:\n"
    "the backgrounds opaque, then the first foregrounds.  The whole map is\n"
    "width x height cells at the block pitch (the gaps) from map pixel (0, 0);\n"
    "on a staggered map, the rectangle that its shifted rows cover.\n",
    "Exit status: 0 when the picture is written, 1 when the map, a layer file or\n"
    "the parallax picture fails or the picture cannot be written, 2 for a usage\n"
    "error.\n",
    declared(add_render_options, run_render),
};

}  // namespace maptool

// maptool import: maps written here as TMX and JSON, with PNG tilesets
// made here too, imported and drawn by maptool, and compared with what
// Tiled's own tmxrasterizer draws of the same map.  The readers' pieces
// (layer data, timelines, flips) are also called directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fmp.h"
#include "harness/files.h"
#include "harness/process.h"
#include "harness/tiled.h"
#include "graphics.h"
#include "layer_data.h"
#include "png_file.h"
#include "timeline.h"

namespace {

using harness::ProgramRun;
using Gids = std::vector<std::uint32_t>;
using Strings = std::vector<std::string>;
namespace tiled = fmp::tiled;

// The three highest bits of a gid hold its flips: mirrored left to right, mirrored top to bottom,
// and mirrored across the diagonal, which swaps x and y. The rest is the tile's number, so a test
// adds flips with | and takes them off with a mask.
constexpr std::uint32_t kH = 0x80000000u, kV = 0x40000000u, kD = 0x20000000u;

bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// Binary mode keeps each newline a single byte. The stream is a temporary that closes at the end
// of the statement, so the file is complete before a tool is started on it.
void write_text(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// ---- Tileset pictures -------------------------------------------------------

// Tile t's pixel (x, y): its colour tells the tile, x and y apart (so any
// flip or wrong cut shows), and a scatter of pixels is transparent.
void paint_tile(fmp::tiled::Rgba &picture, int x0, int y0, int t, int w, int h,
                std::uint8_t scatter_alpha = 0) {
    // Each pixel of the w x h area is written, alpha included, so whatever lay there before is
    // gone and extra marks must be painted afterwards. The casts wrap at 256 without two of the
    // tiles looking alike: tile 7's blue is 7 * 40 + 5 = 285, stored as 29, while tiles 0 to 6
    // have 5, 45, 85 and so on to 245.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t *p = picture.at(x0 + x, y0 + y);
            p[0] = std::uint8_t(40 + x * 20);
            p[1] = std::uint8_t(y * 16 + t * 11 + 1);
            p[2] = std::uint8_t(t * 40 + 5);
            // In tile 0 of 8 x 8 this picks (0, 0), then (7, 0), (5, 1), (3, 2), (1, 3) where the
            // sum is 7, and so on: a slanted pattern that no flip leaves in place. Adding t shifts
            // it from tile to tile. The picked pixels keep their colour, which shows once
            // scatter_alpha is above 0.
            p[3] = (x + 2 * y + t) % 7 == 0 ? scatter_alpha : 255;
        }
}

// Geometry of a tileset picture, from which both the PNG and the tileset's attributes are made, so
// the two agree. The constructor has a default for each argument, which permits `const Sheet s;`,
// and takes a braced list such as {8, 8, 3, 2, 2, 1}. scatter_alpha and trans are not among its
// arguments and are assigned afterwards.
struct Sheet {
    Sheet(int w = 8, int h = 8, int columns_ = 4, int rows_ = 2, int margin_ = 0, int spacing_ = 0)
        : tile_w(w),
          tile_h(h),
          columns(columns_),
          rows(rows_),
          margin(margin_),
          spacing(spacing_) {}

    int tile_w, tile_h, columns, rows, margin, spacing;
    std::uint8_t scatter_alpha = 0;  // of the scattered pixels that are not opaque
    // Painted opaque in some pixels of every tile, for a `trans` colour.
    std::optional<std::array<std::uint8_t, 3>> trans;

    // The margin counts on both sides, the spacing only between tiles. Three columns of 8 with
    // margin 2 and spacing 1 give 4 + 24 + 2 = 30 pixels; two such rows give 4 + 16 + 1 = 21 in
    // height.
    int width() const { return 2 * margin + columns * tile_w + (columns - 1) * spacing; }
    int height() const { return 2 * margin + rows * tile_h + (rows - 1) * spacing; }
    int count() const { return columns * rows; }
};

// Draws the sheet in three passes whose order matters: the green ground, then the tiles over it,
// then the `trans` pixels over the tiles. A reader that cuts a tile one pixel off takes in green
// and no longer matches.
void write_sheet(const std::string &path, const Sheet &s) {
    fmp::tiled::Rgba picture = fmp::tiled::blank_rgba(s.width(), s.height());
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4)
        picture.pixels[i + 1] = 255, picture.pixels[i + 3] = 255;  // margins and spacing green
    // Tiles are numbered along each row from the top, as Tiled numbers them, so with firstgid 1
    // the tile painted with t is gid t + 1.
    for (int t = 0; t < s.count(); ++t) {
        // % and * bind equally and group from the left, so this is (t % columns) * (tile_w +
        // spacing). Tile 4 of a 3-column sheet with margin 2 and spacing 1 is in column 1 of row 1
        // and starts at 2 + 1 * 9 = 11 both ways.
        const int x0 = s.margin + t % s.columns * (s.tile_w + s.spacing);
        const int y0 = s.margin + t / s.columns * (s.tile_h + s.spacing);
        paint_tile(picture, x0, y0, t, s.tile_w, s.tile_h, s.scatter_alpha);
        // Column 1 of the tile takes the `trans` colour in rows 1, 4 and 7 when tiles are 8 high.
        // The alpha is set to 255 because such a pixel may fall on a scattered one, and only the
        // colour may be what makes it transparent.
        if (s.trans)
            for (int y = 1; y < s.tile_h; y += 3) {
                std::uint8_t *p = picture.at(x0 + 1, y0 + y);
                p[0] = (*s.trans)[0], p[1] = (*s.trans)[1], p[2] = (*s.trans)[2], p[3] = 255;
            }
    }
    fmp::tiled::write_png(path, picture);
}

// ---- Layer data ---------------------------------------------------------------

std::string base64(const std::vector<std::uint8_t> &bytes) {
    return fmp::tiled::base64_encode(bytes);
}

std::string csv(const Gids &gids) {
    return fmp::tiled::encode_layer(gids, int(gids.size()), fmp::tiled::LayerEncoding::kCsv);
}

// The text of layer data in `encoding` ("csv", "base64", "zlib", "gzip",
// "zstd").
std::string encoded(const Gids &gids, const std::string &encoding) {
    // The result of the lookup is dereferenced without a check, so `encoding` has to be a name
    // that layer_encoding_named knows. The "xml" form is not text of this kind and is handled by
    // tmx_data before it gets here.
    return fmp::tiled::encode_layer(gids, int(gids.size()),
                                    *fmp::tiled::layer_encoding_named(encoding));
}

// ---- TMX maps -----------------------------------------------------------------

struct Layer {
    // The constructor allows rows such as {"ground", gids, "zlib", "visible=\"0\""} in the maps
    // below. `group` is not an argument and is assigned afterwards.
    Layer(std::string name_, Gids gids_, std::string encoding_ = "csv",
          std::string attributes_ = "")
        : name(std::move(name_)),
          gids(std::move(gids_)),
          encoding(std::move(encoding_)),
          attributes(std::move(attributes_)) {}

    std::string name;
    Gids gids;
    std::string encoding;
    std::string attributes;  // more of the <layer>'s attributes
    std::string group;       // the group layer it lies in, if any
};

// Turns a layer's gids into its <data> element. `encoding` chooses among three shapes:
// comma-separated text, one element per cell, or base64 that may be compressed.
std::string tmx_data(const Layer &layer) {
    const std::string enc = layer.encoding;
    if (enc == "csv") return "<data encoding=\"csv\">\n" + encoded(layer.gids, enc) + "\n</data>";
    if (enc == "xml") {  // the oldest form: a <tile> element for each cell
        std::string tiles;
        // An empty cell is written as <tile/> with no gid attribute, so the reader has to take a
        // missing gid as 0 and still count the cell.
        for (const std::uint32_t gid : layer.gids)
            tiles += "<tile" + (gid ? " gid=\"" + std::to_string(gid) + "\"" : "") + "/>";
        return "<data>" + tiles + "</data>";
    }
    // Past the two cases above, the layer's encoding name is itself the value of the compression
    // attribute: "zlib", "gzip" or "zstd". Plain "base64" has no such attribute.
    const std::string compression = enc == "base64" ? "" : " compression=\"" + enc + "\"";
    // The line breaks and blanks around the text become part of the element's content, so the
    // reader has to pass over white space before and after the base64.
    return "<data encoding=\"base64\"" + compression + ">\n   " + encoded(layer.gids, enc) +
           "\n  </data>";
}

// A map built up in memory and written out by text(). The defaults are 4 x 3 cells of 8 x 8
// pixels, which is why many layers below have 12 gids. Changing width or height does not resize
// the layers: their gids must be made to fit.
struct TmxMap {
    int width = 4, height = 3, tile_w = 8, tile_h = 8;
    std::string map_attributes = "orientation=\"orthogonal\"";
    Strings tilesets;  // <tileset> elements
    std::vector<Layer> layers;
    std::string more;  // more elements after the layers

    // Strings go into the XML as they are, without escaping, so names and attributes must not hold
    // characters that XML reserves. Elements come in the order tilesets, layers, `more`, and the
    // order of `layers` is the drawing order from the bottom up.
    std::string text() const {
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" " +
                        map_attributes + " renderorder=\"right-down\" width=\"" +
                        std::to_string(width) + "\" height=\"" + std::to_string(height) +
                        "\" tilewidth=\"" + std::to_string(tile_w) + "\" tileheight=\"" +
                        std::to_string(tile_h) + "\" infinite=\"0\">\n";
        for (const std::string &t : tilesets) s += t + "\n";
        // Groups and layers draw their ids from one counter, so no two of them in a map share one.
        int id = 1;
        std::string group;  // the group open
        for (const Layer &l : layers) {
            // The open group is closed before the next one opens, and both tests compare with the
            // previous layer's group, so `group` may change only after them. Layers grouped
            // "below", "above", "above" give one group with one layer and one group with two. The
            // last group is closed after the loop.
            if (l.group != group && !group.empty()) s += " </group>\n";
            if (l.group != group && !l.group.empty())
                s += " <group id=\"" + std::to_string(id++) + "\" name=\"" + l.group + "\">\n";
            group = l.group;
            s += " <layer id=\"" + std::to_string(id++) + "\" name=\"" + l.name + "\" width=\"" +
                 std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" " +
                 l.attributes + ">\n  " + tmx_data(l) + "\n </layer>\n";
        }
        if (!group.empty()) s += " </group>\n";
        return s + more + "</map>\n";
    }
};

// The inside of a <tileset> element for `sheet` in `image`.
std::string tileset_body(const std::string &name, const Sheet &s, const std::string &image,
                         const std::string &tiles = "") {
    // Sixteen bytes are exactly enough: eight for the blank, the name, the equals sign and the
    // opening quote, six hex digits, the closing quote and the terminating zero. The colour 10,
    // 20, 30 becomes trans="0a141e". Without a colour the string stays empty and no attribute is
    // written.
    char trans[16] = "";
    if (s.trans)
        std::snprintf(trans, sizeof trans, " trans=\"%02x%02x%02x\"", (*s.trans)[0], (*s.trans)[1],
                      (*s.trans)[2]);
    // The text starts inside the opening tag, with attributes, and ends after the child elements.
    // The caller writes "<tileset " with its own attributes before it and the closing tag after
    // it, which lets the embedded and the external form share it.
    return "name=\"" + name + "\" tilewidth=\"" + std::to_string(s.tile_w) + "\" tileheight=\"" +
           std::to_string(s.tile_h) + "\" spacing=\"" + std::to_string(s.spacing) + "\" margin=\"" +
           std::to_string(s.margin) + "\" tilecount=\"" + std::to_string(s.count()) +
           "\" columns=\"" + std::to_string(s.columns) + "\">\n" + "  <image source=\"" + image +
           "\"" + trans + " width=\"" + std::to_string(s.width()) + "\" height=\"" +
           std::to_string(s.height()) + "\"/>\n" + tiles;
}

std::string embedded_tileset(int firstgid, const std::string &name, const Sheet &s,
                             const std::string &image, const std::string &tiles = "") {
    return " <tileset firstgid=\"" + std::to_string(firstgid) + "\" " +
           tileset_body(name, s, image, tiles) + " </tileset>";
}

// An external tileset carries no firstgid: the map that names it gives that, through
// external_tileset. The image path is read relative to the .tsx file, not to the map.
std::string tsx(const std::string &name, const Sheet &s, const std::string &image,
                const std::string &tiles = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tileset version=\"1.8\" " +
           tileset_body(name, s, image, tiles) + "</tileset>\n";
}

// The JSON form of tsx(), for plain sheets: neither `trans` nor any <tile> data is written.
std::string tsj(const std::string &name, const Sheet &s, const std::string &image) {
    return "{\"type\":\"tileset\",\"version\":\"1.8\",\"name\":\"" + name +
           "\",\"tilewidth\":" + std::to_string(s.tile_w) +
           ",\"tileheight\":" + std::to_string(s.tile_h) +
           ",\"spacing\":" + std::to_string(s.spacing) + ",\"margin\":" + std::to_string(s.margin) +
           ",\"tilecount\":" + std::to_string(s.count()) +
           ",\"columns\":" + std::to_string(s.columns) + ",\"image\":\"" + image +
           "\",\"imagewidth\":" + std::to_string(s.width()) +
           ",\"imageheight\":" + std::to_string(s.height()) + "}\n";
}

std::string external_tileset(int firstgid, const std::string &source) {
    return " <tileset firstgid=\"" + std::to_string(firstgid) + "\" source=\"" + source + "\"/>";
}

// Gids 1.. in turn, with empty cells and the flips given, for a layer of
// `cells`.
Gids pattern(int cells, int tiles, int shift, std::uint32_t flips = 0, int empty_every = 5) {
    // Cell i is empty when i + shift divides by empty_every, and otherwise holds gid 1 + (i * 3 +
    // shift) % tiles. For 8 tiles and shift 0 the row begins 0, 4, 7, 2, 5, 0, 3. The flips are
    // joined by | inside the last branch of ?:, so an empty cell stays a plain 0. empty_every must
    // not be 0.
    Gids gids;
    for (int i = 0; i < cells; ++i)
        gids.push_back((i + shift) % empty_every == 0
                           ? 0
                           : std::uint32_t(1 + (i * 3 + shift) % tiles) | flips);
    return gids;
}

// ---- Running the tools --------------------------------------------------------

ProgramRun maptool(const Strings &args) {
    return harness::run_program(MAPTOOL, args);
}

// A work directory with the map's files and the pictures drawn of it.
class Work {
  public:
    std::string path(const std::string &name) const { return dir_.path(name); }
    // A file of the same name is overwritten. The path is returned, so a call can be passed
    // straight on as the map to import.
    std::string write(const std::string &name, const std::string &text) const {
        write_text(path(name), text);
        return path(name);
    }
    void sheet(const std::string &name, const Sheet &s) const { write_sheet(path(name), s); }

    // Tiled opens the map and saves it again as `format` (tmx or json).
    std::string resave(const std::string &map, const std::string &format) const {
        // The name is fixed for each format, so a second resave in the same format replaces the
        // first. The file lies beside the original, so relative picture paths still lead to the
        // same files.
        const std::string out = path("resaved." + std::string(format == "json" ? "tmj" : "tmx"));
        const ProgramRun run = harness::run_tiled_tool("tiled", {"--export-map", format, map, out});
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so do
        // not compile in a function that returns one. After a failure the path is returned all the
        // same, and the test goes on already marked as failed.
        EXPECT_EQ(run.status, 0) << run;
        return out;
    }

    // Imports `map` with the import options given, expecting success.
    std::string import(const std::string &map) const {
        // Each import of one Work writes the same out.fmp, so what a test wants to keep from an
        // earlier import must be read before the next one.
        const std::string out = path("out.fmp");
        Strings args = {"import", map, out};
        args.insert(args.end(), import_options.begin(), import_options.end());
        const ProgramRun run = maptool(args);
        EXPECT_EQ(run.status, 0) << run;
        EXPECT_TRUE(contains(run.out, out)) << run;
        return out;
    }

    // maptool's picture of the imported map with `render_args` against
    // tmxrasterizer's of `map` with `raster_args`.
    ::testing::AssertionResult same_picture(const std::string &map, const Strings &render_args = {},
                                            const Strings &raster_args = {}) const {
        return same_picture_as(map, map, render_args, raster_args);
    }

    // The same with tmxrasterizer drawing `drawn_by_tiled`, a map that
    // Tiled draws as `map` should be drawn.
    ::testing::AssertionResult same_picture_as(const std::string &map,
                                               const std::string &drawn_by_tiled,
                                               const Strings &render_args = {},
                                               const Strings &raster_args = {}) const {
        // Imports the map, has maptool draw the result, has tmxrasterizer draw the other map, and
        // compares the two PNG files. import_options therefore have to be set before the call,
        // while render_args and raster_args can pick out the same layers on both sides.
        const std::string fmp = import(map);
        const std::string got = path("got.png"), want = path("want.png");
        Strings render = {"render", fmp, "-o", got};
        render.insert(render.end(), render_args.begin(), render_args.end());
        const ProgramRun drawn = maptool(render);
        // The picture names are the same in each call, so after a failed run got.png or want.png
        // may still be the one from the call before. Returning here, and again after the
        // rasterizer, keeps an old picture from being compared.
        if (drawn.status != 0) return ::testing::AssertionFailure() << drawn;
        Strings raster = raster_args;
        // tmxrasterizer takes its options first and then the two files, so these go at the end of
        // raster_args.
        raster.insert(raster.end(), {drawn_by_tiled, want});
        const ProgramRun rastered = harness::run_tiled_tool("tmxrasterizer", raster);
        if (rastered.status != 0) return ::testing::AssertionFailure() << rastered;
        return harness::SameOnBlack(harness::read_png_rgba(got), harness::read_png_rgba(want));
    }

    Strings import_options;  // for maptool import, after the two files

  private:
    harness::TempDir dir_{"tiled-import-test"};
};

// A map of the test's size with one tileset, "tiles", of sheet `s`, whose
// picture is written beside it.
TmxMap sheet_map(const Work &w, const Sheet &s, const std::string &tiles = "") {
    // The tileset starts at gid 1, so tile t of the sheet is gid t + 1. The map's cell size is not
    // taken from the sheet: a test with tiles of another size either sets tile_w and tile_h itself
    // or means the difference, as the tall tiles do. `tiles` goes after the <image> and can hold
    // any child elements of a tileset.
    w.sheet("tiles.png", s);
    TmxMap m;
    m.tilesets = {embedded_tileset(1, "tiles", s, "tiles.png", tiles)};
    return m;
}

// A tileset of pictures of their own (a collection): `tiles` are its
// <tile> elements.  Its tile size is the largest, as Tiled writes it.
std::string collection_tileset(int firstgid, const std::string &name, int tile_w, int tile_h,
                               const std::string &tiles) {
    // columns="0" and no <image> of the tileset's own are what mark a collection; each tile brings
    // its picture. tile_w and tile_h only state the largest size and need not match a tile that is
    // in use.
    return " <tileset firstgid=\"" + std::to_string(firstgid) + "\" name=\"" + name +
           "\" tilewidth=\"" + std::to_string(tile_w) + "\" tileheight=\"" +
           std::to_string(tile_h) + "\" tilecount=\"9\" columns=\"0\">\n" +
           "  <grid orientation=\"orthogonal\" width=\"1\" height=\"1\"/>\n" + tiles +
           " </tileset>";
}

// Tile `id` of a collection showing `image`, or the rectangle of it that
// `rect` gives (x, y, width, height).
std::string collection_tile(int id, const std::string &image, int image_w, int image_h,
                            std::optional<std::array<int, 4>> rect = {}) {
    // Without `rect` the tile has no position attributes and stands for the whole picture. With
    // it, x, y, width and height go on the <tile>, while the <image> keeps the size of the full
    // picture.
    std::string at;
    if (rect)
        at = " x=\"" + std::to_string((*rect)[0]) + "\" y=\"" + std::to_string((*rect)[1]) +
             "\" width=\"" + std::to_string((*rect)[2]) + "\" height=\"" +
             std::to_string((*rect)[3]) + "\"";
    return "  <tile id=\"" + std::to_string(id) + "\"" + at + "><image width=\"" +
           std::to_string(image_w) + "\" height=\"" + std::to_string(image_h) + "\" source=\"" +
           image + "\"/></tile>\n";
}

// Tile `t` of the test's colours alone in a picture of `w` x `h`.
void write_tile_picture(const Work &w, const std::string &name, int t, int width, int height) {
    // The tile fills the picture, so its width and height are also the tile size that an import
    // sees.
    fmp::tiled::Rgba picture = fmp::tiled::blank_rgba(width, height);
    paint_tile(picture, 0, 0, t, width, height);
    fmp::tiled::write_png(w.path(name), picture);
}

// ---- Maps drawn the same as Tiled draws them -------------------------------------

// Writes the map's files into the work directory; returns the map's path.
using MapMaker = std::function<std::string(const Work &)>;

// Two layers whose gaps differ, so the cells cover each case: of the 12, ground is empty at 0, 5
// and 10 and things at 1, 4, 7 and 10. Cell 10 has neither layer, 0 and 5 only the upper one, 1, 4
// and 7 only the lower one, and the rest both. Both layers use the same encoding.
std::string two_layer_map(const Work &w, const std::string &encoding) {
    const Sheet s;
    TmxMap m = sheet_map(w, s);
    const int cells = m.width * m.height;
    m.layers = {{"ground", pattern(cells, s.count(), 0), encoding},
                {"things", pattern(cells, s.count(), 2, 0, 3), encoding}};
    return w.write("map.tmx", m.text());
}

// A case holds a function instead of a finished map, because its files can only be written once
// the running test has made its own work directory.
struct PictureCase {
    std::string name;
    MapMaker make;
};

// gtest finds this by argument-dependent lookup and prints the case's name in its messages;
// without it the object would be shown as raw bytes.
void PrintTo(const PictureCase &c, std::ostream *os) {
    *os << c.name;
}

// The table is built at the first call and then kept, so gtest can ask for it while it registers
// the tests without depending on the order in which globals are initialised.
const std::vector<PictureCase> &picture_cases() {
    static const std::vector<PictureCase> cases = {
        {"OneLayerCsv",
         [](const Work &w) {
             const Sheet s;
             TmxMap m = sheet_map(w, s);
             m.layers = {{"ground", pattern(m.width * m.height, s.count(), 1)}};
             return w.write("map.tmx", m.text());
         }},
        {"PartialAlphaBackground",
         [](const Work &w) {
             Sheet s;
             s.scatter_alpha = 100;
             TmxMap m = sheet_map(w, s);
             m.layers = {{"ground", pattern(m.width * m.height, s.count(), 1)}};
             return w.write("map.tmx", m.text());
         }},
        {"TwoLayersCsv", [](const Work &w) { return two_layer_map(w, "csv"); }},
        {"XmlTiles", [](const Work &w) { return two_layer_map(w, "xml"); }},
        {"Base64", [](const Work &w) { return two_layer_map(w, "base64"); }},
        {"Zlib", [](const Work &w) { return two_layer_map(w, "zlib"); }},
        {"Gzip", [](const Work &w) { return two_layer_map(w, "gzip"); }},
        {"Zstd", [](const Work &w) { return two_layer_map(w, "zstd"); }},
        {"ExternalTsx",
         [](const Work &w) {
             const Sheet s;
             w.sheet("tiles.png", s);
             std::filesystem::create_directory(w.path("sets"));
             w.sheet("sets/pic.png", s);
             // "pic.png" is named as seen from sets/, and there is no file of that name beside the
             // map. An importer that looked for it from the map's directory would fail here.
             w.write("sets/tiles.tsx", tsx("tiles", s, "pic.png"));
             TmxMap m;
             m.tilesets = {external_tileset(1, "sets/tiles.tsx")};
             m.layers = {{"ground", pattern(12, s.count(), 0)},
                         {"things", pattern(12, s.count(), 1, 0, 2)}};
             return w.write("map.tmx", m.text());
         }},
        {"TwoTilesetsOneInTsj",
         [](const Work &w) {
             const Sheet a, b{8, 8, 2, 3};
             w.sheet("a.png", a);
             w.sheet("b.png", b);
             w.write("b.tsj", tsj("b", b, "b.png"));
             TmxMap m;
             // Sheet a has 4 * 2 = 8 tiles and takes gids 1 to 8, so b has to start at 9. Its 2 *
             // 3 = 6 tiles end at 14, which is the tile count given to both patterns.
             m.tilesets = {embedded_tileset(1, "a", a, "a.png"), external_tileset(9, "b.tsj")};
             m.layers = {{"ground", pattern(12, 14, 0)}, {"things", pattern(12, 14, 3, 0, 2)}};
             return w.write("map.tmx", m.text());
         }},
        {"MarginSpacingTrans",
         [](const Work &w) {
             Sheet s{8, 8, 3, 2, 2, 1};
             s.trans = {{10, 20, 30}};
             TmxMap m = sheet_map(w, s);
             m.layers = {{"ground", pattern(12, s.count(), 0)},
                         {"things", pattern(12, s.count(), 1, 0, 2)}};
             return w.write("map.tmx", m.text());
         }},
        {"EveryFlip",
         [](const Work &w) {
             const Sheet s;
             TmxMap m = sheet_map(w, s);
             m.width = 8;
             m.height = 2;
             Gids ground, things;
             // The top row shows one tile in each of the eight combinations of flips in the
             // background, with nothing above it.
             for (std::uint32_t f = 0; f < 8; ++f) {
                 const std::uint32_t flips = (f & 1 ? kH : 0) | (f & 2 ? kV : 0) | (f & 4 ? kD : 0);
                 ground.push_back(2 | flips), things.push_back(0);
             }
             // The bottom row flips the foreground over an unflipped tile. f << 29 puts the three
             // bits of f straight into the flip bits, so here f = 1 is the diagonal and f = 4 the
             // horizontal one, another order than in the loop above but the same eight
             // combinations. The tiles run 4, 5, 6, 4, 5, 6, 4, 5.
             for (std::uint32_t f = 0; f < 8; ++f)
                 ground.push_back(1), things.push_back(std::uint32_t(4 + f % 3) | f << 29);
             m.layers = {{"ground", ground}, {"things", things}};
             return w.write("map.tmx", m.text());
         }},
        {"LayersInGroups",
         [](const Work &w) {
             const Sheet s;
             TmxMap m = sheet_map(w, s);
             m.layers = {{"ground", pattern(12, s.count(), 0)},
                         {"things", pattern(12, s.count(), 1, 0, 2)},
                         {"more", pattern(12, s.count(), 2, 0, 3)}};
             m.layers[0].group = "below";
             m.layers[1].group = m.layers[2].group = "above";
             m.layers[2].attributes = "visible=\"0\"";  // a second foreground, not drawn
             return w.write("map.tmx", m.text());
         }},
        {"Collection",
         [](const Work &w) {
             // Tiles 0 to 4 of the grid's size, numbered out of order and
             // with a gap; tile 9, larger, is in no cell and does not matter.
             std::string tiles;
             for (const int id : {4, 0, 2, 1, 3}) {
                 const std::string name = "p" + std::to_string(id) + ".png";
                 // The colours are those of tile id * 2 + 1, so a tile's look differs from its
                 // place in the list. An importer that took the tiles by their order instead of
                 // their ids would draw the wrong picture.
                 write_tile_picture(w, name, id * 2 + 1, 8, 8);
                 tiles += collection_tile(id == 4 ? 5 : id, name, 8, 8);
             }
             write_tile_picture(w, "big.png", 3, 24, 20);
             tiles += collection_tile(9, "big.png", 24, 20);
             TmxMap m;
             m.tilesets = {collection_tileset(1, "pictures", 24, 20, tiles)};
             // With 6 tiles the step of 3 in pattern() gives two gids to a layer: 1 and 4 in
             // ground, 2 and 5 in things. Gid 5 would be tile 4, which the collection lacks, so
             // the loop below moves it to gid 6, tile 5. The mask 0xFF compares the number without
             // its flips, and ~0xFF keeps them in the result.
             Gids ground = pattern(12, 6, 0), things = pattern(12, 6, 1, kH, 2);
             for (Gids *layer : {&ground, &things})
                 for (std::uint32_t &gid : *layer)
                     if ((gid & 0xFF) == 5) gid = (gid & ~0xFFu) | 6;  // tile 4 has no picture
             m.layers = {{"ground", ground}, {"things", things}};
             return w.write("map.tmx", m.text());
         }},
        {"TallTilesWithOffset",
         [](const Work &w) {
             // Tiled stands a tile on the bottom edge of its cell, so one of 12 pixels would reach
             // 4 above a cell of 8. The offset of 12 - 8 = 4 moves it down until its top is level
             // with the top of the cell.
             const Sheet s{8, 12, 4, 2};
             TmxMap m = sheet_map(w, s, "  <tileoffset x=\"0\" y=\"4\"/>\n");
             // An opaque background would cover the row above where Tiled's
             // tiles reach into it, so the tall tiles lie in a foreground.
             m.layers = {{"ground", Gids(12, 0)}, {"things", pattern(12, s.count(), 1, 0, 2)}};
             return w.write("map.tmx", m.text());
         }},
    };
    return cases;
}

// As written here, and as Tiled saves the same map again in each format.
enum class Saved { kAsWritten, kTmx, kJson };

class DrawsAsTiled : public ::testing::TestWithParam<std::tuple<PictureCase, Saved>> {};

// The resaved variants check the importer on files in Tiled's own writing, with its choice of
// attributes and layout. After a resave both tools read the resaved file, so the comparison is
// still of one map drawn twice.
TEST_P(DrawsAsTiled, SamePictureOnBlack) {
    const auto &[c, saved] = GetParam();
    const Work w;
    std::string map = c.make(w);
    if (saved != Saved::kAsWritten) map = w.resave(map, saved == Saved::kTmx ? "tmx" : "json");
    EXPECT_TRUE(w.same_picture(map));
}

std::string picture_case_name(
    const ::testing::TestParamInfo<std::tuple<PictureCase, Saved>> &info) {
    // The table is indexed by the value of Saved and must keep the enum's order. gtest takes only
    // letters, digits and underscores in these names and needs them to differ, as in "Zlib",
    // "ZlibResavedTmx" and "ZlibResavedJson".
    static const char *const kSaved[] = {"", "ResavedTmx", "ResavedJson"};
    return std::get<0>(info.param).name + kSaved[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Maps, DrawsAsTiled,
                         ::testing::Combine(::testing::ValuesIn(picture_cases()),
                                            ::testing::Values(Saved::kAsWritten, Saved::kTmx,
                                                              Saved::kJson)),
                         picture_case_name);

// ---- Exact pictures on request ---------------------------------------------------

// A map of `layers` tile layers over one another, the n-th with the
// attributes `looks[n]` (opacity, tint), drawn from sheet `s`.
std::string stacked_map(const Work &w, const Sheet &s, const Strings &looks, int width = 6,
                        int height = 4, std::uint32_t flips = 0) {
    // The layers are named layer0, layer1 and so on, and the warning tests quote these names.
    // Their number is the number of entries in `looks`; an empty string means a plain layer.
    TmxMap m = sheet_map(w, s);
    m.width = width, m.height = height;
    const int cells = width * height;
    for (std::size_t n = 0; n < looks.size(); ++n) {
        // The bottom layer is empty in every 7th cell and never flipped; layer n above it is
        // shifted by 3 * n and empty in every (3 + n)th cell. So upper layers lie over tiles in
        // some cells and over nothing in others: in cell 0 the bottom is empty, while layer 1 has
        // (0 + 3) % 4 = 3 and holds a tile.
        Layer layer{"layer" + std::to_string(n),
                    pattern(cells, s.count(), int(n) * 3, n ? flips : 0, n ? 3 + int(n) : 7), "csv",
                    looks[n]};
        m.layers.push_back(std::move(layer));
    }
    return w.write("map.tmx", m.text());
}

// With the scattered pixels at 255 too, the tiles have no transparency of their own, so what shows
// through comes from the layer's opacity or tint alone.
Sheet opaque_sheet() {
    Sheet s;
    s.scatter_alpha = 255;
    return s;
}

// `alpha` goes to about one pixel in seven and the rest stay opaque. An alpha of 0 gives the same
// tiles as a plain Sheet.
Sheet soft_sheet(std::uint8_t alpha) {
    Sheet s;
    s.scatter_alpha = alpha;
    return s;
}

// With --exact, what FMP cannot hold apart is drawn into graphics of its
// own, and the FMP map draws Tiled's picture to the byte.
const std::vector<PictureCase> &exact_cases() {
    static const std::vector<PictureCase> cases = {
        {"OpacityOverOpaqueTiles",
         [](const Work &w) {
             return stacked_map(w, opaque_sheet(), {"", "opacity=\"0.49\""});
         }},
        {"LowOpacity",
         [](const Work &w) {
             return stacked_map(w, opaque_sheet(), {"", "opacity=\"0.25\""});
         }},
        {"HighOpacity",
         [](const Work &w) {
             return stacked_map(w, opaque_sheet(), {"", "opacity=\"0.9\""});
         }},
        {"OpacityOnFlippedTiles",
         [](const Work &w) {
             return stacked_map(w, opaque_sheet(), {"", "opacity=\"0.3\""}, 6, 4, kH | kV);
         }},
        {"TintColours",
         [](const Work &w) {
             // Both ways of writing a colour: six digits are red, green and blue, and with eight
             // the first two are the alpha. #ff80c0ff is therefore the opaque tint 80c0ff.
             return stacked_map(w, opaque_sheet(),
                                {"tintcolor=\"#c04020\"", "tintcolor=\"#ff80c0ff\""});
         }},
        {"TintAndOpacity",
         [](const Work &w) {
             return stacked_map(w, opaque_sheet(), {"", "tintcolor=\"#40ff80\" opacity=\"0.7\""});
         }},
        {"StackedOpacities",
         [](const Work &w) {
             return stacked_map(w, opaque_sheet(),
                                {"opacity=\"0.9\"", "opacity=\"0.25\"", "opacity=\"0.6\""});
         }},
        {"OpacityOverSoftTiles",
         [](const Work &w) {
             return stacked_map(w, soft_sheet(90), {"opacity=\"0.7\"", "opacity=\"0.45\""});
         }},
        // Tiled copies a tile without alpha whose tint is partly
        // transparent as it is, over whatever lies below.
        {"PartlyTransparentTint",
         [](const Work &w) {
             return stacked_map(w, opaque_sheet(), {"", "tintcolor=\"#80c04020\""});
         }},
        {"TintOnSoftTiles",
         [](const Work &w) {
             return stacked_map(w, soft_sheet(60), {"", "tintcolor=\"#c0ff8040\" opacity=\"0.8\""});
         }},
        {"PartialAlphaForegrounds",
         [](const Work &w) {
             return stacked_map(w, soft_sheet(100), {"", "", ""});
         }},
        {"PartialAlphaOverNothing",
         [](const Work &w) { return stacked_map(w, soft_sheet(30), {"opacity=\"0.5\""}); }},
        {"SixLayersInACell",
         [](const Work &w) {
             // A block holds a background and three foregrounds, so six layers are two more than
             // one block can take.
             return stacked_map(w, soft_sheet(0), {"", "", "", "", "", ""});
         }},
        {"SixLayersWithOpacity",
         [](const Work &w) {
             return stacked_map(w, opaque_sheet(),
                                {"", "", "opacity=\"0.8\"", "", "", "opacity=\"0.4\""});
         }},
    };
    return cases;
}

class ExactDrawsAsTiled : public ::testing::TestWithParam<PictureCase> {};

// The option is set before same_picture, which is what runs the import. --all makes maptool draw
// the second and third foregrounds too; the plain rendering leaves them out, and layers above the
// second would then be missing from the comparison.
TEST_P(ExactDrawsAsTiled, SamePictureOnBlack) {
    Work w;
    w.import_options = {"--exact"};
    EXPECT_TRUE(w.same_picture(GetParam().make(w), {"--all"}));
}

INSTANTIATE_TEST_SUITE_P(Maps, ExactDrawsAsTiled, ::testing::ValuesIn(exact_cases()),
                         [](const auto &info) { return info.param.name; });

// The same maps without --exact lose what FMP cannot hold, and say so.
TEST(TiledImport, WithoutExactOpacityAndTintAreLeftOutWithAWarning) {
    const Work w;
    const std::string map =
        stacked_map(w, opaque_sheet(), {"", "tintcolor=\"#40ff80\" opacity=\"0.7\""});
    // The two imports write files of different names and run maptool directly, since the test
    // reads their warnings and Work::import returns only the path.
    const ProgramRun plain = maptool({"import", map, w.path("plain.fmp")});
    ASSERT_EQ(plain.status, 0) << plain;
    EXPECT_TRUE(contains(plain.err, "layer \"layer1\": its opacity is left out")) << plain;
    EXPECT_TRUE(contains(plain.err, "layer \"layer1\": its tint colour is left out")) << plain;
    const ProgramRun exact = maptool({"import", "--exact", map, w.path("exact.fmp")});
    ASSERT_EQ(exact.status, 0) << exact;
    // With --exact the loss is not reported, but the drawing into other graphics is. This pair of
    // checks tells "kept" from "dropped in silence".
    EXPECT_FALSE(contains(exact.err, "left out")) << exact;
    EXPECT_TRUE(contains(exact.err,
                         "layer \"layer1\": drawn into the graphics of the tile "
                         "layers below it where FMP cannot hold it apart (its opacity)"))
        << exact;
}

// Tiles that a foreground holds as they stand stay apart: four plain
// layers are four graphics of one block, not one composite.
TEST(TiledImport, ExactKeepsApartWhatAForegroundHolds) {
    Work w;
    const Sheet s = soft_sheet(0);
    TmxMap m = sheet_map(w, s);
    // A single cell with a different tile in each of five layers: one more than the background and
    // three foregrounds of a block can hold.
    m.width = 1, m.height = 1;
    m.layers = {{"a", {1}}, {"b", {2}}, {"c", {3}}, {"d", {4}}, {"e", {5}}};
    w.import_options = {"--exact"};
    const std::string fmp = w.import(w.write("map.tmx", m.text()));
    const ProgramRun blocks = maptool({"blocks", fmp});
    ASSERT_EQ(blocks.status, 0) << blocks;
    // Block 1: a background and three foregrounds, the fifth layer drawn
    // into the third foreground, which it covers in part.
    std::istringstream rows(blocks.out);
    // Skips the heading and the row of block 0. Only the first five numbers of the next row are
    // read; further columns are ignored.
    std::string header, block0;
    std::getline(rows, header), std::getline(rows, block0);
    int index = -1, bg = -1, fg = -1, fg2 = -1, fg3 = -1;
    rows >> index >> bg >> fg >> fg2 >> fg3;
    // Four different graphics in the order of the layers show that a, b and c were not merged with
    // their neighbours. The fifth layer adds no graphic number of its own, since it went into the
    // fourth.
    EXPECT_EQ(std::vector<int>({index, bg, fg, fg2, fg3}), std::vector<int>({1, 1, 2, 3, 4}))
        << blocks.out;
    EXPECT_TRUE(w.same_picture(w.path("map.tmx"), {"--all"}));
}

// A tint colour Tiled does not read is no tint in Tiled either.
TEST(TiledImport, ExactWarnsOfATintColourTiledDoesNotRead) {
    const Work w;
    const std::string map = stacked_map(w, opaque_sheet(), {"", "tintcolor=\"reddish\""});
    const ProgramRun run = maptool({"import", "--exact", map, w.path("out.fmp")});
    ASSERT_EQ(run.status, 0) << run;
    EXPECT_TRUE(contains(run.err, "its tint colour \"reddish\" is not one Tiled reads")) << run;
}

// ---- Collections of sub-rectangles ---------------------------------------------------

// Tiled 1.9 lets a collection's tile take a rectangle of its picture; the
// tmxrasterizer here (1.8) draws whole pictures, so what it should show is
// drawn from the same sheet cut as an ordinary tileset.
TEST(TiledImport, SubRectangleTilesDrawAsTheSheetCutByTiled) {
    const Work w;
    Sheet s{8, 8, 3, 2, 2, 1};
    TmxMap m = sheet_map(w, s);
    m.layers = {{"ground", pattern(12, s.count(), 0)},
                {"things", pattern(12, s.count(), 1, kV, 2)}};
    // The same TmxMap is written twice with the same layers; only the tileset changes in between.
    // Both tilesets start at gid 1 and number their tiles alike, so the gids mean the same picture
    // parts in both files.
    const std::string cut_by_tiled = w.write("sheet.tmx", m.text());
    std::string tiles;
    // The rectangles follow the formula by which write_sheet places the tiles: with margin 2 and
    // spacing 1, tile 4 is the 8 x 8 pixels at (11, 11). A difference between the two formulas
    // would show as shifted tiles.
    for (int t = 0; t < s.count(); ++t)
        tiles += collection_tile(
            t, "tiles.png", s.width(), s.height(),
            {{s.margin + t % s.columns * (s.tile_w + s.spacing),
              s.margin + t / s.columns * (s.tile_h + s.spacing), s.tile_w, s.tile_h}});
    m.tilesets = {collection_tileset(1, "parts", s.tile_w, s.tile_h, tiles)};
    const std::string parts = w.write("parts.tmx", m.text());
    EXPECT_TRUE(w.same_picture_as(parts, cut_by_tiled));
    // Comparing the foreground alone catches errors that the two layers drawn together could hide,
    // such as a graphic in the wrong layer.
    EXPECT_TRUE(w.same_picture_as(parts, cut_by_tiled, {"--bg", "none"},
                                  {"--ignore-visibility", "--show-layer", "things"}));
}

// ---- Layers beyond the first two ---------------------------------------------------

std::string five_layer_map(const Work &w) {
    const Sheet s;
    TmxMap m = sheet_map(w, s);
    for (int k = 0; k < 5; ++k) {
        // The name built apart: g++ 12 at -O3 warns falsely (-Wrestrict) of
        // an operator+ inside the braces.
        std::string name = "l";
        name += std::to_string(k);
        // Layer k is shifted by k and empty in every (2 + k)th cell, so no two layers look alike
        // and a swap is noticed. l2, l3 and l4 are hidden, which is why the tests import with
        // --keep-hidden and have tmxrasterizer ignore visibility. l4 is compressed, so one map
        // mixes encodings.
        m.layers.push_back({name, pattern(12, s.count(), k, 0, 2 + k), k == 4 ? "zlib" : "csv",
                            k >= 2 ? "visible=\"0\"" : ""});
    }
    return w.write("map.tmx", m.text());
}

// The map hides its layers past the second, which are kept to be seen.
TEST(TiledImport, ThirdAndFourthLayersAreSecondAndThirdForegrounds) {
    Work w;
    w.import_options = {"--keep-hidden"};
    const std::string map = five_layer_map(w);
    // l0 is the background and l1 the first foreground, which --fg counts as 0. The third layer,
    // l2, is therefore --fg 1 and the fourth, l3, --fg 2.
    EXPECT_TRUE(w.same_picture(map, {"--bg", "none", "--fg", "1"},
                               {"--ignore-visibility", "--show-layer", "l2"}));
    EXPECT_TRUE(w.same_picture(map, {"--bg", "none", "--fg", "2"},
                               {"--ignore-visibility", "--show-layer", "l3"}));
}

TEST(TiledImport, FifthLayerBecomesTheNextFmpLayer) {
    Work w;
    w.import_options = {"--keep-hidden"};
    const std::string map = five_layer_map(w);
    // Block layer 0 is full after l3, so l4 is expected as the background of FMP layer 1. --fg
    // none leaves only that background to compare with l4.
    EXPECT_TRUE(w.same_picture(map, {"--layer", "1", "--fg", "none"},
                               {"--ignore-visibility", "--show-layer", "l4"}));
}

// ---- Staggered maps --------------------------------------------------------------

struct FmpFile {
    // Opens an FMP file for the length of a scope. `map` is null when the open failed, and `error`
    // then has the reason, so a test checks map before it uses the other members.
    explicit FmpFile(const std::string &path) : map(fmp_open_file(path.c_str(), &error)) {}
    ~FmpFile() { fmp_close(map); }
    // Two copies would hold the same pointer and both would close it.
    FmpFile(const FmpFile &) = delete;
    FmpFile &operator=(const FmpFile &) = delete;

    // Gives the block that cell (x, y) shows: the map tells its number, which then indexes the
    // list of blocks. The reference points into the map's data, so it must not be used once this
    // FmpFile is gone.
    const fmp_block &block_at(int layer, int x, int y) const {
        return fmp_get_blocks(map, nullptr)[fmp_get_shown_block(map, layer, x, y)];
    }
    // The buffer gets the size the library names for one graphic before the library fills it.
    // Graphic numbers are those found in a block's bg and fg fields.
    std::vector<std::uint8_t> graphic(int g) const {
        std::vector<std::uint8_t> rgba(fmp_get_graphic_bytes(map));
        EXPECT_EQ(fmp_get_graphic_rgba(map, g, rgba.data()), 0);
        return rgba;
    }

    // This has to stay above `map`. Members are initialised in the order they are declared, and
    // opening the file writes to error; in the other order, error{} would come afterwards and wipe
    // the message.
    fmp_error error{};
    fmp_map *map;
};

// Tile t of the test sheet as the FMP reader gives a masked graphic: its
// transparent pixels 0, 0, 0, 0.
std::vector<std::uint8_t> masked_tile(int t, const Sheet &s) {
    // t counts from 0, so a gid without flips is passed as gid - 1. paint_tile leaves the colours
    // in transparent pixels, and comparing them as they are with the reader's zeros would fail for
    // tiles that look the same, so they are cleared here.
    fmp::tiled::Rgba picture = fmp::tiled::blank_rgba(s.tile_w, s.tile_h);
    paint_tile(picture, 0, 0, t, s.tile_w, s.tile_h);
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4)
        if (picture.pixels[i + 3] == 0) std::fill_n(&picture.pixels[i], 4, 0);
    return picture.pixels;
}

TEST(TiledImport, StaggeredMapDrawsAsTiledWithHalfTileStaggers) {
    const Work w;
    const Sheet s{16, 8, 4, 2};
    TmxMap m = sheet_map(w, s);
    // The cells are made 16 x 8 to match the sheet; sheet_map leaves the default of 8 x 8.
    m.tile_w = 16;
    m.map_attributes = "orientation=\"staggered\" staggeraxis=\"y\" staggerindex=\"odd\"";
    m.layers = {{"ground", pattern(12, s.count(), 0)}, {"things", pattern(12, s.count(), 1, 0, 2)}};
    const std::string map = w.write("map.tmx", m.text());
    EXPECT_TRUE(w.same_picture(map));
    const FmpFile f(w.import(map));
    ASSERT_NE(f.map, nullptr) << f.error.text;
    const fmp_header *h = fmp_get_header(f.map);
    // The gaps are the tile size, 16 x 8, and the stagger is half of it each way, 8 and 4.
    EXPECT_EQ(h->gap_x, 16);
    EXPECT_EQ(h->gap_y, 8);
    EXPECT_EQ(h->stagger_x, 8);
    EXPECT_EQ(h->stagger_y, 4);
    // The layers list their cells row by row and the map is 4 wide, so cell i is at column i % 4
    // of row i / 4. Cell 6, for example, is (2, 1).
    for (int i = 0; i < 12; ++i) {
        const fmp_block &b = f.block_at(0, i % 4, i / 4);
        const std::uint32_t bg = m.layers[0].gids[std::size_t(i)];
        const std::uint32_t fg = m.layers[1].gids[std::size_t(i)];
        // Emptiness is compared first: gid 0 has to be graphic 0, and a real tile must not be. The
        // pixels are compared only for cells with a tile, since gid - 1 means nothing for an empty
        // one.
        EXPECT_EQ(b.bg == 0, bg == 0) << "cell " << i;
        EXPECT_EQ(b.fg == 0, fg == 0) << "cell " << i;
        if (bg) {
            EXPECT_EQ(f.graphic(b.bg), masked_tile(int(bg) - 1, s)) << "cell " << i;
        }
        if (fg) {
            EXPECT_EQ(f.graphic(b.fg), masked_tile(int(fg) - 1, s)) << "cell " << i;
        }
    }
}

// ---- Animations ------------------------------------------------------------------

// Tile 0 shows tiles 1 and 2 for 100 and 250 ms; tile 3 shows tiles 4 and
// 5 for 150 ms each.
const char *const kAnimatedTiles =
    "  <tile id=\"0\"><animation><frame tileid=\"1\" duration=\"100\"/>"
    "<frame tileid=\"2\" duration=\"250\"/></animation></tile>\n"
    "  <tile id=\"3\"><animation><frame tileid=\"4\" duration=\"150\"/>"
    "<frame tileid=\"5\" duration=\"150\"/></animation></tile>\n";

std::string animated_map(const Work &w, const Gids &ground, const Gids &things) {
    // The animated tiles are gids 1 and 4. The other gids show still tiles, including ones that
    // also serve as animation frames.
    TmxMap m = sheet_map(w, Sheet(), kAnimatedTiles);
    m.layers = {{"ground", ground}, {"things", things}};
    return w.write("map.tmx", m.text());
}

TEST(TiledImport, AnimationsRunAsTiledRunsThem) {
    const Work w;
    const std::string map =
        animated_map(w, {1, 1, 7, 4, 1, 8, 1, 0, 7, 4, 1, 1}, {4, 0, 4, 0, 0, 1, 4, 4, 0, 0, 3, 4});
    // Times in the middle of frames of both animations: a frame lasts up to
    // and including its end in Tiled.
    for (const int ms : {0, 50, 200, 400, 550, 1000, 1100}) {
        SCOPED_TRACE("at " + std::to_string(ms) + " ms");
        // FMP counts 60 ticks a second, so 200 ms is 12 ticks. Tile 0's frames last 6 and 15 ticks
        // and tile 3's 9 and 9, so at 12 ticks both are in their second frame, as they are at 200
        // ms in Tiled. At 400 ms, 24 ticks, both have begun another cycle and are 3 and 6 ticks
        // into it.
        EXPECT_TRUE(w.same_picture(map, {"--ticks", std::to_string(ms * 60 / 1000)},
                                   {"--advance-animations", std::to_string(ms)}));
    }
}

// Tiled's JSON form of the same map reads the same.
Strings as_written_and_as_json(const Work &w, const std::string &map) {
    return {map, w.resave(map, "json")};
}

TEST(TiledImport, CellsWithTheSameAnimationsShareOne) {
    const Work w;
    // The 12 cells hold three combinations: tile 0 with tile 3 above it, tile 0 alone and tile 3
    // alone. Each occurs more than once, so an importer that made an animation for each cell would
    // end with more than three.
    const std::string written =
        animated_map(w, {1, 1, 1, 4, 4, 4, 1, 1, 1, 4, 4, 4}, {4, 4, 0, 0, 0, 0, 4, 4, 0, 0, 0, 0});
    for (const std::string &map : as_written_and_as_json(w, written)) {
        SCOPED_TRACE(map);
        const FmpFile f(w.import(map));
        ASSERT_NE(f.map, nullptr) << f.error.text;
        int anims = 0, entries = 0;
        const fmp_anim *a = fmp_get_anims(f.map, &anims);
        fmp_get_sequence(f.map, &entries);
        // Tile 0 with tile 3 over it: cycles of 21 and 18 ticks in steps of
        // 3 make 42 entries; tile 0 alone 7 steps of 3 ticks; tile 3 alone 2
        // steps of 9 ticks.
        ASSERT_EQ(anims, 3);
        EXPECT_EQ(entries, 42 + 7 + 2);
        // The order of the animations in the file is left open, so the delays are gathered and
        // compared as a set in which a value can occur twice. A delay is one less than the ticks
        // an entry lasts: steps of 3 ticks give 2, and steps of 9 give 8.
        std::multiset<int> delays;
        for (int i = 0; i < anims; ++i) {
            EXPECT_EQ(a[i].type, FMP_ANIM_LOOP_FWD);
            delays.insert(a[i].delay);
        }
        EXPECT_EQ(delays, (std::multiset<int>{2, 2, 8}));
    }
}

TEST(TiledImport, AnimationsThatPlayOnceComeFromProperties) {
    const Work w;
    TmxMap m = sheet_map(w, Sheet(),
                         "  <tile id=\"0\"><properties>"
                         "<property name=\"animation\" value=\"once-hold\"/>"
                         "<property name=\"delay\" type=\"int\" value=\"5\"/>"
                         "<property name=\"frames\" value=\"1,2,3\"/>"
                         "</properties></tile>\n");
    m.width = 4, m.height = 1;
    // Tile 0 is the one with the properties; tiles 1, 2 and 3 stand beside it so that their blocks
    // can be looked up in the map.
    m.layers = {{"ground", {1, 2, 3, 4}}};
    const FmpFile f(w.import(w.write("map.tmx", m.text())));
    ASSERT_NE(f.map, nullptr) << f.error.text;
    int anims = 0, entries = 0;
    const fmp_anim *a = fmp_get_anims(f.map, &anims);
    const std::int32_t *sequence = fmp_get_sequence(f.map, &entries);
    ASSERT_EQ(anims, 1);
    EXPECT_EQ(a[0].type, FMP_ANIM_ONCE_HOLD);
    EXPECT_EQ(a[0].delay, 5);
    // A negative cell stands for an animation instead of a block: -1 is the first one.
    EXPECT_EQ(fmp_get_cell(f.map, 0, 0, 0), -1);
    ASSERT_EQ(entries, 3);
    // The property lists tile ids 1, 2, 3, which are the plain cells in columns 1 to 3. The
    // sequence has to name the same blocks as those cells, in that order.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(sequence[k], fmp_get_cell(f.map, 0, k + 1, 0)) << k;
}

// ---- Block values ------------------------------------------------------------------

std::string property(const std::string &name, const std::string &type, const std::string &value) {
    return "<property name=\"" + name + "\" type=\"" + type + "\" value=\"" + value + "\"/>";
}

TEST(TiledImport, PropertiesBecomeUserValuesAndFlags) {
    const Work w;
    const std::string tiles =
        "  <tile id=\"0\"><properties>" + property("user1", "int", "-5") +
        property("user3", "int", "65535") + property("user7", "int", "200") +
        property("flag0", "bool", "true") + property("see_through", "bool", "true") +
        "</properties></tile>\n  <tile id=\"1\"><properties>" + property("user1", "int", "99") +
        property("user2", "int", "7") + property("right_half", "bool", "true") +
        property("flag0", "bool", "false") + property("stack_next", "bool", "false") +
        "</properties></tile>\n  <tile id=\"2\"><properties>" + property("user5", "int", "300") +
        property("user4", "string", "abc") + property("speed", "float", "1.5") +
        property("user6", "int", "255") + "</properties></tile>\n";
    TmxMap m = sheet_map(w, Sheet(), tiles);
    m.width = 3, m.height = 1;
    // Column 0 has tile 0 with tile 1 over it, which shows how the properties of two layers meet
    // in one block. Column 1 has tile 2 with the values that cannot be taken, and column 2 has
    // tile 1 alone.
    m.layers = {{"ground", {1, 3, 2}}, {"things", {2, 0, 0}}};
    for (const std::string &map : as_written_and_as_json(w, w.write("map.tmx", m.text()))) {
        SCOPED_TRACE(map);
        const ProgramRun run = maptool({"import", map, w.path("out.fmp")});
        ASSERT_EQ(run.status, 0) << run;
        const FmpFile f(w.path("out.fmp"));
        ASSERT_NE(f.map, nullptr) << f.error.text;
        const fmp_block &both = f.block_at(0, 0, 0);
        // Both tiles set user1, to -5 below and 99 above. user2 is set by the upper tile only and
        // still arrives, so the block takes each value from the lowest layer that gives one.
        EXPECT_EQ(both.user1, -5);  // the lower layer's value wins
        EXPECT_EQ(both.user2, 7);
        EXPECT_EQ(both.user3, 65535);
        EXPECT_EQ(both.user7, 200);
        // Flags of the two tiles add up: flag0 and see_through come from the lower one, right_half
        // from the upper. The upper tile's flag0 of false does not clear the lower one's.
        EXPECT_EQ(both.flags, FMP_FLAG0 | FMP_SEE_THROUGH | FMP_RIGHT_HALF);
        const fmp_block &third = f.block_at(0, 1, 0);
        // 300 does not fit user5 and "abc" is no number for user4, so both stay 0 with a warning.
        // 255 is the largest value user6 takes and goes through.
        EXPECT_EQ(third.user5, 0);
        EXPECT_EQ(third.user4, 0);
        EXPECT_EQ(third.user6, 255);
        const fmp_block &second = f.block_at(0, 2, 0);
        // Here the tile lies alone, so its own 99 is used. stack_next, given as false, sets no
        // flag.
        EXPECT_EQ(second.user1, 99);
        EXPECT_EQ(second.flags, FMP_RIGHT_HALF);
        for (const char *warned : {"\"user5\" is 300, outside 0 to 255", "\"user4\" is a string",
                                   "\"speed\" has no place in an FMP block"})
            EXPECT_TRUE(
                contains(run.err, "maptool import: warning: " + map + ": tileset \"tiles\"") &&
                contains(run.err, warned))
                << warned << "\n"
                << run;
    }
}

// ---- JSON as Tiled wrote it before 1.2 ----------------------------------------------

// A JSON map of 4 x 1 cells showing tiles 1 to 4 of `tileset`, which is
// the text of an embedded tileset's fields or {"source": ...}.
std::string json_map(const std::string &tileset) {
    return "{\"type\":\"map\",\"orientation\":\"orthogonal\",\"width\":4,\"height\":1,"
           "\"tilewidth\":8,\"tileheight\":8,\"infinite\":false,\"tilesets\":[{"
           "\"firstgid\":1," +
           tileset +
           "}],\"layers\":[{\"type\":\"tilelayer\",\"name\":\"ground\",\"width\":4,"
           "\"height\":1,\"data\":[1,2,3,4]}]}";
}

std::string json_tileset_fields(const std::string &tiles) {
    return "\"name\":\"tiles\",\"tilewidth\":8,\"tileheight\":8,\"tilecount\":8,"
           "\"columns\":4,\"image\":\"tiles.png\",\"imagewidth\":32,\"imageheight\":16," +
           tiles;
}

TEST(TiledImport, OlderJsonTilesByIdImportAsTheArrayForm) {
    const Work w;
    w.sheet("tiles.png", Sheet());
    const std::string animation =
        "\"animation\":[{\"tileid\":1,\"duration\":100},{\"tileid\":2,\"duration\":200}]";
    const std::string array_form =
        "\"tiles\":[{\"id\":0,\"properties\":[{\"name\":\"user1\",\"type\":\"int\","
        "\"value\":42},{\"name\":\"flag0\",\"type\":\"bool\",\"value\":true}]," +
        animation +
        "},{\"id\":2,\"properties\":[{\"name\":\"user2\",\"type\":\"int\",\"value\":7}]}]";
    // Tiles by id, their properties by name with the types beside them.
    const std::string object_form =
        "\"tiles\":{\"0\":{\"properties\":{\"user1\":42,\"flag0\":true},"
        "\"propertytypes\":{\"user1\":\"int\",\"flag0\":\"bool\"}," +
        animation + "},\"2\":{\"properties\":{\"user2\":7},\"propertytypes\":{\"user2\":\"int\"}}}";
    // The tiles' properties in the tileset, by tile id.
    const std::string tile_properties =
        "\"tiles\":{\"0\":{" + animation +
        "}},\"tileproperties\":{\"0\":{\"user1\":42,\"flag0\":true},\"2\":{\"user2\":7}},"
        "\"tilepropertytypes\":{\"0\":{\"user1\":\"int\",\"flag0\":\"bool\"},"
        "\"2\":{\"user2\":\"int\"}}";
    // The external case below needs this file; it holds the object form with the type field a
    // tileset file has in addition.
    w.write("old.tsj", "{\"type\":\"tileset\"," + json_tileset_fields(object_form) + "}");

    const FmpFile wanted(w.import(w.write("new.tmj", json_map(json_tileset_fields(array_form)))));
    ASSERT_NE(wanted.map, nullptr) << wanted.error.text;
    // Shows that the reference import really took the properties and the animation. Otherwise
    // files that all lacked them would compare as equal.
    EXPECT_EQ(wanted.block_at(0, 2, 0).user2, 7);
    int anims = 0;
    fmp_get_anims(wanted.map, &anims);
    EXPECT_EQ(anims, 1);
    // Read now, because the imports in the loop write to the same out.fmp.
    const std::string want = harness::read_text(w.path("out.fmp"));
    for (const auto &[name, tileset] :
         {std::pair{"object", json_tileset_fields(object_form)},
          std::pair{"tileproperties", json_tileset_fields(tile_properties)},
          std::pair{"external", std::string("\"source\":\"old.tsj\"")}}) {
        SCOPED_TRACE(name);
        w.import(w.write("old.tmj", json_map(tileset)));
        // Compares the whole file byte for byte, so the forms must also agree in the order of
        // blocks and graphics. A plain == inside EXPECT_TRUE keeps a failure from printing binary
        // data.
        EXPECT_TRUE(harness::read_text(w.path("out.fmp")) == want);
    }
}

TEST(TiledImport, OlderJsonTileIdsMustBeWholeNumbers) {
    const Work w;
    w.sheet("tiles.png", Sheet());
    // A word, a negative number, a fraction, and a number with a leading zero, which would
    // otherwise be a second spelling of tile 1.
    for (const char *key : {"x", "-1", "1.5", "01"}) {
        SCOPED_TRACE(key);
        const std::string map =
            w.write("map.tmj",
                    json_map(json_tileset_fields("\"tiles\":{\"" + std::string(key) + "\":{}}")));
        const ProgramRun run = maptool({"import", map, w.path("out.fmp")});
        EXPECT_EQ(run.status, 1) << run;
        EXPECT_TRUE(
            contains(run.err, "tileset \"tiles\": \"" + std::string(key) + "\" is not a tile id"))
            << run;
    }
}

// ---- Failures ----------------------------------------------------------------------

struct FailureCase {
    std::string name;
    MapMaker make;
    Strings said;  // parts of the message besides the file
};

// The sound map that the failure and warning cases start from: each changes one thing in it, so
// the message can be put down to that change.
TmxMap simple_map(const Work &w) {
    const Sheet s;
    TmxMap m = sheet_map(w, s);
    m.layers = {{"ground", pattern(12, s.count(), 0)}};
    return m;
}

// Puts `data_element` in place of the first <data> element. The 7 is the length of "</data>", so
// the old closing tag goes as well and the new text has to bring its own.
std::string with_data(const Work &w, const std::string &data_element) {
    TmxMap m = simple_map(w);
    const std::string text = m.text();
    const std::size_t from = text.find("<data"), to = text.find("</data>") + 7;
    return w.write("map.tmx", text.substr(0, from) + data_element + text.substr(to));
}

// Replaces the first occurrence only. `from` must occur in the map's text: otherwise find gives
// npos and replace throws std::out_of_range.
std::string changed(const Work &w, const std::string &from, const std::string &to) {
    std::string text = simple_map(w).text();
    text.replace(text.find(from), from.size(), to);
    return w.write("map.tmx", text);
}

void PrintTo(const FailureCase &c, std::ostream *os) {
    *os << c.name;
}

// A file that does not open, in the words of every maptool command.
std::string cannot_open(const std::string &file, int error_number) {
    // strerror gives the words of the system the tests run on. `file` is the bare name, which
    // matches because only a part of the message is looked for and the full path ends in it.
    return file + ": cannot open the file: " + std::strerror(error_number);
}

const std::vector<FailureCase> &failure_cases() {
    static const std::vector<FailureCase> cases = {
        {"MissingFile",
         [](const Work &w) { return w.path("none.tmx"); },
         {cannot_open("none.tmx", ENOENT)}},
        {"Directory",
         [](const Work &w) {
             std::filesystem::create_directory(w.path("folder.tmx"));
             return w.path("folder.tmx");
         },
         {cannot_open("folder.tmx", EISDIR)}},
        {"TruncatedXml",
         [](const Work &w) {
             const std::string text = simple_map(w).text();
             return w.write("map.tmx", text.substr(0, text.size() / 2));
         },
         {"not well-formed XML"}},
        {"BadBase64",
         [](const Work &w) { return with_data(w, "<data encoding=\"base64\">AAAA!AAA</data>"); },
         {"layer \"ground\"", "not base64"}},
        {"BadZlib",
         [](const Work &w) {
             return with_data(w, "<data encoding=\"base64\" compression=\"zlib\">" +
                                     base64(std::vector<std::uint8_t>(20, 7)) + "</data>");
         },
         {"layer \"ground\"", "corrupt"}},
        {"BadZstd",
         [](const Work &w) {
             return with_data(w, "<data encoding=\"base64\" compression=\"zstd\">" +
                                     base64(std::vector<std::uint8_t>(20, 7)) + "</data>");
         },
         {"layer \"ground\"", "corrupt"}},
        {"ShortZlib",
         [](const Work &w) {
             // Eleven cells of 4 bytes are 44 where the 12 cells of the map need 48. The stream
             // itself is intact, so only the check of the unpacked size can find this.
             return with_data(w, "<data encoding=\"base64\" compression=\"zlib\">" +
                                     encoded(Gids(11, 1), "zlib") + "</data>");
         },
         {"layer \"ground\"", "44 bytes, the layer needs 48"}},
        {"ShortCsv",
         [](const Work &w) {
             return with_data(w, "<data encoding=\"csv\">" + csv(Gids(11, 1)) + "</data>");
         },
         {"layer \"ground\"", "holds 11 cells, the layer has 12"}},
        {"GidPastEveryTileset",
         [](const Work &w) {
             Gids gids(12, 1);
             // The sheet's 8 tiles are gids 1 to 8, so 9 is the first number past them.
             gids[5] = 9;
             return with_data(w, "<data encoding=\"csv\">" + csv(gids) + "</data>");
         },
         {"layer \"ground\"", "tile 9 is past every tileset"}},
        {"MissingPicture",
         [](const Work &w) { return changed(w, "\"tiles.png\"", "\"gone.png\""); },
         {"tileset \"tiles\": ", cannot_open("gone.png", ENOENT)}},
        {"MissingTsx",
         [](const Work &w) {
             TmxMap m = simple_map(w);
             m.tilesets = {external_tileset(1, "gone.tsx")};
             return w.write("map.tmx", m.text());
         },
         {cannot_open("gone.tsx", ENOENT) + " (named by "}},
        {"InfiniteMap",
         [](const Work &w) { return changed(w, "infinite=\"0\"", "infinite=\"1\""); },
         {"infinite map"}},
        {"TilesOfAnotherSize",
         [](const Work &w) {
             TmxMap m = simple_map(w);
             const Sheet big{16, 16, 2, 2};
             w.sheet("big.png", big);
             m.tilesets.push_back(embedded_tileset(9, "big", big, "big.png"));
             m.layers.push_back({"things", Gids(12, 0)});
             // "big" has gids 9 to 12, and one cell using one of them is enough for the refusal. A
             // tileset that no cell uses only brings a warning, as the warning cases show.
             m.layers.back().gids[7] = 10;
             return w.write("map.tmx", m.text());
         },
         {"tileset \"big\"", "tiles of another size"}},
        {"TallTilesWithoutOffset",
         [](const Work &w) {
             TmxMap m = sheet_map(w, Sheet(8, 12));
             m.layers = {{"ground", Gids(12, 1)}};
             return w.write("map.tmx", m.text());
         },
         {"tileset \"tiles\"", "tiles of another size", "need the tile offset (0, 4)"}},
        {"CollectionTileOfAnotherSize",
         [](const Work &w) {
             TmxMap m = simple_map(w);
             write_tile_picture(w, "small.png", 1, 8, 8);
             write_tile_picture(w, "big.png", 2, 16, 8);
             m.tilesets.push_back(collection_tileset(
                 9, "pictures", 16, 8,
                 collection_tile(0, "small.png", 8, 8) + collection_tile(3, "big.png", 16, 8)));
             m.layers.push_back({"things", Gids(12, 9)});
             // Gid 9 is tile 0, whose picture fits the cells, and gid 12 is tile 3, which is 16
             // wide. The message has to name the tile and not just the tileset, since the other
             // tile of the collection would do.
             m.layers.back().gids[4] = 12;
             return w.write("map.tmx", m.text());
         },
         {"tileset \"pictures\": tile 3: tiles of another size: 16 x 8 pixels"}},
        {"CollectionTallTileWithoutOffset",
         [](const Work &w) {
             TmxMap m;
             write_tile_picture(w, "tall.png", 1, 8, 12);
             m.tilesets = {
                 collection_tileset(1, "pictures", 8, 12, collection_tile(0, "tall.png", 8, 12))};
             m.layers = {{"ground", Gids(12, 1)}};
             return w.write("map.tmx", m.text());
         },
         {"tileset \"pictures\"", "need the tile offset (0, 4)"}},
        {"RectangleOutsideItsPicture",
         [](const Work &w) {
             TmxMap m;
             write_tile_picture(w, "sheet.png", 1, 16, 16);
             // The rectangle would end at 10 + 8 = 18 in a picture 16 wide.
             m.tilesets = {collection_tileset(
                 1, "parts", 8, 8, collection_tile(0, "sheet.png", 16, 16, {{10, 0, 8, 8}}))};
             m.layers = {{"ground", Gids(12, 1)}};
             return w.write("map.tmx", m.text());
         },
         {"tileset \"parts\": tile 0: its rectangle of 8 x 8 pixels at (10, 0) lies outside "
          "its picture of 16 x 16"}},
        {"MissingCollectionPicture",
         [](const Work &w) {
             TmxMap m = simple_map(w);
             m.tilesets.push_back(
                 collection_tileset(9, "pictures", 8, 8, collection_tile(0, "gone.png", 8, 8)));
             m.layers.push_back({"things", Gids(12, 9)});
             return w.write("map.tmx", m.text());
         },
         {"tileset \"pictures\": tile 0: ", cannot_open("gone.png", ENOENT)}},
        {"StaggerIndexEven",
         [](const Work &w) {
             return changed(w, "orientation=\"orthogonal\"",
                            "orientation=\"staggered\" staggeraxis=\"y\" staggerindex=\"even\"");
         },
         {"staggered map", "\"even\""}},
        {"Isometric",
         [](const Work &w) {
             return changed(w, "orientation=\"orthogonal\"", "orientation=\"isometric\"");
         },
         {"isometric"}},
        {"TilesetWithoutTileSize",
         [](const Work &w) {
             // The tileset's name is part of the search text because the <map> element has a
             // tilewidth of its own earlier in the file.
             return changed(w, "\"tiles\" tilewidth=\"8\" tileheight=\"8\"", "\"tiles\"");
         },
         {"tileset \"tiles\"", "tile size is not given"}},
        {"AnimationTooLong",
         [](const Work &w) {
             // 1 tick and 4096 ticks: 4097 steps of a tick.
             TmxMap m =
                 sheet_map(w, Sheet(),
                           "  <tile id=\"0\"><animation><frame tileid=\"1\" duration=\"17\"/>"
                           "<frame tileid=\"2\" duration=\"68267\"/></animation></tile>\n");
             m.layers = {{"ground", Gids(12, 1)}};
             return w.write("map.tmx", m.text());
         },
         {"layer \"ground\" (x 0, y 0)", "tile 0 of tileset \"tiles\"", "more than 4096 steps"}},
        {"JsonBadBase64",
         [](const Work &w) {
             simple_map(w);
             return w.write(
                 "map.tmj",
                 "{\"type\":\"map\",\"orientation\":\"orthogonal\",\"width\":2,"
                 "\"height\":1,\"tilewidth\":8,\"tileheight\":8,\"infinite\":false,"
                 "\"tilesets\":[],\"layers\":[{\"type\":\"tilelayer\",\"name\":\"j\","
                 "\"width\":2,\"height\":1,\"encoding\":\"base64\",\"data\":\"AA*A\"}]}");
         },
         {"layer \"j\"", "not base64"}},
    };
    return cases;
}

class ImportFails : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ImportFails, WithStatusOneAndTheOutputLeftAlone) {
    // The output file exists beforehand with known text, so the test also shows that a refused
    // import neither empties nor replaces it.
    const FailureCase &c = GetParam();
    const Work w;
    const std::string map = c.make(w);
    const std::string out = w.write("out.fmp", "as it was");
    const ProgramRun run = maptool({"import", map, out});
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_EQ(harness::read_text(out), "as it was");
    EXPECT_TRUE(contains(run.err, "maptool import: ")) << run;
    for (const std::string &part : c.said)
        EXPECT_TRUE(contains(run.err, part)) << part << "\n" << run;
    // An error in a file that the map names begins with that file's path; in the other cases the
    // message begins with the map's own path.
    const std::string named = c.name == "MissingTsx" ? w.path("gone.tsx") : map;
    EXPECT_TRUE(contains(run.err, named + ": ")) << run;
}

INSTANTIATE_TEST_SUITE_P(Maps, ImportFails, ::testing::ValuesIn(failure_cases()),
                         [](const auto &info) { return info.param.name; });

TEST(TiledImport, FailureWritesNoOutputFile) {
    const Work w;
    const ProgramRun run = maptool({"import", w.path("none.tmx"), w.path("out.fmp")});
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_FALSE(std::filesystem::exists(w.path("out.fmp")));
    // path("") is the work directory itself. Nothing was written into it by the test, so a single
    // entry would be something the failed import left behind, such as a half-written file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(w.path("")),
                            std::filesystem::directory_iterator()),
              0);
}

// ---- Warnings ----------------------------------------------------------------------

struct WarningCase {
    std::string name;
    // Changes the simple map in place before it is written, and gets the Work to add pictures to
    // the directory.
    std::function<void(TmxMap &, const Work &)> change;
    std::string said;
};

void PrintTo(const WarningCase &c, std::ostream *os) {
    *os << c.name;
}

const std::vector<WarningCase> &warning_cases() {
    static const std::vector<WarningCase> cases = {
        {"ObjectLayer",
         [](TmxMap &m, const Work &) {
             m.more =
                 " <objectgroup id=\"9\" name=\"spawns\"><object id=\"1\" x=\"1\" "
                 "y=\"1\"/></objectgroup>\n";
         },
         "layer \"spawns\": an object layer, left out"},
        {"ImageLayer",
         [](TmxMap &m, const Work &) {
             m.more =
                 " <imagelayer id=\"9\" name=\"sky\"><image source=\"tiles.png\"/>"
                 "</imagelayer>\n";
         },
         "layer \"sky\": an image layer, left out"},
        {"Opacity", [](TmxMap &m, const Work &) { m.layers[0].attributes = "opacity=\"0.5\""; },
         "layer \"ground\": its opacity is left out"},
        {"PartialAlpha",
         [](TmxMap &m, const Work &w) {
             // All 64 pixels are of alpha 100, neither transparent nor opaque. The tileset starts
             // at gid 9, after the 8 tiles of the first sheet, and is put in a layer so that it
             // counts as used.
             fmp::tiled::Rgba p = fmp::tiled::blank_rgba(8, 8);
             for (std::size_t i = 0; i < p.pixels.size(); i += 4)
                 p.pixels[i] = 200, p.pixels[i + 3] = 100;
             fmp::tiled::write_png(w.path("glass.png"), p);
             m.tilesets.push_back(embedded_tileset(9, "glass", {8, 8, 1, 1}, "glass.png"));
             m.layers.push_back({"things", Gids(12, 9)});
         },
         "tileset \"glass\": pixels of partial alpha"},
        {"MoreThan32TileLayers",
         [](TmxMap &m, const Work &) {
             // Together with "ground" this makes 33 tile layers, so l32 is the one too many.
             for (int k = 1; k <= 32; ++k)
                 m.layers.push_back({std::string("l").append(std::to_string(k)), Gids(12, 1)});
         },
         "layer \"l32\": an FMP map takes 32 tile layers at most"},
        {"UnusedTilesetOfAnotherSizeWithoutItsPicture",
         [](TmxMap &m, const Work &) {
             // Both the size and the missing picture would be errors in a tileset that is used.
             // That the import still succeeds shows that neither is looked into for one that is
             // not.
             m.tilesets.push_back(embedded_tileset(9, "unused", {16, 16, 2, 2}, "gone.png"));
         },
         "tileset \"unused\": no tile layer uses it: left out"},
        {"UnusedTallTilesetWithoutOffset",
         [](TmxMap &m, const Work &w) {
             const Sheet tall{8, 300, 1, 1};
             w.sheet("tall.png", tall);
             // Put in front though it starts at gid 20, so the tilesets are not listed in the
             // order of their gids, and the ground's gids must still be found in the 8 tiles from
             // gid 1.
             m.tilesets.insert(m.tilesets.begin(), embedded_tileset(20, "tall", tall, "tall.png"));
         },
         "tileset \"tall\": no tile layer uses it: left out"},
        {"UnusedCollection",
         [](TmxMap &m, const Work &) {
             m.tilesets.push_back(
                 collection_tileset(9, "pictures", 32, 32, collection_tile(0, "gone.png", 32, 32)));
         },
         "tileset \"pictures\": no tile layer uses it: left out"},
        {"ExtraProperty",
         [](TmxMap &m, const Work &w) {
             const Sheet s;
             m.tilesets = {embedded_tileset(1, "tiles", s, "tiles.png",
                                            "  <tile id=\"0\"><properties>" +
                                                property("colour", "string", "red") +
                                                "</properties></tile>\n")};
             m.layers[0].gids[0] = 1;
             (void)w;
         },
         "tileset \"tiles\": the property \"colour\" has no place in an FMP block"},
    };
    return cases;
}

class ImportWarns : public ::testing::TestWithParam<WarningCase> {};

// A warning must not stop the import: the status is 0 and the file can be opened. The text is
// checked together with its prefix and the map's path, so what is said has to follow the path
// directly.
TEST_P(ImportWarns, AndWritesTheMap) {
    const Work w;
    TmxMap m = simple_map(w);
    GetParam().change(m, w);
    const std::string map = w.write("map.tmx", m.text());
    const ProgramRun run = maptool({"import", map, w.path("out.fmp")});
    EXPECT_EQ(run.status, 0) << run;
    EXPECT_TRUE(contains(run.err, "maptool import: warning: " + map + ": " + GetParam().said))
        << run;
    const FmpFile f(w.path("out.fmp"));
    EXPECT_NE(f.map, nullptr) << f.error.text;
}

INSTANTIATE_TEST_SUITE_P(Maps, ImportWarns, ::testing::ValuesIn(warning_cases()),
                         [](const auto &info) { return info.param.name; });

// ---- Hidden layers ---------------------------------------------------------------

// Four tile layers of which two are hidden: "secret" by itself, "vines" by
// its group "deco".
std::string map_with_hidden_layers(const Work &w) {
    const Sheet s;
    TmxMap m = sheet_map(w, s);
    const int cells = m.width * m.height;
    m.layers = {{"ground", pattern(cells, s.count(), 0)},
                {"secret", pattern(cells, s.count(), 1, 0, 2), "csv", "visible=\"0\""},
                {"things", pattern(cells, s.count(), 2, 0, 3)},
                {"vines", pattern(cells, s.count(), 3, 0, 4)}};
    // "vines" has no visible attribute of its own, so the importer has to take the group's into
    // account.
    m.layers[3].group = "deco";
    std::string text = m.text();
    const std::string group = "name=\"deco\">";
    // TmxMap keeps only the name of a group, so the attribute is put into the finished text.
    text.replace(text.find(group), group.size(), "name=\"deco\" visible=\"0\">");
    return w.write("map.tmx", text);
}

// The hidden layers as Tiled says so in each form it writes.
Strings hidden_layers_as_written_and_as_json(const Work &w) {
    const Strings maps = as_written_and_as_json(w, map_with_hidden_layers(w));
    std::string json = harness::read_text(maps[1]);
    // White space is removed so that the check does not depend on how Tiled lays out its JSON. The
    // cast is needed because isspace is undefined for negative values, which a plain char can
    // have.
    std::erase_if(json, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    EXPECT_TRUE(contains(json, "\"visible\":false")) << json;
    return maps;
}

// A newline at the end of the text adds no empty last line, so the number of lines is the number
// of messages.
Strings lines_of(const std::string &text) {
    Strings lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

Strings hidden_warnings(const ProgramRun &run) {
    Strings found;
    for (const std::string &line : lines_of(run.err))
        if (contains(line, "hidden")) found.push_back(line);
    return found;
}

TEST(TiledImport, HiddenLayersAreLeftOutWithAWarningAndDrawAsTiledShows) {
    const Work w;
    for (const std::string &map : hidden_layers_as_written_and_as_json(w)) {
        SCOPED_TRACE(map);
        const ProgramRun run = maptool({"import", map, w.path("out.fmp")});
        EXPECT_EQ(run.status, 0) << run;
        const std::string warned = "maptool import: warning: " + map + ": layer ";
        // The whole list is compared, so there is one warning for each hidden layer, in the order
        // of the layers, and none for the visible ones. For "vines" the layer is named and not its
        // group.
        EXPECT_EQ(hidden_warnings(run), (Strings{warned + "\"secret\": hidden in Tiled, left out",
                                                 warned + "\"vines\": hidden in Tiled, left out"}))
            << run;
        // ground and things, as the background and foreground of layer 0.
        EXPECT_TRUE(w.same_picture(map));
        // With the higher foregrounds drawn too, a hidden layer that was imported into one of them
        // after all would show.
        EXPECT_TRUE(w.same_picture(map, {"--all"}));
    }
}

TEST(TiledImport, HiddenLayersAreKeptInTheirPlaceWhenAsked) {
    Work w;
    w.import_options = {"--keep-hidden"};
    for (const std::string &map : hidden_layers_as_written_and_as_json(w)) {
        SCOPED_TRACE(map);
        // Run once directly, for its warnings, with the option after the file names; other tests
        // put options before them. The same_picture calls below import again through
        // import_options.
        const ProgramRun run = maptool({"import", map, w.path("out.fmp"), "--keep-hidden"});
        EXPECT_EQ(run.status, 0) << run;
        EXPECT_EQ(hidden_warnings(run), Strings{}) << run;
        // ground, secret, things, vines: bg, fg, fg2, fg3.
        EXPECT_TRUE(w.same_picture(map, {"--all"}, {"--ignore-visibility"}));
        EXPECT_TRUE(w.same_picture(map, {"--bg", "none", "--fg", "0"},
                                   {"--ignore-visibility", "--show-layer", "secret"}));
        EXPECT_TRUE(w.same_picture(map, {"--bg", "none", "--fg", "2"},
                                   {"--ignore-visibility", "--show-layer", "vines"}));
    }
}

// ---- Refusals come alone ------------------------------------------------------------

// A map with much to warn of: an object layer, a layer's opacity, a hidden
// layer, a property with no place in a block.
TmxMap noisy_map(const Work &w) {
    // Begins as the simple map and keeps importing with status 0. Each addition causes a warning
    // of its own, which gives the refusal tests something that must stay unsaid.
    TmxMap m = simple_map(w);
    m.tilesets = {embedded_tileset(1, "tiles", Sheet(), "tiles.png",
                                   "  <tile id=\"0\"><properties>" +
                                       property("colour", "string", "red") +
                                       "</properties></tile>\n")};
    m.layers[0].attributes = "opacity=\"0.5\"";
    m.layers.push_back({"secret", Gids(12, 1), "csv", "visible=\"0\""});
    m.more = " <objectgroup id=\"9\" name=\"spawns\"/>\n";
    return m;
}

// A missing `from` fails the test with the text that was searched, and the text is returned
// unchanged. This matters for text that Tiled has written, where the exact wording is not in the
// test's hands. Only the first occurrence is replaced.
std::string replaced(std::string text, const std::string &from, const std::string &to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from << " in\n" << text;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Tiled's JSON form of the noisy map, without white space.
std::string noisy_json_text(const Work &w) {
    // Without white space a search such as "infinite":false matches whatever the layout. Blanks
    // inside strings are removed as well, so this suits maps whose names have none.
    const std::string tmx = w.write("noisy.tmx", noisy_map(w).text());
    std::string json = harness::read_text(w.resave(tmx, "json"));
    std::erase_if(json, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    return json;
}

// The same with `from` made `to`.
std::string noisy_json(const Work &w, const std::string &from, const std::string &to) {
    return w.write("map.tmj", replaced(noisy_json_text(w), from, to));
}

struct RefusalCase {
    std::string name;
    MapMaker make;
    std::string said;
};

void PrintTo(const RefusalCase &c, std::ostream *os) {
    *os << c.name;
}

std::string noisy_with(const Work &w, const std::string &from, const std::string &to) {
    return w.write("map.tmx", replaced(noisy_map(w).text(), from, to));
}

const std::vector<RefusalCase> &refusal_cases() {
    static const std::vector<RefusalCase> cases = {
        {"Isometric",
         [](const Work &w) {
             return noisy_with(w, "orientation=\"orthogonal\"", "orientation=\"isometric\"");
         },
         "an isometric map; FMP draws orthogonal maps and staggered ones"},
        {"Hexagonal",
         [](const Work &w) {
             return noisy_with(w, "orientation=\"orthogonal\"", "orientation=\"hexagonal\"");
         },
         "a hexagonal map; FMP draws orthogonal maps and staggered ones"},
        {"StaggeredOnX",
         [](const Work &w) {
             return noisy_with(w, "orientation=\"orthogonal\"",
                               "orientation=\"staggered\" staggeraxis=\"x\" staggerindex=\"odd\"");
         },
         "a staggered map of axis \"x\""},
        {"Infinite",
         [](const Work &w) { return noisy_with(w, "infinite=\"0\"", "infinite=\"1\""); },
         "an infinite map"},
        {"TilesOfAnotherSize",
         [](const Work &w) {
             w.sheet("big.png", Sheet{16, 16, 2, 2});
             TmxMap m = noisy_map(w);
             m.tilesets.push_back(embedded_tileset(9, "big", Sheet{16, 16, 2, 2}, "big.png"));
             m.layers.push_back({"things", Gids(12, 0)});
             m.layers.back().gids[7] = 10;  // a tile of "big" in use
             return w.write("map.tmx", m.text());
         },
         "tileset \"big\": tiles of another size"},
        {"JsonIsometric",
         [](const Work &w) { return noisy_json(w, "\"orthogonal\"", "\"isometric\""); },
         "an isometric map"},
        {"JsonInfinite",
         [](const Work &w) { return noisy_json(w, "\"infinite\":false", "\"infinite\":true"); },
         "an infinite map"},
    };
    return cases;
}

class ImportRefuses : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ImportRefuses, WithTheRefusalAloneAndNoWarning) {
    const Work w;
    const std::string map = GetParam().make(w);
    const ProgramRun run = maptool({"import", map, w.path("out.fmp")});
    // Status 1 with exactly one line on the error output: the refusal has to be found before a
    // warning is printed, or the warnings have to be held back until the map is accepted.
    EXPECT_EQ(run.status, 1) << run;
    const Strings lines = lines_of(run.err);
    ASSERT_EQ(lines.size(), 1u) << run;
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the line begins with the prefix.
    EXPECT_EQ(lines[0].rfind("maptool import: ", 0), 0u) << run;
    EXPECT_TRUE(contains(lines[0], GetParam().said)) << run;
    EXPECT_FALSE(std::filesystem::exists(w.path("out.fmp")));
}

INSTANTIATE_TEST_SUITE_P(Maps, ImportRefuses, ::testing::ValuesIn(refusal_cases()),
                         [](const auto &info) { return info.param.name; });

// The noisy map itself is imported, with its warnings: the refusals above
// are what silence them.
TEST(TiledImport, TheNoisyMapWarnsWhenNotRefused) {
    const Work w;
    for (const std::string &map :
         {w.write("map.tmx", noisy_map(w).text()), w.write("map.tmj", noisy_json_text(w))}) {
        const ProgramRun run = maptool({"import", map, w.path("out.fmp")});
        EXPECT_EQ(run.status, 0) << run;
        for (const char *said : {"an object layer, left out", "its opacity is left out",
                                 "hidden in Tiled, left out", "the property \"colour\""})
            EXPECT_TRUE(contains(run.err, said)) << said << "\n" << run;
    }
}

TEST(TiledImport, WantsTheTwoFiles) {
    const Work w;
    // One file too few, both missing, and one too many. map.tmx is not there, and the answer is
    // still the usage text with status 2, not the status 1 of a file that fails to open.
    for (const Strings &args : {Strings{"import"}, Strings{"import", w.path("map.tmx")},
                                Strings{"import", "a.tmx", "b.fmp", "c.fmp"}}) {
        const ProgramRun run = maptool(args);
        EXPECT_EQ(run.status, 2) << run;
        EXPECT_TRUE(contains(run.err, "usage: maptool import IN.tmx|IN.tmj OUT.fmp")) << run;
    }
}

// ---- The pieces, called directly -----------------------------------------------------

TEST(Timeline, CombinesCyclesOverTheirLeastCommonMultiple) {
    // The lists are frame lengths in ticks. Cycles of 21 and 18 repeat together after 126, and the
    // greatest step that meets each change of frame is 3, so there are 126 / 3 = 42 entries. The
    // empty list is something that does not move and shows frame 0 throughout.
    const auto t = tiled::combine({{6, 15}, {}, {9, 9}});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->delay, 2);
    ASSERT_EQ(t->shown.size(), 42u);
    EXPECT_EQ(t->shown[1], (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(t->shown[2], (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(t->shown[3], (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(t->shown[7], (std::vector<int>{0, 0, 0}));  // 21 ticks: both back at the start
    // Entry 9 starts at tick 27: 6 ticks into the second run of the first cycle and 9 into that of
    // the second, and at those points both change to their second frame.
    EXPECT_EQ(t->shown[9], (std::vector<int>{1, 0, 1}));
}

TEST(Timeline, SplitsStepsLongerThanTheLongestDelay) {
    // 3000 and 6000 ms are 180 and 360 ticks with a common step of 180, too long for one delay.
    // Halved to 90, the 540 ticks take 6 entries: two for the first frame and four for the second.
    const auto t = tiled::combine({{tiled::frame_ticks(3000), tiled::frame_ticks(6000)}});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->delay, 89);  // 180 ticks: 2 entries of 90
    ASSERT_EQ(t->shown.size(), 6u);
    EXPECT_EQ(t->shown[1][0], 0);
    EXPECT_EQ(t->shown[2][0], 1);
}

TEST(Timeline, RefusesMoreThanItsLongestTimeline) {
    // The limit is 4096 entries: 1 + 4096 ticks in steps of 1 make 4097, and 1 + 4095 just fit. In
    // the second case each cycle is short, but 129 and 67 have no common factor, so together they
    // need 129 * 67 = 8643.
    EXPECT_FALSE(tiled::combine({{1, 4096}}));
    EXPECT_FALSE(tiled::combine({{64, 65}, {67}}));
    EXPECT_TRUE(tiled::combine({{1, 4095}}));
}

TEST(Flips, DiagonalThenHorizontalThenVertical) {
    fmp::tiled::Rgba tile = fmp::tiled::blank_rgba(2, 2);
    // Each pixel carries its index in the red channel, so the lists below show where the pixels
    // went, row by row.
    for (int i = 0; i < 4; ++i) tile.pixels[std::size_t(i) * 4] = std::uint8_t(i);  // a b / c d
    const auto reds = [](const fmp::tiled::Rgba &r) {
        return std::vector<int>{r.pixels[0], r.pixels[4], r.pixels[8], r.pixels[12]};
    };
    // The diagonal flip swaps x and y: a b / c d becomes a c / b d. Mirroring that left to right
    // gives c a / d b, the 2, 0, 3, 1 of the next line. Mirroring first and swapping after would
    // give 1, 3, 0, 2, so the combined cases pin down the order.
    EXPECT_EQ(reds(tiled::flipped(tile, kD)), (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(reds(tiled::flipped(tile, kD | kH)), (std::vector<int>{2, 0, 3, 1}));
    EXPECT_EQ(reds(tiled::flipped(tile, kD | kV)), (std::vector<int>{1, 3, 0, 2}));
    EXPECT_EQ(reds(tiled::flipped(tile, kH | kV)), (std::vector<int>{3, 2, 1, 0}));
}

}  // namespace

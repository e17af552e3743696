// The FMP graphics of a map: each tile as a block graphic, flipped as the
// cell shows it, its pixels made what the FMP map draws.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "fmpwriter.h"
#include "tiles.h"

namespace fmp::tiled {

// How the FMP map draws a graphic: backgrounds of plain maps opaque (over
// nothing, as Tiled's picture shows on black), every other one masked
// (255, 0, 255 left out).
enum class Drawn { kOpaque, kMasked };

// The tile's picture flipped as `flips` says: the diagonal flip (an x/y
// swap, square tiles only) first, then the horizontal, then the vertical.
Rgba flipped(const Rgba &tile, std::uint32_t flips);

class GraphicTable {
  public:
    // Graphic 0, all black, is the empty graphic: a foreground of 0 draws
    // nothing, so no tile is ever given it.
    GraphicTable(int width, int height);

    // The graphic of `tile` drawn as `drawn`, made when first asked for and
    // shared by every tile of the same pixels.  Warns (naming the tileset)
    // of pixels that a masked graphic cannot keep.
    int graphic_of(const TileRef &tile, Drawn drawn, const TileSource &tiles, Warnings &warnings);

    // The graphic of a composite of tiles, as Tiled's picture holds it
    // (straight RGBA), drawn as `drawn`: opaque, it is the composite laid
    // over black; masked, it warns (naming `file` and `what`) of what it
    // cannot keep.
    int graphic_of_composite(const Rgba &picture, Drawn drawn, const std::string &file,
                             const std::string &what, Warnings &warnings);

    const std::vector<std::vector<fmp::Rgb>> &pictures() const { return pictures_; }

  private:
    int add(std::vector<fmp::Rgb> pixels);

    std::vector<std::vector<fmp::Rgb>> pictures_;
    std::map<std::tuple<TileRef, Drawn>, int> by_tile_;
    std::map<std::string, int> by_content_;
};

}  // namespace fmp::tiled

// make_assets: builds the game's data files from readable sources.
//
//   make_assets SOURCE_DIR OUTPUT_DIR
//
// Reads from SOURCE_DIR
//   level.txt     the level, one character a block, with its legend;
//   tavrin.txt    the player's five frames as text pixel art;
//   ice_cube.txt  the ice cube as text pixel art;
//   showcase.txt  a map for the viewer, larger than its window, in the
//                 level's form with layers, animated and see-through blocks;
// and writes into OUTPUT_DIR (made when missing)
//   test.FMP      the level as an FMP map: 24-bit block graphics painted
//                 here, one block record a legend entry, layer 0;
//   tavrin.bmp    the 155 x 31 sheet of the player's frames, 24-bit;
//   ice_cube.bmp  the 32 x 32 ice cube, 24-bit;
//   showcase.FMP  the showcase map, with the same graphics as test.FMP;
//   parallax.bmp  a 384 x 256 landscape, painted here, that repeats behind
//                 the showcase's see-through blocks.
// Pixels of 255, 0, 255 are transparent in the foreground graphics, in
// see-through backgrounds and in the sprite pictures (Allegro's mask colour).
//
// Every source is read and checked before anything is written.  A malformed
// source is reported as "FILE:LINE: what is wrong" on stderr; any failure
// ends the program with status 1.
//
// The pieces: sources.h reads the text sources, level.h the maps' sources
// and their FMP maps, paint.h the block graphics, pixel_art.h the sprites,
// parallax.h the parallax picture and write.h the files.
#include <allegro.h>

#include <cstdio>
#include <optional>
#include <string>

#include "failure.h"
#include "level.h"
#include "parallax.h"
#include "picture.h"
#include "pixel_art.h"
#include "write.h"

namespace {

using namespace assets;

constexpr int kColumns = 20, kRows = 15;  // the level fills the 640 x 480 window
constexpr int kFrameSize = 31, kFrames = 5;
constexpr int kCubeSize = 32;

void build(const std::string &source_dir, const std::string &output_dir) {
    const Level level = read_level(source_dir + "/level.txt", Size{kColumns, kRows});
    const Level showcase = read_level(source_dir + "/showcase.txt", std::nullopt);
    const Picture tavrin =
        read_pixel_art(source_dir + "/tavrin.txt", kFrameSize, kFrameSize, kFrames);
    const Picture cube = read_pixel_art(source_dir + "/ice_cube.txt", kCubeSize, kCubeSize, 1);
    const fmp::Bytes map = build_map(level);
    const fmp::Bytes showcase_map = build_map(showcase);

    make_directory(output_dir);
    write_map(output_dir + "/test.FMP", map);
    write_map(output_dir + "/showcase.FMP", showcase_map);
    start_allegro();
    save_bmp(tavrin, output_dir + "/tavrin.bmp");
    save_bmp(cube, output_dir + "/ice_cube.bmp");
    save_bmp(paint_parallax(), output_dir + "/parallax.bmp");
    allegro_exit();
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: make_assets SOURCE_DIR OUTPUT_DIR\n"
                     "Builds test.FMP, tavrin.bmp, ice_cube.bmp, showcase.FMP and parallax.bmp\n"
                     "in OUTPUT_DIR from level.txt, tavrin.txt, ice_cube.txt and showcase.txt in\n"
                     "SOURCE_DIR.\n");
        return 1;
    }
    try {
        build(argv[1], argv[2]);
    } catch (const Failure &failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}

// Writing the data files.
#include "write.h"

#include <allegro.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "failure.h"

namespace assets {

// Puts directories, map bytes and pictures on disk, turning each reported failure into an
// exception. Pictures go through an Allegro bitmap, so start_allegro must have run before
// save_bmp.
void make_directory(const std::string &path) {
    std::error_code error;
    // A directory that already exists is no error, so repeated runs succeed.
    std::filesystem::create_directories(path, error);
    if (error) throw Failure(path + ": cannot make the directory: " + error.message());
}

void write_map(const std::string &path, const fmp::Bytes &map) {
    if (!fmp::write_file(path, map)) throw Failure(path + ": cannot write");
}

void start_allegro() {
    // Passing atexit lets Allegro register its own shutdown for the program's end.
    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0)
        throw Failure(std::string("cannot start Allegro: ") + allegro_error);
}

void save_bmp(const Picture &picture, const std::string &path) {
    BITMAP *bmp = create_bitmap_ex(24, picture.width, picture.height);
    if (!bmp) throw Failure(path + ": out of memory for the picture");
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const Rgb &c = picture.at(x, y);
            putpixel(bmp, x, y, makecol24(c.r, c.g, c.b));
        }
    PALETTE unused = {};  // a 24-bit file has no palette
    const int result = save_bitmap(path.c_str(), bmp, unused);
    // Freed before the result is tested, so the bitmap is released on failure as well.
    destroy_bitmap(bmp);
    if (result != 0) throw Failure(path + ": cannot write");
}

}  // namespace assets

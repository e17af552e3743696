/*
 * Turns a Tiled map into an FMP file on disk and reports the result on the terminal. run_import
 * drives the chain: import_map reads and converts, build() yields the bytes, write_whole_file
 * stores them. One Warnings object passes through reading and conversion, and failures travel as
 * exceptions up to run_import, which makes them exit status 1.
 */
#include "import.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "read_map.h"
#include "to_fmp.h"

namespace maptool {

namespace tiled {

fmp::Map import_map(const std::string &path, Warnings &warnings) {
    return to_fmp(read_map(path, warnings), warnings);
}

void write_whole_file(const std::string &path, const fmp::Bytes &bytes) {
    // The process id keeps two runs with the same output apart, and staying in the same directory
    // keeps the rename within one file system.
    const std::string partial = path + ".part" + std::to_string(getpid());
    std::error_code error;
    if (fmp::write_file(partial, bytes)) {
        std::filesystem::rename(partial, path, error);
        if (!error) return;
    }
    // Reached when either the write or the rename failed. The error_code overload does not throw,
    // so ImportError is what the caller sees.
    std::filesystem::remove(partial, error);
    throw ImportError(path + ": cannot be written");
}

}  // namespace tiled

namespace {

std::string summary(const std::string &path, const fmp::Map &map) {
    int layers = 0;
    for (const auto &layer : map.layers) layers += layer.empty() ? 0 : 1;
    return path + ": " + std::to_string(map.header.width) + " x " +
           std::to_string(map.header.height) + " cells, " + std::to_string(layers) +
           (layers == 1 ? " layer, " : " layers, ") + std::to_string(map.blocks.size()) +
           " blocks, " +
           std::to_string(map.gfx.size() / (3 * std::size_t(map.header.block_width) *
                                            std::size_t(map.header.block_height))) +
           " graphics, " + std::to_string(map.anims.size()) + " animations\n";
}

}  // namespace

int run_import(const ImportRequest &request) {
    tiled::Warnings warnings;
    const auto print_warnings = [&] {
        for (const std::string &w : warnings.all())
            std::cerr << "maptool import: warning: " << w << "\n";
    };
    try {
        const fmp::Map map = tiled::import_map(request.input, warnings);
        tiled::write_whole_file(request.output, map.build());
        // Called on the failure path too, so warnings gathered before an exception are still
        // shown.
        print_warnings();
        std::cout << summary(request.output, map);
        return 0;
    } catch (const std::exception &e) {
        print_warnings();
        std::cerr << "maptool import: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace maptool

// Writes the starting inputs of the fuzz targets: small maps of every map
// type, graphics depth, byte order and animation type, staggered maps,
// packed files and layer files, each in the form its target reads.
//
//   fuzz_seeds DIR     makes DIR/decode, DIR/load, DIR/layerfile, DIR/use, DIR/calls,
//                      DIR/reader, DIR/tiled, DIR/encode, DIR/save
#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "calls.h"
#include "fmpwriter.h"
#include "samples.h"
#include "tilemap.h"

namespace {

namespace fs = std::filesystem;
using fuzz::sample;
using fuzz::Shape;

std::vector<fmp::Bytes> sample_maps() {
    std::vector<fmp::Bytes> maps;
    for (int type = 0; type <= 3; ++type)
        for (int depth : {8, 15, 16, 24, 32})
            for (int lsb = 0; lsb <= 1; ++lsb) maps.push_back(sample({type, depth, lsb}).build());
    maps.push_back(sample({2, 16, 0, 2, 0}).build());
    maps.push_back(sample({3, 32, 1, 2, 2}).build());
    maps.push_back(sample({1, 8, 0, 0, 0, 24}).build());
    maps.push_back(sample({1, 24, 0, 0, 0, 28}).build());
    // Every animation type, from "none" to a finished one-shot, in each map
    // type; cells -1 to -3 show the last three.
    for (int type = 0; type <= 3; ++type) {
        fmp::Map m = sample({type, 16, type % 2});
        fuzz::animate_every_way(m);
        maps.push_back(m.build());
    }
    return maps;
}

// A layer file of the sample's 6 x 5 cells, little-endian shorts.
fmp::Bytes layer_file(int first, int step, int factor) {
    fmp::Bytes out;
    for (int i = 0; i < 30; ++i) fmp::put16(out, ((first + i * step) % 5) * factor, true);
    return out;
}

void write(const fs::path &dir, const std::string &name, const fmp::Bytes &bytes) {
    if (!fmp::write_file((dir / name).string(), bytes))
        throw std::runtime_error("cannot write " + (dir / name).string());
}

// `first`, then `rest`.  Made at its whole size: appending to a vector of
// one byte draws a false -Warray-bounds from GCC 12 at -O3.
fmp::Bytes after_byte(uint8_t first, const fmp::Bytes &rest) {
    fmp::Bytes bytes(1 + rest.size(), first);
    std::copy(rest.begin(), rest.end(), bytes.begin() + 1);
    return bytes;
}

// The bytes as Allegro's packed file format stores them.
fmp::Bytes packed(const fs::path &scratch, const fmp::Bytes &bytes) {
    PACKFILE *f = pack_fopen(scratch.c_str(), F_WRITE_PACKED);
    if (!f) throw std::runtime_error("cannot write " + scratch.string());
    pack_fwrite(bytes.data(), long(bytes.size()), f);
    pack_fclose(f);
    FILE *in = std::fopen(scratch.c_str(), "rb");
    fmp::Bytes out;
    for (int c; in && (c = std::fgetc(in)) != EOF;) out.push_back(uint8_t(c));
    if (in) std::fclose(in);
    fs::remove(scratch);
    return out;
}

// Series of calls that begin sensibly, each then going on with steps that
// bytes of a fixed pattern pick: for every sample of the calls target,
// assembled by hand (in one step, or chunk by chunk) and relocated, loaded
// from a plain or packed file, or decoded in memory.
std::vector<fmp::Bytes> call_series() {
    using namespace fuzz::calls;
    std::vector<fmp::Bytes> starts;
    for (uint8_t s = 0; s < kSamples; ++s) {
        const std::vector<fmp::Chunk> chunks = sample_map(s).chunks();
        // kAssemble, the sample, 1, a 0 for each chunk, then 1, 0.
        fmp::Bytes whole(3 + chunks.size() + 2, 0);
        whole[0] = kAssemble, whole[1] = s, whole[2] = 1;
        whole[whole.size() - 2] = 1;
        starts.push_back(whole);
        fmp::Bytes by_chunk{kFreeMem};
        for (const fmp::Chunk &c : chunks) {
            int layer;
            const Decoder d = decoder_of(c.tag, layer);
            by_chunk.insert(by_chunk.end(), {kDecodeChunk, d});
            if (d == kLayer) by_chunk.push_back(uint8_t(layer + 2));
            by_chunk.insert(by_chunk.end(), {1, s, 0, 1, 0, 0});
        }
        by_chunk.insert(by_chunk.end(), {kRelocate, 0});
        starts.push_back(by_chunk);
        starts.push_back({kLoadFile, uint8_t(s % 3), 3, s, 0, 0});
        starts.push_back({kLoadFile, uint8_t(s % 3), 2, s, 0, 0});  // packed
        starts.push_back({kDecodeImage, uint8_t(s % 3), 1, s, 0, 0});
    }
    std::vector<fmp::Bytes> series;
    for (size_t i = 0; i < starts.size(); ++i) {
        fmp::Bytes input{uint8_t(i % 5)};  // the screen's depth
        input.insert(input.end(), starts[i].begin(), starts[i].end());
        for (int b = 0; b < 192; ++b) input.push_back(uint8_t(i * 53 + b * 97));
        series.push_back(input);
    }
    return series;
}

// Tiled maps for maptool import's readers: TMX and JSON, every layer data
// encoding, groups, other layers, tiles with properties and animations,
// flipped cells of an external tileset (the fuzz target puts "t.png" and
// "t.tsx" beside the map).
std::vector<std::string> tiled_maps() {
    const std::string map =
        "<map orientation=\"orthogonal\" width=\"2\" height=\"2\" "
        "tilewidth=\"8\" tileheight=\"8\">";
    const std::string layer = "<layer name=\"a\" width=\"2\" height=\"2\">";
    const std::string json =
        "{\"type\":\"map\",\"width\":2,\"height\":2,\"tilewidth\":8,"
        "\"tileheight\":8,\"orientation\":\"orthogonal\",\"layers\":[";
    return {
        map + layer + "<data encoding=\"csv\">0,0,\n0,0</data></layer></map>",
        map + layer + "<data encoding=\"base64\" compression=\"zlib\">eJxjYEAFAAAQAAE=</data>" +
            "</layer></map>",
        map + layer + "<data encoding=\"base64\" compression=\"gzip\">" +
            "H4sIAAAAAAACA2NgQAUAVUu77BAAAAA=</data></layer></map>",
        map + "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" tileheight=\"8\">" +
            "<image source=\"t.png\" trans=\"ff00ff\"/><tile id=\"0\"><properties>" +
            "<property name=\"user1\" type=\"int\" value=\"3\"/></properties><animation>" +
            "<frame tileid=\"1\" duration=\"100\"/></animation></tile></tileset>" +
            "<group name=\"g\" opacity=\"0.5\">" + layer +
            "<data encoding=\"base64\">AAAAAAAAAAAAAAAAAAAAAA==</data></layer></group>" +
            "<objectgroup name=\"o\"/></map>",
        json + "{\"type\":\"tilelayer\",\"name\":\"a\",\"width\":2,\"height\":2," +
            "\"data\":[0,0,0,0]},{\"type\":\"group\",\"name\":\"g\",\"layers\":[" +
            "{\"type\":\"tilelayer\",\"name\":\"b\",\"encoding\":\"base64\"," +
            "\"compression\":\"zstd\",\"data\":\"KLUv/QRYRQAAEAAAAQAywAIyfCQW\"}]}]}",
        map + "<tileset firstgid=\"1\" source=\"t.tsx\"/>" + layer +
            "<data encoding=\"csv\">1,2147483650,\n3221225475,1610612740</data></layer>" + layer +
            "<data encoding=\"csv\">0,536870914,\n4,0</data></layer></map>",
        // Looks to composite (the last byte asks for --exact): opacity and
        // tints, a group's too, over five layers in a cell.
        map + "<tileset firstgid=\"1\" source=\"t.tsx\"/><group name=\"g\" " +
            "opacity=\"0.7\" tintcolor=\"#80ff8040\">" + layer +
            "<data encoding=\"csv\">1,2,\n3,4</data></layer></group>" + layer +
            "<data encoding=\"csv\">2,1,\n4,3</data></layer>" + layer +
            "<data encoding=\"csv\">3,3,\n1,1</data></layer>" +
            "<layer name=\"t\" width=\"2\" height=\"2\" tintcolor=\"#c04020\" opacity=\"0.3\">" +
            "<data encoding=\"csv\">4,0,\n2,2</data></layer>" + layer +
            "<data encoding=\"csv\">1,2,\n2147483650,4</data></layer></map>\x03",
        json + "],\"tilesets\":[{\"firstgid\":1,\"name\":\"t\",\"tilewidth\":8," +
            "\"tileheight\":8,\"image\":\"t.png\",\"tiles\":[{\"id\":0,\"animation\":" +
            "[{\"tileid\":0,\"duration\":50}]}]}]}",
    };
}

}  // namespace

int main(int argc, char **argv) try {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    if (install_allegro(SYSTEM_NONE, &errno, nullptr) != 0) throw std::runtime_error("no Allegro");
    const fs::path dir = argv[1];
    for (const char *target :
         {"decode", "load", "layerfile", "use", "calls", "reader", "tiled", "encode", "save"})
        fs::create_directories(dir / target);

    const std::vector<fmp::Bytes> maps = sample_maps();
    for (size_t i = 0; i < maps.size(); ++i) {
        const std::string name = "map" + std::to_string(i);
        write(dir / "decode", name, maps[i]);
        write(dir / "load", name, maps[i]);
        write(dir / "reader", name, maps[i]);
        write(dir / "save", name, maps[i]);
        fmp::Bytes steered;
        for (int b = 0; b < 256; ++b) steered.push_back(uint8_t(i * 29 + b * 41));
        steered.insert(steered.end(), maps[i].begin(), maps[i].end());
        write(dir / "use", name, steered);
    }
    write(dir / "load", "packed", packed(dir / "scratch", maps[25]));

    const std::pair<int, fmp::Bytes> layer_files[] = {
        {1, layer_file(0, 1, 1)},               // plain cells into layer 0
        {3, layer_file(2, 3, 1)},               // into layer 2
        {6, layer_file(1, 2, 32)},              // the older offset form
        {2, fmp::Bytes{1, 0, 255, 255, 2, 0}},  // cut short
    };
    for (size_t i = 0; i < std::size(layer_files); ++i)
        write(dir / "layerfile", "mar" + std::to_string(i),
              after_byte(uint8_t(layer_files[i].first), layer_files[i].second));
    write(dir / "layerfile", "packed", after_byte(1, packed(dir / "scratch", layer_file(4, 1, 1))));

    const std::vector<std::string> tiled = tiled_maps();
    for (size_t i = 0; i < tiled.size(); ++i)
        write(dir / "tiled", "map" + std::to_string(i),
              fmp::Bytes(tiled[i].begin(), tiled[i].end()));

    // Layers for the encoder: width, height, map type and byte order (bit
    // 2), record size, a spare byte, then cells that repeat to fill it.
    for (int type = 0; type < 4; ++type) {
        const uint8_t form = uint8_t(type | (type & 1) << 2);
        fmp::Bytes layer = {uint8_t(9 + type * 20), uint8_t(7 + type), form, 32, 0};
        for (int i = 0; i < 24 + 8 * type; ++i) {
            const int cell = i % 5 == 4 ? -1 - i % 3 : (i / 3) % 4;
            layer.push_back(uint8_t(cell & 0xFF));
            layer.push_back(uint8_t(cell >> 8 & 0xFF));
        }
        write(dir / "encode", "layer" + std::to_string(type), layer);
    }

    const std::vector<fmp::Bytes> series = call_series();
    for (size_t i = 0; i < series.size(); ++i)
        write(dir / "calls", "steps" + std::to_string(i), series[i]);
    return 0;
} catch (const std::exception &e) {
    std::fprintf(stderr, "fuzz_seeds: %s\n", e.what());
    return 1;
}

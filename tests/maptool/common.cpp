// The helpers and maps that maptool's tests share: see common.h.
#include "common.h"

#include <allegro.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <stdexcept>

#include "harness/allegro.h"
#include "tilemap.h"

namespace maptool_test {

using harness::FakeScreen;

// ---- A work directory and the tool ---------------------------------------

bool exists(const std::string &path) {
    return std::filesystem::exists(path);
}

ToolRun run_tool(const Strings &args) {
    return harness::run_program(MAPTOOL, args);
}

bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

Strings lines_of(const std::string &text) {
    Strings lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Where each word of a line ends.
std::vector<size_t> word_ends(const std::string &line) {
    std::vector<size_t> ends;
    for (size_t k = 0; k < line.size(); ++k)
        if (line[k] != ' ' && (k + 1 == line.size() || line[k + 1] == ' ')) ends.push_back(k);
    return ends;
}

Strings words_of(const std::string &line) {
    Strings words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// ---- Reading JSON back -----------------------------------------------------

// One JSON document as the standard has it (valid UTF-8, nothing after the
// value), and besides: no key twice in an object, which a reader would
// silently take one of, and integers only, as the tool writes no fraction.
Json parse_json(const std::string &text) {
    std::vector<std::set<std::string>> keys;  // of each open object
    const auto check = [&keys](int, nlohmann::json::parse_event_t event, nlohmann::json &value) {
        using Event = nlohmann::json::parse_event_t;
        if (event == Event::object_start) keys.emplace_back();
        if (event == Event::object_end) keys.pop_back();
        if (event == Event::key && !keys.back().insert(value.get<std::string>()).second)
            throw std::runtime_error("invalid JSON: the key " + value.dump() + " twice");
        if (event == Event::value && value.is_number_float())
            throw std::runtime_error("invalid JSON: a fraction where integers are written");
        return true;
    };
    try {
        return Json(nlohmann::json::parse(text, check));
    } catch (const nlohmann::json::exception &e) {
        throw std::runtime_error(std::string("invalid JSON: ") + e.what());
    }
}

// ---- The maps --------------------------------------------------------------

// Colour number i: distinct for every i below 256, with components that
// survive the 6-bit palette exactly.
fmp::Rgb colour(int i) {
    return {static_cast<std::uint8_t>((i & 63) * 4), static_cast<std::uint8_t>(((i * 7) & 63) * 4),
            static_cast<std::uint8_t>(((i >> 2) & 63) * 4)};
}

// Palette indices of graphic g: graphic 0 is all index 0 (the empty block);
// the others have index 0 (transparent) at every fifth pixel, at places that
// differ from graphic to graphic.
std::vector<std::uint8_t> graphic_indices(int g) {
    std::vector<std::uint8_t> pixels;
    for (int p = 0; p < kBlockW * kBlockH; ++p)
        pixels.push_back(g == 0 || (p + g) % 5 == 0 ? 0 : std::uint8_t((g * 37 + p) % 254 + 1));
    return pixels;
}

std::vector<fmp::Rgb> palette() {
    std::vector<fmp::Rgb> colours;
    for (int i = 0; i < 256; ++i) colours.push_back(colour(i));
    return colours;
}

// The blocks cover every drawing rule: graphic 0 as background, see-through
// blocks with and without graphics, every foreground slot, a stack and both
// half-width flags.
const std::vector<fmp::Block> kBlocks = {
    {.bg = 0},
    {.bg = 1, .fg = 2},
    {.bg = 2,
     .fg = 3,
     .fg2 = 4,
     .fg3 = 5,
     .user1 = -7,
     .user2 = 100000,
     .user3 = 65535,
     .user4 = 2,
     .user5 = 255,
     .user6 = 3,
     .user7 = 9,
     .flags = fmp::kSeeThrough},
    {.bg = 3, .fg = 4, .fg2 = 6, .flags = fmp::kStackNext | fmp::kSolid},
    {.bg = 5, .fg = 1, .fg2 = 2, .flags = fmp::kLeftHalf},
    {.bg = 4, .fg = 5, .fg3 = 6, .flags = fmp::kRightHalf | fmp::kSeeThrough},
    {.bg = 0, .fg = 3, .user4 = 40000, .flags = fmp::kSeeThrough | 2 | 8},
};

// Cell -1 loops forward over blocks 1, 2, 5 every tick; cell -2 loops
// backward over them every second tick.
const std::vector<std::int64_t> kSequence = {1, 2, 5};
const std::vector<fmp::Anim> kAnims = {
    {.type = ANIM_LOOP_BACK, .delay = 1, .start = 0, .end = 3},
    {.type = ANIM_LOOP_FWD, .delay = 0, .start = 0, .end = 3},
};

const std::vector<int> kLayer0 = {
    1, 2,  3, 0,  4, 5,   //
    6, -1, 0, 1,  2, 3,   //
    4, 5,  6, -2, 0, 1,   //
    2, 3,  4, 5,  6, -1,  //
    0, 1,  2, 3,  4, 5,
};

std::vector<int> layer3() {
    std::vector<int> cells;
    for (int i = 0; i < kMapW * kMapH; ++i) cells.push_back(i * 5 % 7);
    return cells;
}

// The plain map: 8-bit graphics with a palette, layers 0 and 3.
fmp::Map level_map() {
    fmp::Map m;
    m.header.width = kMapW;
    m.header.height = kMapH;
    m.header.block_width = kBlockW;
    m.header.block_height = kBlockH;
    m.header.depth = 8;
    m.palette = palette();
    m.blocks = kBlocks;
    m.sequence = kSequence;
    m.anims = kAnims;
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int g = 0; g < kGraphics; ++g) pictures.push_back(graphic_indices(g));
    m.gfx = fmp::graphics8(pictures);
    m.novc = "1-2";
    m.layers[0] = kLayer0;
    m.layers[3] = layer3();
    return m;
}

// Odd rows shifted 4 right and 3 down.
fmp::Map staggered_map() {
    fmp::Map m = level_map();
    m.header.stagger_x = 4;
    m.header.stagger_y = 3;
    return m;
}

// The same pictures as 16-bit graphics, index 0 as the mask colour.
fmp::Map truecolour_map() {
    fmp::Map m = level_map();
    m.header.depth = 16;
    std::vector<std::vector<fmp::Rgb>> pictures;
    for (int g = 0; g < kGraphics; ++g) {
        std::vector<fmp::Rgb> picture;
        for (const std::uint8_t i : graphic_indices(g))
            picture.push_back(i == 0 ? fmp::Rgb{255, 0, 255} : colour(i));
        pictures.push_back(picture);
    }
    m.gfx = fmp::graphics(16, pictures);
    return m;
}

// A raw layer image: little-endian 16-bit cells.
fmp::Bytes layer_image(const std::vector<int> &cells) {
    fmp::Bytes bytes;
    for (const int c : cells) fmp::put16(bytes, c, true);
    return bytes;
}

// Where each chunk of a map lies: offset 12 for the first, then one after
// the other, 8 header bytes and the body each.
std::vector<ChunkPlace> chunk_places(const std::vector<fmp::Chunk> &chunks) {
    std::vector<ChunkPlace> places;
    long long offset = 12;
    for (const fmp::Chunk &c : chunks) {
        places.push_back({c.tag, offset, static_cast<long long>(c.body.size())});
        offset += 8 + static_cast<long long>(c.body.size());
    }
    return places;
}

// ---- Reading the text output --------------------------------------------

// The lines under the heading line that starts with `heading`, up to the
// next heading (a line that does not start with a space).
Strings section(const std::string &text, const std::string &heading) {
    Strings lines, all = lines_of(text);
    bool inside = false;
    for (const std::string &line : all) {
        if (!line.empty() && line[0] != ' ') {
            inside = line.rfind(heading, 0) == 0;
            continue;
        }
        if (inside) lines.push_back(line);
    }
    return lines;
}

// The value after `label` in a section: the rest of the line it starts.
std::string field(const Strings &lines, const std::string &label) {
    for (const std::string &line : lines) {
        const size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || line.compare(start, label.size(), label) != 0) continue;
        const size_t value = line.find_first_not_of(' ', start + label.size());
        if (value > start + label.size() + 1 && value != std::string::npos)
            return line.substr(value);
    }
    return "(no " + label + ")";
}

// ---- The module beside the tool -----------------------------------------

// What the module says about the map, loaded here.
std::string module_says(const std::string &path) {
    const FakeScreen screen(32);
    if (MapLoad(path.c_str()) == 0) return "sound";
    return MapErrorText();
}

fmp::Map without_animations() {
    fmp::Map m = level_map();
    m.anims.clear();
    m.sequence.clear();
    for (int &cell : m.layers[0]) cell = cell < 0 ? 1 : cell;
    return m;
}

}  // namespace maptool_test

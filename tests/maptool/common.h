// What maptool's tests share: a work directory for the maps and what the
// tool writes, the tool run as a subprocess, its text and JSON output read
// back strictly, the maps the tests give it (the plain, staggered and
// true-colour level) and what the module says of a map, loaded here.
//
// Every test writes its maps with the FMP writer into a fresh directory,
// runs the built tool (MAPTOOL) on them and checks its exit status, its
// output and the pictures it writes.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fmpwriter.h"
#include "harness/files.h"
#include "harness/process.h"

namespace maptool_test {

using Strings = std::vector<std::string>;

// ---- A work directory ------------------------------------------------------

// A temporary directory that the maps and the tool's output go into.
class WorkDir {
  public:
    std::string path(const std::string &name) const { return dir_.path(name); }
    std::string write(const std::string &name, const fmp::Bytes &bytes) const {
        const std::string p = path(name);
        if (!fmp::write_file(p, bytes)) throw std::runtime_error("cannot write " + p);
        return p;
    }
    std::string write(const std::string &name, const fmp::Map &map) const {
        return write(name, map.build());
    }
    std::string write_text(const std::string &name, const std::string &text) const {
        return write(name, fmp::Bytes(text.begin(), text.end()));
    }

  private:
    harness::TempDir dir_{"maptool-test"};
};

bool exists(const std::string &path);

// ---- Running the tool and reading its text ---------------------------------

using ToolRun = harness::ProgramRun;
ToolRun run_tool(const Strings &args);

bool contains(const std::string &text, const std::string &part);
Strings lines_of(const std::string &text);
std::vector<size_t> word_ends(const std::string &line);  // where each word of a line ends
Strings words_of(const std::string &line);

// The lines under the heading line that starts with `heading`, up to the
// next heading; the value after `label` in such lines.
Strings section(const std::string &text, const std::string &heading);
std::string field(const Strings &lines, const std::string &label);

// ---- Reading JSON back -------------------------------------------------------

// A parsed document, read strictly: a missing key, an item past the end or
// a value of another kind than asked for throws.
class Json {
  public:
    explicit Json(nlohmann::json value) : value_(std::move(value)) {}

    Json operator[](const std::string &key) const { return Json(value_.at(key)); }
    Json operator[](size_t i) const { return Json(value_.at(i)); }
    long long integer() const {
        // get<> would take a boolean as a number, too
        if (!value_.is_number_integer())
            throw std::runtime_error("a JSON value that is no integer");
        return value_.get<long long>();
    }
    std::string str() const { return value_.get<std::string>(); }
    bool boolean() const { return value_.get<bool>(); }
    bool is_null() const { return value_.is_null(); }
    std::vector<Json> items() const {
        const auto &array = value_.get_ref<const nlohmann::json::array_t &>();
        return std::vector<Json>(array.begin(), array.end());
    }

  private:
    nlohmann::json value_;
};

// One document, strictly: no key twice in an object, integers only.  Throws
// std::runtime_error for anything else.
Json parse_json(const std::string &text);

// ---- The maps ----------------------------------------------------------------

constexpr int kBlockW = 8, kBlockH = 6;  // wider than high, so that the axes cannot mix
constexpr int kMapW = 6, kMapH = 5;
constexpr int kGraphics = 7;

fmp::Rgb colour(int i);  // colour number i, distinct for every i below 256
std::vector<std::uint8_t> graphic_indices(int g);  // palette indices of graphic g
std::vector<fmp::Rgb> palette();                   // colours 0 to 255

extern const std::vector<fmp::Block> kBlocks;
extern const std::vector<std::int64_t> kSequence;
extern const std::vector<fmp::Anim> kAnims;
extern const std::vector<int> kLayer0;
std::vector<int> layer3();

fmp::Map level_map();           // 8-bit graphics with a palette, layers 0 and 3
fmp::Map staggered_map();       // the same with odd rows shifted
fmp::Map truecolour_map();      // the same pictures as 16-bit graphics
fmp::Map without_animations();  // the level with no animations, none used
fmp::Bytes layer_image(const std::vector<int> &cells);  // a raw layer image

// Where each chunk of a map lies: offset 12 for the first, then one after
// the other, 8 header bytes and the body each.
struct ChunkPlace {
    std::string tag;
    long long offset, length;
};
std::vector<ChunkPlace> chunk_places(const std::vector<fmp::Chunk> &chunks);

// ---- The module beside the tool ----------------------------------------------

// What the module says about the map at `path`: "sound", or its error text.
std::string module_says(const std::string &path);

}  // namespace maptool_test

// The Tiled bridge through its C interface alone, linked with the reader and
// no Allegro: an export and the import of what it wrote, the summary and
// warnings given to the report, and each failure's code and sentence with
// no file left behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fmp.h"
#include "fmp_tiled.h"
#include "fmpwriter.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// A directory of the test's own, removed afterwards.
class Scratch {
  public:
    // mkdtemp fills in the six X in place, so the pattern is a mutable string whose buffer becomes
    // the real name. A constructor cannot use ASSERT, hence the abort when no directory can be
    // made.
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "tiled-library-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir_ = pattern;
    }
    ~Scratch() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string path(const std::string &name) const { return (dir_ / name).string(); }
    // Directory order is unspecified, so the names are sorted for comparison with fixed lists.
    // Expected lists must be in byte order: '-' sorts before '.', which puts m-blocks.png ahead of
    // m.tmx. Subdirectories are listed by name but not entered.
    Strings files() const {
        Strings names;
        for (const auto &entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    fs::path dir_;
};

// What the report heard.
struct Heard {
    Strings warnings, summaries;
    // The lambdas capture nothing, so they convert to plain C function pointers, and the object
    // travels as the context pointer. The Heard must therefore stay at its address for as long as
    // the returned report is used. Each text is copied into a string during the call.
    fmp_tiled_report report() {
        return {[](void *c, const char *t) { static_cast<Heard *>(c)->warnings.push_back(t); },
                [](void *c, const char *t) { static_cast<Heard *>(c)->summaries.push_back(t); },
                this};
    }
};

// unique_ptr skips the deleter for a null pointer, so a failed open does not reach fmp_close.
struct MapCloser {
    void operator()(fmp_map *map) const { fmp_close(map); }
};
using OpenMap = std::unique_ptr<fmp_map, MapCloser>;

// A 3 x 2 map of 24-bit 4 x 4 graphics, a looping and a run-once animation.
OpenMap small_map() {
    fmp::Map m;
    m.header.width = 3, m.header.height = 2;
    m.header.block_width = m.header.block_height = 4;
    m.header.depth = 24;
    std::vector<std::vector<fmp::Rgb>> pictures(3);
    // Sixteen pixels fill one 4 x 4 graphic. Red is 0, 80 or 160 by graphic, so the three pictures
    // differ from one another, and green climbs to 135 within each, so all values fit a byte.
    for (int g = 0; g < 3; ++g)
        for (int i = 0; i < 16; ++i)
            pictures[std::size_t(g)].push_back({std::uint8_t(80 * g), std::uint8_t(i * 9), 40});
    m.gfx = fmp::graphics(24, pictures);
    // Block 1 is the one the round trip looks for: graphic 1 behind, graphic 2 in front, user1 set
    // to 5.
    m.blocks = {{0}, {1, 2, 0, 0, 5}, {2}};
    m.sequence = {1, 2};
    // Both animations run from 0 to 2, covering the two entries of the sequence.
    fmp::Anim loop, once;
    loop.type = 1, loop.delay = 2, loop.start = 0, loop.end = 2;
    once.type = 3, once.delay = 1, once.start = 0, once.end = 2;
    m.anims = {loop, once};
    // Cells go row by row: 0, 1, 2 on top, then -1, -2, 1. Negative cells name animations counted
    // back from the end of the list, so -1 is the run-once one, which the export's warning calls
    // animation 1.
    m.layers[0] = {0, 1, 2, -1, -2, 1};
    // These bytes are gone once the function returns while the map lives on, so the tests rely on
    // the opened map keeping no pointer into them.
    const fmp::Bytes bytes = m.build();
    fmp_error error;
    OpenMap map(fmp_open_memory(bytes.data(), bytes.size(), &error));
    // ASSERT needs a function returning void, so a failed open is recorded here and the null map
    // still goes back to the caller.
    EXPECT_TRUE(map) << error.text;
    return map;
}

TEST(TiledLibrary, ExportsAndImportsBack) {
    const Scratch dir;
    const OpenMap map = small_map();
    Heard heard;
    const fmp_tiled_report report = heard.report();
    fmp_tiled_error error;
    ASSERT_EQ(
        fmp_tiled_export(map.get(), dir.path("m.tmx").c_str(), FMP_TILED_ZLIB, &report, &error), 0)
        << error.text;
    // The struct was not initialised above, so these two checks show that success also fills it
    // in.
    EXPECT_EQ(error.code, FMP_TILED_ERR_NONE);
    EXPECT_STREQ(error.text, "");
    EXPECT_EQ(dir.files(), (Strings{"m-blocks.png", "m-graphics.png", "m.tmx"}));
    // One FMP layer becomes four tile layers, for bg, fg, fg2 and fg3.
    EXPECT_EQ(heard.summaries,
              Strings{dir.path("m.tmx") + ": 3 x 2 cells in 4 tile layers, " + "tilesets " +
                      dir.path("m-blocks.png") + " and " + dir.path("m-graphics.png")});
    // Exactly one warning: the looping animation must not cause any.
    ASSERT_EQ(heard.warnings.size(), 1u);
    EXPECT_NE(heard.warnings[0].find("animation 1 (cell -1) runs once"), std::string::npos);

    // A second listener keeps the import's messages apart from those of the export.
    Heard back;
    const fmp_tiled_report back_report = back.report();
    void *data = nullptr;
    std::size_t size = 0;
    ASSERT_EQ(
        fmp_tiled_import_memory(dir.path("m.tmx").c_str(), &data, &size, &back_report, &error), 0)
        << error.text;
    // The buffer belongs to the caller and must go back through fmp_tiled_free. Taking ownership
    // before the next ASSERT releases it on an early return too, and being declared before the
    // imported map it is freed after that map is closed.
    const std::unique_ptr<void, void (*)(void *)> owned(data, fmp_tiled_free);
    fmp_error open_error;
    const OpenMap imported(fmp_open_memory(data, size, &open_error));
    ASSERT_TRUE(imported) << open_error.text;
    const fmp_header *h = fmp_get_header(imported.get());
    EXPECT_EQ(h->width, 3);
    EXPECT_EQ(h->height, 2);
    int anims = 0;
    fmp_get_anims(imported.get(), &anims);
    EXPECT_EQ(anims, 2);
    // Cell (1, 0) shows block 1 in both: graphic 1 under graphic 2, user1 5.
    const fmp_block &b =
        fmp_get_blocks(imported.get(), nullptr)[fmp_get_cell(imported.get(), 0, 1, 0)];
    EXPECT_EQ(b.user1, 5);
    EXPECT_NE(b.fg, 0);
    ASSERT_EQ(back.summaries.size(), 1u);
    // rfind with position 0 can match only at the front, which makes this a starts-with test; the
    // rest of the summary is left open. The four tile layers have become one layer again.
    EXPECT_EQ(back.summaries[0].rfind(dir.path("m.tmx") + ": 3 x 2 cells, 1 layer, ", 0), 0u)
        << back.summaries[0];
    // The import to memory adds no file to the directory.
    EXPECT_EQ(dir.files(), (Strings{"m-blocks.png", "m-graphics.png", "m.tmx"}));
}

TEST(TiledLibrary, ImportsToAFileWholeOrNotAtAll) {
    const Scratch dir;
    const OpenMap map = small_map();
    fmp_tiled_error error;
    ASSERT_EQ(
        fmp_tiled_export(map.get(), dir.path("m.tmx").c_str(), FMP_TILED_CSV, nullptr, &error), 0)
        << error.text;
    ASSERT_EQ(fmp_tiled_import_file(dir.path("m.tmx").c_str(), dir.path("m.fmp").c_str(), nullptr,
                                    &error),
              0)
        << error.text;
    fmp_error open_error;
    // The temporary OpenMap closes the file's map again at the end of the statement.
    EXPECT_TRUE(OpenMap(fmp_open_file(dir.path("m.fmp").c_str(), &open_error))) << open_error.text;

    // A map that cannot be imported leaves the file written before as it was.
    std::ofstream(dir.path("bad.tmx")) << "not a map";
    const auto before = fs::file_size(dir.path("m.fmp"));
    EXPECT_EQ(fmp_tiled_import_file(dir.path("bad.tmx").c_str(), dir.path("m.fmp").c_str(), nullptr,
                                    &error),
              -1);
    EXPECT_EQ(error.code, FMP_TILED_ERR_CONTENT);
    EXPECT_EQ(fs::file_size(dir.path("m.fmp")), before);
    // bad.tmx and m.fmp are the test's own additions; a leftover partial output would show up here
    // as an extra name.
    EXPECT_EQ(dir.files(),
              (Strings{"bad.tmx", "m-blocks.png", "m-graphics.png", "m.fmp", "m.tmx"}));
}

struct Failing {
    const char *name;
    int code;
    std::string text;  // the whole sentence; "DIR/" stands for the test's directory
};

// Path joining with an empty name ends in a separator, so "DIR/m.xml" turns into the scratch path
// followed by "/m.xml". Each search starts from the front again, so the directory's own path must
// not contain the marker.
std::string in_dir(std::string text, const Scratch &dir) {
    for (std::size_t at; (at = text.find("DIR/")) != std::string::npos;)
        text.replace(at, 4, dir.path(""));
    return text;
}

TEST(TiledLibrary, SaysWhyAnExportFails) {
    const Scratch dir;
    const OpenMap map = small_map();
    // The stream is a temporary, closed at the end of the statement, so the content is on disk
    // before any call. This file must be the sole one left after the failures.
    std::ofstream(dir.path("taken.tmx")) << "kept";
    const std::string out = dir.path("m.tmx");
    const auto call = [&](const fmp_map *m, const std::string &path, int encoding,
                          fmp_tiled_error &error) {
        return fmp_tiled_export(m, path.c_str(), encoding, nullptr, &error);
    };
    struct Case {
        const char *name;
        const fmp_map *map;
        std::string path;
        int encoding;
        int code;
        std::string text;  // "DIR/" stands for the test's directory
    };
    // The first four are refused for their arguments. A bare ".tmx" has the ending but no name
    // before it, and gets the same sentence. The last has valid arguments and fails at writing, so
    // its sentence carries the system's reason.
    const std::vector<Case> cases = {
        {"no map", nullptr, out, FMP_TILED_CSV, FMP_TILED_ERR_USAGE, "the map is NULL"},
        {"not .tmx", map.get(), dir.path("m.xml"), FMP_TILED_CSV, FMP_TILED_ERR_USAGE,
         "the map to write, \"DIR/m.xml\", must end in .tmx"},
        {"only .tmx", map.get(), ".tmx", FMP_TILED_CSV, FMP_TILED_ERR_USAGE,
         "the map to write, \".tmx\", must end in .tmx"},
        {"encoding", map.get(), out, 5, FMP_TILED_ERR_USAGE,
         "the layer encoding 5 is none of csv, base64, zlib, gzip, zstd"},
        {"no directory", map.get(), dir.path("none/m.tmx"), FMP_TILED_CSV, FMP_TILED_ERR_WRITE,
         "DIR/none/m.tmx: cannot be written: No such file or directory"},
    };
    for (const Case &c : cases) {
        fmp_tiled_error error;
        EXPECT_EQ(call(c.map, c.path, c.encoding, error), -1) << c.name;
        EXPECT_EQ(error.code, c.code) << c.name;
        // The expected side is a std::string, so this compares characters and not pointers.
        EXPECT_EQ(error.text, in_dir(c.text, dir)) << c.name;
    }
    EXPECT_EQ(dir.files(), Strings{"taken.tmx"});
    // The same path now succeeds, with both the report and the error left out, which the interface
    // allows.
    EXPECT_EQ(fmp_tiled_export(map.get(), out.c_str(), FMP_TILED_CSV, nullptr, nullptr), 0);
}

TEST(TiledLibrary, SaysWhyAnImportFails) {
    const Scratch dir;
    std::ofstream(dir.path("notes.tmx")) << "notes";
    std::ofstream(dir.path("wrong.tmx")) << "<tileset/>";
    // A directory bearing a map's name has to fail at opening, with a different reason from that
    // of a missing file.
    fs::create_directory(dir.path("maps.tmx"));
    const std::vector<Failing> cases = {
        {"missing", FMP_TILED_ERR_OPEN,
         "DIR/none.tmx: cannot open the file: No such file or directory"},
        {"directory", FMP_TILED_ERR_OPEN, "DIR/maps.tmx: cannot open the file: Is a directory"},
        {"not Tiled", FMP_TILED_ERR_CONTENT,
         "DIR/notes.tmx: neither a TMX map (XML) nor a JSON map"},
    };
    // Paired with the cases by index, so both lists must keep the same order and length.
    const Strings inputs = {"none.tmx", "maps.tmx", "notes.tmx"};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        fmp_tiled_error error;
        // Both outputs start with values that are not empty, so the checks below can tell that a
        // failed call resets them.
        void *data = &error;
        std::size_t size = 1;
        EXPECT_EQ(
            fmp_tiled_import_memory(dir.path(inputs[i]).c_str(), &data, &size, nullptr, &error),
            -1);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(error.code, cases[i].code) << cases[i].name;
        EXPECT_EQ(error.text, in_dir(cases[i].text, dir)) << cases[i].name;
        EXPECT_EQ(fmp_tiled_import_file(dir.path(inputs[i]).c_str(), dir.path("out.fmp").c_str(),
                                        nullptr, &error),
                  -1);
        EXPECT_EQ(error.text, in_dir(cases[i].text, dir)) << cases[i].name;
    }
    fmp_tiled_error error;
    EXPECT_EQ(fmp_tiled_import_file(nullptr, dir.path("out.fmp").c_str(), nullptr, &error), -1);
    EXPECT_EQ(error.code, FMP_TILED_ERR_USAGE);
    // The input is also unusable as a map, yet the missing output path is what gets reported.
    EXPECT_EQ(fmp_tiled_import_file(dir.path("wrong.tmx").c_str(), nullptr, nullptr, &error), -1);
    EXPECT_EQ(error.code, FMP_TILED_ERR_USAGE);
    EXPECT_STREQ(error.text, "the FMP map's path is NULL");
    // No out.fmp in the list: none of the failed imports created it.
    EXPECT_EQ(dir.files(), (Strings{"maps.tmx", "notes.tmx", "wrong.tmx"}));
}

// The export shows only layer 0's bg and fg in Tiled and marks the fg2 and
// fg3 layers it hides: imported again they come back; without the mark they
// are left out with a warning each, unless the flag keeps them.
TEST(TiledLibrary, ImportFlagsKeepHiddenLayers) {
    const Scratch dir;
    const OpenMap map = small_map();
    fmp_tiled_error error;
    ASSERT_EQ(
        fmp_tiled_export(map.get(), dir.path("m.tmx").c_str(), FMP_TILED_CSV, nullptr, &error), 0)
        << error.text;
    // Picks out just the warnings about layers left out, so other warnings of the import do not
    // disturb the comparisons.
    const auto hidden = [&](const Heard &heard) {
        Strings found;
        for (const std::string &w : heard.warnings)
            if (w.find("hidden in Tiled, left out") != std::string::npos) found.push_back(w);
        return found;
    };
    // The export marks the layers it hides to be kept: none is left out.
    Heard marked;
    const fmp_tiled_report marked_report = marked.report();
    ASSERT_EQ(fmp_tiled_import_file_with(dir.path("m.tmx").c_str(), dir.path("m.fmp").c_str(), 0,
                                         &marked_report, &error),
              0)
        << error.text;
    EXPECT_EQ(hidden(marked), Strings{});
    // Without the marks they are hidden as any layer a designer hides.
    std::string text;
    {
        std::ifstream in(dir.path("m.tmx"));
        // The stream-buffer iterators read the whole file, white space included; the empty braces
        // stand for the end of the stream.
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string mark = "<property name=\"fmp_kept_hidden\" type=\"bool\" value=\"true\" />";
    // The mark is matched character for character. If the export spelled it differently, the loop
    // below would remove nothing, so the test stops here and prints the map.
    ASSERT_NE(text.find(mark), std::string::npos) << text;
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.erase(at, mark.size());
    const std::string tmx = dir.path("unmarked.tmx");
    std::ofstream(tmx) << text;
    for (const unsigned flags : {0u, unsigned(FMP_TILED_KEEP_HIDDEN)}) {
        Heard heard;
        const fmp_tiled_report report = heard.report();
        void *data = nullptr;
        std::size_t size = 0;
        ASSERT_EQ(fmp_tiled_import_memory_with(tmx.c_str(), flags, &data, &size, &report, &error),
                  0)
            << error.text;
        // Only the warnings matter here, and Heard holds its own copies of them.
        fmp_tiled_free(data);
        EXPECT_EQ(hidden(heard), flags ? Strings{}
                                       : (Strings{tmx + ": layer \"layer 0 fg2\": hidden in Tiled, "
                                                        "left out",
                                                  tmx + ": layer \"layer 0 fg3\": hidden in Tiled, "
                                                        "left out"}))
            << flags;
        Heard to_file;
        const fmp_tiled_report file_report = to_file.report();
        ASSERT_EQ(fmp_tiled_import_file_with(tmx.c_str(), dir.path("m.fmp").c_str(), flags,
                                             &file_report, &error),
                  0)
            << error.text;
        // Importing to a file must give the same warnings as importing to memory under the same
        // flags.
        EXPECT_EQ(hidden(to_file), hidden(heard)) << flags;
    }
    // A flag this library does not know is refused, not dropped.
    void *data = &error;
    std::size_t size = 1;
    // The shift moves the higher of the known flags onto a bit that neither uses, so the value
    // holds at least one unknown flag.
    const unsigned unknown = (FMP_TILED_KEEP_HIDDEN | FMP_TILED_EXACT) << 1;
    EXPECT_EQ(fmp_tiled_import_memory_with(tmx.c_str(), unknown, &data, &size, nullptr, &error),
              -1);
    EXPECT_EQ(error.code, FMP_TILED_ERR_USAGE);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    // The loop above wrote this file; with it removed, the last check proves that the refused call
    // created none. A known flag combined with an unknown one is refused as a whole.
    fs::remove(dir.path("m.fmp"));
    EXPECT_EQ(fmp_tiled_import_file_with(tmx.c_str(), dir.path("m.fmp").c_str(),
                                         FMP_TILED_KEEP_HIDDEN | 8u, nullptr, &error),
              -1);
    EXPECT_EQ(error.code, FMP_TILED_ERR_USAGE);
    EXPECT_FALSE(fs::exists(dir.path("m.fmp")));
}

TEST(TiledLibrary, NamesTheEncodings) {
    // Names match in lower case only; "CSV", the empty name and NULL all give -1.
    const std::vector<std::pair<const char *, int>> names = {{"csv", FMP_TILED_CSV},
                                                             {"base64", FMP_TILED_BASE64},
                                                             {"zlib", FMP_TILED_ZLIB},
                                                             {"gzip", FMP_TILED_GZIP},
                                                             {"zstd", FMP_TILED_ZSTD},
                                                             {"CSV", -1},
                                                             {"", -1},
                                                             {nullptr, -1}};
    for (const auto &[name, encoding] : names)
        EXPECT_EQ(fmp_tiled_encoding_named(name), encoding) << (name ? name : "NULL");
    fmp_tiled_error error;
    // The path check can be called on its own, without a map, and gives the same sentence as the
    // export does for a wrong ending.
    EXPECT_EQ(fmp_tiled_check_tmx_path("a.tmx", &error), 0);
    EXPECT_EQ(fmp_tiled_check_tmx_path("a.tmj", &error), -1);
    EXPECT_EQ(error.code, FMP_TILED_ERR_USAGE);
    EXPECT_STREQ(error.text, "the map to write, \"a.tmj\", must end in .tmx");
}

}  // namespace

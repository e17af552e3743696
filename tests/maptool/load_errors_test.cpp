// What a user is told when a map does not load: one sentence that says what
// failed and why (the system's reason for a file that does not open), the
// same from the module (MapErrorText), the reader (fmp_error) and every
// maptool command, which name the file once before it and never the code.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fmp.h"
#include "fmpwriter.h"
#include "harness/allegro.h"
#include "harness/files.h"
#include "harness/process.h"
#include "tilemap.h"

namespace {

using harness::ProgramRun;
using Strings = std::vector<std::string>;

fmp::Map small_map() {
    fmp::Map m;
    m.header.width = 2;
    m.header.height = 1;
    m.header.block_width = 1;
    m.header.block_height = 1;
    m.header.depth = 24;
    m.gfx = fmp::graphics(24, {{{0, 0, 0}}, {{40, 80, 120}}});
    m.blocks = {fmp::Block{.bg = 0}, fmp::Block{.bg = 1}};
    m.layers[0] = {0, 1};
    return m;
}

std::string write(const harness::TempDir &dir, const std::string &name, const fmp::Bytes &bytes) {
    EXPECT_TRUE(fmp::write_file(dir.path(name), bytes)) << name;
    return dir.path(name);
}

fmp::Bytes text_bytes(const std::string &text) {
    return fmp::Bytes(text.begin(), text.end());
}

std::string not_a_map() {
    return "not an FMP map: the file does not begin with \"FORM\", a length and \"FMAP\"";
}

std::string cannot_open(int error_number) {
    return std::string("cannot open the file: ") + std::strerror(error_number);
}

struct LoadError {
    std::string name;
    std::function<std::string(const harness::TempDir &)> make;  // the path to load
    int code;                                                   // maperror, and the reader's code
    std::string text;  // MapErrorText, and the reader's text
    bool opens;        // the file opens (commands that read other formats read it)
};

void PrintTo(const LoadError &e, std::ostream *os) {
    *os << e.name;
}

const std::vector<LoadError> &load_errors() {
    static const fmp::Bytes map = small_map().build();
    static const std::vector<LoadError> cases = {
        {"EmptyFile", [](const harness::TempDir &d) { return write(d, "empty.fmp", {}); },
         MAPERR_READ, "not an FMP map: the file is empty", true},
        {"PngPicture",
         [](const harness::TempDir &d) {
             return write(d, "picture.fmp",
                          text_bytes(std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01", 20)));
         },
         MAPERR_READ, not_a_map(), true},
        {"TextFile",
         [](const harness::TempDir &d) {
             return write(d, "notes.fmp", text_bytes("level 1: the caves\n"));
         },
         MAPERR_READ, not_a_map(), true},
        {"ShorterThanTheContainerHeader",
         [](const harness::TempDir &d) {
             return write(d, "short.fmp", fmp::Bytes(map.begin(), map.begin() + 6));
         },
         MAPERR_READ, not_a_map(), true},
        {"HeaderCutShort",
         [](const harness::TempDir &d) {
             return write(d, "cut.fmp", fmp::Bytes(map.begin(), map.begin() + 12 + 8 + 10));
         },
         MAPERR_READ,
         "cut short in chunk \"MPHD\" at byte 12: the file ends inside its body, after 10 of the " +
             std::to_string(small_map().header.size) + " bytes it announces",
         true},
        {"Directory",
         [](const harness::TempDir &d) {
             std::filesystem::create_directory(d.path("maps.fmp"));
             return d.path("maps.fmp");
         },
         MAPERR_OPEN, cannot_open(EISDIR), false},
        {"MissingFile", [](const harness::TempDir &d) { return d.path("none.fmp"); }, MAPERR_OPEN,
         cannot_open(ENOENT), false},
        {"UnreadableFile",
         [](const harness::TempDir &d) {
             const std::string path = write(d, "locked.fmp", map);
             EXPECT_EQ(chmod(path.c_str(), 0), 0);
             return path;
         },
         MAPERR_OPEN, cannot_open(EACCES), false},
    };
    return cases;
}

class LoadErrors : public ::testing::TestWithParam<LoadError> {
  protected:
    void SetUp() override {
        if (GetParam().name == "UnreadableFile" && geteuid() == 0)
            GTEST_SKIP() << "root reads a file of mode 000: it cannot be made unreadable here";
    }
};

TEST_P(LoadErrors, TheModuleAndTheReaderSayTheSame) {
    const LoadError &e = GetParam();
    const harness::TempDir dir("load-errors-test");
    const std::string path = e.make(dir);
    {
        const harness::FakeScreen screen(32);
        EXPECT_EQ(MapLoad(path.c_str()), -1);
        EXPECT_EQ(maperror, e.code);
        EXPECT_EQ(MapErrorText(), e.text);
        MapFreeMem();
    }
    fmp_error error;
    EXPECT_EQ(fmp_open_file(path.c_str(), &error), nullptr);
    EXPECT_EQ(error.code, e.code);
    EXPECT_EQ(error.text, e.text);
}

ProgramRun maptool(const Strings &args) {
    return harness::run_program(MAPTOOL, args);
}

// Every command that loads a map fails on it with the file, then the
// module's sentence; check says so on stdout, one line per map.
TEST_P(LoadErrors, EveryMaptoolCommandNamesTheFileOnceThenTheSentence) {
    const LoadError &e = GetParam();
    const harness::TempDir dir("load-errors-test");
    const std::string path = e.make(dir);
    const ProgramRun check = maptool({"check", path});
    EXPECT_EQ(check.status, 1) << check;
    EXPECT_EQ(check.out, path + ": " + e.text + "\n");
    EXPECT_EQ(check.err, "");
    const std::vector<Strings> commands = {{"info", path},
                                           {"render", path, "-o", dir.path("out.png")},
                                           {"cells", path},
                                           {"blocks", path},
                                           {"export", path, dir.path("out.tmx")}};
    for (const Strings &args : commands) {
        const ProgramRun run = maptool(args);
        EXPECT_EQ(run.status, 1) << args[0] << "\n" << run;
        EXPECT_EQ(run.err, "maptool " + args[0] + ": " + path + ": " + e.text + "\n") << run;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path("out.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.path("out.tmx")));
}

// A file that opens is described all the same, the code a field of its
// own; one that does not open has nothing to describe.
TEST_P(LoadErrors, InfoKeepsTheCodeBesideTheSentence) {
    const LoadError &e = GetParam();
    const harness::TempDir dir("load-errors-test");
    const std::string path = e.make(dir);
    const ProgramRun run = maptool({"info", path, "--json"});
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_EQ(run.err, "maptool info: " + path + ": " + e.text + "\n") << run;
    if (!e.opens) {
        EXPECT_EQ(run.out, "");
        return;
    }
    const nlohmann::json load = nlohmann::json::parse(run.out).at("load");
    EXPECT_EQ(load.at("ok"), false);
    EXPECT_EQ(load.at("error"), e.code);
    EXPECT_EQ(load.at("error_name"), "MAPERR_READ");  // the code of every file here that opens
    EXPECT_EQ(load.at("message"), e.text);
}

// The import reads Tiled's maps, not FMP: a file that does not open fails
// there alike; one that opens is no Tiled map.
TEST_P(LoadErrors, TheImportFailsAlikeOnAFileThatDoesNotOpen) {
    const LoadError &e = GetParam();
    const harness::TempDir dir("load-errors-test");
    const std::string path = e.make(dir);
    const ProgramRun run = maptool({"import", path, dir.path("out.fmp")});
    EXPECT_EQ(run.status, 1) << run;
    const std::string says = e.opens ? "neither a TMX map (XML) nor a JSON map" : e.text;
    EXPECT_EQ(run.err, "maptool import: " + path + ": " + says + "\n") << run;
    EXPECT_FALSE(std::filesystem::exists(dir.path("out.fmp")));
}

INSTANTIATE_TEST_SUITE_P(Files, LoadErrors, ::testing::ValuesIn(load_errors()),
                         [](const auto &info) { return info.param.name; });

}  // namespace

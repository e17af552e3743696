// maptool check: each broken map named with what is wrong, and the exit
// status.
#include "common.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tilemap.h"

namespace maptool_test {
namespace {

// One case of the table: how to make the file, and what the module and the tool must say about it.
struct BrokenMap {
    // Only labels failure messages; the file names are the same for all cases.
    std::string name;
    std::function<fmp::Bytes()> bytes;  // null: no file at all
    std::string error;                  // the maperror name
    Strings parts;                      // what the message must say: chunk, limit
};

// Each case that edits a map starts from a fresh sound one and alters what its name tells, so the
// expected message can be traced to that change. The bytes are built when the test calls the
// function, not when the table is made.
std::vector<BrokenMap> broken_maps() {
    // The change is captured by value because the returned function outlives this call and its
    // parameter.
    auto changed = [](std::function<void(fmp::Map &)> change) {
        return [change] {
            fmp::Map m = level_map();
            change(m);
            return m.build();
        };
    };
    // The same from a map without animation records or sequence, whose negative cells have become
    // block 1. It suits cases that add their own ANDT or BODY chunk, as no cell refers to an
    // animation.
    auto changed_plain = [](std::function<void(fmp::Map &)> change) {
        return [change] {
            fmp::Map m = without_animations();
            change(m);
            return m.build();
        };
    };
    // The byte offsets follow from chunks lying end to end: CMAP at 58 with 8 header bytes and 256
    // * 3 = 768 bytes of palette puts BKDT at 834. A change to the size or order of the chunks in
    // level_map moves them. The short palette is counted in bytes as well: 200 colours are 600.
    return {
        {"records shorter than 32 bytes",
         changed([](fmp::Map &m) { m.header.block_rec_size = 16; }),
         "MAPERR_READ",
         {"in chunk \"BKDT\" at byte 834: ", "block records of 16 bytes, at least 32"}},
        {"a short palette",
         changed([](fmp::Map &m) { m.palette.resize(200); }),
         "MAPERR_READ",
         {"in chunk \"CMAP\" at byte 58: ", "a palette of 600 bytes, 768 are needed"}},
        {"a header that ends inside a field",
         changed([](fmp::Map &m) { m.header.size = 33; }),
         "MAPERR_READ",
         {"in chunk \"MPHD\" at byte 12: ", "a header of 33 bytes ends inside a field"}},
        {"version 2",
         changed([](fmp::Map &m) { m.header.version = 2; }),
         "MAPERR_VERSION",
         {"\"MPHD\"", "version 2, only 0 and 1 are known"}},
        {"map type 4",
         changed([](fmp::Map &m) { m.header.map_type = 4; }),
         "MAPERR_VERSION",
         {"\"MPHD\"", "map type 4, only 0 to 3 are known"}},
        {"a cell naming block 40",
         changed([](fmp::Map &m) { m.layers[3][7] = 40; }),
         "MAPERR_READ",
         {"cell 7 of layer 3 shows block 40", "7 block records"}},
        {"a cell naming animation -3",
         changed([](fmp::Map &m) { m.layers[0][2] = -3; }),
         "MAPERR_READ",
         {"cell 2 of layer 0 shows animation -3", "2 animation records"}},
        {"an animation past the sequence",
         changed([](fmp::Map &m) { m.anims[1].end = 5; }),
         "MAPERR_READ",
         {"animation -1 runs from position 0 to 5", "the sequence has 3 entries"}},
        {"animations without a terminator",
         changed_plain([](fmp::Map &m) {
             // Written as a raw chunk, since the map's own list of animations is empty here.
             m.extra.push_back({"ANDT", fmp::Bytes(16, 0)});
         }),
         "MAPERR_READ",
         {"in chunk \"ANDT\" at byte", "no terminator record in 16 bytes"}},
        {"a graphic out of range",
         changed([](fmp::Map &m) { m.blocks[4].fg2 = 9; }),
         "MAPERR_READ",
         {"block 4's", "graphic 9, the map has 7"}},
        {"a text without its zero",
         changed([](fmp::Map &m) {
             // The map's regular text is removed first, leaving the two characters below, with no
             // zero after them, as the text to be read.
             m.novc.clear();
             m.extra.push_back({"NOVC", {'1', '2'}});
         }),
         "MAPERR_READ",
         {"in chunk \"NOVC\" at byte", "the text of 2 bytes has no terminating zero"}},
        {"graphics cut short",
         changed([](fmp::Map &m) {
             // The header states 7 graphics while the data loses its end; 7 * 8 * 6 = 336 bytes
             // are needed.
             m.header.num_graphics = kGraphics;
             m.gfx.pop_back();
         }),
         "MAPERR_READ",
         {"7 graphics of 8 x 6 pixels at 8 bits need 336 bytes"}},
        {"8-bit graphics without a palette",
         changed([](fmp::Map &m) { m.palette.clear(); }),
         "MAPERR_READ",
         {"8-bit graphics without a palette cannot be shown at 32 bits"}},
        {"a run past the row's end",
         changed_plain([](fmp::Map &m) {
             // The cells of this map come from the run-coded BODY chunk added below, so both
             // ordinary layers are emptied.
             m.header.map_type = 2;
             m.layers[0].clear();
             m.layers[3].clear();
             fmp::Run run;
             run.kind = fmp::Run::kRepeat;
             // One more than the 6 cells of a row.
             run.count = 7;
             run.value = 1;
             // Copies kind and value, then takes a count of 6. With four such rows after the
             // faulty one the layer has its full 5 rows, so row 0 is the only thing wrong.
             fmp::Run row = run;  // the rows after it, whole
             row.count = kMapW;
             m.extra.push_back({"BODY", fmp::layer_runs({run, row, row, row, row}, false)});
         }),
         "MAPERR_READ",
         {"in chunk \"BODY\" at byte", "a run of 7 cells in row 0 passes the row's end"}},
        {"a file cut inside a body",
         [] {
             // The chunk sizes inside the file stay as they were; only the last 10 bytes are gone,
             // so the last chunk promises more than there is.
             const fmp::Bytes whole = level_map().build();
             return fmp::Bytes(whole.begin(), whole.end() - 10);
         },
         "MAPERR_READ",
         {"cut short in chunk", "the file ends inside its body"}},
        {"not a map",
         [] { return fmp::Bytes{'h', 'e', 'l', 'l', 'o', '\n'}; },
         "MAPERR_READ",
         {"not an FMP map: the file does not begin with \"FORM\""}},
        {"a missing file",
         nullptr,
         "MAPERR_OPEN",
         {"cannot open the file: No such file or directory"}},
    };
}

// Turns maperror into a name for the comparison. A code that is not listed makes at() throw, which
// fails the test, so a new code needs an entry here.
const std::map<int, std::string> kErrorNames = {
    {MAPERR_OUTOFMEM, "MAPERR_OUTOFMEM"}, {MAPERR_READ, "MAPERR_READ"},
    {MAPERR_OPEN, "MAPERR_OPEN"},         {MAPERR_NOSCREEN, "MAPERR_NOSCREEN"},
    {MAPERR_BITMAP, "MAPERR_BITMAP"},     {MAPERR_VERSION, "MAPERR_VERSION"},
};

TEST(MaptoolCheck, EachBrokenMapIsNamedWithWhatIsWrong) {
    for (const BrokenMap &b : broken_maps()) {
        // A new directory for each case: missing.fmp is really absent, and no file is left from
        // the case before.
        const WorkDir dir;
        const std::string path =
            b.bytes ? dir.write("broken.fmp", b.bytes()) : dir.path("missing.fmp");
        // Loads the file in this process, which also sets the maperror checked below; another load
        // in between would replace it.
        const std::string text = module_says(path);
        ASSERT_NE(text, "sound") << b.name;
        ASSERT_EQ(kErrorNames.at(maperror), b.error) << b.name << ": " << text;

        const ToolRun run = run_tool({"check", path});
        // The tool runs as a process of its own and so has to reach the same verdict
        // independently.
        EXPECT_EQ(run.status, 1) << b.name << "\n" << run;
        // The file once, then the module's sentence; not the code.
        EXPECT_EQ(run.out, path + ": " + text + "\n") << b.name;
        // The text above comes from the same module as the tool's, so both could be wrong alike;
        // these parts tie it to the actual defect.
        for (const std::string &part : b.parts)
            EXPECT_TRUE(contains(run.out, part)) << b.name << ": " << part << "\n" << run.out;
    }
}

TEST(MaptoolCheck, StatusIs0OnlyWhenEveryMapIsSound) {
    const WorkDir dir;
    const std::string level = dir.write("level.fmp", level_map());
    const std::string staggered = dir.write("staggered.fmp", staggered_map());
    const std::string truecolour = dir.write("truecolour.fmp", truecolour_map());
    fmp::Map broken = level_map();
    broken.header.version = 3;
    const std::string bad = dir.write("bad.fmp", broken);

    // Three sound maps of different kinds: plain, staggered and with 16-bit graphics. The report
    // must follow the order of the arguments.
    const ToolRun sound = run_tool({"check", level, staggered, truecolour});
    EXPECT_EQ(sound.status, 0) << sound;
    EXPECT_EQ(sound.out, level + ": sound\n" + staggered + ": sound\n" + truecolour + ": sound\n");
    EXPECT_EQ(sound.err, "");

    // The broken map stands in the middle: the tool must go on to the map after it, and that sound
    // one must not turn the status back to 0.
    const ToolRun mixed = run_tool({"check", level, bad, staggered});
    EXPECT_EQ(mixed.status, 1) << mixed;
    const Strings lines = lines_of(mixed.out);
    // Guards the indexing below, and shows that each map gets exactly one line.
    ASSERT_EQ(lines.size(), 3u) << mixed;
    EXPECT_EQ(lines[0], level + ": sound");
    EXPECT_EQ(lines[1], bad + ": " + module_says(bad));
    EXPECT_TRUE(contains(lines[1], "version 3, only 0 and 1 are known")) << lines[1];
    EXPECT_EQ(lines[2], staggered + ": sound");
}

// A map of 8-bit graphics without a palette shows at 8 bits only.
TEST(MaptoolCheck, TheDepthDecidesWhetherSomeMapsLoad) {
    const WorkDir dir;
    fmp::Map map = level_map();
    map.palette.clear();
    const std::string path = dir.write("nopalette.fmp", map);
    // At 8 bits the palette indices can be kept as they are, so the missing palette is no
    // obstacle.
    EXPECT_EQ(run_tool({"check", path, "--depth", "8"}).status, 0);
    // At these depths an index needs a palette to become a colour. The message has to name the
    // depth asked for, which shows that --depth reaches the loader.
    for (const char *depth : {"15", "16", "24", "32"}) {
        const ToolRun run = run_tool({"check", path, "--depth", depth});
        EXPECT_EQ(run.status, 1) << depth;
        EXPECT_TRUE(contains(run.out, std::string("cannot be shown at ") + depth + " bits"))
            << run.out;
    }
}

}  // namespace
}  // namespace maptool_test

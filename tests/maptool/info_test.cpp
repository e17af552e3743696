// maptool info: every chunk, header field and what loaded, as text and JSON,
// and broken containers reported as the module sees them.
#include "common.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "harness/allegro.h"
#include "harness/process.h"
#include "tilemap.h"

namespace maptool_test {
namespace {

using harness::FakeScreen;

TEST(MaptoolInfo, TextNamesEveryChunkHeaderFieldAndWhatLoaded) {
    const WorkDir dir;
    const fmp::Map map = level_map();
    const std::string path = dir.write("level.fmp", map);
    const ToolRun run = run_tool({"info", path});
    ASSERT_EQ(run.status, 0) << run;
    EXPECT_EQ(run.err, "");

    // The expected offsets are worked out from the writer's own chunk list, not from the tool's
    // output: the first chunk lies at 12 and each next one 8 bytes plus the body length further
    // on.
    const auto places = chunk_places(map.chunks());
    const Strings chunks = section(run.out, "chunks: ");
    // The section starts with a line of column titles, hence one line more than there are chunks.
    // It is an assert because the loop below indexes chunks[i + 1].
    ASSERT_EQ(chunks.size(), places.size() + 1) << run.out;
    EXPECT_EQ(words_of(chunks[0]), (Strings{"tag", "offset", "length"}));
    for (size_t i = 0; i < places.size(); ++i)
        EXPECT_EQ(words_of(chunks[i + 1]), (Strings{places[i].tag, std::to_string(places[i].offset),
                                                    std::to_string(places[i].length)}));
    EXPECT_TRUE(contains(run.out, "chunks: " + std::to_string(places.size()) + "\n"));
    // The form length counts what follows the tag "FORM" and the length field itself, so it is the
    // file size less 8.
    EXPECT_TRUE(contains(run.out, "container: \"FORM\", form length " +
                                      std::to_string(map.build().size() - 8) + ", \"FMAP\"\n"));

    const Strings header = section(run.out, "header: \"MPHD\", 38 bytes");
    // Labels and values as the text shows them. The gaps equal the block size here, so the blocks
    // lie edge to edge, and zero staggers mean that no row is shifted.
    const std::map<std::string, std::string> expected_header = {
        {"version", "1"},
        {"byte order", "big-endian (flag 0)"},
        {"map type", "1"},
        {"size", "6 x 5 blocks"},
        {"block size", "8 x 6 pixels"},
        {"depth", "8 bits"},
        {"record size", "32 bytes"},
        {"block records", "7"},
        {"graphics", "7"},
        {"gaps", "8 x 6 pixels"},
        {"staggers", "0 x 0 pixels"},
        {"click mask", "0"},
    };
    for (const auto &[label, value] : expected_header)
        EXPECT_EQ(field(header, label), value) << label << "\n" << run.out;

    // No --depth is given, so this heading also fixes 32 bits as the depth that info loads at by
    // default.
    const Strings load = section(run.out, "load at 32 bits: ok");
    EXPECT_EQ(field(load, "layers"), "2 (0, 3)") << run.out;
    EXPECT_EQ(field(load, "blocks"), "7");
    EXPECT_EQ(field(load, "graphics"), "7");
    EXPECT_EQ(field(load, "animations"), "2");
    EXPECT_EQ(field(load, "novc"), "\"1-2\"");
}

// A map of layer 0 alone has one layer: the line counts the layers before it
// names them.
TEST(MaptoolInfo, ALayerZeroAloneIsOneLayer) {
    // Emptying layer 3 leaves layer 0 as the only one. The text must then say "1 (0)", the count
    // before the list, and the JSON must give an array holding just 0.
    const WorkDir dir;
    fmp::Map map = level_map();
    map.layers[3].clear();
    const std::string path = dir.write("one-layer.fmp", map);
    const ToolRun run = run_tool({"info", path});
    ASSERT_EQ(run.status, 0) << run;
    EXPECT_EQ(field(section(run.out, "load at 32 bits: ok"), "layers"), "1 (0)") << run.out;
    const ToolRun json = run_tool({"info", path, "--json"});
    ASSERT_EQ(json.status, 0) << json;
    const Json doc = parse_json(json.out);
    ASSERT_EQ(doc["map"]["layers"].items().size(), 1u) << json.out;
    EXPECT_EQ(doc["map"]["layers"][0].integer(), 0);
}

TEST(MaptoolInfo, JsonHoldsTheSameFacts) {
    const WorkDir dir;
    fmp::Map map = staggered_map();
    // Byte order, click mask, staggers and load depth all differ here from the values in the text
    // test, so a field that is fixed or mixed up in the JSON would show.
    map.header.lsb_flag = 1;
    map.header.click_mask = 4;
    const std::string path = dir.write("level.fmp", map);
    const ToolRun run = run_tool({"info", path, "--json", "--depth", "16"});
    ASSERT_EQ(run.status, 0) << run;
    const Json doc = parse_json(run.out);

    EXPECT_EQ(doc["file"].str(), path);
    EXPECT_EQ(doc["bytes"].integer(), static_cast<long long>(map.build().size()));
    EXPECT_FALSE(doc["packed"].boolean());
    EXPECT_TRUE(doc["container"]["fmp"].boolean());
    EXPECT_EQ(doc["container"]["form_length"].integer(),
              static_cast<long long>(map.build().size()) - 8);
    EXPECT_TRUE(doc["container"]["problems"].items().empty());
    const auto places = chunk_places(map.chunks());
    ASSERT_EQ(doc["chunks"].items().size(), places.size());
    for (size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(doc["chunks"][i]["tag"].str(), places[i].tag);
        EXPECT_EQ(doc["chunks"][i]["offset"].integer(), places[i].offset);
        EXPECT_EQ(doc["chunks"][i]["length"].integer(), places[i].length);
        EXPECT_TRUE(doc["chunks"][i]["whole"].boolean());
    }
    // operator[] returns a new Json by value; binding it to a const reference keeps that copy
    // alive to the end of the test.
    const Json &h = doc["header"];
    const std::map<std::string, long long> numbers = {
        {"size", 38},
        {"version", 1},
        {"byte_order_flag", 1},
        {"map_type", 1},
        {"width", kMapW},
        {"height", kMapH},
        {"block_width", kBlockW},
        {"block_height", kBlockH},
        {"depth", 8},
        {"record_size", 32},
        {"blocks", 7},
        {"graphics", 7},
        {"gap_x", kBlockW},
        {"gap_y", kBlockH},
        {"stagger_x", 4},
        {"stagger_y", 3},
        {"click_mask", 4},
    };
    for (const auto &[key, value] : numbers) EXPECT_EQ(h[key].integer(), value) << key;
    EXPECT_EQ(h["byte_order"].str(), "little-endian");
    EXPECT_TRUE(h["gaps_in_file"].boolean());
    EXPECT_TRUE(h["problem"].is_null());

    EXPECT_TRUE(doc["load"]["ok"].boolean());
    EXPECT_EQ(doc["load"]["depth"].integer(), 16);
    EXPECT_EQ(doc["load"]["error"].integer(), 0);
    EXPECT_EQ(doc["load"]["error_name"].str(), "MAPERR_NONE");
    const Json &contents = doc["map"];
    ASSERT_EQ(contents["layers"].items().size(), 2u);
    EXPECT_EQ(contents["layers"][0].integer(), 0);
    EXPECT_EQ(contents["layers"][1].integer(), 3);
    EXPECT_EQ(contents["blocks"].integer(), 7);
    EXPECT_EQ(contents["graphics"].integer(), 7);
    EXPECT_EQ(contents["animations"].integer(), 2);
    EXPECT_EQ(contents["novc"].str(), "1-2");
}

// Headers of every length the format knows, and byte orders.
TEST(MaptoolInfo, HeaderFieldsFollowTheBodyLengthAndByteOrder) {
    // Each row gives a body length and a byte order flag, then which optional fields that length
    // reaches. Gaps and staggers are there from 36 bytes on and the click mask at 38. A length of
    // 37 holds the gaps but only one of the click mask's two bytes, so the map does not load
    // although the earlier fields are still reported.
    const struct {
        int size, lsb_flag;
        bool gaps_in_file, click_mask_in_file, loads;
        std::string problem;
    } cases[] = {
        {24, 0, false, false, true, ""},
        {28, 1, false, false, true, ""},
        {36, 2, true, false, true, ""},
        {38, 1, true, true, true, ""},
        {30, 0, false, false, false, "a body of 30 bytes ends inside a field"},
        {37, 1, true, false, false, "a body of 37 bytes ends inside a field"},
    };
    for (const auto &c : cases) {
        const WorkDir dir;
        fmp::Map map = level_map();
        map.header.size = c.size;
        map.header.lsb_flag = c.lsb_flag;
        // These values differ from the ones reported when a field is absent, so the two cannot be
        // confused. With a body of 28 bytes gap_x must come back as the block width 8 and not as
        // 10, and stagger_y and click_mask as 0 and not as 2 and 3.
        map.header.gap_x = 10;
        map.header.stagger_y = 2;
        map.header.click_mask = 3;
        const ToolRun run = run_tool({"info", dir.write("m.fmp", map), "--json"});
        // A header that ends inside a field makes the run fail with 1, yet the JSON is still
        // written and its header is read below.
        EXPECT_EQ(run.status, c.loads ? 0 : 1) << run;
        const Json h = parse_json(run.out)["header"];
        EXPECT_EQ(h["size"].integer(), c.size);
        // Only flag 1 means little-endian: the row with flag 2 must be reported as big-endian, and
        // its width and graphics count must still read correctly.
        EXPECT_EQ(h["byte_order"].str(), c.lsb_flag == 1 ? "little-endian" : "big-endian");
        EXPECT_EQ(h["width"].integer(), kMapW) << c.size;
        EXPECT_EQ(h["graphics"].integer(), 7) << c.size;
        EXPECT_EQ(h["gaps_in_file"].boolean(), c.gaps_in_file) << c.size;
        EXPECT_EQ(h["gap_x"].integer(), c.gaps_in_file ? 10 : kBlockW) << c.size;
        EXPECT_EQ(h["stagger_y"].integer(), c.gaps_in_file ? 2 : 0) << c.size;
        EXPECT_EQ(h["click_mask_in_file"].boolean(), c.click_mask_in_file) << c.size;
        EXPECT_EQ(h["click_mask"].integer(), c.click_mask_in_file ? 3 : 0) << c.size;
        if (c.problem.empty())
            EXPECT_TRUE(h["problem"].is_null()) << c.size;
        else
            EXPECT_EQ(h["problem"].str(), c.problem);
    }
}

// One broken container and what info must say of it. last_whole is compared only when at least one
// chunk is listed, so its value in the rows with 0 chunks has no effect.
struct ContainerCase {
    std::string name;
    fmp::Bytes bytes;
    bool fmp;             // begins as an FMP container
    size_t chunks;        // chunks listed
    bool last_whole;      // the last listed chunk lies inside the file
    std::string problem;  // part of the first problem
};

// Builds the broken files from one sound map by cutting it or overwriting a few bytes. Everything
// is placed relative to the "BKDT" chunk, taken as the third one the writer emits; if the writer's
// chunk order changes, the index 2 and the expected chunk counts must change with it.
std::vector<ContainerCase> container_cases() {
    const fmp::Bytes whole = level_map().build();
    // Keeps the first n bytes; n must not exceed the file's size. The form length in the file
    // stays that of the whole map, which is why the first problem reported for the cuts past the
    // container header is the form length.
    auto cut = [&](size_t n) { return fmp::Bytes(whole.begin(), whole.begin() + long(n)); };
    const auto places = chunk_places(level_map().chunks());
    const ChunkPlace &bkdt = places[2];
    fmp::Bytes huge_length = whole;  // "BKDT" claims 4 GiB - 1
    // The length field follows the four tag bytes, so it takes up bytes 4 to 7 of the chunk. All
    // four set to 0xFF claim 4294967295 bytes.
    for (int k = 0; k < 4; ++k) huge_length[size_t(bkdt.offset) + 4 + size_t(k)] = 0xFF;
    fmp::Bytes long_form = whole;  // form length 1000 bytes too long
    const std::uint32_t claimed = std::uint32_t(whole.size() - 8 + 1000);
    // Writes the length with its high byte first, whatever the machine's own order: k = 0 shifts
    // by 24 and fills byte 4, k = 3 shifts by 0 and fills byte 7.
    for (int k = 0; k < 4; ++k) long_form[4 + size_t(k)] = std::uint8_t(claimed >> (24 - 8 * k));
    fmp::Bytes not_fmap = whole;
    // Byte 11 is the last letter of "FMAP".
    not_fmap[11] = 'X';
    // The chunk counts follow from where the file breaks. Cut at BKDT + 5, only 5 of the chunk's 8
    // header bytes remain, so BKDT is not listed and the two chunks before it are whole. Cut at
    // BKDT + 20, the header and 12 body bytes remain, so BKDT is listed as the third chunk but is
    // not whole. The claim of 4 GiB also ends the list at BKDT, as nothing after it can be
    // located. A form length that is merely too long leaves all chunks whole.
    return {
        {"empty", {}, false, 0, true, "holds 0 bytes, fewer than the 12"},
        {"five bytes", cut(5), false, 0, true, "holds 5 bytes, fewer than the 12"},
        {"not FORM", fmp::Bytes{'F', 'O', 'R', 'X', 0, 0, 0, 4, 'F', 'M', 'A', 'P'}, false, 0, true,
         "does not begin with \"FORM\""},
        {"not FMAP", not_fmap, false, 0, true, "bytes 8 to 11 are not \"FMAP\""},
        {"cut in a chunk header", cut(size_t(bkdt.offset) + 5), true, 2, true, "the form length"},
        {"cut in a body", cut(size_t(bkdt.offset) + 20), true, 3, false, "the form length"},
        {"a chunk of 4 GiB", huge_length, true, 3, false,
         "chunk \"BKDT\" at byte " + std::to_string(bkdt.offset)},
        {"form longer than the file", long_form, true, places.size(), true,
         "the form length " + std::to_string(claimed)},
    };
}

TEST(MaptoolInfo, BrokenContainersAreReportedNotTrusted) {
    for (const ContainerCase &c : container_cases()) {
        const WorkDir dir;
        const std::string path = dir.write("broken.fmp", c.bytes);
        const ToolRun text = run_tool({"info", path});
        EXPECT_EQ(text.status, 1) << c.name << "\n" << text;
        EXPECT_TRUE(contains(text.out, "problem: ")) << c.name << "\n" << text;
        EXPECT_TRUE(contains(text.out, "load at 32 bits: fails")) << c.name << "\n" << text;
        // The expected text comes from the module loading the same file in the test's own process,
        // so the tool must pass the module's sentence on unchanged, with the command and the path
        // before it.
        EXPECT_EQ(text.err, "maptool info: " + path + ": " + module_says(path) + "\n")
            << c.name << text;

        const ToolRun run = run_tool({"info", path, "--json"});
        EXPECT_EQ(run.status, 1) << c.name;
        const Json doc = parse_json(run.out);
        EXPECT_EQ(doc["container"]["fmp"].boolean(), c.fmp) << c.name;
        // items() returns a vector of copies, so the reference keeps the list alive after the
        // temporary Json objects it was read from are gone.
        const auto &problems = doc["container"]["problems"].items();
        ASSERT_FALSE(problems.empty()) << c.name;
        EXPECT_TRUE(contains(problems[0].str(), c.problem)) << c.name << ": " << problems[0].str();
        ASSERT_EQ(doc["chunks"].items().size(), c.chunks) << c.name;
        // Files whose container is not recognised list no chunks, and back() on an empty vector is
        // undefined.
        if (c.chunks > 0) {
            EXPECT_EQ(doc["chunks"].items().back()["whole"].boolean(), c.last_whole) << c.name;
        }
        EXPECT_FALSE(doc["load"]["ok"].boolean());
        EXPECT_TRUE(doc["map"].is_null());
    }
}

// Cuts the map exactly where BKDT begins and then 5 bytes later. Both files fail to load, but the
// first must be said to lack an announced chunk and the second to end inside a chunk header.
TEST(MaptoolInfo, AFileCutAtAChunkBoundaryIsToldApartFromOneCutInAHeader) {
    const fmp::Bytes whole = level_map().build();
    const size_t bkdt = size_t(chunk_places(level_map().chunks())[2].offset);
    for (const size_t into : {0, 5}) {
        const WorkDir dir;
        const fmp::Bytes cut(whole.begin(), whole.begin() + long(bkdt + into));
        const ToolRun run = run_tool({"info", dir.write("cut.fmp", cut), "--json"});
        EXPECT_EQ(run.status, 1) << run;
        const Json doc = parse_json(run.out);
        // The problems are joined into one text because the message looked for need not be the
        // first; the cut also upsets the form length.
        std::string problems;
        for (const Json &p : doc["container"]["problems"].items()) problems += p.str() + "\n";
        const std::string at = "at byte " + std::to_string(bkdt);
        // Comparing with into > 0 tests both directions: the sentence must be present for the cut
        // inside the header and absent for the cut at the boundary. The next check is its mirror
        // image.
        EXPECT_EQ(contains(problems, "inside the chunk header " + at), into > 0) << problems;
        EXPECT_EQ(contains(problems, "ends " + at + ", where the form length announces another"),
                  into == 0)
            << problems;
    }
}

TEST(MaptoolInfo, BytesAfterTheLastChunkAreANoteNotAProblem) {
    const WorkDir dir;
    fmp::Bytes bytes = level_map().build();
    const size_t size = bytes.size();
    // The form length is left as it was, so the five bytes lie outside the form. They are reported
    // as a note, starting at the map's former size, and the exit status stays 0.
    bytes.insert(bytes.end(), {'j', 'u', 'n', 'k', '!'});
    const ToolRun run = run_tool({"info", dir.write("m.fmp", bytes), "--json"});
    EXPECT_EQ(run.status, 0) << run;
    const Json doc = parse_json(run.out);
    EXPECT_TRUE(doc["container"]["problems"].items().empty());
    ASSERT_EQ(doc["container"]["notes"].items().size(), 1u);
    EXPECT_EQ(doc["container"]["notes"][0].str(),
              "the 5 bytes from byte " + std::to_string(size) + " on are not read");
}

// Every "MPHD" chunk the loader meets replaces the header before it, so a
// map has its last one: info reports that one, in text and in JSON, as the
// module loads it, and notes that there were several.
TEST(MaptoolInfo, OfSeveralHeadersTheLastIsReportedAsTheLoaderKeepsIt) {
    // The lengths differ within each case, and so does the byte order, so the later header cannot
    // be read correctly with the size or byte order of the earlier one.
    const struct {
        std::string name;
        int first_size, first_lsb_flag;  // an earlier header, of a 40 x 30 map
        int last_size, last_lsb_flag;    // the map's own header
    } cases[] = {
        {"a short header, then a whole one", 24, 1, 38, 0},
        {"a whole header, then one without the click mask", 38, 0, 36, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fmp::Map map = level_map();
        map.header.size = c.last_size;
        map.header.lsb_flag = c.last_lsb_flag;
        // A copy of the map whose header alone is used: its first chunk goes in front of the map's
        // own chunks. Width, height, stagger and click mask all differ from the map's, so anything
        // taken from the wrong header shows.
        fmp::Map earlier = map;
        earlier.header.width = 40;
        earlier.header.height = 30;
        earlier.header.size = c.first_size;
        earlier.header.lsb_flag = c.first_lsb_flag;
        earlier.header.stagger_y = 7;
        earlier.header.click_mask = 5;
        std::vector<fmp::Chunk> chunks = map.chunks();
        chunks.insert(chunks.begin(), earlier.chunks().front());
        // Makes sure that the writer puts the header first, as the offset of the counting header
        // is read from index 1 below.
        ASSERT_EQ(chunks[1].tag, "MPHD");
        const WorkDir dir;
        const std::string path = dir.write("headers.fmp", fmp::form(chunks));

        // The module is the reference here. MapLoad fills globals such as mapwidth and
        // mapclickmask, which the comparisons below read, so MapFreeMem has to wait until the end
        // of the round.
        const FakeScreen screen(32);
        ASSERT_EQ(MapLoad(path.c_str()), 0) << MapErrorText();
        ASSERT_EQ(mapwidth, kMapW);
        ASSERT_EQ(mapheight, kMapH);
        // In the first case the earlier header takes 8 + 24 bytes from offset 12, so the one that
        // counts lies at byte 44; in the second it is 12 + 8 + 38 = 58.
        const std::string last_at = std::to_string(chunk_places(chunks)[1].offset);
        const std::string note = "the file holds 2 \"MPHD\" chunks: each replaces the header " +
                                 std::string("before it, so the one at byte ") + last_at +
                                 " counts";

        const ToolRun json = run_tool({"info", path, "--json"});
        ASSERT_EQ(json.status, 0) << json;
        const Json doc = parse_json(json.out);
        const Json &h = doc["header"];
        EXPECT_EQ(h["size"].integer(), c.last_size);
        EXPECT_EQ(h["width"].integer(), mapwidth);
        EXPECT_EQ(h["height"].integer(), mapheight);
        // The expected value follows what the module detected and not the table, so the report
        // cannot drift from what was really loaded. The same goes for the stagger and the click
        // mask, which the shorter last header of the second case does not fully hold.
        EXPECT_EQ(h["byte_order"].str(), mapislsb ? "little-endian" : "big-endian");
        EXPECT_EQ(h["stagger_y"].integer(), mapblockstaggery);
        EXPECT_EQ(h["click_mask"].integer(), mapclickmask);
        EXPECT_TRUE(h["problem"].is_null());
        ASSERT_EQ(doc["container"]["notes"].items().size(), 1u) << json.out;
        EXPECT_EQ(doc["container"]["notes"][0].str(), note);

        const ToolRun text = run_tool({"info", path});
        ASSERT_EQ(text.status, 0) << text;
        // The heading itself carries the body length, so section() finds these lines only if the
        // text, too, describes the last header.
        const Strings header =
            section(text.out, "header: \"MPHD\", " + std::to_string(c.last_size) + " bytes");
        EXPECT_EQ(field(header, "size"),
                  std::to_string(mapwidth) + " x " + std::to_string(mapheight) + " blocks")
            << text.out;
        EXPECT_TRUE(contains(text.out, "  note: " + note + "\n")) << text.out;
        MapFreeMem();
    }
}

// Maps with bytes changed all over: every command reports and exits with
// 0 or 1, never crashes, and the JSON stays valid.
TEST(MaptoolInfo, CorruptedMapsAreReportedNeverCrashedOn) {
    const WorkDir dir;
    const fmp::Bytes whole = level_map().build();
    const std::string out = dir.path("out.bmp");
    // The damage depends on k alone, so a failing round can be repeated from the k in its message.
    // The 48 rounds give 12 of each of four kinds: a byte set to 0xFF, a byte set to 0x80, a byte
    // with two bits flipped, and the file cut short.
    for (size_t k = 0; k < 48; ++k) {
        fmp::Bytes bytes = whole;
        // Steps of 97 spread the damage over the file, and the remainder keeps the index inside
        // it. Round 0 sets byte 5, within the form length, to 0xFF; round 3 cuts the file to 3 *
        // 97 + 5 = 296 bytes.
        const size_t at = (k * 97 + 5) % bytes.size();
        if (k % 4 == 3)
            bytes.resize(at);
        else
            bytes[at] = std::uint8_t(k % 4 == 0 ? 0xFF : k % 4 == 1 ? 0x80 : bytes[at] ^ 0x41);
        const std::string path = dir.write("corrupt.fmp", bytes);
        const ToolRun info = run_tool({"info", path, "--json"});
        EXPECT_TRUE(info.status == 0 || info.status == 1) << k << "\n" << info;
        // The document must be complete and strict JSON even when the map does not load.
        EXPECT_NO_THROW(parse_json(info.out)) << k;
        for (const Strings &args : {Strings{"render", path, "-o", out}, Strings{"cells", path},
                                    Strings{"blocks", path}}) {
            const ToolRun run = run_tool(args);
            EXPECT_TRUE(run.status == 0 || run.status == 1) << k << "\n" << run;
            // Whether a damaged map still loads is left open, but all commands must agree on it:
            // render, cells and blocks succeed exactly when info does.
            EXPECT_EQ(run.status == 0, info.status == 0) << k << "\n" << run;
        }
    }
}

// The file loader decodes a chunk that reaches past the form's end whole
// and stops after it: the map loads, and the container is reported as it is.
TEST(MaptoolInfo, AChunkPastTheFormsEndIsAProblemEvenWhenTheMapLoads) {
    const WorkDir dir;
    fmp::Bytes bytes = level_map().build();
    // Ten bytes less than the true form length. The form then ends at byte size - 10, which falls
    // inside the body of LYR3, the last chunk, while the file itself still holds that body whole.
    const std::uint32_t form_length = std::uint32_t(bytes.size() - 8 - 10);
    for (int k = 0; k < 4; ++k) bytes[4 + size_t(k)] = std::uint8_t(form_length >> (24 - 8 * k));
    const auto places = chunk_places(level_map().chunks());
    const ToolRun run = run_tool({"info", dir.write("m.fmp", bytes), "--json"});
    // The exit status tells whether the map loads, not whether the container is free of problems:
    // here it is 0 with one problem listed.
    EXPECT_EQ(run.status, 0) << run;
    const Json doc = parse_json(run.out);
    ASSERT_EQ(doc["container"]["problems"].items().size(), 1u) << run.out;
    EXPECT_EQ(doc["container"]["problems"][0].str(),
              "chunk \"LYR3\" at byte " + std::to_string(places.back().offset) +
                  ": its body reaches past the form's end at byte " +
                  std::to_string(bytes.size() - 10));
    EXPECT_EQ(doc["chunks"].items().size(), places.size());
}

// Names, tags and texts with quotes, backslashes, control characters and
// bytes that are not UTF-8 come back exactly from the JSON document.
TEST(MaptoolInfo, JsonStringsAreEscaped) {
    const WorkDir dir;
    fmp::Map map = level_map();
    // A quote, a backslash and a tab: each must be escaped in JSON, and the text output treats
    // them differently from one another, as checked at the end.
    map.novc = "1-2,\"\\\t";
    // Four bytes, as long as any chunk tag: a control character, a quote, a byte that is not UTF-8
    // and a line feed.
    const std::string odd_tag = std::string("\x01\"\xFF\n", 4);
    map.extra.push_back({odd_tag, {1, 2, 3}});
    // A tag close to the layer tags, with a backslash as its fourth character and an empty body.
    // The map must still load with it.
    map.extra.push_back({"LYR\\", {}});
    // The accented letter is valid UTF-8, so the path has to come back byte for byte, unlike the
    // lone 0xFF in the tag.
    const std::string name = "we\"ird\\ n\xC3\xA9me.fmp";
    const std::string path = dir.write(name, map);
    const ToolRun run = run_tool({"info", path, "--json"});
    ASSERT_EQ(run.status, 0) << run;
    const Json doc = parse_json(run.out);
    EXPECT_EQ(doc["file"].str(), path);
    EXPECT_EQ(doc["map"]["novc"].str(), map.novc);
    // The extra chunks come last in the file, in the order they were added, so they are looked up
    // from the end of the list.
    const auto &chunks = doc["chunks"].items();
    ASSERT_GE(chunks.size(), 2u);
    // 0xFF is no UTF-8: it comes back as the character U+00FF.
    EXPECT_EQ(chunks[chunks.size() - 2]["tag"].str(), "\x01\"\xC3\xBF\n");
    EXPECT_EQ(chunks.back()["tag"].str(), "LYR\\");

    const ToolRun text = run_tool({"info", path});
    // The text output writes control characters and bytes that are not ASCII as \x and two hex
    // digits, doubles a backslash and leaves quotes as they are. The tab in the novc text thus
    // appears as \x09, right after the doubled backslash.
    EXPECT_TRUE(contains(text.out, "\\x01\"\\xFF\\x0A")) << text.out;
    EXPECT_TRUE(contains(text.out, "\"1-2,\"\\\\\\x09\"")) << text.out;
}

TEST(MaptoolInfo, PackedFilesAreReadAsTheLoaderReadsThem) {
    const WorkDir dir;
    const fmp::Bytes bytes = level_map().build();
    const std::string path = dir.path("packed.fmp");
    // The mode "wp" makes Allegro write its packed format. The file has to be closed before the
    // tool runs, so that everything buffered is on disk.
    PACKFILE *file = pack_fopen(path.c_str(), "wp");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(pack_fwrite(bytes.data(), long(bytes.size()), file), long(bytes.size()));
    pack_fclose(file);
    // Confirms that the file on disk really is packed; a plain one would pass the checks below
    // without testing the unpacking.
    ASSERT_NE(harness::read_text(path).substr(0, 4), "FORM");

    const ToolRun run = run_tool({"info", path, "--json"});
    ASSERT_EQ(run.status, 0) << run;
    const Json doc = parse_json(run.out);
    EXPECT_TRUE(doc["packed"].boolean());
    // The size reported is that of the unpacked data, the same bytes that the chunk offsets refer
    // to, and not the size on disk.
    EXPECT_EQ(doc["bytes"].integer(), static_cast<long long>(bytes.size()));
    EXPECT_EQ(doc["chunks"].items().size(), level_map().chunks().size());
    EXPECT_TRUE(doc["load"]["ok"].boolean());
}

// Unlike a broken map, a file that does not open leaves nothing to describe: stdout stays empty,
// and the reason, in the system's words, goes to stderr.
TEST(MaptoolInfo, AMissingFileFails) {
    const WorkDir dir;
    const ToolRun run = run_tool({"info", dir.path("none.fmp")});
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(contains(run.err, "none.fmp: cannot open the file: No such file")) << run;
}

}  // namespace
}  // namespace maptool_test

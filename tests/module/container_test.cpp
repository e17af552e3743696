// The FMP container: the load and decode entry points, the form length, the
// chunk loop, failed loads, MapFreeMem, MapErrorText and the byte readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fmp.h"
#include "fmpwriter.h"
#include "harness/allegro.h"
#include "harness/files.h"
#include "tilemap.h"

namespace {

using fmp::Bytes;

// A small but complete map: 3 x 2 cells, 4 x 4 blocks at 32 bits, two
// graphics, three block records, a palette, one animation, a "NOVC" text and
// layers 0 and 1 (type 2 encoding, so the runs are exercised too).
constexpr int kGfxW = 4, kGfxH = 4;

// Each pixel gets a colour that names its place: graphic 1, pixel 5 gives {15, 105, 150}. Blue is
// 200 for graphic 0 and 150 for graphic 1, so swapped graphics show up. The casts hold for the two
// graphics of 16 pixels used here, where no channel leaves 0 to 255.
fmp::Rgb SamplePixel(int graphic, int i) {
    return {static_cast<std::uint8_t>(10 * graphic + i), static_cast<std::uint8_t>(100 + i),
            static_cast<std::uint8_t>(200 - 50 * graphic)};
}

// Builds the map anew on each call, so a test may change its copy freely. It is both the input of
// the loads and the source of the expected values, but ExpectSampleLoaded() also repeats many
// numbers as literals, so a change here needs one there.
fmp::Map SampleMap() {
    fmp::Map m;
    m.header.map_type = 2;
    m.header.width = 3;
    m.header.height = 2;
    m.header.block_width = kGfxW;
    m.header.block_height = kGfxH;
    m.header.depth = 32;
    for (int i = 0; i < 256; ++i)
        m.palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                             static_cast<std::uint8_t>(i / 2)});
    m.blocks = {{.bg = 0, .user1 = 11, .flags = fmp::kSolid},
                {.bg = 1, .fg = 1, .user1 = 22, .user3 = 0xFFFF},
                {.bg = 1, .user1 = -33, .user7 = 200, .flags = fmp::kSeeThrough}};
    // The animation below covers this whole sequence: three entries, start 0 and end 3, so the end
    // is one past the last index.
    m.sequence = {0, 2, 1};
    m.anims = {{.type = ANIM_LOOP_FWD, .delay = 4, .start = 0, .end = 3}};
    std::vector<std::vector<fmp::Rgb>> pictures(2);
    for (int g = 0; g < 2; ++g)
        for (int i = 0; i < kGfxW * kGfxH; ++i) pictures[g].push_back(SamplePixel(g, i));
    m.gfx = fmp::graphics(32, pictures);
    m.novc = "1";
    // Cells run row by row, three to a row. The negative cell stands for the animation, not for a
    // block, so it needs m.anims to hold one; a test that clears the animations has to replace
    // this layer too.
    m.layers[0] = {0, 1, 1, 1, -1, 2};
    m.layers[1] = {2, 2, 2, 0, 0, 1};
    return m;
}

std::vector<int> Cells(int layer) {
    std::vector<int> out;
    // A layer that is not loaded gives an empty vector, so a comparison with the expected cells
    // fails with a readable message instead of reading through null.
    if (!mapmappt[layer]) return out;
    for (int i = 0; i < mapwidth * mapheight; ++i) out.push_back(mapmappt[layer][i]);
    return out;
}

// Checks the loaded map against the values SampleMap() was built from.
void ExpectSampleLoaded() {
    // The ASSERT lines leave this function but not the test that called it, so they guard the
    // reads below them here and nothing in the caller.
    const fmp::Map m = SampleMap();
    EXPECT_EQ(mapwidth, 3);
    EXPECT_EQ(mapheight, 2);
    EXPECT_EQ(mapblockwidth, kGfxW);
    EXPECT_EQ(mapblockheight, kGfxH);
    EXPECT_EQ(mapdepth, 32);
    EXPECT_EQ(maptype, 2);
    ASSERT_NE(mapcmappt, nullptr);
    // 768 bytes are 256 palette entries of three bytes each.
    EXPECT_EQ(0, std::memcmp(mapcmappt, fmp::cmap(m.palette).data(), 768));
    EXPECT_STREQ(mapnovctext, "1");

    ASSERT_EQ(mapnumblockgfx, 2);
    ASSERT_NE(abmTiles, nullptr);
    for (int g = 0; g < 2; ++g) {
        SCOPED_TRACE("graphic " + std::to_string(g));
        ASSERT_NE(abmTiles[g], nullptr);
        for (int i = 0; i < kGfxW * kGfxH; ++i) {
            const fmp::Rgb c = SamplePixel(g, i);
            // The pixel index is turned into a position row by row: pixel 6 of a graphic 4 wide
            // lies at x 2, y 1. makecol() packs for the colour depth now set, which is why the
            // fixture's fake screen is made with 32 bits.
            EXPECT_EQ(getpixel(abmTiles[g], i % kGfxW, i / kGfxW), makecol(c.r, c.g, c.b))
                << "pixel " << i;
        }
    }
    // The table of tiles has one entry more than there are graphics, and that entry is null, so a
    // walk over it can stop without the count.
    EXPECT_EQ(abmTiles[2], nullptr);

    ASSERT_EQ(mapnumblockstr, 3);
    ASSERT_NE(mapblockstrpt, nullptr);
    // Block records point at the bitmaps in abmTiles rather than holding their own: graphic 1 is
    // shared by both planes of block 1. They are therefore valid just as long as abmTiles is.
    EXPECT_EQ(mapblockstrpt[0].bg.bitmap, abmTiles[0]);
    EXPECT_EQ(mapblockstrpt[0].fg.bitmap, nullptr);
    EXPECT_EQ(mapblockstrpt[1].bg.bitmap, abmTiles[1]);
    EXPECT_EQ(mapblockstrpt[1].fg.bitmap, abmTiles[1]);
    EXPECT_EQ(mapblockstrpt[0].user1, 11);
    EXPECT_EQ(mapblockstrpt[1].user3, 0xFFFF);
    EXPECT_EQ(mapblockstrpt[2].user1, -33);
    EXPECT_EQ(mapblockstrpt[2].user7, 200);
    EXPECT_EQ(mapblockstrpt[0].flag0, 1u);
    EXPECT_EQ(mapblockstrpt[2].see_through, 1u);

    ASSERT_NE(mapanimstrpt, nullptr);
    // One animation makes two records: the ANIM_END terminator comes first and mapanimstrendpt
    // points one past the last, so the animation is reached by counting back from the end.
    ASSERT_EQ(mapanimstrendpt - mapanimstrpt, 2);
    EXPECT_EQ(mapanimstrpt[0].type, ANIM_END);
    EXPECT_EQ(mapanimstrpt[1].type, ANIM_LOOP_FWD);
    EXPECT_EQ(mapanimstrpt[1].end, 3);
    ASSERT_NE(mapanimseqpt, nullptr);
    EXPECT_EQ(mapanimseqpt[1], 2);

    EXPECT_EQ(Cells(0), m.layers[0]);
    EXPECT_EQ(Cells(1), m.layers[1]);
    // After a load the current layer is layer 0, so mappt is a second pointer to that buffer and
    // not a buffer of its own.
    EXPECT_EQ(mappt, mapmappt[0]);
    for (int layer = 2; layer < MAP_LAYERS; ++layer) EXPECT_EQ(mapmappt[layer], nullptr);
}

// Every pointer the map owns is null and its counters are 0.
void ExpectNothingLoaded() {
    // The geometry, the mode and mapanimstrendpt are left out on purpose of this check's scope:
    // geometry outlives the map, and tests that care about the end pointer compare it themselves.
    for (int layer = 0; layer < MAP_LAYERS; ++layer) {
        EXPECT_EQ(mapmappt[layer], nullptr) << "layer " << layer;
        EXPECT_EQ(mapmaparraypt[layer], nullptr) << "layer " << layer;
    }
    EXPECT_EQ(mappt, nullptr);
    EXPECT_EQ(maparraypt, nullptr);
    EXPECT_EQ(mapcmappt, nullptr);
    EXPECT_EQ(mapblockgfxpt, nullptr);
    EXPECT_EQ(mapblockstrpt, nullptr);
    EXPECT_EQ(mapanimseqpt, nullptr);
    EXPECT_EQ(mapanimstrpt, nullptr);
    EXPECT_EQ(abmTiles, nullptr);
    EXPECT_EQ(mapnovctext[0], '\0');
    EXPECT_EQ(mapblocksinvidmem, 0);
    EXPECT_EQ(mapblocksinsysmem, 0);
}

// The pointers of a loaded map, to see that a failed load left them alone.
struct Pointers {
    // These are addresses, not copies, and the defaulted comparison goes member by member. Equal
    // values show that nothing was replaced; that the contents are intact too is checked by
    // ExpectSampleLoaded().
    short *layer0, *layer1, *current;
    BLOCKREC *blocks;
    ANIMREC *anims, *anims_end;
    int *sequence;
    BITMAP **tiles;
    unsigned char *palette, *gfx;
    bool operator==(const Pointers &) const = default;
};

Pointers CurrentPointers() {
    // The values fill the struct by position, in the order its members are declared. Several
    // members share a type, so two swapped entries would still compile.
    return {mapmappt[0],     mapmappt[1],  mappt,    mapblockstrpt, mapanimstrpt,
            mapanimstrendpt, mapanimseqpt, abmTiles, mapcmappt,     mapblockgfxpt};
}

bool WritePacked(const std::string &path, const Bytes &bytes) {
    // Mode "wp" makes Allegro write its compressed format, which pack_fopen() recognises again
    // when reading. The result is true if pack_fwrite() took every byte.
    PACKFILE *f = pack_fopen(path.c_str(), "wp");
    if (!f) return false;
    const long written = pack_fwrite(bytes.data(), static_cast<long>(bytes.size()), f);
    pack_fclose(f);
    return written == static_cast<long>(bytes.size());
}

Bytes ReadFile(const std::string &path) {
    // A file that cannot be opened gives an empty vector and no error, so the caller has to check
    // the size before it looks at the bytes.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Chunk bytes of the sample map without the "FORM" header.
Bytes SampleChunkBytes() {
    // The chunks come out in the order of chunks(), ready for fmp::form_raw(), which puts any form
    // length in front of them. The matching length is this size plus 4, since the form length also
    // counts the "FMAP" tag.
    Bytes all;
    for (const fmp::Chunk &c : SampleMap().chunks()) {
        const Bytes b = fmp::chunk(c);
        all.insert(all.end(), b.begin(), b.end());
    }
    return all;
}

// Whether `text` holds `n` as a whole number, not inside a longer one.
bool HasNumber(const std::string &text, std::size_t n) {
    const std::string digits = std::to_string(n);
    // Looking for 12 in "120 and 12", the first hit is followed by a digit and is dropped; the
    // search goes on one character later and takes the second. The casts are needed because
    // isdigit() is undefined for negative char values.
    for (std::size_t at = text.find(digits); at != std::string::npos;
         at = text.find(digits, at + 1)) {
        const std::size_t end = at + digits.size();
        if ((at == 0 || !std::isdigit(static_cast<unsigned char>(text[at - 1]))) &&
            (end == text.size() || !std::isdigit(static_cast<unsigned char>(text[end]))))
            return true;
    }
    return false;
}

// Counts the container tests begun in this process. The test of a fresh process reads it to see
// whether another one may already have loaded a map.
int tests_started = 0;

// The map lives in globals, so one test's map would be seen by the next. TearDown() releases it,
// and as it runs before the members are destroyed, the bitmaps go while the fake screen still
// exists.
class ContainerTest : public ::testing::Test {
  protected:
    void SetUp() override { ++tests_started; }
    void TearDown() override { MapFreeMem(); }

    // Writes `bytes` as a plain file and loads it with `load`.
    int LoadFile(int (*load)(const char *), const Bytes &bytes) {
        static const std::uint8_t kNothing = 0;  // fwrite wants a pointer even for 0 bytes
        // ADD_FAILURE() is used because the fatal macros return without a value and do not compile
        // in a function that returns int. The load still runs after it, so the test reports both
        // results.
        if (!file_.write(bytes.empty() ? &kNothing : bytes.data(), bytes.size()))
            ADD_FAILURE() << "cannot write the map";
        return load(file_.path().c_str());
    }

    // Loads the sample map with MapLoad from a plain file.
    void LoadSample() {
        // A failed assertion ends this helper but not the calling test. The mode must be 2 here
        // because the tests that follow up with a video load, which sets 1, tell from it whether
        // that load got as far as setting the mode.
        ASSERT_EQ(LoadFile(MapLoad, SampleMap().build()), 0) << MapErrorText();
        ASSERT_EQ(mapgfxinbitmaps, 2);
    }

    harness::FakeScreen screen_{32};
    harness::TempFile file_;
};

// Runs first in a fresh process (ctest runs every test in one of its own).
TEST_F(ContainerTest, FreeMemBeforeAnyLoadIsHarmless) {
    // SetUp() has already counted this test, so 1 means that it is the first. In a process that
    // ran others before it the null globals would prove nothing, hence the skip.
    if (tests_started != 1) GTEST_SKIP() << "needs a process in which nothing was loaded";
    EXPECT_EQ(mapgfxinbitmaps, 0);
    MapFreeMem();
    // The second call works on what the first one left, so it shows that releasing twice in a row
    // does no harm.
    MapFreeMem();
    ExpectNothingLoaded();
    EXPECT_EQ(mapanimstrendpt, nullptr);
    EXPECT_EQ(mapgfxinbitmaps, 0);
}

enum class Source { kPlainFile, kPackedFile, kMemory };

// One of the two function pointers is set and the other is null: the file sources use load and the
// memory source uses decode. The switch below relies on that pairing.
struct EntryCase {
    const char *name;
    Source source;
    int (*load)(const char *);
    int (*decode)(const unsigned char *);
    int mode;  // mapgfxinbitmaps afterwards
};

TEST_F(ContainerTest, EveryEntryPointGivesTheSameMap) {
    const EntryCase cases[] = {
        {"MapLoad plain", Source::kPlainFile, MapLoad, nullptr, 2},
        {"MapLoad packed", Source::kPackedFile, MapLoad, nullptr, 2},
        {"MapLoadABM plain", Source::kPlainFile, MapLoadABM, nullptr, 2},
        {"MapLoadABM packed", Source::kPackedFile, MapLoadABM, nullptr, 2},
        {"MapLoadVRAM plain", Source::kPlainFile, MapLoadVRAM, nullptr, 1},
        {"MapLoadVRAM packed", Source::kPackedFile, MapLoadVRAM, nullptr, 1},
        {"MapDecode", Source::kMemory, nullptr, MapDecode, 2},
        {"MapDecodeABM", Source::kMemory, nullptr, MapDecodeABM, 2},
        {"MapDecodeVRAM", Source::kMemory, nullptr, MapDecodeVRAM, 1},
    };
    const Bytes bytes = SampleMap().build();
    for (const EntryCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Start each case from the other mode, so that the mode is really set.
        mapgfxinbitmaps = c.mode == 1 ? 2 : 1;
        // Starts as a failure, so a case that reached no entry point could not pass for a load.
        int result = -1;
        switch (c.source) {
            case Source::kPlainFile:
                result = LoadFile(c.load, bytes);
                break;
            case Source::kPackedFile: {
                harness::TempFile packed("packed.fmp");
                ASSERT_TRUE(WritePacked(packed.path(), bytes));
                const Bytes on_disk = ReadFile(packed.path());
                // The size is checked first because the comparison below reads four bytes. That
                // comparison makes sure the file is really packed; otherwise the packed cases
                // would just repeat the plain ones.
                ASSERT_GE(on_disk.size(), 4u);
                ASSERT_NE(0, std::memcmp(on_disk.data(), "FORM", 4)) << "not a packed file";
                result = c.load(packed.path().c_str());
                break;
            }
            case Source::kMemory:
                result = c.decode(bytes.data());
                break;
        }
        ASSERT_EQ(result, 0) << MapErrorText();
        EXPECT_EQ(maperror, MAPERR_NONE);
        EXPECT_EQ(mapgfxinbitmaps, c.mode);
        // Headless, a video bitmap is always refused: memory bitmaps throughout.
        EXPECT_EQ(mapblocksinvidmem, 0);
        EXPECT_EQ(mapblocksinsysmem, 2);
        EXPECT_EQ(mapfilept, nullptr);
        EXPECT_STREQ(MapErrorText(), "");
        ExpectSampleLoaded();
        // Releases the map between cases, so that the next one cannot pass on what this one left.
        // The mode survives this call, which is why it is set by hand at the top of the loop.
        MapFreeMem();
    }
}

// A body larger than one read grows as its bytes arrive; every size around
// the growth steps must come through whole, from plain and packed files.
TEST_F(ContainerTest, LargeBodiesAreReadWholeFromFiles) {
    constexpr int kSide = 64;  // one graphic: 16 KiB at 32 bits
    // These counts give graphics bodies of 16, 64, 80, 144 and 1120 KiB.
    for (const int graphics : {1, 4, 5, 9, 70}) {
        SCOPED_TRACE(std::to_string(graphics) + " graphics");
        fmp::Map m;
        m.header.width = graphics;
        m.header.height = 1;
        m.header.block_width = m.header.block_height = kSide;
        m.header.depth = 32;
        std::vector<std::vector<fmp::Rgb>> pictures(graphics);
        for (int g = 0; g < graphics; ++g)
            for (int i = 0; i < kSide * kSide; ++i)
                pictures[g].push_back({static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(i),
                                       static_cast<std::uint8_t>(i >> 8)});
        m.gfx = fmp::graphics(32, pictures);
        for (int g = 0; g < graphics; ++g) {
            // Cell g shows block g, which shows graphic g, so every graphic is in use and each
            // number is in range.
            m.blocks.push_back({.bg = g});
            m.layers[0].push_back(g);
        }
        const Bytes bytes = m.build();
        const size_t gfx_bytes = size_t(graphics) * kSide * kSide * 4;

        ASSERT_EQ(MapDecode(bytes.data()), 0) << MapErrorText();
        // A copy is taken because the next load replaces the buffer behind mapblockgfxpt. The
        // decode from memory serves as the reference for both file loads.
        const Bytes decoded(mapblockgfxpt, mapblockgfxpt + gfx_bytes);
        ASSERT_EQ(LoadFile(MapLoad, bytes), 0) << MapErrorText();
        EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), mapblockgfxpt)) << "plain file";
        harness::TempFile packed("packed.fmp");
        ASSERT_TRUE(WritePacked(packed.path(), bytes));
        ASSERT_EQ(MapLoad(packed.path().c_str()), 0) << MapErrorText();
        EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), mapblockgfxpt)) << "packed file";
        // The last pixel has index 4095, which is 15 * 256 + 255, hence green 255 and blue 15.
        EXPECT_EQ(getpixel(abmTiles[graphics - 1], kSide - 1, kSide - 1),
                  makecol(graphics - 1, 255, 15));

        // The same file cut one byte short of its graphics.
        const size_t gfx_end =
            bytes.size() - fmp::chunk({"BODY", fmp::layer_plain(m.layers[0], false)}).size();
        // The graphics end where the BODY chunk begins, which holds as long as BODY is the last
        // chunk and is stored as layer_plain() writes it. The form length still announces the
        // whole map, so the missing byte is found while reading the graphics.
        Bytes cut(bytes.begin(), bytes.begin() + gfx_end - 1);
        EXPECT_EQ(LoadFile(MapLoad, cut), -1);
        EXPECT_EQ(maperror, MAPERR_READ);
        ExpectNothingLoaded();
    }
}

// Another program rewrites the map file in place while loads run: it cuts
// the file short and writes it again, or removes it and writes it anew, as
// editors and `cp` do.  Every load ends with the whole map or a failure
// with its reason; none may take the program down.
TEST_F(ContainerTest, AFileRewrittenDuringLoadsNeverCrashesThem) {
    constexpr int kSide = 256, kLayers = 8;  // 1 MiB of cells
    fmp::Map m;
    m.header = {.width = kSide, .height = kSide, .block_width = 8, .block_height = 8, .depth = 24};
    m.blocks.resize(4);
    // Four graphics of 8 x 8 pixels at three bytes each, 768 bytes in all, one for each number a
    // block may use.
    m.gfx.assign(4 * 8 * 8 * 3, 1);
    // Cells stay within the four blocks, and each layer is shifted by one against the last: layer
    // 0 begins 0, 1, 2 and layer 1 begins 1, 2, 3. Cells from a neighbouring layer would not
    // compare equal.
    for (int layer = 0; layer < kLayers; ++layer)
        for (int i = 0; i < kSide * kSide; ++i) m.layers[layer].push_back((i + layer) % 4);
    const Bytes whole = m.build();
    // The first half still carries the form length of the whole map, so a load that meets it must
    // notice that bytes are missing.
    const Bytes half(whole.begin(), whole.begin() + long(whole.size() / 2));
    harness::TempFile file("rewritten.fmp");
    ASSERT_TRUE(file.write(whole.data(), whole.size()));

    // Taken before the fork, so that the child can compare it with getppid(). When this process
    // ends the child gets another parent, and its loop stops.
    const pid_t parent = getpid();
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    // The child leaves through _exit() on each path. Returning would run the rest of the test
    // program a second time, and exit() would flush output buffers copied from the parent.
    if (writer == 0) {
        // Writes in pieces, so that loads meet the file at every length.
        auto rewrite = [&](const Bytes &bytes, bool remove_first) {
            // Removing the name first makes a new file, and a load that has the old one open keeps
            // reading that. Without it O_TRUNC cuts the very file a load may be reading. Both
            // cases are wanted.
            if (remove_first) unlink(file.path().c_str());
            const int fd = open(file.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) _exit(2);
            for (size_t at = 0; at < bytes.size(); at += 64 << 10)
                if (write(fd, bytes.data() + at, std::min<size_t>(64 << 10, bytes.size() - at)) < 0)
                    _exit(3);
            close(fd);
        };
        // It stops when the test ends, or when a crash ended the test.
        for (unsigned round = 0; getppid() == parent; ++round) {
            rewrite(half, false);
            // Rounds 0, 4, 8 and so on remove the file first; the others overwrite it in place.
            rewrite(whole, round % 4 == 0);
            usleep(3000);  // some loads find the whole map
        }
        _exit(0);
    }
    // Loads for a second, so that they meet many rewrites.
    int complete = 0, failed = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int load = 0; std::chrono::steady_clock::now() - start < std::chrono::seconds(1); ++load) {
        if (MapLoad(file.path().c_str()) == 0) {
            ++complete;
            ASSERT_EQ(mapwidth, kSide);
            for (int layer = 0; layer < kLayers; ++layer)
                ASSERT_TRUE(
                    std::equal(m.layers[layer].begin(), m.layers[layer].end(), mapmappt[layer]))
                    << "layer " << layer << " of load " << load;
        } else {
            ++failed;
            // An open error is allowed because a load can fall between the removal and the new
            // file, a read error because it can meet a file still being written.
            ASSERT_TRUE(maperror == MAPERR_READ || maperror == MAPERR_OPEN) << maperror;
            ASSERT_STRNE(MapErrorText(), "");
        }
    }
    kill(writer, SIGKILL);
    int status = 0;
    waitpid(writer, &status, 0);
    // The writer loops until it is killed, so dying by the signal is its normal end. An exit
    // status of 2 or 3 means that it could not open or write the file, and the loads then met
    // fewer rewrites than intended.
    EXPECT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;
    // The counts depend on timing and are printed for information; no assertion rests on them.
    std::printf("%d complete loads, %d failed\n", complete, failed);
}

// A chunk read by the header's numbers with no header before it would be
// read by the previous map's numbers: the load fails instead, as the
// reader's does.
TEST_F(ContainerTest, ChunksBeforeTheHeaderAreRefused) {
    const Bytes sound = SampleMap().build();
    std::vector<fmp::Chunk> chunks = SampleMap().chunks();
    ASSERT_EQ(chunks[0].tag, "MPHD");
    // Exchanging the first and third chunk keeps every chunk sound in itself, so the order is the
    // one thing a load can object to. BKDT then starts at byte 12, right after "FORM", the length
    // and "FMAP".
    std::swap(chunks[0], chunks[2]);  // BKDT first
    ASSERT_EQ(chunks[0].tag, "BKDT");
    const Bytes bytes = fmp::form(chunks);
    for (const bool file : {false, true}) {
        // The sound map is loaded first so that its block count and sizes are still in the
        // globals. A load that trusted them would read BKDT without complaint.
        ASSERT_EQ(MapDecode(sound.data()), 0) << MapErrorText();
        EXPECT_EQ(file ? LoadFile(MapLoad, bytes) : MapDecode(bytes.data()), -1);
        EXPECT_EQ(maperror, MAPERR_READ);
        EXPECT_STREQ(MapErrorText(),
                     "malformed map in chunk \"BKDT\" at byte 12: the chunk comes before the "
                     "map's header (\"MPHD\")");
        EXPECT_EQ(mapblockstrpt, nullptr);
        fmp_error error;
        // The reader has to refuse the same bytes with the same words, so a change to this message
        // must be made for both. It returns null here, so there is nothing to close.
        EXPECT_EQ(fmp_open_memory(bytes.data(), bytes.size(), &error), nullptr);
        EXPECT_STREQ(error.text, MapErrorText());
    }
}

TEST_F(ContainerTest, BytesAfterTheFormAreIgnored) {
    Bytes bytes = SampleMap().build();
    // Half a chunk header: read as a chunk it would fail.
    for (char ch : std::string("JUNK\xff")) bytes.push_back(static_cast<std::uint8_t>(ch));
    ASSERT_EQ(LoadFile(MapLoad, bytes), 0) << MapErrorText();
    ExpectSampleLoaded();
    // MapDecode() is given no size, so the form length is all that can keep it from running into
    // the extra bytes.
    ASSERT_EQ(MapDecode(bytes.data()), 0) << MapErrorText();
    ExpectSampleLoaded();
}

TEST_F(ContainerTest, FormLengthFourLoadsAnEmptyMap) {
    // Geometry stays from the map before; start from one without blocks or
    // graphics, as a fresh program would.
    fmp::Map empty;
    empty.header.depth = 32;
    ASSERT_EQ(MapDecode(empty.build().data()), 0) << MapErrorText();
    ASSERT_EQ(mapnumblockstr, 0);
    ASSERT_EQ(mapnumblockgfx, 0);

    // Length 4 covers the "FMAP" tag and nothing else, so the chunk loop has no chunk to read.
    // With "FORM" and the length itself that makes 12 bytes.
    const Bytes bytes = fmp::form_raw({}, 4);
    ASSERT_EQ(bytes.size(), 12u);
    ASSERT_EQ(MapDecode(bytes.data()), 0) << MapErrorText();
    EXPECT_EQ(maperror, MAPERR_NONE);
    // With no header chunk in the form, the depth is still the one of the map before.
    EXPECT_EQ(mapdepth, 32);
    EXPECT_EQ(mappt, nullptr);
    EXPECT_EQ(mapblockstrpt, nullptr);
    EXPECT_EQ(mapanimstrpt, nullptr);
    ASSERT_EQ(LoadFile(MapLoad, bytes), 0) << MapErrorText();
    EXPECT_EQ(mappt, nullptr);
    EXPECT_EQ(mapblockstrpt, nullptr);
}

// Chunks MPHD, BKDT, BODY, LYR1 under a form length that stops short of
// LYR1: inside BODY, or exactly at its end.
TEST_F(ContainerTest, ShortFormLengthEndsTheChunkLoop) {
    fmp::Map m;
    m.header.width = 2;
    m.header.height = 2;
    m.header.depth = 32;
    m.blocks.resize(4);
    m.layers[0] = {0, 1, 2, 3};
    m.layers[1] = {3, 3, 3, 3};
    const std::vector<fmp::Chunk> chunks = m.chunks();
    ASSERT_EQ(chunks.size(), 4u);
    ASSERT_EQ(chunks[2].tag, "BODY");
    Bytes all;
    // The form length is counted from the "FMAP" tag, so the sum starts at 4. After the loop
    // before_body is the length that ends where BODY begins, and body is the whole chunk with its
    // header.
    std::uint32_t before_body = 4, body = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
        const Bytes b = fmp::chunk(chunks[i]);
        all.insert(all.end(), b.begin(), b.end());
        if (i < 2) before_body += static_cast<std::uint32_t>(b.size());
        if (i == 2) body = static_cast<std::uint32_t>(b.size());
    }
    struct Case {
        const char *name;
        Source source;
        std::uint32_t form_length;
        bool loads;
    } const cases[] = {
        {"file, count runs out inside BODY", Source::kPlainFile, before_body + 1, true},
        {"file, count ends after BODY", Source::kPlainFile, before_body + body, true},
        {"memory, count ends after BODY", Source::kMemory, before_body + body, true},
        // From memory a chunk may not reach past the form's end.
        {"file, count ends one byte before BODY's end", Source::kPlainFile, before_body + body - 1,
         true},
        {"memory, count runs out inside BODY", Source::kMemory, before_body + 1, false},
        {"memory, count ends one byte before BODY's end", Source::kMemory, before_body + body - 1,
         false},
        {"memory, count runs out inside BODY's header", Source::kMemory, before_body + 4, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All four chunks are present in the bytes each time and just the announced length
        // differs. LYR1 staying null thus shows that the count ended the loop, not a lack of data.
        const Bytes bytes = fmp::form_raw(all, c.form_length);
        const int result =
            c.source == Source::kMemory ? MapDecode(bytes.data()) : LoadFile(MapLoad, bytes);
        // From a file the length decides whether another chunk is begun, and one that has begun is
        // read whole. From memory the same lengths fail as soon as the chunk would cross the
        // form's end.
        if (c.loads) {
            ASSERT_EQ(result, 0) << MapErrorText();
            EXPECT_EQ(Cells(0), m.layers[0]);
            EXPECT_EQ(mapmappt[1], nullptr);
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(maperror, MAPERR_READ);
            ExpectNothingLoaded();
        }
        MapFreeMem();
    }
}

TEST_F(ContainerTest, FormLengthBeyondTheFileFails) {
    const Bytes all = SampleChunkBytes();
    const std::uint32_t exact = 4 + static_cast<std::uint32_t>(all.size());
    // The steps of 1 and 4 are less than a chunk header and 8 is exactly one. The largest, added
    // to the exact length, still fits 32 unsigned bits but is beyond a signed int.
    for (std::uint32_t extra : {1u, 4u, 8u, 100u, 0x7FFFFFF0u}) {
        SCOPED_TRACE("form length " + std::to_string(extra) + " past the file");
        // A map is loaded first each time because this failure comes after the file header was
        // accepted, and from then on the old map must be gone as well.
        LoadSample();
        EXPECT_EQ(LoadFile(MapLoad, fmp::form_raw(all, exact + extra)), -1);
        EXPECT_EQ(maperror, MAPERR_READ);
        ExpectNothingLoaded();
        EXPECT_EQ(mapfilept, nullptr);
    }
}

TEST_F(ContainerTest, UnknownAndCaseDifferentTagsAreSkipped) {
    fmp::Map m = SampleMap();
    fmp::Map other = m;
    // The strangers carry contents that would show: a width of 2 and layers full of block 2. Were
    // one of them taken for a known chunk, ExpectSampleLoaded() would see it.
    other.header.width = 2;
    other.layers[0] = {2, 2, 2, 2, 2, 2};
    const Bytes other_header = fmp::mphd(other.header);
    // Encoded for the real size of 3 x 2, so that a wrongly accepted body would load and give
    // wrong cells.
    const Bytes other_body = fmp::layer_encode(other.layers[0], 3, 2, false);
    std::vector<fmp::Chunk> chunks = m.chunks();
    // After MPHD: an odd-sized unknown chunk (no padding follows it), then
    // tags that differ from known ones in case or number only.
    const std::vector<fmp::Chunk> strangers = {
        {"ABCD", {1, 2, 3}},  {"mphd", other_header}, {"Mphd", other_header}, {"body", other_body},
        {"bODY", other_body}, {"LYR0", other_body},   {"LYR8", other_body},   {"lyr2", other_body},
    };
    chunks.insert(chunks.begin() + 1, strangers.begin(), strangers.end());
    // Placed after the real palette, so that it would overwrite that palette if case were ignored.
    // The chunk after it tests a body of no bytes at the very end of the form.
    chunks.push_back({"cmap", Bytes(768, 0x77)});
    chunks.push_back({"XXXX", {}});
    ASSERT_EQ(MapDecode(fmp::form(chunks).data()), 0) << MapErrorText();
    ExpectSampleLoaded();
    ASSERT_EQ(LoadFile(MapLoad, fmp::form(chunks)), 0) << MapErrorText();
    ExpectSampleLoaded();
}

// After a video load that failed with `error` before it read a chunk: the
// sample map loaded before is still there, as it was.
void ExpectSampleKept(const Pointers &before, int error) {
    EXPECT_EQ(maperror, error);
    EXPECT_STRNE(MapErrorText(), "");
    // A video load that gets past the file header sets mode 1, so 2 shows that it stopped before
    // it touched any state of the map.
    EXPECT_EQ(mapgfxinbitmaps, 2);
    EXPECT_EQ(mapfilept, nullptr);
    EXPECT_TRUE(CurrentPointers() == before);
    ExpectSampleLoaded();
}

TEST_F(ContainerTest, MissingFileKeepsThePreviousMap) {
    LoadSample();
    const Pointers before = CurrentPointers();
    const std::string missing = file_.path() + ".missing";
    EXPECT_EQ(MapLoadVRAM(missing.c_str()), -1);
    ExpectSampleKept(before, MAPERR_OPEN);
}

// The sample map's bytes with `text` written over them from `at` on.
Bytes SampleWith(size_t at, const char *text) {
    Bytes b = SampleMap().build();
    // Copies the text without its closing zero and so keeps the size of the map. The text must fit
    // behind the offset; the callers use 0 for "FORM" and 8 for "FMAP".
    std::memcpy(b.data() + at, text, std::strlen(text));
    return b;
}

// Bytes that no load takes, and what is wrong with them.
struct BadBytes {
    const char *name;
    Bytes bytes;
};

TEST_F(ContainerTest, RejectedFileHeaderKeepsThePreviousMap) {
    const Bytes good = SampleMap().build();
    // Six bytes end halfway through the form length, ten bytes halfway through "FMAP".
    const BadBytes cases[] = {
        {"FORX", SampleWith(0, "FORX")},
        {"lower-case form", SampleWith(0, "form")},
        {"FMAQ", SampleWith(8, "FMAQ")},
        {"lower-case fmap", SampleWith(8, "fmap")},
        {"empty file", {}},
        {"cut in the length", Bytes(good.begin(), good.begin() + 6)},
        {"cut in FMAP", Bytes(good.begin(), good.begin() + 10)},
    };
    for (const BadBytes &c : cases) {
        SCOPED_TRACE(c.name);
        LoadSample();
        const Pointers before = CurrentPointers();
        EXPECT_EQ(LoadFile(MapLoadVRAM, c.bytes), -1);
        ExpectSampleKept(before, MAPERR_READ);
    }
}

TEST_F(ContainerTest, DecodeOfBadDataLeavesNoMap) {
    // Unlike a file load, a decode gives up the previous map and sets its mode even if the first
    // bytes are wrong. Each case holds at least the 12 bytes of the file header, because the
    // decoder is not told where its input ends.
    const BadBytes cases[] = {
        {"FORX", SampleWith(0, "FORX")},
        {"XORM", SampleWith(0, "XORM")},
        {"lower-case form", SampleWith(0, "form")},
        {"FMAQ", SampleWith(8, "FMAQ")},
        {"lower-case fmap", SampleWith(8, "fmap")},
        {"zeros", Bytes(16, 0)},
    };
    for (const BadBytes &c : cases) {
        SCOPED_TRACE(c.name);
        LoadSample();
        EXPECT_EQ(MapDecodeVRAM(c.bytes.data()), -1);
        EXPECT_EQ(maperror, MAPERR_READ);
        EXPECT_EQ(mapgfxinbitmaps, 1);
        ExpectNothingLoaded();
    }
}

TEST_F(ContainerTest, ChunkFailureSetsTheModeAndReleasesEverything) {
    LoadSample();
    fmp::Map m = SampleMap();
    // 100 entries make 300 bytes instead of 768. The file header before them is sound, so the load
    // is past the point where it would keep the old map.
    m.palette.resize(100);  // a palette body of 300 bytes
    EXPECT_EQ(LoadFile(MapLoadVRAM, m.build()), -1);
    EXPECT_EQ(maperror, MAPERR_READ);
    EXPECT_EQ(mapgfxinbitmaps, 1);
    EXPECT_EQ(mapfilept, nullptr);
    ExpectNothingLoaded();
}

TEST_F(ContainerTest, FreeMemKeepsGeometryAndNullsEveryPointer) {
    LoadSample();
    // The pointer makes the compiler check that mapcmap6bit is a whole PALETTE, so the copies and
    // comparisons of PAL_SIZE entries stay within it.
    const PALETTE *six_bit = &mapcmap6bit;
    RGB palette_before[PAL_SIZE];
    std::memcpy(palette_before, *six_bit, sizeof palette_before);
    // Makes sure there is a text to clear; otherwise the check for an empty one would prove
    // nothing.
    ASSERT_NE(mapnovctext[0], '\0');
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE("MapFreeMem call " + std::to_string(pass + 1));
        MapFreeMem();
        ExpectNothingLoaded();
        EXPECT_EQ(mapanimstrendpt, nullptr);
        EXPECT_EQ(mapwidth, 3);
        EXPECT_EQ(mapheight, 2);
        EXPECT_EQ(mapblockwidth, kGfxW);
        EXPECT_EQ(mapblockheight, kGfxH);
        EXPECT_EQ(mapblockgapx, kGfxW);
        EXPECT_EQ(mapblockgapy, kGfxH);
        EXPECT_EQ(mapdepth, 32);
        EXPECT_EQ(mapaltdepth, 32);
        EXPECT_EQ(mapblockstrsize, 32);
        // The counts describe the last map even though its arrays are gone: there are 3 blocks
        // here while mapblockstrpt is null. Code that uses them must test the pointer, not the
        // count.
        EXPECT_EQ(mapnumblockstr, 3);
        EXPECT_EQ(mapnumblockgfx, 2);
        EXPECT_EQ(maptype, 2);
        EXPECT_EQ(mapislsb, 0);
        EXPECT_EQ(maperror, MAPERR_NONE);
        EXPECT_EQ(mapgfxinbitmaps, 2);
        EXPECT_EQ(0, std::memcmp(palette_before, *six_bit, sizeof palette_before));
    }
}

// A form length that announces more chunks than the file holds: the file
// ends at a chunk's end, or a few bytes into the next header.
TEST_F(ContainerTest, AFileCutAtAChunkBoundaryIsToldApartFromOneCutInAHeader) {
    const Bytes chunks = SampleChunkBytes();
    // The file offset at which the next chunk would begin: the 12 bytes of the file header plus
    // all chunks. Both messages must name it, also when three bytes of the next header are there.
    const std::size_t end = 12 + chunks.size();
    for (const Source source : {Source::kPlainFile, Source::kPackedFile})
        for (const std::size_t extra : {0, 3}) {
            SCOPED_TRACE(std::string(source == Source::kPlainFile ? "plain" : "packed") + ", " +
                         std::to_string(extra) + " bytes of the next header");
            Bytes file_chunks = chunks;
            file_chunks.insert(file_chunks.end(), {'L', 'Y', 'R', '2'});
            // Trims the appended tag to the wanted part: with 0 nothing of it is left, with 3
            // "LYR".
            file_chunks.resize(chunks.size() + extra);
            const Bytes bytes = fmp::form_raw(file_chunks, std::uint32_t(4 + chunks.size() + 40));
            int result;
            if (source == Source::kPlainFile) {
                result = LoadFile(MapLoad, bytes);
            } else {
                harness::TempFile packed("packed.fmp");
                ASSERT_TRUE(WritePacked(packed.path(), bytes));
                result = MapLoad(packed.path().c_str());
            }
            EXPECT_EQ(result, -1);
            EXPECT_EQ(maperror, MAPERR_READ);
            const std::string text = MapErrorText();
            EXPECT_TRUE(HasNumber(text, end)) << text;
            const bool inside = text.find("inside the chunk header") != std::string::npos;
            EXPECT_EQ(inside, extra > 0) << text;
            EXPECT_EQ(text.find("announces another chunk") != std::string::npos, extra == 0)
                << text;
        }
}

TEST_F(ContainerTest, ErrorTextNamesTheFailingChunk) {
    // Applies one change to a fresh sample map and returns its chunks, so that each case differs
    // from a good map in one respect.
    auto map_with = [](auto change) {
        fmp::Map m = SampleMap();
        change(m);
        return m.chunks();
    };
    struct Case {
        const char *name;
        const char *tag;  // the failing chunk: the last one with this tag
        std::vector<fmp::Chunk> chunks;
        Source source = Source::kMemory;
        int short_by = 0;  // bytes missing at the end: from the form length or the file
    } const cases[] = {
        {"header of 20 bytes", "MPHD", map_with([](fmp::Map &m) { m.header.size = 20; })},
        {"palette of 600 bytes", "CMAP", map_with([](fmp::Map &m) { m.palette.resize(200); })},
        {"palette one byte short", "CMAP", map_with([](fmp::Map &m) {
             m.palette.clear();
             // The palette is cleared first so that the builder writes no CMAP of its own and this
             // one, a byte short of 768, is the chunk that fails.
             m.extra.push_back({"CMAP", Bytes(767, 0x40)});
         })},
        {"fewer block records than announced", "BKDT",
         map_with([](fmp::Map &m) { m.header.num_blocks = 4; })},
        {"animations without terminator", "ANDT", map_with([](fmp::Map &m) {
             m.anims.clear();
             // With the animations cleared, the cell that used one has to go too, so that the
             // fault lies in ANDT and not in the layer.
             m.layers[0] = {0, 1, 1, 1, 1, 2};
             m.extra.push_back({"ANDT", Bytes(32, 0)});
         })},
        {"text without zero byte", "NOVC", map_with([](fmp::Map &m) {
             m.novc.clear();
             m.extra.push_back({"NOVC", {'1', ',', '2'}});
         })},
        {"layer cut short", "LYR3", map_with([](fmp::Map &m) {
             // One run of three values for a map of six cells, so the data ends halfway through
             // the layer.
             m.extra.push_back({"LYR3", fmp::layer_runs({{.values = {1, 2, 0}}}, false)});
         })},
        {"last chunk past the form's end", "LYR1", SampleMap().chunks(), Source::kMemory, 1},
        {"last chunk past the file's end", "LYR1", SampleMap().chunks(), Source::kPlainFile, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = fmp::form(c.chunks);
        // Adds up chunk sizes, headers included, from the end of the 12-byte file header. As no
        // chunk can start at 0, that value means that the tag was not found.
        std::size_t offset = 12, failing = 0;
        for (const fmp::Chunk &chunk : c.chunks) {
            if (chunk.tag == c.tag) failing = offset;
            offset += fmp::chunk(chunk).size();
        }
        ASSERT_NE(failing, 0u);
        int result;
        if (c.source == Source::kMemory) {
            // Takes off the file header and writes it again with a chosen length. The length
            // leaves out "FORM" and itself, hence the 8: a map of 1000 bytes has length 992, or
            // 991 when one byte is to be missing.
            bytes = fmp::form_raw(Bytes(bytes.begin() + 12, bytes.end()),
                                  static_cast<std::uint32_t>(bytes.size() - 8 - c.short_by));
            result = MapDecode(bytes.data());
        } else {
            // Here the form length stays right and the file itself loses its last byte.
            bytes.resize(bytes.size() - c.short_by);
            result = LoadFile(MapLoad, bytes);
        }
        EXPECT_EQ(result, -1);
        EXPECT_EQ(maperror, MAPERR_READ);
        const std::string text = MapErrorText();
        EXPECT_NE(text.find(c.tag), std::string::npos) << "text: " << text;
        EXPECT_TRUE(HasNumber(text, failing)) << "no byte offset " << failing << " in: " << text;
        // A good load must clear the text of the failure before it, and it leaves a map in place
        // for the next case to fail over.
        ASSERT_EQ(MapDecode(SampleMap().build().data()), 0) << MapErrorText();
        EXPECT_STREQ(MapErrorText(), "");
    }
}

// MapGetchksz() reads the high byte first whatever mapislsb says, while the other two follow the
// flag, and any value but 0 means low byte first. MapGetshort() takes two bytes and keeps the
// sign: FF FE is -2 one way and, as 0xFEFF, -257 the other.
TEST_F(ContainerTest, ByteReaders) {
    struct Case {
        std::uint8_t bytes[4];
        int islsb;
        int chunk_size, short_value, long_value;
    } const cases[] = {
        {{0x12, 0x34, 0x56, 0x78}, 0, 0x12345678, 0x1234, 0x12345678},
        {{0x12, 0x34, 0x56, 0x78}, 1, 0x12345678, 0x3412, 0x78563412},
        {{0xFF, 0xFE, 0x00, 0x01},
         0,
         static_cast<int>(0xFFFE0001u),
         -2,
         static_cast<int>(0xFFFE0001u)},
        {{0xFF, 0xFE, 0x00, 0x01}, 1, static_cast<int>(0xFFFE0001u), -257, 0x0100FEFF},
        {{0x7F, 0xFF, 0x80, 0x00}, 0, 0x7FFF8000, 32767, 0x7FFF8000},
        {{0x7F, 0xFF, 0x80, 0x00}, 1, 0x7FFF8000, -129, 0x0080FF7F},
        {{0x80, 0x00, 0x00, 0x80},
         0,
         static_cast<int>(0x80000080u),
         -32768,
         static_cast<int>(0x80000080u)},
        {{0x00, 0x80, 0x00, 0x00}, 1, 0x00800000, -32768, 0x00008000},
        {{0x00, 0x80, 0x00, 0x00}, 2, 0x00800000, -32768, 0x00008000},
    };
    // The flag is a global that the loader shares, so it is put back at the end. The checks in the
    // loop are EXPECT and not ASSERT, so a mismatch does not skip that.
    const int saved = mapislsb;
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<int>(c.bytes, c.bytes + 4)) +
                     " mapislsb " + std::to_string(c.islsb));
        mapislsb = c.islsb;
        EXPECT_EQ(MapGetchksz(c.bytes), c.chunk_size);
        EXPECT_EQ(MapGetshort(c.bytes), c.short_value);
        EXPECT_EQ(MapGetlong(c.bytes), c.long_value);
    }
    mapislsb = saved;
}

}  // namespace

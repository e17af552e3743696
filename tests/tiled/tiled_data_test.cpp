// The parts of the bridge to Tiled that need no map: layer data in each of
// Tiled's encodings and back, and animations unrolled into Tiled's looping
// frames, checked against the reader's own animation stepping.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "animation.h"
#include "core.h"
#include "layer_data.h"

namespace {

using fmp::tiled::LayerEncoding;

// ---- Layer data ----------------------------------------------------------

const LayerEncoding kEncodings[] = {LayerEncoding::kCsv, LayerEncoding::kBase64,
                                    LayerEncoding::kZlib, LayerEncoding::kGzip,
                                    LayerEncoding::kZstd};

// The gids back from layer data, as the import reads them.
std::vector<std::uint32_t> decoded(const std::string &text, LayerEncoding e, std::size_t cells) {
    // CSV text goes to its own parser; base64, plain or compressed, shares the other one, which
    // must be told how the bytes were packed.
    return e == LayerEncoding::kCsv ? fmp::tiled::gids_from_csv(text, cells)
                                    : fmp::tiled::gids_from_base64(text, e, cells);
}

// The generator starts from the same seed on each call, so a test can call this twice and get
// equal gids, and a longer list begins with the shorter one: some_gids(7) is some_gids(6) and one
// more. Every third gid spans all 32 bits, the rest stay below 40.
std::vector<std::uint32_t> some_gids(std::size_t count) {
    std::mt19937 random(7);
    std::vector<std::uint32_t> gids;
    for (std::size_t i = 0; i < count; ++i) gids.push_back(i % 3 ? random() % 40 : random());
    // Puts both ends of the range, 0 and the largest 32-bit value, in each list of two or more.
    // The count is checked first because a list of one has no gids[1].
    if (count > 1) gids[1] = 0xFFFFFFFFu, gids[0] = 0;
    return gids;
}

TEST(TiledLayerData, EveryEncodingRoundTrips) {
    // At the width of 5 used below, 1 and 7 cells leave a short last row, while 1000 cells fill
    // 200 whole rows.
    for (const std::size_t count : {std::size_t(1), std::size_t(7), std::size_t(1000)})
        for (const LayerEncoding e : kEncodings) {
            const std::vector<std::uint32_t> gids = some_gids(count);
            const std::string text = fmp::tiled::encode_layer(gids, 5, e);
            EXPECT_EQ(decoded(text, e, count), gids)
                << fmp::tiled::data_attributes(e).compression << " " << count;
        }
}

TEST(TiledLayerData, EncodingsHaveTheirKnownForms) {
    // The third gid has four different bytes, so a wrong byte order shows: it is 16909060 in CSV,
    // and 04 03 02 01 in the base64 bytes.
    const std::vector<std::uint32_t> gids = {1, 2, 0x01020304, 4};
    // The width of 2 breaks the line after the second gid. The comma stays at the end of that row,
    // and none follows the last gid.
    EXPECT_EQ(fmp::tiled::encode_layer(gids, 2, LayerEncoding::kCsv), "\n1,2,\n16909060,4\n");
    EXPECT_EQ(fmp::tiled::encode_layer(gids, 2, LayerEncoding::kBase64),
              "AQAAAAIAAAAEAwIBBAAAAA==");
    // Takes off only the base64 layer, so that the first bytes of the compressed stream can be
    // compared.
    auto bytes = [&](LayerEncoding e) {
        return fmp::tiled::decode_base64(fmp::tiled::encode_layer(gids, 2, e));
    };
    EXPECT_EQ(bytes(LayerEncoding::kZlib)[0], 0x78);  // zlib header
    EXPECT_EQ(bytes(LayerEncoding::kGzip)[0], 0x1F);  // gzip magic
    EXPECT_EQ(bytes(LayerEncoding::kGzip)[1], 0x8B);
    EXPECT_EQ(bytes(LayerEncoding::kZstd)[0], 0x28);  // zstd magic, little-endian
    EXPECT_EQ(bytes(LayerEncoding::kZstd)[3], 0xFD);
    EXPECT_EQ(fmp::tiled::decode_base64(" AQID\n BA== "), (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

TEST(TiledLayerData, NamesAndAttributes) {
    EXPECT_EQ(fmp::tiled::layer_encoding_named("gzip"), LayerEncoding::kGzip);
    EXPECT_EQ(fmp::tiled::layer_encoding_named("csv"), LayerEncoding::kCsv);
    // Names match by exact case, and an unknown one gives an empty result instead of an exception.
    EXPECT_FALSE(fmp::tiled::layer_encoding_named("GZIP"));
    EXPECT_STREQ(fmp::tiled::data_attributes(LayerEncoding::kZstd).encoding, "base64");
    EXPECT_STREQ(fmp::tiled::data_attributes(LayerEncoding::kZstd).compression, "zstd");
    EXPECT_STREQ(fmp::tiled::data_attributes(LayerEncoding::kCsv).compression, "");
}

TEST(TiledLayerData, BadDataFailsWithAReason) {
    const std::vector<std::uint32_t> gids = some_gids(6);
    // Each text is decoded for a layer of 6 cells, which is 24 bytes. The "corrupt" rows hand one
    // encoding's bytes to another's decoder; the last two rows pack 7 gids, 28 bytes, so they
    // unpack well but run over.
    const struct {
        std::string text;
        LayerEncoding encoding;
        const char *reason;
    } cases[] = {
        {"1,2,3", LayerEncoding::kCsv, "holds 3 cells, the layer has 6"},
        {"1,2,3,4,5,6,7", LayerEncoding::kCsv, "holds more than the 6 cells"},
        {"1,2,x,4,5,6", LayerEncoding::kCsv, "is not a tile number"},
        {"1,2,-3,4,5,6", LayerEncoding::kCsv, "is not a tile number"},
        {"AQAAAA==", LayerEncoding::kBase64, "comes to 4 bytes, the layer needs 24 bytes"},
        {"AQA*AA==", LayerEncoding::kBase64, "a character that is not base64"},
        {"AQAAA", LayerEncoding::kBase64, "not a whole number of 4-character groups"},
        {"AQ=A", LayerEncoding::kBase64, "a character that is not base64"},
        {fmp::tiled::encode_layer(gids, 6, LayerEncoding::kBase64), LayerEncoding::kZlib,
         "corrupt"},
        {fmp::tiled::encode_layer(gids, 6, LayerEncoding::kBase64), LayerEncoding::kGzip,
         "corrupt"},
        {fmp::tiled::encode_layer(gids, 6, LayerEncoding::kZlib), LayerEncoding::kZstd, "corrupt"},
        {fmp::tiled::encode_layer(some_gids(7), 6, LayerEncoding::kGzip), LayerEncoding::kGzip,
         "more than the 24 bytes"},
        {fmp::tiled::encode_layer(some_gids(7), 6, LayerEncoding::kZstd), LayerEncoding::kZstd,
         "more than the 24 bytes"},
    };
    for (const auto &c : cases) {
        try {
            decoded(c.text, c.encoding, 6);
            ADD_FAILURE() << c.text << " decoded";
        } catch (const fmp::tiled::DataError &e) {
            // Looks for the reason anywhere in the message, so wording around it may change
            // without breaking the test.
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos)
                << c.text << ": " << e.what();
        }
    }
}

TEST(TiledLayerData, CutCompressedDataFails) {
    for (const LayerEncoding e :
         {LayerEncoding::kZlib, LayerEncoding::kGzip, LayerEncoding::kZstd}) {
        std::vector<std::uint8_t> packed =
            fmp::tiled::decode_base64(fmp::tiled::encode_layer(some_gids(50), 5, e));
        // For zlib and gzip these 3 bytes belong to the trailer after the packed data, so a
        // decoder that stops once it has enough cells would miss the cut. The rest is encoded as
        // base64 again, so the failure comes from unpacking and not from a broken group of 4.
        packed.resize(packed.size() - 3);
        EXPECT_THROW(decoded(fmp::tiled::base64_encode(packed), e, 50), fmp::tiled::DataError)
            << fmp::tiled::data_attributes(e).compression;
    }
}

TEST(TiledLayerData, Base64RejectsWhatIsNotBase64) {
    EXPECT_EQ(fmp::tiled::decode_base64(" AQID\n BA== "), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    // In order: an incomplete group, a character after padding, a group of padding alone, a
    // character outside the standard alphabet, and a single character, whose 6 bits cannot fill a
    // byte.
    for (const char *bad : {"AQI", "AQ=D", "AQID====", "AQ-D", "A==="})
        EXPECT_THROW(fmp::tiled::decode_base64(bad), fmp::tiled::DataError) << bad;
}

TEST(TiledLayerData, CsvTakesExactlyTheLayersCells) {
    // Blanks and line breaks around a number are allowed, and 4294967295 is the largest gid that
    // fits 32 bits; one more is refused below, as are an empty field and a minus sign.
    EXPECT_EQ(fmp::tiled::gids_from_csv(" 1,\n2 ,4294967295\n", 3),
              (std::vector<std::uint32_t>{1, 2, 4294967295u}));
    for (const char *bad : {"1,2", "1,2,3,4", "1,,3", "1,-2,3", "1,2,4294967296", "1,2,x"})
        EXPECT_THROW(fmp::tiled::gids_from_csv(bad, 3), fmp::tiled::DataError) << bad;
}

TEST(TiledLayerData, CompressedDataMustComeToTheLayersSize) {
    const std::vector<std::uint32_t> gids = {1, 2, 3};
    for (const char *enc : {"zlib", "gzip", "zstd"}) {
        // The text is encoded by way of layer_encoding_named and decoded by way of
        // base64_compression, so the two lookups must agree on each name.
        const auto compression = fmp::tiled::base64_compression(enc);
        EXPECT_EQ(fmp::tiled::gids_from_base64(
                      fmp::tiled::encode_layer(gids, 3, *fmp::tiled::layer_encoding_named(enc)),
                      compression, 3),
                  gids)
            << enc;
        // Three gids unpack to 12 bytes: too many for 2 cells (8 bytes) here, too few for 4 cells
        // (16 bytes) in the next check.
        EXPECT_THROW(fmp::tiled::gids_from_base64(
                         fmp::tiled::encode_layer(gids, 3, *fmp::tiled::layer_encoding_named(enc)),
                         compression, 2),
                     fmp::tiled::DataError)
            << enc;
        EXPECT_THROW(fmp::tiled::gids_from_base64(
                         fmp::tiled::encode_layer(gids, 3, *fmp::tiled::layer_encoding_named(enc)),
                         compression, 4),
                     fmp::tiled::DataError)
            << enc;
    }
}

// ---- Animations ------------------------------------------------------------

// A record as the reader steps it.
struct Record {
    signed char type;
    unsigned char delay;
    signed char counter;
    unsigned char user;
    std::int32_t cur, start, end;
};

// The positions a record shows at ticks 0 to ticks - 1, by the reader.
std::vector<int> stepped(int type, int delay, int start, int end, int ticks) {
    // The record under test is the second one; the position of the first, of type -1, is never
    // read. The current position is given as 0, so what shows at tick 0 is up to init_anims, which
    // has to run before any update.
    Record records[2] = {
        {-1, 0, 0, 0, 0, 0, 0},
        {static_cast<signed char>(type), static_cast<unsigned char>(delay), 0, 0, 0, start, end}};
    fmp::core::init_anims(records, records + 2);
    std::vector<int> shown;
    for (int t = 0; t < ticks; ++t) {
        // Noted before the update, so entry 0 is the state before any tick has passed.
        shown.push_back(records[1].cur);
        fmp::core::update_anims(records, records + 2);
    }
    return shown;
}

// What Tiled shows, looping the exported cycle, at the same ticks.
std::vector<int> unrolled(int type, int delay, int start, int end, int ticks) {
    const fmp::tiled::AnimSteps steps{type, delay, start, end};
    const std::vector<int> cycle = fmp::tiled::cycle_positions(steps);
    // The cycle must not be empty: front() needs an element, and the modulo below divides by the
    // size.
    EXPECT_EQ(cycle.front(), fmp::tiled::first_position(steps));
    const int per_frame = fmp::tiled::ticks_per_frame(delay);
    std::vector<int> shown;
    // With 2 ticks a frame and a cycle of 3, tick 7 falls in frame 3, which wraps to position 0 of
    // the cycle. An animation that does not loop stands on its first position at every tick.
    for (int t = 0; t < ticks; ++t)
        shown.push_back(fmp::tiled::play_of(steps) == fmp::tiled::AnimPlay::kLooping
                            ? cycle[std::size_t(t / per_frame) % cycle.size()]
                            : fmp::tiled::first_position(steps));
    return shown;
}

TEST(TiledAnimations, OneCycleLoopedIsWhatTheMapShowsTickByTick) {
    // Types 3, 4 and 9 are left out because they run once and so cannot match a loop; the next
    // test takes them.
    for (const int type : {0, 1, 2, 5, 6, 7, 8, 10, 100})
        for (const int delay : {0, 1, 3, 127, 128, 129, 255})
            for (int length = 0; length <= 5; ++length) {
                // Time for 72 frames, far more than the greatest length of 5, counting delay + 1
                // ticks a frame up to delay 128 and one tick above it. Delay 3 gives 288 ticks,
                // delay 129 gives 72.
                const int ticks = 6 * (delay <= 128 ? delay + 1 : 1) * 12;
                EXPECT_EQ(unrolled(type, delay, 3, 3 + length, ticks),
                          stepped(type, delay, 3, 3 + length, ticks))
                    << "type " << type << ", delay " << delay << ", length " << length;
            }
}

TEST(TiledAnimations, RunOnceTypesStartOnTheirFirstFrameAndAreNamed) {
    for (const int type : {3, 4, 9}) {
        const fmp::tiled::AnimSteps steps{type, 2, 4, 8};
        EXPECT_EQ(fmp::tiled::play_of(steps), fmp::tiled::AnimPlay::kOnce) << type;
        // One tick is enough, since only the position right after init_anims is compared.
        EXPECT_EQ(fmp::tiled::first_position(steps), stepped(type, 2, 4, 8, 1)[0]) << type;
        // With start equal to end there is nothing to run through, so the same type counts as
        // still.
        EXPECT_EQ(fmp::tiled::play_of({type, 2, 4, 4}), fmp::tiled::AnimPlay::kStill) << type;
    }
    EXPECT_STREQ(fmp::tiled::once_name(3), "once");
    EXPECT_STREQ(fmp::tiled::once_name(9), "once");
    EXPECT_STREQ(fmp::tiled::once_name(4), "once-hold");
}

TEST(TiledAnimations, FrameDurationsEndOnTheRoundedTickTimes) {
    // At 60 ticks a second the frames end at 16.67, 33.33, 50 and 66.67 ms, rounded to 17, 33, 50
    // and 67; the durations are the differences between these.
    EXPECT_EQ(fmp::tiled::frame_durations_ms(4, 1), (std::vector<int>{17, 16, 17, 17}));
    EXPECT_EQ(fmp::tiled::frame_durations_ms(3, 4), (std::vector<int>{67, 66, 67}));
    EXPECT_EQ(fmp::tiled::frame_durations_ms(2, 6), (std::vector<int>{100, 100}));
    for (const int ticks : {1, 2, 4, 5, 129}) {
        const std::vector<int> durations = fmp::tiled::frame_durations_ms(100, ticks);
        long long sum = 0;
        for (std::size_t j = 0; j < durations.size(); ++j) {
            sum += durations[j];
            const double exact = double(j + 1) * ticks * 1000 / 60;
            // Checks the running sum, not each duration, so that rounding cannot pile up: 100
            // one-tick frames of 17 ms each would end at 1700 ms instead of about 1667.
            EXPECT_LE(std::abs(double(sum) - exact), 0.5) << ticks << " ticks, frame " << j;
        }
    }
}

}  // namespace

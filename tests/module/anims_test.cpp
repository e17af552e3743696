// Block animation: MapInitAnims and MapUpdateAnims on the records of a
// loaded map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fmpwriter.h"
#include "harness/allegro.h"
#include "tilemap.h"

namespace {

constexpr int kSequenceLength = 8;

// Loads a map whose animation records are `anims`, over a sequence of eight
// entries.  The file's cur and counter are deliberately off: the load must
// put every record at its start.
int LoadAnims(std::vector<fmp::Anim> anims) {
    fmp::Map m;
    m.header = {.width = 1, .height = 1, .depth = 32};
    m.blocks.resize(kSequenceLength);
    for (int i = 0; i < kSequenceLength; ++i) m.sequence.push_back(kSequenceLength - 1 - i);
    for (fmp::Anim &a : anims) {
        a.cur = 7;
        a.counter = 100;
    }
    m.anims = anims;
    m.layers[0] = {-1};
    return MapDecode(m.build().data());
}

fmp::Anim Anim(int type, int start, int end, int delay = 0) {
    fmp::Anim a;
    a.type = type;
    a.start = start;
    a.end = end;
    a.delay = delay;
    return a;
}

// The only record after the terminator.
const ANIMREC &Record() {
    return mapanimstrpt[1];
}

struct Snapshot {
    int type, delay, counter, user, cur, start, end;
    bool operator==(const Snapshot &) const = default;
};

std::vector<Snapshot> Records() {
    std::vector<Snapshot> out;
    for (const ANIMREC *r = mapanimstrpt; r != mapanimstrendpt; ++r)
        out.push_back({r->type, r->delay, r->counter, r->user, r->cur, r->start, r->end});
    return out;
}

class AnimsTest : public ::testing::Test {
  protected:
    void TearDown() override { MapFreeMem(); }
    harness::FakeScreen screen_{32};
};

struct SequenceCase {
    const char *name;
    int type, start, end;
    int first;               // cur after the load
    std::vector<int> curs;   // cur after each tick
    std::vector<int> types;  // type after each tick; empty: never changes
};

TEST_F(AnimsTest, PositionsTickByTick) {
    const SequenceCase cases[] = {
        {"loop forward", ANIM_LOOP_FWD, 2, 5, 2, {3, 4, 2, 3, 4, 2}, {}},
        {"loop back", ANIM_LOOP_BACK, 2, 5, 4, {3, 2, 4, 3, 2, 4}, {}},
        {"loop back from 0", ANIM_LOOP_BACK, 0, 3, 2, {1, 0, 2, 1, 0, 2}, {}},
        {"once", ANIM_ONCE, 2, 5, 2, {3, 4, 2, 2, 2}, {3, 3, 9, 9, 9}},
        {"once and hold", ANIM_ONCE_HOLD, 2, 5, 2, {3, 4, 4, 4}, {}},
        {"bounce forward",
         ANIM_BOUNCE_FWD,
         0,
         3,
         0,
         {1, 2, 1, 0, 1, 2, 1, 0},
         {5, 5, 8, 8, 5, 5, 8, 8}},
        {"bounce back",
         ANIM_BOUNCE_BACK,
         0,
         3,
         2,
         {1, 0, 1, 2, 1, 0, 1, 2},
         {6, 6, 7, 7, 6, 6, 7, 7}},
        {"bounce forward over 2 to 6",
         ANIM_BOUNCE_FWD,
         2,
         6,
         2,
         {3, 4, 5, 4, 3, 2, 3},
         {5, 5, 5, 8, 8, 8, 5}},
        {"bounce forward, two frames", ANIM_BOUNCE_FWD, 2, 4, 2, {3, 2, 3, 2}, {5, 8, 5, 8}},
        {"bounce back, two frames", ANIM_BOUNCE_BACK, 2, 4, 3, {2, 3, 2, 3}, {6, 7, 6, 7}},
        // One frame: never moves; a bounce flips its phase on the spot.
        {"one frame, loop forward", ANIM_LOOP_FWD, 3, 4, 3, {3, 3, 3}, {}},
        {"one frame, loop back", ANIM_LOOP_BACK, 3, 4, 3, {3, 3, 3}, {}},
        {"one frame, once", ANIM_ONCE, 3, 4, 3, {3, 3, 3}, {9, 9, 9}},
        {"one frame, once and hold", ANIM_ONCE_HOLD, 3, 4, 3, {3, 3, 3}, {}},
        {"one frame, bounce forward", ANIM_BOUNCE_FWD, 3, 4, 3, {3, 3, 3, 3}, {8, 5, 8, 5}},
        {"one frame, bounce back", ANIM_BOUNCE_BACK, 3, 4, 3, {3, 3, 3, 3}, {7, 6, 7, 6}},
        // Empty: never moves and never changes its type.
        {"empty, loop forward", ANIM_LOOP_FWD, 3, 3, 3, {3, 3, 3}, {}},
        {"empty, loop back", ANIM_LOOP_BACK, 3, 3, 3, {3, 3, 3}, {}},
        {"empty, once", ANIM_ONCE, 3, 3, 3, {3, 3, 3}, {}},
        {"empty, once and hold", ANIM_ONCE_HOLD, 3, 3, 3, {3, 3, 3}, {}},
        {"empty, bounce forward", ANIM_BOUNCE_FWD, 3, 3, 3, {3, 3, 3}, {}},
        {"empty, bounce back", ANIM_BOUNCE_BACK, 3, 3, 3, {3, 3, 3}, {}},
        {"empty at the sequence's end", ANIM_LOOP_BACK, 7, 7, 7, {7, 7}, {}},
    };
    for (const SequenceCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(LoadAnims({Anim(c.type, c.start, c.end)}), 0) << MapErrorText();
        EXPECT_EQ(Record().cur, c.first);
        EXPECT_EQ(Record().type, c.type);
        for (size_t tick = 0; tick < c.curs.size(); ++tick) {
            MapUpdateAnims();
            EXPECT_EQ(Record().cur, c.curs[tick]) << "after tick " << tick + 1;
            EXPECT_EQ(Record().type, c.types.empty() ? c.type : c.types[tick])
                << "after tick " << tick + 1;
            EXPECT_EQ(Record().start, c.start);
            EXPECT_EQ(Record().end, c.end);
        }
    }
}

TEST_F(AnimsTest, DelayTiming) {
    struct Case {
        int delay;
        std::vector<int> steps;  // every tick, up to the last, on which cur moves
    } const cases[] = {
        {0, {1, 2, 3, 4}}, {1, {2, 4, 6}},   {3, {4, 8, 12}},     {127, {128, 256}},
        {128, {129, 258}}, {129, {1, 2, 3}}, {200, {1, 2, 3, 4}}, {255, {1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("delay " + std::to_string(c.delay));
        ASSERT_EQ(LoadAnims({Anim(ANIM_LOOP_FWD, 0, 2, c.delay)}), 0) << MapErrorText();
        EXPECT_EQ(Record().counter, static_cast<signed char>(c.delay));
        std::vector<int> steps;
        for (int tick = 1; tick <= c.steps.back(); ++tick) {
            const int before = Record().cur;
            MapUpdateAnims();
            if (Record().cur != before) steps.push_back(tick);
        }
        EXPECT_EQ(steps, c.steps);
    }
}

TEST_F(AnimsTest, TypeNoneIsNeverTouched) {
    ASSERT_EQ(LoadAnims({Anim(ANIM_NONE, 1, 4, 3)}), 0) << MapErrorText();
    EXPECT_EQ(Record().cur, 1);
    EXPECT_EQ(Record().counter, 3);
    for (int tick = 1; tick <= 10; ++tick) {
        MapUpdateAnims();
        EXPECT_EQ(Record().cur, 1) << "after tick " << tick;
        EXPECT_EQ(Record().counter, 3) << "after tick " << tick;
        EXPECT_EQ(Record().type, ANIM_NONE) << "after tick " << tick;
    }
}

// Types outside the table count down and reload, but never step.
TEST_F(AnimsTest, UnknownTypesCountDownButNeverStep) {
    for (int type : {12, 100, -2}) {
        SCOPED_TRACE("type " + std::to_string(type));
        ASSERT_EQ(LoadAnims({Anim(type, 1, 4, 2)}), 0) << MapErrorText();
        EXPECT_EQ(Record().cur, 1);
        EXPECT_EQ(Record().counter, 2);
        const int counters[] = {1, 0, 2, 1, 0, 2, 1};
        for (int tick = 0; tick < 7; ++tick) {
            MapUpdateAnims();
            EXPECT_EQ(Record().counter, counters[tick]) << "after tick " << tick + 1;
            EXPECT_EQ(Record().cur, 1) << "after tick " << tick + 1;
            EXPECT_EQ(Record().type, type) << "after tick " << tick + 1;
        }
    }
}

// Stored in a later phase, an animation starts again from its beginning.
TEST_F(AnimsTest, StoredPhasesRestartAfterLoad) {
    struct Case {
        int stored, type, cur;    // after the load
        int next_type, next_cur;  // after one tick
    } const cases[] = {
        {ANIM_BOUNCE_BACK_RETURN, ANIM_BOUNCE_BACK, 3, ANIM_BOUNCE_BACK, 2},
        {ANIM_BOUNCE_FWD_RETURN, ANIM_BOUNCE_FWD, 1, ANIM_BOUNCE_FWD, 2},
        {ANIM_ONCE_DONE, ANIM_ONCE, 1, ANIM_ONCE, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("stored type " + std::to_string(c.stored));
        ASSERT_EQ(LoadAnims({Anim(c.stored, 1, 4)}), 0) << MapErrorText();
        EXPECT_EQ(Record().type, c.type);
        EXPECT_EQ(Record().cur, c.cur);
        MapUpdateAnims();
        EXPECT_EQ(Record().type, c.next_type);
        EXPECT_EQ(Record().cur, c.next_cur);
    }
}

// Many records at once: every one is stepped on each tick, and MapInitAnims
// puts them all back as the load left them.
TEST_F(AnimsTest, InitAfterTicksRestoresTheLoadedState) {
    std::vector<fmp::Anim> anims;
    for (int type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12}) anims.push_back(Anim(type, 1, 4, type % 3));
    anims.push_back(Anim(ANIM_ONCE, 2, 3));
    anims.push_back(Anim(ANIM_LOOP_BACK, 5, 5));
    for (size_t i = 0; i < anims.size(); ++i) anims[i].user = static_cast<int>(i * 10);
    ASSERT_EQ(LoadAnims(anims), 0) << MapErrorText();
    ASSERT_EQ(mapanimstrendpt - mapanimstrpt, static_cast<long>(anims.size() + 1));
    const std::vector<Snapshot> loaded = Records();

    for (int tick = 0; tick < 7; ++tick) MapUpdateAnims();
    const std::vector<Snapshot> ticked = Records();
    // Every animating record with a sequence has moved or changed phase.
    for (size_t i = 1; i < loaded.size(); ++i) {
        const Snapshot &a = loaded[i], &b = ticked[i];
        if (a.type == ANIM_NONE || a.type == 12 || a.start == a.end) {
            EXPECT_EQ(b.cur, a.cur) << "record " << i;
        } else {
            EXPECT_FALSE(a == b) << "record " << i << " never stepped";
        }
    }

    MapInitAnims();
    EXPECT_EQ(Records(), loaded);
    EXPECT_EQ(mapanimstrpt[0].type, ANIM_END);
}

// Without animation records both calls return at once, also right after a
// map that had some.
TEST_F(AnimsTest, MapWithoutAnimations) {
    ASSERT_EQ(LoadAnims({Anim(ANIM_LOOP_FWD, 0, 2)}), 0) << MapErrorText();
    fmp::Map m;
    m.header = {.width = 1, .height = 1, .depth = 32};
    m.blocks.resize(2);
    m.layers[0] = {1};
    ASSERT_EQ(MapDecode(m.build().data()), 0) << MapErrorText();
    ASSERT_EQ(mapanimstrpt, nullptr);
    MapInitAnims();
    MapUpdateAnims();
    EXPECT_EQ(mapanimstrpt, nullptr);
    EXPECT_EQ(mapanimseqpt, nullptr);
    EXPECT_EQ(mappt[0], 1);
    MapFreeMem();
    MapInitAnims();
    MapUpdateAnims();
    EXPECT_EQ(mapanimstrpt, nullptr);
}

}  // namespace

// The block graphics, painted.
#include "paint.h"

#include <cmath>
#include <initializer_list>

namespace assets {

namespace {

namespace colour {
constexpr Rgb kSky = {104, 176, 232};
constexpr Rgb kCloud = {250, 252, 255}, kCloudShade = {214, 230, 246};
constexpr Rgb kGrassLight = {150, 214, 84}, kGrass = {96, 178, 58}, kGrassDark = {58, 132, 44};
constexpr Rgb kDirt = {146, 98, 58}, kDirtLight = {172, 122, 76}, kDirtDark = {108, 70, 42};
constexpr Rgb kPebble = {158, 150, 140}, kPebbleLight = {196, 190, 182};
constexpr Rgb kStone = {150, 152, 164}, kStoneLight = {188, 190, 200}, kStoneDark = {112, 114, 128},
              kStoneJoint = {80, 80, 94};
constexpr Rgb kBrick = {196, 104, 58}, kBrickLight = {228, 146, 92}, kBrickDark = {158, 78, 44},
              kBrickJoint = {110, 58, 40};
constexpr Rgb kStem = {52, 146, 52}, kLeaf = {76, 170, 62};
constexpr Rgb kPetal = {238, 92, 138}, kPetalDark = {196, 58, 104}, kFlowerHeart = {252, 222, 80};
constexpr Rgb kWood = {206, 164, 104}, kWoodLight = {232, 198, 142}, kWoodDark = {152, 110, 62};
constexpr Rgb kWater = {40, 108, 196}, kWaterLight = {120, 180, 240}, kWaterDark = {28, 80, 160};
constexpr Rgb kBark = {120, 82, 50}, kBarkDark = {88, 58, 36}, kLeafDark = {44, 120, 48};
}  // namespace colour

// A fixed pseudo-random number for a pixel, so that textures are the same in
// every build.
unsigned noise(int x, int y, unsigned seed) {
    unsigned h = unsigned(x) * 374761393u + unsigned(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

Picture paint_sky() {
    return Picture(kBlock, kBlock, colour::kSky);
}

// Dirt under a band of grass whose lower edge waves from column to column.
// The two top rows are plain grass (light, then mid); the wave repeats every
// block, so that neighbouring ground blocks join.
Picture paint_ground() {
    using namespace colour;
    static constexpr int kGrassDepth[kBlock] = {6, 6, 7, 7, 8, 7, 6, 6, 5, 5, 6, 7, 7, 6, 6, 5,
                                                6, 6, 7, 8, 8, 7, 6, 6, 5, 5, 6, 6, 7, 7, 6, 6};
    Picture p(kBlock, kBlock, kDirt);
    for (int x = 0; x < kBlock; ++x) {
        const int depth = kGrassDepth[x];
        for (int y = 0; y < kBlock; ++y) {
            const unsigned n = noise(x, y, 1);
            Rgb c;
            if (y == 0)
                c = kGrassLight;
            else if (y == 1)
                c = kGrass;
            else if (y < depth)
                c = n % 5 == 0 ? kGrassDark : kGrass;
            else if (y == depth)
                c = kDirtDark;
            else
                c = n % 13 == 0 ? kDirtDark : n % 13 == 1 ? kDirtLight : kDirt;
            p.at(x, y) = c;
        }
    }
    // Pebbles in the dirt.
    struct Spot {
        int x, y;
    };
    for (const Spot &s : {Spot{7, 17}, Spot{22, 25}, Spot{13, 28}}) {
        p.fill_rect(s.x, s.y, s.x + 3, s.y + 1, kPebble);
        p.fill_rect(s.x + 1, s.y - 1, s.x + 2, s.y - 1, kPebbleLight);
        p.set(s.x, s.y, kPebbleLight);
    }
    return p;
}

// Four square stones, each lit from the top left, with dark joints.
Picture paint_stone() {
    using namespace colour;
    constexpr int kStoneSize = kBlock / 2;
    Picture p(kBlock, kBlock, kStone);
    for (int y = 0; y < kBlock; ++y)
        for (int x = 0; x < kBlock; ++x) {
            const int i = x % kStoneSize, j = y % kStoneSize;
            Rgb c;
            if (i == kStoneSize - 1 || j == kStoneSize - 1)
                c = kStoneJoint;
            else if (i == 0 || j == 0)
                c = kStoneLight;
            else if (i == kStoneSize - 2 || j == kStoneSize - 2)
                c = kStoneDark;
            else
                c = noise(x, y, 2) % 9 == 0 ? kStoneDark : kStone;
            p.at(x, y) = c;
        }
    return p;
}

// Four courses of bricks, 16 x 8 with their joints, every other course
// shifted by half a brick.
Picture paint_bricks() {
    using namespace colour;
    constexpr int kBrickW = 16, kBrickH = 8;
    Picture p(kBlock, kBlock, kBrick);
    for (int y = 0; y < kBlock; ++y)
        for (int x = 0; x < kBlock; ++x) {
            const int course = y / kBrickH, j = y % kBrickH;
            const int i = (x + (course % 2) * kBrickW / 2) % kBrickW;
            Rgb c;
            if (j == kBrickH - 1 || i == kBrickW - 1)
                c = kBrickJoint;
            else if (j == 0)
                c = kBrickLight;
            else if (j == kBrickH - 2)
                c = kBrickDark;
            else
                c = noise(x, y, 3) % 11 == 0 ? kBrickDark : kBrick;
            p.at(x, y) = c;
        }
    return p;
}

// Clumps of grass blades standing on the bottom row.
Picture paint_grass() {
    using namespace colour;
    struct Blade {
        int x, height, lean;  // lean: pixels sideways at the tip
    };
    static constexpr Blade kBlades[] = {
        {3, 7, -2},  {4, 10, 0},  {5, 8, 2},  {6, 5, 3},   {12, 6, -3}, {13, 9, -1},
        {14, 12, 0}, {15, 9, 2},  {16, 6, 3}, {23, 8, -2}, {24, 11, 0}, {25, 7, 2},
        {27, 5, 2},  {29, 6, -1}, {9, 4, 1},  {20, 4, -1},
    };
    const Rgb shades[] = {kGrassDark, kGrass, kGrassLight};
    Picture p(kBlock, kBlock, kMask);
    int k = 0;
    for (const Blade &b : kBlades) {
        const Rgb c = shades[k++ % 3];
        for (int step = 0; step < b.height; ++step) {
            const int y = kBlock - 1 - step;
            const int x =
                b.x + int(std::lround(double(b.lean) * step * step / (b.height * b.height)));
            p.set(x, y, step == 0 ? kGrassDark : c);
        }
    }
    return p;
}

// A flower on a stem with two leaves.
Picture paint_flower() {
    using namespace colour;
    Picture p(kBlock, kBlock, kMask);
    p.fill_rect(15, 16, 16, 31, kStem);
    for (int i = 0; i < 4; ++i) {
        p.fill_rect(17 + i, 25 - i, 17 + i, 26 - i, kLeaf);  // right leaf, rising
        p.fill_rect(14 - i, 28 - i, 14 - i, 29 - i, kLeaf);  // left leaf, rising
    }
    p.fill_disc(15.5, 11.5, 6.0, kPetalDark);
    p.fill_disc(15.5, 11.5, 5.0, kPetal);
    for (int i = 0; i < 4; ++i) {  // the gaps between the petals
        const double a = (45.0 + 90.0 * i) * 3.14159265358979 / 180.0;
        p.set(int(std::lround(15.5 + 5.2 * std::cos(a))),
              int(std::lround(11.5 + 5.2 * std::sin(a))), kMask);
    }
    p.fill_disc(15.5, 11.5, 2.0, kFlowerHeart);
    return p;
}

// Two pointed posts and two rails that run across the whole block, so that
// fence blocks side by side make one fence.
Picture paint_fence() {
    using namespace colour;
    Picture p(kBlock, kBlock, kMask);
    for (const int rail_top : {14, 23}) {
        p.fill_rect(0, rail_top, kBlock - 1, rail_top + 2, kWood);
        p.fill_rect(0, rail_top, kBlock - 1, rail_top, kWoodLight);
        p.fill_rect(0, rail_top + 3, kBlock - 1, rail_top + 3, kWoodDark);
    }
    for (const int left : {4, 20}) {
        p.fill_rect(left, 10, left + 4, kBlock - 1, kWood);
        p.fill_rect(left + 1, 9, left + 3, 9, kWood);
        p.set(left + 2, 8, kWoodLight);
        p.fill_rect(left, 10, left, kBlock - 1, kWoodLight);
        p.fill_rect(left + 4, 10, left + 4, kBlock - 1, kWoodDark);
    }
    return p;
}

// A cloud two blocks wide; `half` 0 is its left block, 1 its right.
Picture paint_cloud(int half) {
    using namespace colour;
    Picture whole(2 * kBlock, kBlock, kMask);
    struct Puff {
        double x, y, r;
    };
    for (const Puff &puff :
         {Puff{14, 20, 8}, Puff{26, 14, 10.5}, Puff{40, 13, 9.5}, Puff{51, 20, 7.5}})
        whole.fill_disc(puff.x, puff.y, puff.r, kCloud);
    whole.fill_rect(10, 20, 54, 26, kCloud);
    for (int y = 23; y < kBlock; ++y)  // the shaded underside
        for (int x = 0; x < 2 * kBlock; ++x)
            if (!(whole.at(x, y) == kMask)) whole.at(x, y) = kCloudShade;
    return whole.crop(half * kBlock, 0, kBlock, kBlock);
}

// Water with a row of wave crests; `phase` 0 to 3 moves the crests a quarter
// of a wave to the right, so that the four frames in turn make it ripple.
Picture paint_water(int phase) {
    using namespace colour;
    Picture p(kBlock, kBlock, kWater);
    for (int y = 0; y < kBlock; ++y)
        for (int x = 0; x < kBlock; ++x) {
            const double wave = std::sin((x - phase * 4) * 3.14159265358979 / 8.0 + y * 0.7);
            if (y < 3 + int(std::lround(2.0 * wave)))
                p.at(x, y) = kWaterLight;
            else if (wave > 0.85 && y % 8 == (phase * 2) % 8)
                p.at(x, y) = kWaterLight;
            else if (y > 20 && noise(x, y, 4) % 7 == 0)
                p.at(x, y) = kWaterDark;
        }
    return p;
}

// A brick wall with an arched window through which what lies behind shows
// (kMask, for blocks drawn see-through).
Picture paint_window() {
    using namespace colour;
    Picture p = paint_bricks();
    p.fill_rect(8, 14, 23, 27, kBrickJoint);
    p.fill_disc(15.5, 14.5, 8.5, kBrickJoint);
    p.fill_rect(9, 14, 22, 26, kMask);
    p.fill_disc(15.5, 14.5, 7.0, kMask);
    p.fill_rect(15, 6, 16, 26, kWoodDark);  // the window's cross
    p.fill_rect(9, 17, 22, 18, kWoodDark);
    return p;
}

// A tree three blocks tall: the trunk on its cell, the lower crown one block
// up and the top of the crown two up.
Picture paint_trunk() {
    using namespace colour;
    Picture p(kBlock, kBlock, kMask);
    p.fill_rect(12, 0, 19, kBlock - 1, kBark);
    p.fill_rect(12, 0, 13, kBlock - 1, kBarkDark);
    p.fill_rect(9, 28, 22, kBlock - 1, kBark);  // roots
    p.fill_disc(15.5, -2, 12, kLeaf);           // the crown's lowest leaves
    return p;
}

// Leaves as discs: a dark one behind, lighter ones in front.
struct Disc {
    double x, y, r;
};
Picture paint_leaves(Disc back, std::initializer_list<Disc> front) {
    using namespace colour;
    Picture p(kBlock, kBlock, kMask);
    p.fill_disc(back.x, back.y, back.r, kLeafDark);
    for (const Disc &d : front) p.fill_disc(d.x, d.y, d.r, kLeaf);
    return p;
}

Picture paint_crown() {
    return paint_leaves({15.5, 18, 16}, {{13, 14, 10}, {21, 22, 6}});
}

Picture paint_crown_top() {
    return paint_leaves({15.5, 30, 14}, {{13.5, 27, 9}});
}

const Graphic kGraphicList[] = {
    {"sky", false, paint_sky},
    {"ground", false, paint_ground},
    {"stone", false, paint_stone},
    {"bricks", false, paint_bricks},
    {"grass", true, paint_grass},
    {"flower", true, paint_flower},
    {"fence", true, paint_fence},
    {"cloud-left", true, [] { return paint_cloud(0); }},
    {"cloud-right", true, [] { return paint_cloud(1); }},
    {"water-0", false, [] { return paint_water(0); }},
    {"water-1", false, [] { return paint_water(1); }},
    {"water-2", false, [] { return paint_water(2); }},
    {"water-3", false, [] { return paint_water(3); }},
    {"window", false, paint_window},
    {"trunk", true, paint_trunk},
    {"crown", true, paint_crown},
    {"crown-top", true, paint_crown_top},
};

}  // namespace

const std::span<const Graphic> kGraphics = kGraphicList;

std::string graphic_names(bool foreground) {
    std::string names;
    for (const Graphic &g : kGraphics)
        if (g.foreground == foreground) names += (names.empty() ? "" : ", ") + std::string(g.name);
    return names;
}

}  // namespace assets

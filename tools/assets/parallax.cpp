// The parallax picture, painted.
#include "parallax.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace assets {

namespace {

// Paints the landscape back to front on one canvas: a vertical sky gradient, the sun, then column
// by column the mountains and the hills that hide their feet. The outlines come from ridge, which
// measures up from the bottom edge, and the blends from mix.
constexpr int kParallaxW = 384, kParallaxH = 256;

// Keep t within 0 to 1, or a channel may leave the range of a byte.
Rgb mix(Rgb a, Rgb b, double t) {
    auto channel = [t](int x, int y) { return std::uint8_t(std::lround(x + (y - x) * t)); };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

// The height above the picture's bottom of an outline made of waves that
// repeat `periods` times across the width.
double ridge(int x, double base, std::initializer_list<std::pair<int, double>> waves) {
    double h = base;
    for (auto [periods, amplitude] : waves)
        h += amplitude * std::sin(2 * 3.14159265358979 * periods * x / kParallaxW + periods);
    return h;
}

}  // namespace

Picture paint_parallax() {
    constexpr Rgb kHigh = {40, 84, 168}, kHorizon = {172, 208, 236}, kSun = {255, 236, 170};
    constexpr Rgb kMountain = {116, 128, 170}, kSnow = {232, 236, 248}, kHill = {84, 140, 110};
    Picture p(kParallaxW, kParallaxH, kHigh);
    for (int y = 0; y < kParallaxH; ++y)
        for (int x = 0; x < kParallaxW; ++x)
            p.at(x, y) = mix(kHigh, kHorizon, double(y) / kParallaxH);
    p.fill_disc(290, 70, 22, kSun);
    for (int x = 0; x < kParallaxW; ++x) {
        // The amplitudes add up to 49, so the outline stays between 61 and 159, and only peaks
        // above 130 get a 10-pixel snow cap.
        const double mountain = ridge(x, 110, {{2, 30}, {5, 14}, {11, 5}});
        const double hill = ridge(x, 50, {{3, 12}, {7, 5}});
        for (int y = 0; y < kParallaxH; ++y) {
            const double up = kParallaxH - y;
            if (up < hill)
                p.at(x, y) = mix(kHill, kMountain, 0.2 * (up / hill));
            else if (up < mountain)
                p.at(x, y) = up > mountain - 10 && mountain > 130 ? kSnow : kMountain;
        }
    }
    return p;
}

}  // namespace assets

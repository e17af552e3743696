/*
 * Builds small maps in memory from fixed patterns, so the same shape gives the same map on each
 * call. The plain sample is the base: the narrowed one takes it, cuts its layers to match a
 * smaller width, swaps its animations and attaches a second graphics set. Blocks, sequence and
 * cells refer to each other by index, so they must change together.
 */
#include "samples.h"

#include "tilemap.h"

namespace fuzz {
namespace {

// Each channel wraps modulo 256: colour(24) gives 120, 247, 216.
fmp::Rgb colour(int i) {
    return {uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * 73)};
}

}  // namespace

fmp::Map sample(const Shape &s) {
    fmp::Map m;
    m.header.map_type = s.map_type;
    m.header.depth = s.depth;
    m.header.lsb_flag = s.lsb;
    m.header.width = kSampleWidth;
    m.header.height = kSampleHeight;
    m.header.block_width = m.header.block_height = 4;
    m.header.stagger_x = m.header.stagger_y = s.stagger;
    m.header.click_mask = s.click_mask;
    m.header.size = s.header_size;
    if (s.depth == 8 || s.map_type == 1)
        for (int i = 0; i < 256; ++i) m.palette.push_back(colour(i));
    std::vector<std::vector<fmp::Rgb>> pictures;
    for (int g = 0; g < 6; ++g) {
        std::vector<fmp::Rgb> p;
        for (int i = 0; i < 16; ++i) p.push_back(colour(g * 16 + i));
        if (g == 2) p[5] = p[6] = {255, 0, 255};  // masked pixels at every depth
        pictures.push_back(p);
    }
    // Both branches make six 4 x 4 graphics, so block graphics 0 to 5 exist at every depth.
    m.gfx = s.depth == 8 ? fmp::graphics8({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                                           std::vector<uint8_t>(16, 0),
                                           std::vector<uint8_t>(16, 200),
                                           std::vector<uint8_t>(16, 17),
                                           std::vector<uint8_t>(16, 99),
                                           std::vector<uint8_t>(16, 3)})
                         : fmp::graphics(s.depth, pictures);
    m.blocks = {
        fmp::Block{.bg = 0},
        fmp::Block{.bg = 1, .fg = 2, .user1 = 7, .flags = fmp::kSolid},
        fmp::Block{
            .bg = 2, .fg = 3, .fg2 = 4, .fg3 = 5, .flags = fmp::kSeeThrough | fmp::kStackNext},
        fmp::Block{.bg = 3, .fg = 4, .user5 = 9, .flags = fmp::kLeftHalf | fmp::kStackNext},
        fmp::Block{.bg = 5, .fg = 1, .flags = fmp::kRightHalf | fmp::kSeeThrough},
    };
    m.sequence = {1, 2, 3, 4, 0};
    // An end is one past the last sequence entry used, so 5 is the most that five entries allow.
    m.anims = {fmp::Anim{.type = 1, .delay = 2, .start = 0, .end = 3},
               fmp::Anim{.type = 5, .cur = 1, .start = 1, .end = 4},
               fmp::Anim{.type = 3, .delay = 200, .start = 2, .end = 5}};
    const int cells[30] = {0, 1, 2,  3, 4, -1, 1, 1, 1, 2, 2, -2, 0, 0, 3,
                           3, 4, -3, 4, 2, 0,  1, 3, 0, 1, 2, 3,  4, 0, -1};
    m.layers[0].assign(cells, cells + 30);
    m.layers[1].assign(30, 2);
    // Layer 0 shifted by one cell; the 4 pushed next restores the count to 30.
    m.layers[7].assign(cells + 1, cells + 30);
    m.layers[7].push_back(4);
    m.novc = "1,3-4";
    return m;
}

fmp::Map narrowed_sample(const Shape &shape) {
    fmp::Map map = sample(shape);
    map.header.width = 3;
    for (std::vector<int> &layer : map.layers) {
        std::vector<int> kept;
        // Columns come from the old width: i = 7 is column 1, kept as cell 4, while i = 9 is
        // column 3, dropped.
        for (size_t i = 0; i < layer.size(); ++i)
            if (i % kSampleWidth < 3) kept.push_back(layer[i]);
        layer = kept;
    }
    animate_every_way(map);
    map.extra.push_back({"AGFX", sample({shape.map_type, 8, shape.lsb}).gfx});
    return map;
}

void animate_every_way(fmp::Map &map) {
    map.anims.clear();
    // Needs the sample's five sequence entries: cur stays within 1 to 3, and end is 4 or 5.
    for (int a = ANIM_NONE; a <= ANIM_ONCE_DONE; ++a)
        map.anims.push_back(
            fmp::Anim{.type = a, .delay = a % 3, .cur = 1 + a % 3, .start = 1, .end = 4 + a % 2});
}

}  // namespace fuzz

// Reading the maps' sources and building their FMP maps.
#include "level.h"

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <utility>

#include "failure.h"
#include "paint.h"
#include "sources.h"

namespace assets {

namespace {

// Turns a text map source into the bytes of an FMP map in two steps. read_level goes through the
// lines once, parsing legend entries and only collecting the rows; read_rows then turns symbols
// into legend indices, so a legend line may also stand below the rows. build_map checks nothing
// itself: it relies on each entry having a frame and at most three foregrounds, and on there being
// at most eight layers. Any error throws through fail_at, so no partial level is returned.
int find_graphic(const Source &source, int line_number, const std::string &name, bool foreground) {
    for (size_t i = 0; i < std::size(kGraphics); ++i) {
        if (name != kGraphics[i].name) continue;
        // A known name of the wrong kind gets its own message, so that the author of the map does
        // not look for a spelling mistake.
        if (kGraphics[i].foreground != foreground)
            fail_at(source.path, line_number,
                    "\"" + name + "\" is a " + (foreground ? "background" : "foreground") +
                        " graphic; " + (foreground ? "foregrounds" : "backgrounds") + " are " +
                        graphic_names(foreground));
        // The index serves as the graphic number, because build_map paints the pictures in the
        // order of kGraphics.
        return int(i);
    }
    fail_at(source.path, line_number,
            "no " + std::string(foreground ? "foreground" : "background") + " graphic \"" + name +
                "\"; there are " + graphic_names(foreground));
}

// An animation's frames after its "anim": TICKS then background graphics up
// to the first word that names none.  Returns the index of that word.
size_t read_frames(const Source &source, int line_number, const std::vector<std::string> &w,
                   LegendEntry &entry) {
    const std::string form = "an animated block is 'c' anim TICKS BACKGROUND BACKGROUND...";
    char *end = nullptr;
    // Words 0 and 1 are the symbol and "anim". If word 2 is missing, end stays null, which the
    // next check catches; *end catches trailing text such as "8x".
    const long ticks = w.size() > 2 ? std::strtol(w[2].c_str(), &end, 10) : 0;
    if (!end || *end != '\0' || ticks < 1 || ticks > 128)
        fail_at(source.path, line_number, "TICKS is 1 to 128: " + form);
    entry.ticks = int(ticks);
    size_t next = 3;
    // Only the two flag words stop the loop. A "+" is looked up as a graphic like any other word,
    // so an animated entry takes no foregrounds.
    for (; next < w.size() && w[next] != "solid" && w[next] != "see-through"; ++next)
        entry.frames.push_back(find_graphic(source, line_number, w[next], false));
    // build_map recognises an animation by its having two frames or more, so a single frame would
    // silently become a plain block.
    if (entry.frames.size() < 2) fail_at(source.path, line_number, "two frames at least: " + form);
    return next;
}

// A legend line, without its '#':
//   'c' BACKGROUND [+ FOREGROUND]... [solid] [see-through] [-- text]
//   'c' anim TICKS BACKGROUND BACKGROUND... [solid] [see-through] [-- text]
LegendEntry read_legend_entry(const Source &source, const SourceLine &line, std::string_view body) {
    const std::vector<std::string> w = words_before_description(body);
    const std::string form =
        "a legend entry is 'c' BACKGROUND [+ FOREGROUND]... [solid] [see-through] [-- text]";
    if (w.size() < 2 || !is_quoted_character(w[0])) fail_at(source.path, line.number, form);
    LegendEntry entry;
    entry.symbol = w[0][1];
    if (entry.symbol == ' ' || entry.symbol == '\t')
        fail_at(source.path, line.number, "a block cannot be shown by a space");
    size_t next = 2;
    if (w[1] == "anim")
        next = read_frames(source, line.number, w, entry);
    else
        entry.frames.push_back(find_graphic(source, line.number, w[1], false));
    while (next < w.size() && w[next] == "+") {
        if (next + 1 >= w.size()) fail_at(source.path, line.number, form);
        // The limit matches the three block fields that build_map fills; a fourth would index past
        // its array.
        if (entry.foregrounds.size() == 3)
            fail_at(source.path, line.number, "a block has three foregrounds at most");
        entry.foregrounds.push_back(find_graphic(source, line.number, w[next + 1], true));
        next += 2;
    }
    // Each flag is taken at most once and in this order: after "see-through solid" the word
    // "solid" is left over and reported below.
    for (auto [word, flag] :
         {std::pair{"solid", &entry.solid}, {"see-through", &entry.see_through}})
        if (next < w.size() && w[next] == word) {
            *flag = true;
            ++next;
        }
    if (next != w.size())
        fail_at(source.path, line.number, "unexpected \"" + w[next] + "\": " + form);
    return entry;
}

// "layer N" starts the rows of layer N; rows before any such line are layer 0.
bool is_layer_line(const std::string &text) {
    // The space is part of the test, so a row of blocks that merely starts with "layer" is still a
    // row.
    return text.rfind("layer ", 0) == 0;
}

// Compares the text, not a number, so "layer 01" is refused. It returns only when the line
// matches, which lets callers use the result directly.
int read_layer_number(const Source &source, const SourceLine &line, int expected) {
    if (trim(line.text) != "layer " + std::to_string(expected))
        fail_at(source.path, line.number,
                "expected \"layer " + std::to_string(expected) + "\" (layers 0 to 7, in order)");
    return expected;
}

// The pointer refers into the Source held by read_level and is valid only as long as that lives.
struct RowLine {
    int layer;
    const SourceLine *line;
};

// The caller checks the row's length first, so the column is always inside the text. The result is
// also the block number, since build_map writes its records in legend order.
int block_of(const Source &source, const Level &level, const SourceLine &row, int column) {
    const char symbol = row.text[size_t(column)];
    for (size_t i = 0; i < level.legend.size(); ++i)
        if (level.legend[i].symbol == symbol) return int(i);
    fail_at(
        source.path, row.number,
        "column " + std::to_string(column + 1) + ": " + shown(symbol) + " is not in the legend");
}

// Each layer's rows: exactly `size` when given, otherwise as many rows of as
// many blocks as layer 0's first row.
void read_rows(const Source &source, const std::vector<RowLine> &rows, int layers,
               std::optional<Size> size, Level &level) {
    // Zero rows stands for "as many as layer 0 has", filled in below from the counts. Blank lines
    // never become rows, so a width taken from the first row is at least 1 and the division below
    // is sound; without rows the loop does not run.
    if (!size) size = Size{rows.empty() ? 0 : int(rows[0].line->text.size()), 0};
    std::vector<int> counts(size_t(layers), 0);
    for (const RowLine &r : rows) ++counts[size_t(r.layer)];
    if (size->rows == 0) size->rows = counts[0];
    level.size = *size;
    level.layers.assign(size_t(layers), {});
    const std::string what = layers > 1 ? "the layer" : "the level";
    for (const RowLine &r : rows) {
        std::vector<int> &cells = level.layers[size_t(r.layer)];
        // Cells are added a whole row at a time, so this is the number of the current row: 40
        // cells at 20 columns means row 2.
        const int number = int(cells.size()) / size->columns;
        if (number >= size->rows)
            fail_at(source.path, r.line->number,
                    "one row too many: " + what + " has " + std::to_string(size->rows) + " rows");
        if (r.line->text.size() != size_t(size->columns))
            fail_at(source.path, r.line->number,
                    "row " + std::to_string(number) + " has " +
                        std::to_string(r.line->text.size()) + " blocks; every row has " +
                        std::to_string(size->columns));
        for (int column = 0; column < size->columns; ++column)
            cells.push_back(block_of(source, level, *r.line, column));
    }
    // Surplus rows were refused above, so only short layers remain. No single line is to blame for
    // those, hence the source's last line in the message.
    for (int layer = 0; layer < layers; ++layer)
        if (counts[size_t(layer)] < size->rows)
            fail_at(source.path, source.last_line(),
                    (layers > 1 ? "layer " + std::to_string(layer) : what) + " has " +
                        std::to_string(counts[size_t(layer)]) + " rows of blocks; it needs " +
                        std::to_string(size->rows));
}

}  // namespace

// A map source: its legend in comment lines, then rows of blocks, in layers.
Level read_level(const std::string &path, std::optional<Size> size) {
    const Source source = read_source(path);
    Level level;
    std::vector<RowLine> rows;
    int layers = 1;
    for (const SourceLine &line : source.lines) {
        if (is_blank(line.text)) continue;
        if (is_comment(line.text)) {
            const std::string body = trim(std::string_view(line.text).substr(1));
            if (body.empty() || body[0] != '\'') continue;  // prose
            const LegendEntry entry = read_legend_entry(source, line, body);
            // block_of stops at the first match, so a second entry with the same symbol could
            // never be reached.
            for (const LegendEntry &other : level.legend)
                if (other.symbol == entry.symbol)
                    fail_at(source.path, line.number,
                            shown(entry.symbol) + " is already in the legend");
            level.legend.push_back(entry);
            continue;
        }
        if (is_layer_line(line.text)) {
            // A "layer 0" line before the first row is optional and changes nothing. Any other
            // number there throws inside read_layer_number.
            if (rows.empty() && layers == 1 && read_layer_number(source, line, 0) == 0) continue;
            // layers is both the count so far and the next number expected: at 1 the line must
            // read "layer 1", and the count becomes 2.
            layers = read_layer_number(source, line, layers) + 1;
            if (layers > 8) fail_at(source.path, line.number, "a map has 8 layers at most");
            continue;
        }
        rows.push_back({layers - 1, &line});
    }
    if (level.legend.empty())
        fail_at(source.path, 1,
                "no legend: comment lines such as \"#   '.'  sky\" name the blocks");
    // Runs after the whole source has been read, when the legend and the number of layers are
    // final.
    read_rows(source, rows, layers, size, level);
    return level;
}

fmp::Bytes build_map(const Level &level) {
    fmp::Map map;
    map.header.map_type = 2;
    map.header.width = level.size.columns;
    map.header.height = level.size.rows;
    map.header.block_width = kBlock;
    map.header.block_height = kBlock;
    map.header.depth = 24;
    // Every frame of an animated entry gets the same foregrounds and flags as the entry's own
    // record; only the background differs.
    auto block_for = [](const LegendEntry &entry, int background) {
        fmp::Block block;
        block.bg = background;
        std::int64_t *fields[] = {&block.fg, &block.fg2, &block.fg3};
        for (size_t i = 0; i < entry.foregrounds.size(); ++i) *fields[i] = entry.foregrounds[i];
        block.flags = (entry.solid ? fmp::kSolid : 0) | (entry.see_through ? fmp::kSeeThrough : 0);
        return block;
    };
    // These records must come first and without gaps, because a plain cell stores its legend index
    // as the block number. The frames' records go after them.
    for (const LegendEntry &entry : level.legend)
        map.blocks.push_back(block_for(entry, entry.frames[0]));
    // For each legend entry the index of its animation, or -1 for a plain block.
    std::vector<int> anim_of(level.legend.size(), -1);
    for (size_t i = 0; i < level.legend.size(); ++i) {
        const LegendEntry &entry = level.legend[i];
        if (entry.frames.size() < 2) continue;
        fmp::Anim anim;
        anim.type = 1;  // loops forward
        // A delay of n lasts n + 1 ticks, so 8 ticks are stored as 7, and the counter starts at
        // the full delay.
        anim.delay = anim.counter = entry.ticks - 1;
        // start and end are positions in the sequence, end being one past the last frame. With
        // three legend entries of which only the second is animated, with four frames, the frames
        // become blocks 3 to 6, start is 0 and end is 4.
        anim.cur = anim.start = std::int64_t(map.sequence.size());
        for (const int frame : entry.frames) {
            // The block number is taken before the push, so it is that of the record added on the
            // next line.
            map.sequence.push_back(std::int64_t(map.blocks.size()));
            map.blocks.push_back(block_for(entry, frame));
        }
        anim.end = std::int64_t(map.sequence.size());
        anim_of[i] = int(map.anims.size());
        map.anims.push_back(anim);
    }
    // Cell -k shows the k-th animation counted back from the last.
    const int anims = int(map.anims.size());
    std::vector<std::vector<Rgb>> pictures;
    for (const Graphic &g : kGraphics) pictures.push_back(g.paint().pixels);
    map.gfx = fmp::graphics(24, pictures);
    // This pass waits until all animations are known, as the negative cell values depend on their
    // total: of three, the first is stored as -3 and the last as -1.
    for (size_t layer = 0; layer < level.layers.size(); ++layer)
        for (const int entry : level.layers[layer])
            map.layers[layer].push_back(
                anim_of[size_t(entry)] < 0 ? entry : anim_of[size_t(entry)] - anims);
    return map.build();
}

}  // namespace assets

// Reading pixel art.
#include "pixel_art.h"

#include <cstdint>
#include <cstdlib>

#include "failure.h"
#include "sources.h"

namespace assets {

namespace {

// Turns a text file into one sheet of pixels in a single pass over its lines. Colour lines build a
// table of symbols, "frame" lines open frames, and any other line is a row looked up in that
// table. Errors visible on one line are reported there; missing rows and a wrong number of frames
// show only after the last line. The frames are copied into the sheet once their sizes are known
// to be right.
struct Colour {
    char symbol;
    Rgb rgb;
};

Colour read_colour(const Source &source, const SourceLine &line) {
    const std::vector<std::string> w = words_before_description(line.text);
    const std::string form = "a colour is 'c' RED GREEN BLUE [-- text], each 0 to 255";
    // The line is split at spaces, so a quoted space falls into two words and fails here: a space
    // cannot be a symbol.
    if (w.size() != 4 || !is_quoted_character(w[0])) fail_at(source.path, line.number, form);
    int value[3];
    for (int i = 0; i < 3; ++i) {
        const std::string &word = w[size_t(i) + 1];
        char *end = nullptr;
        const long v = std::strtol(word.c_str(), &end, 10);
        // The end pointer must reach the terminator, which refuses "12x". A number too large for
        // strtol comes back as the largest or smallest long, so the range test catches it too.
        if (word.empty() || *end != '\0' || v < 0 || v > 255)
            fail_at(source.path, line.number, "\"" + word + "\" is no colour component: " + form);
        value[i] = int(v);
    }
    return {w[0][1], Rgb{std::uint8_t(value[0]), std::uint8_t(value[1]), std::uint8_t(value[2])}};
}

struct Frame {
    // Kept because a frame with too few rows is noticed only after the whole file has been read.
    int line_number;  // where it starts
    std::vector<std::vector<Rgb>> rows;
};

}  // namespace

Picture read_pixel_art(const std::string &path, int frame_w, int frame_h, int frames) {
    const Source source = read_source(path);
    std::vector<Colour> colours;
    std::vector<Frame> read;
    bool headed = false;  // frames start with "frame N" lines
    for (const SourceLine &line : source.lines) {
        if (is_blank(line.text) || is_comment(line.text)) continue;
        const std::string text = trim(line.text);
        // The line is not blank, so the trimmed text has a first character. A row can't begin with
        // a quote, as it would be taken for a colour.
        if (text[0] == '\'') {
            if (!read.empty())
                fail_at(source.path, line.number, "colours come before the rows of pixels");
            const Colour c = read_colour(source, line);
            for (const Colour &other : colours)
                if (other.symbol == c.symbol)
                    fail_at(source.path, line.number, shown(c.symbol) + " is already a colour");
            colours.push_back(c);
            continue;
        }
        const std::vector<std::string> w = words_before_description(text);
        if (!w.empty() && w[0] == "frame") {
            // The next frame's number is the count of frames so far, so the lines must run 0, 1, 2
            // without gaps or repeats.
            const std::string expected = std::to_string(read.size());
            // Rows without a heading already opened frame 0, so a picture of several frames must
            // head its first one as well.
            if (!read.empty() && !headed)
                fail_at(source.path, line.number,
                        "\"frame\" line after rows that belong to no frame");
            if (w.size() != 2 || w[1] != expected)
                fail_at(source.path, line.number, "expected \"frame " + expected + "\"");
            headed = true;
            read.push_back({line.number, {}});
            continue;
        }
        if (text.find_first_of(" \t") != std::string::npos)
            fail_at(source.path, line.number,
                    "a row of pixels holds no spaces (a colour line starts with a quote)");
        // Opens frame 0 for a picture without headings; headed stays false, so a later "frame"
        // line is refused.
        if (read.empty()) read.push_back({line.number, {}});
        Frame &frame = read.back();
        const std::string which = "frame " + std::to_string(read.size() - 1);
        // Tested before the row is added, so a surplus row is reported on its own line.
        if (int(frame.rows.size()) == frame_h)
            fail_at(source.path, line.number,
                    which + " has more than " + std::to_string(frame_h) + " rows");
        if (text.size() != size_t(frame_w))
            fail_at(source.path, line.number,
                    "row has " + std::to_string(text.size()) + " pixels; " + which + " is " +
                        std::to_string(frame_w) + " wide");
        std::vector<Rgb> row;
        for (size_t x = 0; x < text.size(); ++x) {
            const Colour *found = nullptr;
            for (const Colour &c : colours)
                if (c.symbol == text[x]) found = &c;
            if (!found)
                fail_at(source.path, line.number,
                        "column " + std::to_string(x + 1) + ": " + shown(text[x]) +
                            " is not one of the colours above");
            row.push_back(found->rgb);
        }
        frame.rows.push_back(row);
    }
    // From here on each frame has exactly frame_h rows of frame_w pixels, which the copying below
    // relies on for its indexes.
    for (size_t n = 0; n < read.size(); ++n)
        if (int(read[n].rows.size()) != frame_h)
            fail_at(source.path, read[n].line_number,
                    "frame " + std::to_string(n) + " has " + std::to_string(read[n].rows.size()) +
                        " rows; it needs " + std::to_string(frame_h));
    // No single line is at fault, so the message points to the end of the file.
    if (int(read.size()) != frames)
        fail_at(
            source.path, source.last_line(),
            std::to_string(read.size()) + " frames; the picture needs " + std::to_string(frames));
    Picture sheet(frame_w * frames, frame_h, kMask);
    for (int n = 0; n < frames; ++n)
        for (int y = 0; y < frame_h; ++y)
            for (int x = 0; x < frame_w; ++x)
                sheet.at(n * frame_w + x, y) = read[size_t(n)].rows[size_t(y)][size_t(x)];
    return sheet;
}

}  // namespace assets

// Reading the text sources: their lines, numbered for messages, and the
// small pieces of syntax that the level and the pixel art share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace assets {

struct SourceLine {
    int number;
    std::string text;
};

struct Source {
    std::string path;
    std::vector<SourceLine> lines;
    int last_line() const { return lines.empty() ? 1 : lines.back().number; }
};

// Every line of the file at `path`, without line ends; a Failure when it
// cannot be read.
Source read_source(const std::string &path);

// Only spaces and tabs, or nothing.
bool is_blank(std::string_view text);

// "#" alone or followed by a space or tab.  A row of blocks or pixels never
// holds a space, so a row may still start with '#'.
bool is_comment(std::string_view text);

// `text` without the spaces and tabs at either end.
std::string trim(std::string_view text);

// The words of `text` before any "--" (which starts a description).
std::vector<std::string> words_before_description(std::string_view text);

// A character in single quotes: 'c'.
bool is_quoted_character(const std::string &word);

// `c` in single quotes, as messages show it.
std::string shown(char c);

}  // namespace assets

// Reading the text sources.
#include "sources.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "failure.h"

namespace assets {

// Loads a whole text file as numbered lines and offers the small tests and splitters that its
// readers apply to a line at a time. Numbers start at 1 and count blank and comment lines too, so
// messages match what an editor shows.
Source read_source(const std::string &path) {
    std::ifstream file(path);
    if (!file) throw Failure(path + ": cannot read: " + std::strerror(errno));
    Source source{path, {}};
    std::string text;
    for (int number = 1; std::getline(file, text); ++number) {
        // getline removes only the line feed; dropping the carriage return makes files with
        // Windows line ends read alike.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        source.lines.push_back({number, text});
    }
    // getline stops at the end of the file and on a read error alike; bad() tells the two apart.
    if (file.bad()) throw Failure(path + ": cannot read: " + std::strerror(errno));
    return source;
}

bool is_blank(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

bool is_comment(std::string_view text) {
    return !text.empty() && text[0] == '#' &&
           (text.size() == 1 || text[1] == ' ' || text[1] == '\t');
}

std::string trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return "";
    const size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> words_before_description(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        // Only a "--" standing alone as a word ends the list; "a--b" is kept whole.
        if (word == "--") break;
        words.push_back(word);
    }
    return words;
}

bool is_quoted_character(const std::string &word) {
    return word.size() == 3 && word[0] == '\'' && word[2] == '\'';
}

std::string shown(char c) {
    return std::string("'") + c + "'";
}

}  // namespace assets

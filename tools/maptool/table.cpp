/*
 * Table stores its rows and measures the columns only when printing, so a late wide cell still
 * widens the rows above it; printable makes raw bytes fit to show in such text.
 */
#include "table.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace maptool {

void Table::add_row(std::vector<std::string> cells) {
    if (cells.size() != aligns_.size()) throw std::logic_error("a table row of the wrong width");
    rows_.push_back(std::move(cells));
}

void Table::print(std::ostream &out, int indent, int gap) const {
    // Widths count bytes, not characters, so a multi-byte character takes more room than it shows.
    std::vector<size_t> widths(aligns_.size(), 0);
    for (const auto &row : rows_)
        for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
    for (const auto &row : rows_) {
        std::string line(size_t(indent), ' ');
        for (size_t c = 0; c < row.size(); ++c) {
            const std::string pad(widths[c] - row[c].size(), ' ');
            if (c > 0) line += std::string(size_t(gap), ' ');
            line += aligns_[c] == Align::kRight ? pad + row[c] : row[c] + pad;
        }
        // On a line of spaces alone the search gives npos, and npos + 1 wraps to 0, which erases
        // the whole line.
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << '\n';
    }
}

std::string printable(const std::string &bytes) {
    std::string out;
    for (const char c : bytes) {
        // Without the unsigned type a byte such as 0xE9 could be negative and print as more than
        // two hex digits.
        const auto code = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (code >= 0x20 && code < 0x7F) {
            out += c;
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", code);
            out += buffer;
        }
    }
    return out;
}

}  // namespace maptool

// Text tables with aligned columns.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace maptool {

enum class Align { kLeft, kRight };

class Table {
  public:
    explicit Table(std::vector<Align> columns) : aligns_(std::move(columns)) {}
    void add_row(std::vector<std::string> cells);
    // Every row on its own line, `indent` spaces first, columns two spaces
    // apart (`gap`), no trailing spaces.
    void print(std::ostream &out, int indent = 0, int gap = 2) const;

  private:
    std::vector<Align> aligns_;
    std::vector<std::vector<std::string>> rows_;
};

// The text of a byte string for a terminal: printable ASCII as it is,
// everything else as \xNN (and a backslash as \\).
std::string printable(const std::string &bytes);

}  // namespace maptool

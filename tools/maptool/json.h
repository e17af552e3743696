// JSON documents: built as nlohmann::ordered_json, so that fields keep the
// order they are set in, and printed indented.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>

namespace maptool {

using Json = nlohmann::ordered_json;

// `bytes` as UTF-8: valid UTF-8 passes through, and a byte that is not part
// of valid UTF-8 is taken as the Latin-1 character of that value, so that
// any bytes (a chunk tag, a map's text) make a valid document.
std::string as_utf8(std::string_view bytes);

// Writes `document` with every string made UTF-8 by as_utf8, two spaces to
// an indent (arrays of plain values on one line), and a newline after it.
void print_json(std::ostream &out, Json document);

}  // namespace maptool

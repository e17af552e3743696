/*
 * Prints a JSON document as indented text whose strings are valid UTF-8. print_json first runs
 * make_utf8 over its own copy, then print_value writes the copy recursively. The order matters:
 * nlohmann's dump throws by default on a string that is not UTF-8, and text out of a map file can
 * hold any bytes.
 */
#include "json.h"

namespace maptool {

namespace {

// Length of the valid UTF-8 sequence at text[i], or 0 when there is none.
size_t utf8_length(std::string_view text, size_t i) {
    // Plain char may be signed, and 0xE9 would then compare as a negative number.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t n;
    // The smallest code that needs n bytes; anything below it is an overlong form. E0 80 80
    // decodes to 0, under 0x800, and is refused.
    unsigned min;
    if (lead < 0x80)
        return 1;
    else if (lead >= 0xC2 && lead <= 0xDF)
        n = 2, min = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        n = 3, min = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        n = 4, min = 0x10000;
    else
        return 0;
    if (i + n > text.size()) return 0;
    // Keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. C3 A9
    // gives 3, then 3 << 6 | 0x29 = 0xE9.
    unsigned code = lead & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < min || code > 0x10FFFF || surrogate ? 0 : n;
}

// Iterating an object yields its values, so keys are not converted and must be valid UTF-8
// already.
void make_utf8(Json &value) {
    if (value.is_string())
        value = as_utf8(value.get_ref<const std::string &>());
    else if (value.is_structured())
        for (Json &item : value) make_utf8(item);
}

}  // namespace

std::string as_utf8(std::string_view bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size();) {
        if (const size_t n = utf8_length(bytes, i)) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            // Only bytes from 0x80 up get here. Each is taken as the code point of the same number
            // and written in two bytes: a lone E9 becomes C3 A9.
            const auto code = static_cast<unsigned char>(bytes[i++]);
            out += char(0xC0 | code >> 6);
            out += char(0x80 | (code & 0x3F));
        }
    }
    return out;
}

namespace {

bool holds_only_scalars(const Json &array) {
    for (const Json &item : array)
        if (item.is_structured()) return false;
    return true;
}

// nlohmann's indented form, except that an array of numbers, strings and
// the like stays on one line: a row of cells reads as a row.
void print_value(std::ostream &out, const Json &value, int depth) {
    if (!value.is_structured()) {
        out << value.dump();
        return;
    }
    const bool object = value.is_object();
    if (value.empty()) {
        out << (object ? "{}" : "[]");
        return;
    }
    if (!object && holds_only_scalars(value)) {
        out << '[';
        for (auto it = value.begin(); it != value.end(); ++it)
            out << (it == value.begin() ? "" : ", ") << it->dump();
        out << ']';
        return;
    }
    const std::string inside(std::size_t(depth + 1) * 2, ' ');
    out << (object ? "{\n" : "[\n");
    for (auto it = value.begin(); it != value.end(); ++it) {
        out << (it == value.begin() ? "" : ",\n") << inside;
        // Dumping the key as a Json string adds the quotes and escapes; key() is valid only for
        // objects.
        if (object) out << Json(it.key()).dump() << ": ";
        print_value(out, *it, depth + 1);
    }
    out << '\n' << std::string(std::size_t(depth) * 2, ' ') << (object ? '}' : ']');
}

}  // namespace

// Taken by value, so the conversion leaves the caller's document as it was.
void print_json(std::ostream &out, Json document) {
    make_utf8(document);
    print_value(out, document, 0);
    out << '\n';
}

}  // namespace maptool

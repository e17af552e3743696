#include "json.h"

#include <cstdio>
#include <stdexcept>

namespace maptool {

namespace {

// Length of the valid UTF-8 sequence at text[i], or 0 when there is none.
size_t utf8_length(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t n;
    unsigned min;
    if (lead >= 0xC2 && lead <= 0xDF)
        n = 2, min = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        n = 3, min = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        n = 4, min = 0x10000;
    else
        return 0;
    if (i + n > text.size()) return 0;
    unsigned code = lead & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < min || code > 0x10FFFF || surrogate ? 0 : n;
}

std::string unicode_escape(unsigned code) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", code);
    return buffer;
}

std::string escape_ascii(char c) {
    switch (c) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\b':
            return "\\b";
        case '\f':
            return "\\f";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
    }
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || code == 0x7F) return unicode_escape(code);
    return std::string(1, c);
}

}  // namespace

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const auto code = static_cast<unsigned char>(text[i]);
        if (code < 0x80) {
            out += escape_ascii(text[i]);
            ++i;
        } else if (const size_t n = utf8_length(text, i)) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            out += unicode_escape(code);
            ++i;
        }
    }
    return out + "\"";
}

JsonWriter::~JsonWriter() {
    out_ << '\n';
}

void JsonWriter::newline() {
    out_ << '\n' << std::string(levels_.size() * 2, ' ');
}

void JsonWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (levels_.empty()) return;
    Level &level = levels_.back();
    if (level.object) throw std::logic_error("a JSON value in an object needs a key");
    if (!level.empty) out_ << (level.one_line ? ", " : ",");
    if (!level.one_line) newline();
    level.empty = false;
}

JsonWriter &JsonWriter::key(std::string_view name) {
    if (levels_.empty() || !levels_.back().object || after_key_)
        throw std::logic_error("a JSON key outside an object");
    if (!levels_.back().empty) out_ << ',';
    levels_.back().empty = false;
    newline();
    out_ << json_string(name) << ": ";
    after_key_ = true;
    return *this;
}

void JsonWriter::open(char bracket, bool object, bool one_line) {
    before_value();
    out_ << bracket;
    levels_.push_back({object, one_line});
}

void JsonWriter::close(char bracket, bool object) {
    if (levels_.empty() || levels_.back().object != object || after_key_)
        throw std::logic_error("unbalanced JSON document");
    const Level level = levels_.back();
    levels_.pop_back();
    if (!level.empty && !level.one_line) newline();
    out_ << bracket;
}

JsonWriter &JsonWriter::begin_object() {
    open('{', true, false);
    return *this;
}
JsonWriter &JsonWriter::end_object() {
    close('}', true);
    return *this;
}
JsonWriter &JsonWriter::begin_array() {
    open('[', false, false);
    return *this;
}
JsonWriter &JsonWriter::begin_inline_array() {
    open('[', false, true);
    return *this;
}
JsonWriter &JsonWriter::end_array() {
    close(']', false);
    return *this;
}

JsonWriter &JsonWriter::value(std::string_view text) {
    before_value();
    out_ << json_string(text);
    return *this;
}

JsonWriter &JsonWriter::value(long long number) {
    before_value();
    out_ << number;
    return *this;
}

JsonWriter &JsonWriter::value(bool flag) {
    before_value();
    out_ << (flag ? "true" : "false");
    return *this;
}

JsonWriter &JsonWriter::null() {
    before_value();
    out_ << "null";
    return *this;
}

}  // namespace maptool

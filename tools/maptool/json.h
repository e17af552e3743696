// A small JSON writer: one document, indented, strings escaped.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace maptool {

// The JSON string literal for `text`, quotes included.  Valid UTF-8 passes
// through; quotes, backslashes and control characters are escaped; a byte
// that is not part of valid UTF-8 is taken as the Latin-1 character of
// that value (\u00XX), so that any bytes give a valid document.
std::string json_string(std::string_view text);

class JsonWriter {
  public:
    explicit JsonWriter(std::ostream &out) : out_(out) {}
    ~JsonWriter();  // ends the document with a newline

    JsonWriter &begin_object();
    JsonWriter &end_object();
    JsonWriter &begin_array();
    // An array written on one line: for short rows of numbers.
    JsonWriter &begin_inline_array();
    JsonWriter &end_array();
    JsonWriter &key(std::string_view name);  // inside an object, before each value

    JsonWriter &value(std::string_view text);
    JsonWriter &value(const char *text) { return value(std::string_view(text)); }
    JsonWriter &value(long long number);
    JsonWriter &value(int number) { return value(static_cast<long long>(number)); }
    JsonWriter &value(bool flag);
    JsonWriter &null();

    // key(name) followed by the value.
    template <class T>
    JsonWriter &field(std::string_view name, const T &v) {
        return key(name).value(v);
    }
    JsonWriter &null_field(std::string_view name) { return key(name).null(); }

  private:
    struct Level {
        bool object;
        bool one_line;
        bool empty = true;
    };
    void before_value();
    void open(char bracket, bool object, bool one_line);
    void close(char bracket, bool object);
    void newline();

    std::ostream &out_;
    std::vector<Level> levels_;
    bool after_key_ = false;
};

}  // namespace maptool

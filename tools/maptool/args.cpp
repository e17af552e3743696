/*
 * Turns the text of command-line options into checked values. The reading functions throw
 * UsageError on bad text, and the callback that read_each attaches to an option turns that into
 * CLI11's own error during parsing. The numeric readers all go through read_number, so they share
 * one syntax and one set of messages.
 */
#include "args.h"

#include <limits>

namespace maptool {

namespace detail {

// The callback keeps its own copy of `store`, but what `store` refers to, such as an option's
// target, must still exist when the app parses.
CLI::Option *read_each(CLI::Option *option, std::function<void(const std::string &)> store) {
    // CLI11 puts the option's name before a ValidationError's message.
    return option->each([store](const std::string &text) {
        try {
            store(text);
        } catch (const UsageError &e) {
            throw CLI::ValidationError(e.what());
        }
    });
}

}  // namespace detail

CLI::Option *add_flag(CLI::App &app, const std::string &name, bool &target,
                      const std::string &description) {
    return app.add_flag(name, target, description)->disable_flag_override();
}

long long read_number(const std::string &text, long long min, long long max) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Catches empty text and a lone sign, which the digit loop would otherwise pass as 0.
    if (i == text.size()) throw UsageError(in_quotes(text) + " is not a number");
    long long value = 0;
    constexpr long long kLimit = std::numeric_limits<long long>::max() / 10 - 9;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') throw UsageError(in_quotes(text) + " is not a number");
        // Tested before the multiplication, so value * 10 + 9 still fits in a long long.
        if (value > kLimit) throw UsageError(in_quotes(text) + " is out of range");
        value = value * 10 + (c - '0');
    }
    if (negative) value = -value;
    if (value < min || value > max)
        throw UsageError(text + " is outside " + std::to_string(min) + " to " +
                         std::to_string(max));
    return value;
}

// The cast loses nothing, since both bounds are ints.
Reader<int> number_in(int min, int max) {
    return [min, max](const std::string &text) { return int(read_number(text, min, max)); };
}

std::vector<long long> read_numbers(const std::string &text, int count, long long min,
                                    long long max) {
    // Starts with one empty part, so "1,,2" gives three parts and read_number rejects the empty
    // one.
    std::vector<std::string> parts(1);
    for (const char c : text) {
        if (c == ',')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    if (int(parts.size()) != count)
        throw UsageError(in_quotes(text) + " is not " + std::to_string(count) +
                         " numbers separated by commas");
    std::vector<long long> numbers;
    for (const std::string &part : parts) numbers.push_back(read_number(part, min, max));
    return numbers;
}

int read_depth(const std::string &text) {
    // 100 fails here as outside 0 to 64, while 12 passes and gets the message listing the depths.
    const long long depth = read_number(text, 0, 64);
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
        throw UsageError(text + " is not one of 8, 15, 16, 24 and 32");
    return int(depth);
}

CLI::Option *add_depth(CLI::App &app, int &depth, const std::string &description) {
    return add_value<int>(app, "--depth", "D", depth, read_depth, description);
}

std::string in_quotes(const std::string &text) {
    return "\"" + text + "\"";
}

}  // namespace maptool

#include "args.h"

#include <cctype>
#include <limits>

namespace maptool {

namespace {

const OptionRule *find_rule(const std::vector<OptionRule> &rules, const std::string &name) {
    for (const OptionRule &rule : rules)
        if (rule.name == name) return &rule;
    return nullptr;
}

bool asks_for_help(const std::vector<std::string> &words) {
    for (const std::string &word : words) {
        if (word == "--") return false;
        if (word == "-h" || word == "--help") return true;
    }
    return false;
}

bool looks_like_option(const std::string &word) {
    return word.size() > 1 && word[0] == '-' && !std::isdigit(static_cast<unsigned char>(word[1]));
}

void add_option(Parsed &parsed, const OptionRule &rule, std::string value) {
    std::vector<std::string> &values = parsed.options[rule.name];
    if (!values.empty() && !rule.repeatable)
        throw UsageError(rule.name + " is given more than once");
    values.push_back(std::move(value));
}

}  // namespace

std::optional<std::string> Parsed::value(const std::string &name) const {
    const auto it = options.find(name);
    if (it == options.end() || it->second.empty()) return std::nullopt;
    return it->second.back();
}

const std::vector<std::string> &Parsed::values(const std::string &name) const {
    static const std::vector<std::string> none;
    const auto it = options.find(name);
    return it == options.end() ? none : it->second;
}

Parsed parse_words(const std::vector<std::string> &words, const std::vector<OptionRule> &rules) {
    Parsed parsed;
    if (asks_for_help(words)) {
        parsed.help = true;
        return parsed;
    }
    bool options_end = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string &word = words[i];
        if (options_end || !looks_like_option(word)) {
            parsed.positionals.push_back(word);
            continue;
        }
        if (word == "--") {
            options_end = true;
            continue;
        }
        const size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const OptionRule *rule = find_rule(rules, name);
        if (!rule) throw UsageError("unknown option " + quoted(name));
        if (!rule->takes_value) {
            if (equals != std::string::npos) throw UsageError(name + " takes no value");
            add_option(parsed, *rule, "");
        } else if (equals != std::string::npos) {
            add_option(parsed, *rule, word.substr(equals + 1));
        } else if (i + 1 < words.size()) {
            add_option(parsed, *rule, words[++i]);
        } else {
            throw UsageError(name + " needs a value");
        }
    }
    return parsed;
}

long long parse_number(const std::string &what, const std::string &text, long long min,
                       long long max) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i == text.size()) throw UsageError(what + ": " + quoted(text) + " is not a number");
    long long value = 0;
    constexpr long long kLimit = std::numeric_limits<long long>::max() / 10 - 9;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') throw UsageError(what + ": " + quoted(text) + " is not a number");
        if (value > kLimit) throw UsageError(what + ": " + quoted(text) + " is out of range");
        value = value * 10 + (c - '0');
    }
    if (negative) value = -value;
    if (value < min || value > max)
        throw UsageError(what + ": " + text + " is outside " + std::to_string(min) + " to " +
                         std::to_string(max));
    return value;
}

std::vector<long long> parse_numbers(const std::string &what, const std::string &text, int count,
                                     long long min, long long max) {
    std::vector<std::string> parts(1);
    for (const char c : text) {
        if (c == ',')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    if (int(parts.size()) != count)
        throw UsageError(what + ": " + quoted(text) + " is not " + std::to_string(count) +
                         " numbers separated by commas");
    std::vector<long long> numbers;
    for (const std::string &part : parts) numbers.push_back(parse_number(what, part, min, max));
    return numbers;
}

int parse_depth(const std::string &text) {
    const long long depth = parse_number("--depth", text, 0, 64);
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
        throw UsageError("--depth: " + text + " is not one of 8, 15, 16, 24 and 32");
    return int(depth);
}

std::string quoted(const std::string &text) {
    return "\"" + text + "\"";
}

}  // namespace maptool

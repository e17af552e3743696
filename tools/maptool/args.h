// Command-line words: options, their values and the errors a user can make.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace maptool {

// The user asked for something that cannot be done as asked: the program
// prints the message and a short usage, and exits with status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Something failed on the way (a map, a file, memory): the program prints
// the message and exits with status 1.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct OptionRule {
    std::string name;  // with its dashes: "--layer"
    bool takes_value = false;
    bool repeatable = false;
};

// The words of one command, sorted into options and positional arguments.
struct Parsed {
    std::vector<std::string> positionals;
    std::map<std::string, std::vector<std::string>> options;  // values in order given
    bool help = false;

    bool has(const std::string &name) const { return options.count(name) != 0; }
    // The value of an option given once, or nothing.
    std::optional<std::string> value(const std::string &name) const;
    const std::vector<std::string> &values(const std::string &name) const;
};

// Sorts `words` by `rules`.  "--name value" and "--name=value" are both
// accepted, "--" ends the options, "-h" and "--help" anywhere ask for help
// (and then nothing else is checked).  Unknown options, missing values and
// repeats of a single option are usage errors.
Parsed parse_words(const std::vector<std::string> &words, const std::vector<OptionRule> &rules);

// A whole decimal number in [min, max]; `what` names it in the message.
long long parse_number(const std::string &what, const std::string &text, long long min,
                       long long max);

// Exactly `count` numbers separated by commas, each in [min, max].
std::vector<long long> parse_numbers(const std::string &what, const std::string &text, int count,
                                     long long min, long long max);

// The value of a --depth option: a colour depth the module converts
// graphics to, 8, 15, 16, 24 or 32.
int parse_depth(const std::string &text);

// Quotes a word for a message: "like this".
std::string quoted(const std::string &text);

}  // namespace maptool

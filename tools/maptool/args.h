// Command-line words: the options that commands declare on their CLI11
// app, read by the tool's own rules.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "errors.h"

namespace maptool {

// Turns an option's text into its value, or throws UsageError saying what
// is wrong with the text; the option's name is put before the message.
template <class T>
using Reader = std::function<T(const std::string &)>;

namespace detail {
// Runs `read` on each text given to `option`, with `store` keeping the value.
CLI::Option *read_each(CLI::Option *option, std::function<void(const std::string &)> store);
}  // namespace detail

// Declares option `name`, shown in the help as "name VALUE", whose text
// `read` turns into `target`.  Given twice, it is a usage error.
template <class T>
CLI::Option *add_value(CLI::App &app, const std::string &name, const std::string &value, T &target,
                       std::type_identity_t<Reader<T>> read, const std::string &description) {
    CLI::Option *option = app.add_option(name, description)->option_text(value);
    return detail::read_each(option,
                             [&target, read](const std::string &text) { target = read(text); });
}

// The same for an option that may be given again and again: every value,
// in the order given.
template <class T>
CLI::Option *add_values(CLI::App &app, const std::string &name, const std::string &value,
                        std::vector<T> &targets, std::type_identity_t<Reader<T>> read,
                        const std::string &description) {
    CLI::Option *option = app.add_option(name, description)->option_text(value);
    option->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    return detail::read_each(
        option, [&targets, read](const std::string &text) { targets.push_back(read(text)); });
}

// Declares flag `name`, which takes no value: "--name=yes" is a usage error.
CLI::Option *add_flag(CLI::App &app, const std::string &name, bool &target,
                      const std::string &description);

// A whole decimal number in [min, max].
long long read_number(const std::string &text, long long min, long long max);
Reader<int> number_in(int min, int max);

// Exactly `count` numbers separated by commas, each in [min, max].
std::vector<long long> read_numbers(const std::string &text, int count, long long min,
                                    long long max);

// A colour depth the module converts graphics to: 8, 15, 16, 24 or 32.
int read_depth(const std::string &text);

// The --depth option of the commands that load a map.
CLI::Option *add_depth(CLI::App &app, int &depth,
                       const std::string &description =
                           "the screen depth to load at: 8, 15, 16, 24 or 32\n(default 32)");

// Quotes a word for a message: "like this".
std::string in_quotes(const std::string &text);

}  // namespace maptool

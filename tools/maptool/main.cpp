// maptool: looks into FMP tile maps, checks them, draws them and carries them
// to and from Tiled, with the map module doing the reading and the drawing.
#include <algorithm>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "versions.h"

namespace maptool {

namespace {

constexpr int kFailed = 1;
constexpr int kMisused = 2;

const Command *find_command(const std::string &name) {
    for (const Command *command : all_commands())
        if (name == command->name) return command;
    return nullptr;
}

void print_tool_usage(std::ostream &out) {
    out << "usage: maptool COMMAND [ARGS...]\n"
           "       maptool help [COMMAND]\n"
           "       maptool --version\n";
}

void print_tool_help(std::ostream &out) {
    print_tool_usage(out);
    out << "\nLooks into FMP tile maps, checks them, draws them, and carries them to and\n"
           "from Tiled.\n\nCommands:\n";
    for (const Command *command : all_commands())
        out << "  " << command->name << std::string(8 - std::string(command->name).size(), ' ')
            << command->summary << "\n";
    out << "\n"
           "\"maptool help COMMAND\" or \"maptool COMMAND --help\" tells more about one.\n"
           "\"maptool --version\" or \"maptool version\" prints the version of maptool and\n"
           "of the libraries it runs with.\n"
           "Exit status: 0 on success, 1 when a map or file fails, 2 for a usage error.\n";
}

// A command's help: its usage first, then what it does, its options (CLI11
// lists them from their declarations) and its exit statuses.
class CommandHelp : public CLI::Formatter {
  public:
    explicit CommandHelp(const Command &command) : command_(command) { column_width(22); }

    std::string make_help(const CLI::App *app, std::string,
                          CLI::AppFormatMode mode) const override {
        return std::string("usage: ") + command_.usage + "\n\n" + command_.description +
               make_groups(app, mode) + "\n" + command_.exit_status;
    }

  private:
    const Command &command_;
};

// Declares the command's words on `app`; returns the body they feed.
Body declare(CLI::App &app, const Command &command) {
    app.formatter(std::make_shared<CommandHelp>(command));
    app.get_help_ptr()->group("");  // -h and --help work, but are not listed
    return command.declare(app);
}

// The option that `word` names, as "--name" or "--name=value", or null.
const CLI::Option *option_named(const CLI::App &app, const std::string &word) {
    return app.get_option_no_throw(word.substr(0, word.find('=')));
}

// A mistake in how an option is given, in the tool's words: CLI11 names
// the option in its own way, or (a repeat) by counts.  A repeat shows in
// the counts, a value given to a flag in its word; a missing value is one
// that the last word lacks, as CLI11 takes any word after an option as its
// value.
std::string misgiven_option(const CLI::App &app, const std::vector<std::string> &words) {
    for (const CLI::Option *option : app.get_options())
        if (option->get_multi_option_policy() == CLI::MultiOptionPolicy::Throw &&
            option->count() > size_t(std::max(option->get_items_expected_max(), 1)))
            return option->get_name() + " is given more than once";
    for (const std::string &word : words) {
        const CLI::Option *option = option_named(app, word);
        if (option && option->get_expected_max() == 0 && word.find('=') != std::string::npos)
            return option->get_name() + " takes no value";
    }
    const CLI::Option *last = words.empty() ? nullptr : app.get_option_no_throw(words.back());
    return last ? last->get_name() + " needs a value" : "";
}

// What is wrong with the words, in the tool's words where it has its own,
// CLI11's for the rest.
std::string problem(const CLI::App &app, const std::vector<std::string> &words,
                    const CLI::ParseError &error) {
    if (dynamic_cast<const CLI::ExtrasError *>(&error)) {
        const std::string word = app.remaining().front();
        return (word[0] == '-' ? "unknown option " : "one word too many: ") + in_quotes(word);
    }
    const std::string misgiven =
        dynamic_cast<const CLI::ArgumentMismatch *>(&error) ? misgiven_option(app, words) : "";
    return misgiven.empty() ? error.what() : misgiven;
}

// Parses `words` into the options declared on `app`.  False when they ask
// for help, which wins over any mistake among them; a mistake otherwise is
// a UsageError.
bool parse(CLI::App &app, const std::vector<std::string> &words) {
    std::vector<std::string> last_first(words.rbegin(), words.rend());  // as CLI11 takes them
    const auto asks_for_help = [&app] { return app.get_help_ptr()->count() > 0; };
    try {
        app.parse(last_first);
        return true;
    } catch (const CLI::ParseError &e) {
        if (asks_for_help()) return false;
        throw UsageError(problem(app, words, e));
    } catch (const UsageError &) {
        if (asks_for_help()) return false;
        throw;
    }
}

int usage_error(const Command *command, const std::string &message) {
    std::cerr << "maptool" << (command ? std::string(" ") + command->name : "") << ": " << message
              << "\n";
    if (command)
        std::cerr << "usage: " << command->usage << "\n"
                  << "Try \"maptool help " << command->name << "\" for more.\n";
    else
        print_tool_usage(std::cerr), std::cerr << "Try \"maptool --help\" for more.\n";
    return kMisused;
}

int run_help(const std::vector<std::string> &topics) {
    if (topics.empty()) {
        print_tool_help(std::cout);
        return 0;
    }
    if (topics.size() > 1) return usage_error(nullptr, "help takes one command at most");
    const Command *command = find_command(topics[0]);
    if (!command) return usage_error(nullptr, "no command \"" + topics[0] + "\"");
    CLI::App app;
    const Body body = declare(app, *command);  // owns what the options point to
    std::cout << app.help();
    return 0;
}

int run_command(const Command &command, const std::vector<std::string> &words) {
    try {
        CLI::App app;
        const Body body = declare(app, command);
        if (parse(app, words)) return body();
        std::cout << app.help();
        return 0;
    } catch (const UsageError &e) {
        return usage_error(&command, e.what());
    } catch (const Failure &e) {
        std::cout.flush();
        std::cerr << "maptool " << command.name << ": " << e.what() << "\n";
        return kFailed;
    }
}

// `--version` and `version` alike, as `--help` and `help`.
int run_version(const std::string &word, const std::vector<std::string> &rest) {
    if (!rest.empty()) return usage_error(nullptr, word + " takes no arguments");
    print_versions(std::cout);
    return 0;
}

int run(const std::vector<std::string> &args) {
    if (args.empty()) return usage_error(nullptr, "no command given");
    const std::string &first = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (first == "-h" || first == "--help") return run_help({});
    if (first == "help") return run_help(rest);
    if (first == "--version" || first == "version") return run_version(first, rest);
    const Command *command = find_command(first);
    if (!command) return usage_error(nullptr, "no command \"" + first + "\"");
    return run_command(*command, rest);
}

}  // namespace

void warn(const Command &command, const std::string &message) {
    std::cerr << "maptool " << command.name << ": warning: " << message << "\n";
}

}  // namespace maptool

int main(int argc, char **argv) {
    try {
        return maptool::run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception &e) {
        std::cerr << "maptool: " << e.what() << "\n";
        return maptool::kFailed;
    }
}

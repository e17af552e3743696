// maptool: looks into FMP tile maps, checks them and draws them, with the
// map module doing the reading and the drawing.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "args.h"
#include "commands.h"

namespace maptool {

namespace {

constexpr int kFailed = 1;
constexpr int kMisused = 2;

const std::vector<const Command *> &all_commands() {
    static const std::vector<const Command *> commands = {
        &kInfoCommand,   &kCheckCommand,  &kRenderCommand, &kCellsCommand,
        &kBlocksCommand, &kExportCommand, &kImportCommand};
    return commands;
}

const Command *find_command(const std::string &name) {
    for (const Command *command : all_commands())
        if (name == command->name) return command;
    return nullptr;
}

void print_tool_usage(std::ostream &out) {
    out << "usage: maptool COMMAND [ARGS...]\n"
           "       maptool help [COMMAND]\n";
}

void print_tool_help(std::ostream &out) {
    print_tool_usage(out);
    out << "\nLooks into FMP tile maps, checks them and draws them.\n\nCommands:\n";
    for (const Command *command : all_commands())
        out << "  " << command->name << std::string(8 - std::string(command->name).size(), ' ')
            << command->summary << "\n";
    out << "\n"
           "\"maptool help COMMAND\" or \"maptool COMMAND --help\" tells more about one.\n"
           "Exit status: 0 on success, 1 when a map or file fails, 2 for a usage error.\n";
}

void print_command_help(std::ostream &out, const Command &command) {
    out << "usage: " << command.usage << "\n\n" << command.details;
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
    print_command_help(std::cout, *command);
    return 0;
}

int run_command(const Command &command, const std::vector<std::string> &words) {
    try {
        const Parsed parsed = parse_words(words, command.options);
        if (parsed.help) {
            print_command_help(std::cout, command);
            return 0;
        }
        return command.run(parsed);
    } catch (const UsageError &e) {
        return usage_error(&command, e.what());
    } catch (const Failure &e) {
        std::cout.flush();
        std::cerr << "maptool " << command.name << ": " << e.what() << "\n";
        return kFailed;
    }
}

int run(const std::vector<std::string> &args) {
    if (args.empty()) return usage_error(nullptr, "no command given");
    const std::string &first = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (first == "-h" || first == "--help") return run_help({});
    if (first == "help") return run_help(rest);
    const Command *command = find_command(first);
    if (!command) return usage_error(nullptr, "no command \"" + first + "\"");
    return run_command(*command, rest);
}

}  // namespace

}  // namespace maptool

int main(int argc, char **argv) {
    try {
        return maptool::run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception &e) {
        std::cerr << "maptool: " << e.what() << "\n";
        return maptool::kFailed;
    }
}

// The tool's commands.  Each declares its options and positionals on a
// CLI11 app of its own, bound to a struct of its own, and runs on that
// struct once the words are parsed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "args.h"

namespace maptool {

// What runs once a command's words are parsed: returns the exit status,
// throws UsageError or Failure.
using Body = std::function<int()>;

struct Command {
    const char *name;
    const char *summary;      // one line for the command list
    const char *usage;        // the synopsis, after "usage: "
    const char *description;  // what `maptool help NAME` says before the options
    const char *exit_status;  // and after them
    // Declares the options on the app and returns the body they feed.
    std::function<Body(CLI::App &)> declare;
};

// The `declare` of a command whose words fill an `Args`: `add` declares
// them on the app, `run` is the body.
template <class Args>
std::function<Body(CLI::App &)> declared(void (*add)(CLI::App &, Args &),
                                         int (*run)(const Args &)) {
    return [add, run](CLI::App &app) -> Body {
        const auto args = std::make_shared<Args>();
        add(app, *args);
        return [args, run] { return run(*args); };
    };
}

// Prints "maptool NAME: warning: MESSAGE": something the command did not
// do, or did otherwise than asked, while it still succeeds.
void warn(const Command &command, const std::string &message);

extern const Command kInfoCommand;
extern const Command kCheckCommand;
extern const Command kRenderCommand;
extern const Command kCellsCommand;
extern const Command kBlocksCommand;
extern const Command kExportCommand;
extern const Command kImportCommand;
extern const Command kConvertCommand;

// Every command, in the order the tool's help lists them.
inline const std::vector<const Command *> &all_commands() {
    static const std::vector<const Command *> commands = {
        &kInfoCommand,   &kCheckCommand,  &kRenderCommand, &kCellsCommand,
        &kBlocksCommand, &kExportCommand, &kImportCommand, &kConvertCommand};
    return commands;
}

}  // namespace maptool

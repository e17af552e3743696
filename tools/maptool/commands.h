// The tool's commands: each with its usage, help text, options and body.
#pragma once

#include <string>
#include <vector>

#include "args.h"

namespace maptool {

struct Command {
    const char *name;
    const char *summary;  // one line for the command list
    const char *usage;    // the synopsis, after "usage: "
    const char *details;  // the rest of `maptool help NAME`
    std::vector<OptionRule> options;
    int (*run)(const Parsed &);  // the exit status; throws UsageError or Failure
};

extern const Command kInfoCommand;
extern const Command kCheckCommand;
extern const Command kRenderCommand;
extern const Command kCellsCommand;
extern const Command kBlocksCommand;
extern const Command kExportCommand;
extern const Command kImportCommand;

}  // namespace maptool

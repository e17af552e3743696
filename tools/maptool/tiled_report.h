// What maptool makes of the Tiled bridge's words: warnings as the command's
// warnings, the summary on standard output, failures as the command's.
#pragma once

#include "commands.h"
#include "errors.h"
#include "fmp_tiled.h"

namespace maptool {

// The report for `command`'s call of the bridge.
fmp_tiled_report tiled_report(const Command &command);

// UsageError for a request the bridge calls wrong, Failure otherwise.
[[noreturn]] void throw_tiled_error(const fmp_tiled_error &error);

}  // namespace maptool

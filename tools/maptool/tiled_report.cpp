/*
 * Adapts maptool's warnings, output and exceptions to a callback table, with the command carried
 * through as an untyped pointer.
 */
#include "tiled_report.h"

#include <iostream>

namespace maptool {

namespace {

void print_warning(void *command, const char *text) {
    warn(*static_cast<const Command *>(command), text);
}

void print_summary(void *, const char *text) {
    std::cout << text << "\n";
}

}  // namespace

fmp_tiled_report tiled_report(const Command &command) {
    // The cast only fits the pointer's type; print_warning restores the const. The command must
    // outlive the report.
    return {print_warning, print_summary, const_cast<Command *>(&command)};
}

void throw_tiled_error(const fmp_tiled_error &error) {
    if (error.code == FMP_TILED_ERR_USAGE) throw UsageError(error.text);
    throw Failure(error.text);
}

}  // namespace maptool

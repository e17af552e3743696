// Programs run as subprocesses: their exit status and what they print.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace harness {

struct ProgramRun {
    int status = -1;  // exit status; 128 + signal when killed
    std::string out, err;
};
std::ostream &operator<<(std::ostream &os, const ProgramRun &r);

// Runs `program` with `args` and waits for it.  `environment` entries
// ("NAME=value") are added to this process's environment, replacing
// variables of the same name.  A sanitizer report on its standard error is
// a test failure (such reports also exit with status 1, which some checks
// expect).  Throws std::runtime_error when the program does not start.
ProgramRun run_program(const std::string &program, const std::vector<std::string> &args,
                       const std::vector<std::string> &environment = {});

// The whole file as bytes in a string; empty when it cannot be read.
std::string read_text(const std::string &path);

}  // namespace harness

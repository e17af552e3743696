/*
 * Runs a program to its end with its output sent to temporary files, then returns the exit status
 * and both texts. The argument and environment strings are built first and lent to posix_spawnp as
 * null-terminated pointer arrays. The output is read only after waitpid, when the child has
 * finished writing.
 */
#include "process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "files.h"

// POSIX leaves it to the program to declare this variable.
extern char **environ;

namespace harness {

namespace {

// An entry without '=' is taken whole, because find then returns npos.
std::string name_of(const std::string &entry) {
    return entry.substr(0, entry.find('='));
}

// This process's environment with `extra` put in.
std::vector<std::string> environment_with(const std::vector<std::string> &extra) {
    std::vector<std::string> result;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        // Whole names are compared, so an extra PATH=x replaces PATH but leaves PATHEXT alone.
        for (const std::string &x : extra) replaced = replaced || name_of(x) == name_of(entry);
        if (!replaced) result.push_back(entry);
    }
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

// The pointers lead into `words`, which must outlive the result and stay unchanged. The closing
// null marks the end, as exec-style calls require.
std::vector<char *> pointers(std::vector<std::string> &words) {
    std::vector<char *> p;
    for (std::string &w : words) p.push_back(w.data());
    p.push_back(nullptr);
    return p;
}

}  // namespace

std::ostream &operator<<(std::ostream &os, const ProgramRun &r) {
    return os << "status " << r.status << "\n--- stdout\n" << r.out << "--- stderr\n" << r.err;
}

std::string read_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // If the file did not open or is empty, nothing is inserted and the string stays empty.
    text << in.rdbuf();
    return text.str();
}

ProgramRun run_program(const std::string &program, const std::vector<std::string> &args,
                       const std::vector<std::string> &environment) {
    // The directory lives until the function returns, after both files have been read.
    const TempDir capture("program-output");
    const std::string out = capture.path("out"), err = capture.path("err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Files are used rather than pipes, so a child that prints a lot on both streams cannot block
    // on a full pipe.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<std::string> env = environment_with(environment);
    const std::vector<char *> argv = pointers(words), envp = pointers(env);
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, and looks along PATH when the name has no
    // slash.
    const int spawned =
        posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + program);
    int status = 0;
    waitpid(pid, &status, 0);
    ProgramRun run;
    // A child ended by SIGABRT (6) gives 134, as a shell would show it.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = read_text(out);
    run.err = read_text(err);
    // ADD_FAILURE does not stop the test, so the caller still gets the run. A text with several of
    // these phrases is reported once for each.
    for (const char *report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
        if (run.err.find(report) != std::string::npos)
            ADD_FAILURE() << program << " " << ::testing::PrintToString(args) << ":\n" << run.err;
    return run;
}

}  // namespace harness

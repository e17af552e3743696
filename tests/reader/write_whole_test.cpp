// Writing a file whole or not at all (the reader's internal file.h): new
// files, replaced ones with their bits, links followed, and failures that
// leave every file as it was and no new one behind.  A full disk is made
// real in a child process, by a file size limit and, where the machine lets
// root mount, by a full file system and a read-only one.  No Allegro.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core.h"
#include "file.h"
#include "harness/files.h"
#include "harness/params.h"
#include "harness/process.h"

namespace {

namespace fs = std::filesystem;
using fmp::core::Error;
using fmp::file::write_whole;
using Bytes = std::vector<std::uint8_t>;

// `size` bytes that differ from those of another `seed`.
Bytes PatternOf(size_t size, unsigned seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = std::uint8_t((i * 31 + seed * 7 + i / 251) & 0xFF);
    return bytes;
}

std::string AsText(const Bytes &bytes) {
    return std::string(bytes.begin(), bytes.end());
}

void Put(const std::string &path, const Bytes &bytes, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

mode_t ModeOf(const std::string &path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The names in a folder, dot files included: a scratch file left behind
// shows here.
std::set<std::string> NamesIn(const std::string &folder) {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Everything under `folder`, each entry with its kind, bits, link text and
// bytes: equal before and after a failure when nothing changed.
std::map<std::string, std::string> TreeOf(const std::string &folder) {
    std::map<std::string, std::string> tree;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        struct stat info {};
        lstat(path.c_str(), &info);
        std::string what = std::to_string(info.st_mode) + " ino " + std::to_string(info.st_ino);
        if (S_ISLNK(info.st_mode)) what.append(" -> ").append(fs::read_symlink(path).string());
        if (S_ISREG(info.st_mode)) what.append(" ").append(harness::read_text(path));
        tree[path.substr(folder.size())] = what;
    }
    return tree;
}

int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// Sets the umask for a test and puts the old one back.
class Umask {
  public:
    explicit Umask(mode_t mask) : old_(umask(mask)) {}
    ~Umask() { umask(old_); }
    Umask(const Umask &) = delete;
    Umask &operator=(const Umask &) = delete;

  private:
    mode_t old_;
};

TEST(WriteWhole, WritesANewFileWithTheBitsFopenGives) {
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(0), mode_t(027)}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        const Umask umask_for_test(mask);
        const harness::TempDir dir;
        const Bytes bytes = PatternOf(70000, mask);
        Error error;
        ASSERT_EQ(write_whole(dir.path("new.fmp").c_str(), bytes, error), 0) << error.text;
        EXPECT_EQ(error.code, FMP_ERR_NONE);
        EXPECT_EQ(harness::read_text(dir.path("new.fmp")), AsText(bytes));
        EXPECT_EQ(ModeOf(dir.path("new.fmp")), 0666 & ~mask);
        EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"new.fmp"});
    }
}

TEST(WriteWhole, ReplacesAFileAsANewOneWithTheOldBits) {
    for (const mode_t mode : {mode_t(0640), mode_t(0755), mode_t(0400), mode_t(0604)}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const Umask umask_for_test(022);  // would take bits off 0604 and 0755 were it applied
        const harness::TempDir dir;
        const std::string path = dir.path("level.fmp");
        Put(path, PatternOf(5000, 1), mode);
        struct stat before {};
        ASSERT_EQ(stat(path.c_str(), &before), 0);

        const Bytes bytes = PatternOf(3000, 2);
        Error error;
        ASSERT_EQ(write_whole(path.c_str(), bytes, error), 0) << error.text;
        EXPECT_EQ(harness::read_text(path), AsText(bytes));
        EXPECT_EQ(ModeOf(path), mode);
        struct stat after {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        // A new file took the name: the old one was never written over.
        EXPECT_NE(after.st_ino, before.st_ino);
        EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"level.fmp"});
    }
}

TEST(WriteWhole, NoBytesMakeAnEmptyFile) {
    const harness::TempDir dir;
    Put(dir.path("old.fmp"), PatternOf(100, 3));
    Error error;
    ASSERT_EQ(write_whole(dir.path("old.fmp").c_str(), {}, error), 0) << error.text;
    ASSERT_EQ(write_whole(dir.path("new.fmp").c_str(), {}, error), 0) << error.text;
    EXPECT_EQ(fs::file_size(dir.path("old.fmp")), 0u);
    EXPECT_EQ(fs::file_size(dir.path("new.fmp")), 0u);
    EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"new.fmp", "old.fmp"}));
}

TEST(WriteWhole, KeepsTheOwnerOfAnotherUsersFileWhenRootReplacesIt) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    const harness::TempDir dir;
    const std::string path = dir.path("theirs.fmp");
    Put(path, PatternOf(10, 4), 0664);
    ASSERT_EQ(chown(path.c_str(), 4321, 4322), 0);
    Error error;
    ASSERT_EQ(write_whole(path.c_str(), PatternOf(20, 5), error), 0) << error.text;
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 4322u);
    EXPECT_EQ(info.st_mode & 07777, 0664u);
}

// A link to the saved file, as the test makes it: where the link lies,
// what it says, and the file it leads to (from the folder).
struct LinkCase {
    const char *name;
    std::vector<std::pair<std::string, std::string>> links;  // link, its text
    std::string file;                                        // what they lead to
    bool file_exists;
};
void PrintTo(const LinkCase &c, std::ostream *os) {
    *os << c.name;
}

class WriteWholeLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(WriteWholeLink, ReplacesTheFileTheLinkLeadsToAndKeepsTheLink) {
    const LinkCase &c = GetParam();
    const harness::TempDir dir;
    fs::create_directory(dir.path("maps"));
    if (c.file_exists) Put(dir.path(c.file), PatternOf(900, 6), 0640);
    for (const auto &[link, text] : c.links) {
        const std::string to = text.front() == '/' ? dir.path() + text : text;
        ASSERT_EQ(symlink(to.c_str(), dir.path(link).c_str()), 0) << link;
    }
    const std::string saved = dir.path(c.links.front().first);
    const Bytes bytes = PatternOf(1200, 7);
    Error error;
    ASSERT_EQ(write_whole(saved.c_str(), bytes, error), 0) << error.text;

    for (const auto &[link, text] : c.links) {
        struct stat info {};
        ASSERT_EQ(lstat(dir.path(link).c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << link << " is no longer a link";
        const std::string to = text.front() == '/' ? dir.path() + text : text;
        EXPECT_EQ(fs::read_symlink(dir.path(link)).string(), to);
    }
    EXPECT_EQ(harness::read_text(dir.path(c.file)), AsText(bytes));
    if (c.file_exists) {
        EXPECT_EQ(ModeOf(dir.path(c.file)), 0640u);
    }
    // Nothing but the links and the file, in either folder.
    std::set<std::string> expected;
    for (const auto &[link, text] : c.links) expected.insert(link);
    expected.insert(c.file);
    std::set<std::string> present;
    for (const auto &name : NamesIn(dir.path())) present.insert(name);
    for (const auto &name : NamesIn(dir.path("maps"))) present.insert("maps/" + name);
    present.erase("maps");
    EXPECT_EQ(present, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Links, WriteWholeLink,
    ::testing::Values(
        LinkCase{"absolute link into another folder",
                 {{"level.fmp", "/maps/real.fmp"}},
                 "maps/real.fmp",
                 true},
        LinkCase{"relative link into another folder",
                 {{"level.fmp", "maps/real.fmp"}},
                 "maps/real.fmp",
                 true},
        LinkCase{"relative link from another folder",
                 {{"maps/level.fmp", "../real.fmp"}},
                 "real.fmp",
                 true},
        LinkCase{"link to a link",
                 {{"level.fmp", "maps/middle.fmp"}, {"maps/middle.fmp", "real.fmp"}},
                 "maps/real.fmp",
                 true},
        LinkCase{"link to no file yet", {{"level.fmp", "maps/real.fmp"}}, "maps/real.fmp", false}),
    harness::ParamName());

TEST(WriteWhole, RefusesANullPath) {
    Error error;
    EXPECT_EQ(write_whole(nullptr, PatternOf(4, 8), error), -1);
    EXPECT_EQ(error.code, FMP_ERR_WRITE);
    EXPECT_STREQ(error.text, "cannot be written: no file name (a null pointer)");
}

// ---- Failures that leave everything as it was ----

// The folder every failure case starts from: an old file, a subfolder with
// a file, and whatever the case adds.  The case's path to write, relative
// to the folder.
struct FailureCase {
    const char *name;
    std::function<std::string(const harness::TempDir &)> prepare;
    const char *reason;  // the text after "cannot be written: "
    bool root_may_write = false;
};
void PrintTo(const FailureCase &c, std::ostream *os) {
    *os << c.name;
}

class WriteWholeFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WriteWholeFailure, SaysWhyAndChangesNothing) {
    const FailureCase &c = GetParam();
    if (c.root_may_write && geteuid() == 0)
        GTEST_SKIP() << "running as root, for whom this folder is writable all the same";
    const harness::TempDir dir;
    Put(dir.path("old.fmp"), PatternOf(600, 9));
    fs::create_directory(dir.path("sub"));
    Put(dir.path("sub/inside.fmp"), PatternOf(50, 10));
    const std::string path = c.prepare(dir);
    const auto before = TreeOf(dir.path());
    const int descriptors = OpenDescriptors();

    Error error;
    EXPECT_EQ(write_whole(path.c_str(), PatternOf(4000, 11), error), -1);
    EXPECT_EQ(error.code, FMP_ERR_WRITE);
    EXPECT_EQ(std::string(error.text), std::string("cannot be written: ") + c.reason);
    EXPECT_EQ(TreeOf(dir.path()), before);
    EXPECT_EQ(OpenDescriptors(), descriptors);
    chmod(dir.path("sub").c_str(), 0755);  // for the folder's removal
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteWholeFailure,
    ::testing::Values(
        FailureCase{"a folder that does not exist",
                    [](const harness::TempDir &d) { return d.path("none/level.fmp"); },
                    "No such file or directory"},
        FailureCase{"a folder", [](const harness::TempDir &d) { return d.path("sub"); },
                    "Is a directory"},
        FailureCase{"a folder with a slash after it",
                    [](const harness::TempDir &d) { return d.path("sub/"); }, "Is a directory"},
        FailureCase{"a link to a folder",
                    [](const harness::TempDir &d) {
                        symlink("sub", d.path("link").c_str());
                        return d.path("link");
                    },
                    "Is a directory"},
        FailureCase{"a file taken for a folder",
                    [](const harness::TempDir &d) { return d.path("old.fmp/level.fmp"); },
                    "Not a directory"},
        FailureCase{"links that lead to each other",
                    [](const harness::TempDir &d) {
                        symlink("b.fmp", d.path("a.fmp").c_str());
                        symlink("a.fmp", d.path("b.fmp").c_str());
                        return d.path("a.fmp");
                    },
                    "Too many levels of symbolic links"},
        FailureCase{"a pipe",
                    [](const harness::TempDir &d) {
                        mkfifo(d.path("pipe").c_str(), 0644);
                        return d.path("pipe");
                    },
                    "it is no regular file (a device, a pipe or a socket)"},
        FailureCase{"a name longer than the system allows",
                    [](const harness::TempDir &d) { return d.path(std::string(300, 'n')); },
                    "File name too long"},
        FailureCase{"an empty name", [](const harness::TempDir &) { return std::string(); },
                    "No such file or directory"},
        FailureCase{"a folder without write permission",
                    [](const harness::TempDir &d) {
                        chmod(d.path("sub").c_str(), 0555);
                        return d.path("sub/inside.fmp");
                    },
                    "Permission denied", true}),
    harness::ParamName());

// ---- Failures part way, in a child process ----

// What a write in a child process gave: the child's own view, since a file
// system mounted there is the child's alone.
struct ChildOutcome {
    char skipped[256] = "";  // why the case cannot run here; "" when it ran
    int result = 0;
    int code = 0;
    char text[512] = "";
    bool unchanged = false;  // every file under the folder as it was
    int leaked = 0;          // descriptors open after the write, less before
};

// Writes `bytes` to `path` and sees that nothing under `folder` changed.
void FailingWrite(const std::string &folder, const std::string &path, const Bytes &bytes,
                  ChildOutcome &out) {
    const auto before = TreeOf(folder);
    const int descriptors = OpenDescriptors();
    Error error;
    out.result = write_whole(path.c_str(), bytes, error);
    out.leaked = OpenDescriptors() - descriptors;
    out.code = error.code;
    std::snprintf(out.text, sizeof out.text, "%s", error.text);
    out.unchanged = TreeOf(folder) == before;
}

// Runs `body` in a child process and hands back its outcome.
ChildOutcome InChild(const std::function<void(ChildOutcome &)> &body) {
    int channel[2];
    if (pipe(channel) != 0) throw std::runtime_error("no pipe");
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        ChildOutcome out;
        try {
            body(out);
        } catch (const std::exception &e) {
            std::snprintf(out.text, sizeof out.text, "the child failed: %s", e.what());
        }
        const bool sent = write(channel[1], &out, sizeof out) == ssize_t(sizeof out);
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    ChildOutcome out;
    const ssize_t got = read(channel[0], &out, sizeof out);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(got, ssize_t(sizeof out)) << "the child sent no outcome";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return out;
}

void ExpectFailedCleanly(const ChildOutcome &out, const char *reason) {
    EXPECT_EQ(out.result, -1);
    EXPECT_EQ(out.code, FMP_ERR_WRITE);
    EXPECT_EQ(std::string(out.text), std::string("cannot be written: ") + reason);
    EXPECT_TRUE(out.unchanged) << "a file changed, or one was left behind";
    EXPECT_EQ(out.leaked, 0);
}

TEST(WriteWholeFull, ASizeLimitPartWayKeepsTheOldFile) {
    const harness::TempDir dir;
    const std::string path = dir.path("level.fmp");
    Put(path, PatternOf(20000, 12));
    const Bytes bytes = PatternOf(300000, 13);
    const ChildOutcome out = InChild([&](ChildOutcome &o) {
        // The write past the limit then fails with EFBIG instead of killing.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100000, 100000};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("no file size limit");
        FailingWrite(dir.path(), path, bytes, o);
    });
    ExpectFailedCleanly(out, "File too large");
    // And seen from here, outside the child.
    EXPECT_EQ(harness::read_text(path), AsText(PatternOf(20000, 12)));
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"level.fmp"});
}

// A small file system of the child's own at `folder`, or why there is
// none (into `out.skipped`).
bool MountSmallFileSystem(const std::string &folder, ChildOutcome &out) {
    auto skip = [&](const char *step) {
        std::snprintf(out.skipped, sizeof out.skipped,
                      "needs root with the right to mount (%s: %s)", step, std::strerror(errno));
        return false;
    };
    if (unshare(CLONE_NEWNS) != 0) return skip("unshare");
    // Mounts made from here on stay in the child's namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return skip("private");
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=512k,mode=0755") != 0)
        return skip("mount tmpfs");
    return true;
}

TEST(WriteWholeFull, AFullFileSystemKeepsTheOldFile) {
    const harness::TempDir dir;
    const std::string folder = dir.path("small");
    fs::create_directory(folder);
    const ChildOutcome out = InChild([&](ChildOutcome &o) {
        if (!MountSmallFileSystem(folder, o)) return;
        const std::string path = folder + "/level.fmp";
        Put(path, PatternOf(8000, 14));
        // Filled to the brim, then 64 KiB given back: the write below
        // starts, and the disk fills part way through it.
        const std::string filler = folder + "/filler";
        const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        const Bytes block(4096, 0xAA);
        off_t size = 0;
        while (write(fd, block.data(), block.size()) == ssize_t(block.size())) size += 4096;
        const bool freed = ftruncate(fd, size - 65536) == 0;
        close(fd);
        if (!freed) throw std::runtime_error("cannot make room on the small file system");
        FailingWrite(folder, path, PatternOf(300000, 15), o);
    });
    if (out.skipped[0]) GTEST_SKIP() << out.skipped;
    ExpectFailedCleanly(out, "No space left on device");
}

TEST(WriteWholeFull, AReadOnlyFileSystemKeepsTheOldFile) {
    const harness::TempDir dir;
    const std::string folder = dir.path("small");
    fs::create_directory(folder);
    const ChildOutcome out = InChild([&](ChildOutcome &o) {
        if (!MountSmallFileSystem(folder, o)) return;
        const std::string path = folder + "/level.fmp";
        Put(path, PatternOf(8000, 16));
        if (mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            throw std::runtime_error("cannot make the small file system read-only");
        FailingWrite(folder, path, PatternOf(3000, 17), o);
    });
    if (out.skipped[0]) GTEST_SKIP() << out.skipped;
    ExpectFailedCleanly(out, "Read-only file system");
}

}  // namespace

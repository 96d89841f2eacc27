// Files written and read safely, and texts from data made harmless on their way out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "core/depot_store.h"
#include "core/log.h"
#include "core/safe_text.h"
#include "core_test_util.h"
#include "platform/files.h"
#include "platform/program_lock.h"

namespace mardun {
namespace {

using testing::ProgramDirTest;

TEST(SafeText, ControlBytesAndFormulas) {
    struct Case {
        std::string in, printable, csv;
    };
    const Case cases[] = {
        {"Allianz", "Allianz", "Allianz"},
        {"\x1b]0;pwned\x07", "?]0;pwned?", "?]0;pwned?"},
        {"A\r\nB", "A??B", "A??B"},
        {std::string("x\0y", 3), "x?y", "x?y"},
        {"DEL\x7f", "DEL?", "DEL?"},
        {"\x84l \xe9", "\x84l \xe9", "\x84l \xe9"},  // code page 850 letters stay
        {"=HYPERLINK(1)", "=HYPERLINK(1)", "'=HYPERLINK(1)"},
        {"+1", "+1", "'+1"},
        {"-2", "-2", "'-2"},
        {"@SUM", "@SUM", "'@SUM"},
        {"a=b", "a=b", "a=b"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(PrintableText(c.in), c.printable);
        EXPECT_EQ(CsvTextCell(c.in), c.csv);
    }
}

class SafeFiles : public ProgramDirTest {};

// Special files in place of quote files: nothing blocks, nothing reads forever.
TEST_F(SafeFiles, ReaderTakesRegularFilesUpToTheLimit) {
    ASSERT_EQ(::mkfifo(dir_.Path("fifo").c_str(), 0600), 0);
    dir_.Write("big", std::string(100, 'x'));
    struct Case {
        std::string path;
        std::size_t limit;
        int expected;
    };
    const Case cases[] = {
        {dir_.Path("fifo"), kOutsideFileLimit, EINVAL},
        {"/dev/zero", kOutsideFileLimit, EINVAL},
        {dir_.Dir(), kOutsideFileLimit, EISDIR},
        {dir_.Path("big"), 99, EFBIG},
        {dir_.Path("big"), 100, 0},
        {dir_.Path("missing"), kOutsideFileLimit, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string out = "old";
        EXPECT_EQ(ReadFileBytes(c.path, out, "test", c.limit), c.expected);
        EXPECT_EQ(out.size(), c.expected == 0 ? 100u : 0u);
    }
}

// A symlink planted at the temporary name of "Depot.$$$" is removed, not written
// through; the target keeps its content, and the depot file keeps its mode.
TEST_F(SafeFiles, SaveFollowsNoSymlinkAndKeepsTheMode) {
    dir_.Write("victim", "precious");
    ASSERT_EQ(::symlink(dir_.Path("victim").c_str(), dir_.Path("Depot.$$$").c_str()), 0);
    dir_.Write("Depot.Dat", "");
    ASSERT_EQ(::chmod(dir_.Path("Depot.Dat").c_str(), 0600), 0);
    TAktie a = testing::MakeHolding({.wkn = "840400", .waehrung = ""});
    a.Faktor = 0.0L;  // as a bare record has it
    AppendHolding(a);
    ASSERT_EQ(TrySaveDepot(), 0);
    EXPECT_EQ(dir_.Read("victim"), "precious");
    EXPECT_EQ(dir_.Read("Depot.Dat").size(), kAktieSize);
    struct stat st {};
    ASSERT_EQ(::stat(dir_.Path("Depot.Dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_FALSE(std::filesystem::is_symlink(dir_.Path("Depot.$$$")));
}

// Two writers of one file never share a temporary file.
TEST_F(SafeFiles, TwoWritersOfOneFileUseTheirOwnTemporaryFiles) {
    AtomicFile first(dir_.Path("x"), "test");
    AtomicFile second(dir_.Path("x"), "test");
    first.Write("first");
    second.Write("second");
    first.Commit();
    EXPECT_EQ(dir_.Read("x"), "first");
    second.Commit();
    EXPECT_EQ(dir_.Read("x"), "second");
}

// The log is not appended through a symlink, and a log that cannot be written is no
// reason to stop.
TEST_F(SafeFiles, LogFollowsNoSymlinkAndFailsQuietly) {
    dir_.Write("victim", "precious");
    ASSERT_EQ(::symlink(dir_.Path("victim").c_str(), dir_.Path("Mardun.Log").c_str()), 0);
    EXPECT_NO_THROW(WriteLog("one"));
    EXPECT_NO_THROW(WriteLog("two"));
    EXPECT_EQ(dir_.Read("victim"), "precious");
    ResetLogForTesting();
}

// A failed save keeps the old file, says so to the handler, and retries when asked.
TEST_F(SafeFiles, FailedSaveAsksAndRetries) {
    static int asked = 0;
    asked = 0;
    SetSaveFailureHandler([](const std::string&, int error) {
        EXPECT_EQ(error, ENOSPC);
        return ++asked < 2;  // retry once, then give up
    });
    {
        const testing::FailingCreate full(ENOSPC);
        EXPECT_FALSE(SaveDepot());
    }
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(UnsavedChanges());
    EXPECT_TRUE(SaveDepot());
    EXPECT_FALSE(UnsavedChanges());
    SetSaveFailureHandler(nullptr);
}

TEST_F(SafeFiles, ProgramLockIsExclusiveAcrossProcesses) {
    const std::string path = dir_.Path("Mardun.Lock");
    ASSERT_EQ(TakeProgramLock(path, 0), LockResult::kTaken);
    const pid_t child = ::fork();
    if (child == 0) {
        // A second process: it must find the lock held, even after waiting a little.
        ::_exit(TakeProgramLock(path, 100) == LockResult::kHeld ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ReleaseProgramLock();
    EXPECT_TRUE(std::filesystem::exists(path));  // never deleted
}

// Whatever is at the lock name, a start either holds the lock on the one regular file
// there or learns why it cannot: a symlink, FIFO or socket is replaced (its target left
// alone), and the replacement locks as any lock file does.
TEST_F(SafeFiles, ProgramLockIsNeverTakenBesideTheLockFile) {
    namespace fs = std::filesystem;
    const std::string path = dir_.Path("Mardun.Lock");
    dir_.Write("victim", "precious");
    const struct {
        const char* name;
        std::function<void()> plant;
    } odd[] = {
        {"dangling symlink", [&] { fs::create_symlink(dir_.Path("nowhere"), path); }},
        {"symlink to a file", [&] { fs::create_symlink(dir_.Path("victim"), path); }},
        {"symlink to a directory", [&] { fs::create_directory_symlink(dir_.Dir(), path); }},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
    };
    for (const auto& c : odd) {
        SCOPED_TRACE(c.name);
        fs::remove(path);
        c.plant();
        ASSERT_EQ(TakeProgramLock(path, 0), LockResult::kTaken);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        EXPECT_EQ(dir_.Read("victim"), "precious");
        EXPECT_FALSE(fs::exists(dir_.Path("nowhere")));
        const pid_t child = ::fork();
        if (child == 0) ::_exit(TakeProgramLock(path, 100) == LockResult::kHeld ? 0 : 1);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ReleaseProgramLock();
    }

    // A directory at the name cannot be a lock file, and is not removed.
    fs::remove(path);
    fs::create_directory(path);
    int error = 0;
    EXPECT_EQ(TakeProgramLock(path, 0, &error), LockResult::kUnavailable);
    EXPECT_EQ(error, EISDIR);
    EXPECT_TRUE(fs::is_directory(path));
}

}  // namespace
}  // namespace mardun

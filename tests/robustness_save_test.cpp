// Faults on save: every file the program writes is replaced by the safe road (temporary
// file, flush, rename), so a full disk, a failing drive or a kill at any moment must
// leave the old file or the new one, never a mix, and a failure must be reported, not
// swallowed. These tests put the fault into a real process: the built program (start-up
// save, depot names, command-line exports) and a small driver for the writers that
// only the screen reaches. Faults come from the project's LD_PRELOAD shim
// (tests/faultshim) and, for kills at every system call, from strace.
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/aktie.h"
#include "core/depot_store.h"
#include "core/journal.h"
#include "core/log.h"
#include "core_test_util.h"
#include "platform/error_text.h"
#include "platform/files.h"

extern char** environ;

namespace mardun {
namespace {

namespace fs = std::filesystem;
using testing::TempProgramDir;

// ---------------------------------------------------------------------------------------
// Running a child with its own environment; stdout and stderr kept apart.

struct Outcome {
    int exit_code = -1;
    bool killed = false;  // ended by SIGKILL (directly or through strace)
    std::string out;
    std::string err;
};

std::string ReadAll(const std::string& path) {
    std::string s;
    if (ReadFileBytes(path, s, "test") != 0) s.clear();
    return s;
}

class Child {
  public:
    Child() {
        std::string tmpl = (fs::temp_directory_path() / "mardun-rob-io-XXXXXX").string();
        io_dir_ = ::mkdtemp(tmpl.data());
    }
    ~Child() {
        std::error_code ec;
        fs::remove_all(io_dir_, ec);
    }

    // Runs argv in workdir with the current environment plus extra ("NAME=value"). A
    // shim from an outer run and the fault settings never leak in.
    Outcome Run(const std::vector<std::string>& argv, const std::string& workdir,
                const std::vector<std::string>& extra) const {
        std::vector<std::string> env;
        std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string v = *e;
            if (v.rfind("LD_PRELOAD=", 0) == 0 || v.rfind("MARDUN_FAULT_", 0) == 0) continue;
            if (v.rfind("ASAN_OPTIONS=", 0) == 0) {
                asan += ":" + v.substr(13);
                continue;
            }
            env.push_back(v);
        }
        env.push_back(asan);
        for (const auto& x : extra) {
            // A later ASAN_OPTIONS adds to the one above.
            if (x.rfind("ASAN_OPTIONS=", 0) == 0) {
                env.back() += ":" + x.substr(13);
            } else {
                env.push_back(x);
            }
        }
        std::vector<char*> envp;
        for (auto& v : env) envp.push_back(v.data());
        envp.push_back(nullptr);
        std::vector<std::string> args = argv;
        std::vector<char*> argp;
        for (auto& a : args) argp.push_back(a.data());
        argp.push_back(nullptr);

        const std::string out_path = io_dir_ + "/stdout";
        const std::string err_path = io_dir_ + "/stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, workdir.c_str());
        pid_t pid = 0;
        const int rc = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        Outcome o;
        if (rc != 0) {
            o.err = "spawn failed: " + SystemErrorText(rc);
            return o;
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status)) {
            o.exit_code = WEXITSTATUS(status);
            o.killed = o.exit_code == 128 + SIGKILL;  // strace passes the signal on this way
        } else if (WIFSIGNALED(status)) {
            o.exit_code = 128 + WTERMSIG(status);
            o.killed = WTERMSIG(status) == SIGKILL;
        }
        o.out = ReadAll(out_path);
        o.err = ReadAll(err_path);
        return o;
    }

    // A directory of the child's own, outside the program directory.
    const std::string& IoDir() const { return io_dir_; }

  private:
    std::string io_dir_;
};

// Settings of the shim: the nth matching call fails with error (or KILL).
struct Fault {
    std::string call;   // write, fsync, rename
    std::string error;  // ENOSPC, EIO, KILL
    std::string path;   // only calls on files whose path holds this text
    int at = 1;
};

std::vector<std::string> ShimEnv(const std::optional<Fault>& f) {
    std::vector<std::string> env = {std::string("LD_PRELOAD=") + MARDUN_FAULT_SHIM};
    if (f) {
        env.push_back("MARDUN_FAULT_CALL=" + f->call);
        env.push_back("MARDUN_FAULT_ERROR=" + f->error);
        env.push_back("MARDUN_FAULT_PATH=" + f->path);
        env.push_back("MARDUN_FAULT_AT=" + std::to_string(f->at));
    }
    return env;
}

// The shim counting every fsync of the child, failing none, one line each in trace.
std::vector<std::string> FsyncTraceEnv(const std::string& trace) {
    ::unlink(trace.c_str());
    return {std::string("LD_PRELOAD=") + MARDUN_FAULT_SHIM, "MARDUN_FAULT_CALL=fsync",
            "MARDUN_FAULT_AT=0", "MARDUN_FAULT_TRACE=" + trace};
}

// The files a traced child synced, in order, named within the program directory dir:
// "." for the directory itself, a temporary file without its six random letters.
std::vector<std::string> SyncedFiles(const std::string& trace, const std::string& dir) {
    std::vector<std::string> out;
    std::string text;
    if (ReadFileBytes(trace, text, "test") != 0) return out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        // "fsync <n> <path>"
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t path_at = line.find(' ', line.find(' ') + 1) + 1;
        std::string path = line.substr(path_at);
        if (path == dir) {
            path = ".";
        } else if (path.rfind(dir + "/", 0) == 0) {
            path = path.substr(dir.size() + 1);
            if (const auto tmp = path.find(".tmp"); tmp != std::string::npos) {
                path.resize(tmp + 4);
            }
        }
        out.push_back(path);
    }
    return out;
}

std::string ErrorText(const std::string& error) {
    return SystemErrorText(error == "ENOSPC" ? ENOSPC : EIO);
}

// ---------------------------------------------------------------------------------------
// A program directory with the built program, a configuration, four holdings in two
// depots whose sequence numbers the next load of all depots renumbers (so the start-up
// save writes a file that differs from the old one), the depot names and old exports.

TAktie Aktie(const char* wkn, const char* symbol, const char* name, const char* boerse,
             const char* waehrung, int depot, int lfd) {
    TAktie a =
        testing::MakeHolding({wkn, symbol, boerse, waehrung, name, depot, 10, 50.0L, 55.5L, 54.0L});
    a.LfdNr = lfd;
    return a;
}

std::string OldDepotFile() {
    const TAktie holdings[] = {
        Aktie("840400", "ALV", "Allianz", "F", "EUR", 1, 107),
        Aktie("723610", "SIE", "Siemens", "F", "EUR", 2, 103),
        Aktie("519000", "", "BMW", "", "EUR", 1, 105),
        Aktie("", "IBM", "IBM", "", "USD", 1, 101),
    };
    std::string bytes;
    for (const TAktie& a : holdings) {
        const AktieImage image = a.Encode();
        bytes.append(reinterpret_cast<const char*>(image.data()), image.size());
    }
    return bytes;
}

std::string NamesFile(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < 9; ++i) {
        std::string record(41, '\0');
        const std::string n = i < names.size() ? names[i] : "";
        record[0] = static_cast<char>(n.size());
        record.replace(1, n.size(), n);
        out += record;
    }
    return out;
}

const std::string kOldExport = "alte Datei\r\n";

class RobustnessSave : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::copy_file(MARDUN_BINARY, dir_.Path("mardun"));
        real_dir_ = fs::canonical(dir_.Dir()).string();
        Prepare(true);
    }

    // The old state; names_file false: no "Depot.kq", so the start writes one.
    void Prepare(bool names_file) {
        for (const auto& entry : fs::directory_iterator(dir_.Dir())) {
            if (entry.path().filename() != "mardun") fs::remove_all(entry.path());
        }
        dir_.Write("Mardun.Cfg", "SORTIEREN 1\r\n");
        dir_.Write("Depot.Dat", OldDepotFile());
        if (names_file) dir_.Write("Depot.kq", NamesFile({"Standard", "Zwei"}));
        for (const char* ext : {".txt", ".Liste", ".html", ".csv", ".Import", ".SMS"}) {
            dir_.Write(std::string("d.Standard") + ext, kOldExport);
        }
        dir_.Write("WGet.Cmd", kOldExport);
        dir_.Write("Buchungen.2026.txt", kOldExport);
    }

    Outcome Mardun(const std::vector<std::string>& args, const std::vector<std::string>& env) {
        std::vector<std::string> argv = {dir_.Path("mardun")};
        argv.insert(argv.end(), args.begin(), args.end());
        return child_.Run(argv, dir_.Dir(), env);
    }

    Outcome Driver(const std::string& action, const std::vector<std::string>& env) {
        return child_.Run({MARDUN_SAVE_DRIVER, dir_.Dir(), action}, dir_.Dir(), env);
    }

    // Temporary files of the writers still in the directory.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir_.Dir())) {
            const std::string n = entry.path().filename().string();
            // Temporary files are "<target>.tmp" and six random letters.
            if (n == "Depot.$$$" || n.find(".tmp") != std::string::npos) {
                out.push_back(n);
            }
        }
        return out;
    }

    std::optional<std::string> FileOrNothing(const std::string& name) const {
        if (!dir_.Exists(name)) return std::nullopt;
        return dir_.Read(name);
    }

    // Where the built program sees its files: it takes its directory from the
    // executable's path, with every link resolved.
    std::string RealPath(const std::string& name) const { return real_dir_ + "/" + name; }

    TempProgramDir dir_;
    std::string real_dir_;
    Child child_;
};

// ---------------------------------------------------------------------------------------
// Errors under the built program.

TEST_F(RobustnessSave, StartUpSaveFailureKeepsTheOldDepotAndTheExportRuns) {
    const std::string old = OldDepotFile();
    const Fault faults[] = {
        {"write", "ENOSPC", "Depot.$$$"}, {"write", "EIO", "Depot.$$$"},
        {"fsync", "EIO", "Depot.$$$"},    {"fsync", "ENOSPC", "Depot.$$$"},
        {"rename", "EIO", "Depot.$$$"},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.call + " " + f.error);
        Prepare(true);
        const Outcome o = Mardun({"/el1"}, ShimEnv(f));
        // Only the quotes of the start were to be saved: the failure is logged and the
        // export of what is in memory goes on.
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_EQ(o.err, "");
        EXPECT_NE(
            dir_.Read("Mardun.Log")
                .find(ErrorLogText("SaveDepot", f.error == std::string("ENOSPC") ? ENOSPC : EIO)),
            std::string::npos)
            << dir_.Read("Mardun.Log");
        EXPECT_EQ(dir_.Read("Depot.Dat"), old);
        EXPECT_NE(dir_.Read("d.Standard.Liste"), kOldExport);
        EXPECT_TRUE(Leftovers().empty()) << ::testing::PrintToString(Leftovers());
    }

    // Without a fault the same run saves the renumbered records and exports.
    Prepare(true);
    const Outcome o = Mardun({"/el1"}, ShimEnv(std::nullopt));
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_NE(dir_.Read("Depot.Dat"), old);
    EXPECT_EQ(dir_.Read("Depot.Dat").size(), old.size());
    EXPECT_NE(dir_.Read("d.Standard.Liste"), kOldExport);
}

TEST_F(RobustnessSave, DirectorySyncFailureIsNoReasonToStop) {
    // The last step, flushing the directory entry, comes after the rename: the new file
    // is in place, and a file system that refuses it is no error of the save.
    Prepare(true);
    // fsync calls on the directory itself: its path with nothing behind it. The shim
    // matches by "contains", so count the file fsyncs first: 1 Depot.$$$, 2 the directory.
    const Outcome o = Mardun({"/el1"}, ShimEnv(Fault{"fsync", "EIO", real_dir_, 2}));
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_NE(dir_.Read("Depot.Dat"), OldDepotFile());
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(RobustnessSave, DepotNamesWrittenAtStartFailCleanly) {
    for (const char* error : {"ENOSPC", "EIO"}) {
        for (const char* call : {"write", "fsync", "rename"}) {
            SCOPED_TRACE(std::string(call) + " " + error);
            Prepare(false);  // no names file: the start writes one
            const Outcome o = Mardun({"/el1"}, ShimEnv(Fault{call, error, "Depot.kq"}));
            // The names are in memory; the file is written at the next change of one.
            EXPECT_EQ(o.exit_code, 0) << o.err;
            EXPECT_EQ(o.err, "");
            EXPECT_NE(dir_.Read("Mardun.Log")
                          .find(ErrorLogText("WriteDepotNames",
                                             error == std::string("ENOSPC") ? ENOSPC : EIO)),
                      std::string::npos);
            EXPECT_FALSE(dir_.Exists("Depot.kq"));
            EXPECT_NE(dir_.Read("d.Standard.Liste"), kOldExport);
            EXPECT_TRUE(Leftovers().empty()) << ::testing::PrintToString(Leftovers());
        }
    }
}

TEST_F(RobustnessSave, CommandLineExportFailureIsReportedAndKeepsTheOldFile) {
    struct Case {
        const char* arg;
        const char* file;
        const char* operation;
    } cases[] = {{"/el1", "d.Standard.Liste", "ExportList"},
                 {"/es1", "d.Standard.SMS", "ExportSMS"},
                 {"/ej2026", "Buchungen.2026.txt", "ExportAccount"}};
    for (const Case& c : cases) {
        // An export is never synced (see below): its faults are in writing and renaming.
        for (const char* call : {"write", "rename"}) {
            SCOPED_TRACE(std::string(c.arg) + " " + call);
            Prepare(true);
            const Outcome o = Mardun({c.arg}, ShimEnv(Fault{call, "ENOSPC", c.file}));
            // A failed command-line export ends with 4 and says so on stdout.
            EXPECT_EQ(o.exit_code, 4) << o.err;
            // The line names the file, also when the default name was used.
            EXPECT_EQ(o.out, "Fehler beim Exportieren, Parameter ist: " + RealPath(c.file) + "\n");
            EXPECT_NE(dir_.Read("Mardun.Log")
                          .find(std::string("CommandLineExport ") + c.operation + " " +
                                RealPath(c.file) + ": " + ErrorText("ENOSPC")),
                      std::string::npos)
                << dir_.Read("Mardun.Log");
            EXPECT_EQ(dir_.Read(c.file), kOldExport);
            EXPECT_TRUE(Leftovers().empty()) << ::testing::PrintToString(Leftovers());
        }
    }
}

TEST_F(RobustnessSave, OnlyTheDepotIsSyncedNeverAnExport) {
    // The start saves the renumbered records: "Depot.Dat" is written through "Depot.$$$",
    // synced, renamed and its directory synced. The export is replaced by a rename as
    // well, but it can be made again from the depot and waits for no disk.
    const std::string trace = child_.IoDir() + "/fsyncs";
    for (const char* arg : {"/el1", "/es1"}) {
        SCOPED_TRACE(arg);
        Prepare(true);
        const Outcome o = Mardun({arg}, FsyncTraceEnv(trace));
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_NE(dir_.Read("Depot.Dat"), OldDepotFile());
        EXPECT_NE(dir_.Read(std::string("d.Standard.") + (arg[2] == 'l' ? "Liste" : "SMS")),
                  kOldExport);
        EXPECT_EQ(SyncedFiles(trace, real_dir_), (std::vector<std::string>{"Depot.$$$", "."}));
    }
    // A second start finds nothing to change: the file on disk is the image already,
    // so it is neither written nor synced.
    const std::string saved = dir_.Read("Depot.Dat");
    const Outcome o = Mardun({"/el1"}, FsyncTraceEnv(trace));
    EXPECT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(dir_.Read("Depot.Dat"), saved);
    EXPECT_EQ(SyncedFiles(trace, real_dir_), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------------------
// Errors under every writer, through the driver.

struct WriterCase {
    const char* action;
    const char* target;     // file in the program directory
    const char* temp;       // its temporary file while written
    const char* operation;  // in the report
};

const WriterCase kWriters[] = {
    {"save", "Depot.Dat", "Depot.$$$", "SaveDepot"},
    {"names", "Depot.kq", "Depot.kq.tmp", "WriteDepotNames"},
    {"text", "d.Standard.txt", "d.Standard.txt.tmp", "ExportText"},
    {"list", "d.Standard.Liste", "d.Standard.Liste.tmp", "ExportList"},
    {"html", "d.Standard.html", "d.Standard.html.tmp", "ExportHTML"},
    {"csv", "d.Standard.csv", "d.Standard.csv.tmp", "ExportCSV"},
    {"import", "d.Standard.Import", "d.Standard.Import.tmp", "ExportImport"},
    {"sms", "d.Standard.SMS", "d.Standard.SMS.tmp", "ExportSMS"},
    {"wget", "WGet.Cmd", "WGet.Cmd.tmp", "WriteWGetCmd"},
};

bool Synced(const WriterCase& w) {
    return std::string(w.action) == "save" || std::string(w.action) == "names";
}

TEST_F(RobustnessSave, EveryWriterLeavesTheOldFileOrTheNewOne) {
    const std::string trace = child_.IoDir() + "/fsyncs";
    for (const WriterCase& w : kWriters) {
        SCOPED_TRACE(w.action);
        Prepare(true);
        const std::string old = dir_.Read(w.target);
        // Only the depot and its names are synced; the other files have no fsync to
        // fail (the last run below shows that none is made).
        const std::vector<const char*> calls =
            Synced(w) ? std::vector<const char*>{"write", "fsync", "rename"}
                      : std::vector<const char*>{"write", "rename"};
        for (const char* error : {"ENOSPC", "EIO"}) {
            for (const char* call : calls) {
                SCOPED_TRACE(std::string(call) + " " + error);
                const Outcome o = Driver(w.action, ShimEnv(Fault{call, error, w.temp}));
                EXPECT_EQ(dir_.Read(w.target), old);
                EXPECT_TRUE(Leftovers().empty()) << ::testing::PrintToString(Leftovers());
                if (std::string(w.action) == "wget") {
                    // The command file is rewritten at every end of a run: a failure is
                    // logged and the old file serves until then.
                    EXPECT_EQ(o.exit_code, 0) << o.err;
                    const std::string log = dir_.Read("Mardun.Log");
                    EXPECT_NE(log.find(ErrorLogText("WriteWGetCmd",
                                                    error == std::string("ENOSPC") ? ENOSPC : EIO)),
                              std::string::npos)
                        << log;
                    ::unlink(dir_.Path("Mardun.Log").c_str());
                } else if (std::string(w.operation).rfind("Export", 0) == 0) {
                    // An export reports the failure to its caller; nothing ends.
                    EXPECT_EQ(o.exit_code, 0) << o.err;
                    EXPECT_EQ(o.out,
                              "not written " + dir_.Path(w.target) + " rc:" +
                                  std::to_string(error == std::string("ENOSPC") ? ENOSPC : EIO) +
                                  "\n");
                } else {
                    EXPECT_EQ(o.exit_code, 3) << o.out << o.err;
                    EXPECT_EQ(o.err, std::string("Mardun: fataler Fehler: ") + w.operation + " " +
                                         dir_.Path(w.target) + ": " + ErrorText(error) + "\n");
                }
            }
        }
        const Outcome o = Driver(w.action, FsyncTraceEnv(trace));
        EXPECT_EQ(o.exit_code, 0) << o.err;
        EXPECT_NE(dir_.Read(w.target), old);
        EXPECT_TRUE(Leftovers().empty());
        // The depot and its names reach the disk (the file, then its directory entry);
        // nothing else is synced, also not the depot the command file saves unchanged.
        const std::vector<std::string> expected =
            Synced(w) ? std::vector<std::string>{w.temp, "."} : std::vector<std::string>{};
        EXPECT_EQ(SyncedFiles(trace, real_dir_), expected);
    }
}

// ---------------------------------------------------------------------------------------
// A booking is one change of "Buchungen.csv" and "Depot.Dat". A fault at any step of it
// (the marker "Buchung.offen", the journal line, the depot save) and a kill at every
// write, fsync and rename: right after a fault that the program sees, and after the
// next start in any case, the units left in "Depot.Dat" and the units sold in the
// journal add up to what was held, the dividends booked are the dividends counted, the
// journal holds nothing half written, and no marker is left. A retry afterwards books
// once more, never twice.

struct BookedState {
    std::int32_t units = 0;          // of the booked holding in "Depot.Dat" (0: gone)
    long double dividend_value = 0;  // its Dividende × units
    std::int32_t sold = 0;           // units sold in the journal
    long double dividends = 0;       // dividends in the journal
    std::size_t lines = 0;           // journal lines that are not the header
    std::size_t bookings = 0;        // of them, bookings
};

class RobustnessBooking : public RobustnessSave {
  protected:
    static constexpr const char* kWkn = "840400";  // the first holding of depot 1, 10 units

    // The old state plus a journal of an older version: no byte-order mark, no number
    // columns, one dividend of another holding.
    void PrepareBooking() {
        Prepare(true);
        dir_.Write("Buchungen.csv",
                   "Datum;Art;Depot;WKN;Symbol;Name;Stück;Kurs;Währung;Faktor;Erlös EUR;"
                   "Einstand EUR;Gewinn EUR;Tage gehalten\r\n"
                   "05.01.2025;Dividende;Standard;519000;;BMW;10;;EUR;;5,00;0,00;5,00;30\r\n");
    }

    BookedState State() const {
        BookedState st;
        for (const TAktie& a : DecodeRecords(dir_.Read("Depot.Dat"))) {
            if (a.WKN != kWkn) continue;
            st.units += a.Stueckzahl;
            st.dividend_value += a.Dividende * a.Stueckzahl;
        }
        const std::string journal = dir_.Read("Buchungen.csv");
        std::size_t pos = 0;
        while (pos < journal.size()) {
            std::size_t end = journal.find('\n', pos);
            if (end == std::string::npos) end = journal.size();
            const std::string line = journal.substr(pos, end - pos);
            pos = end + 1;
            if (!line.empty() && line.find("Datum;") == std::string::npos) ++st.lines;
        }
        for (const Booking& b : ParseJournal(journal)) {
            ++st.bookings;
            if (b.wkn != kWkn) continue;
            if (b.kind == BookingKind::kSale) st.sold += b.units;
            if (b.kind == BookingKind::kDividend) st.dividends += b.erloes;
        }
        return st;
    }

    // Both files tell the same story.
    void ExpectAgree(const std::string& when) const {
        SCOPED_TRACE(when);
        const BookedState st = State();
        EXPECT_EQ(st.units + st.sold, 10);
        EXPECT_NEAR(static_cast<double>(st.dividend_value), static_cast<double>(st.dividends),
                    1e-6);
        EXPECT_EQ(st.lines, st.bookings) << dir_.Read("Buchungen.csv");
        EXPECT_FALSE(dir_.Exists("Buchung.offen"));
    }
};

TEST_F(RobustnessBooking, ABookingIsInBothFilesOrInNeitherAfterEveryFault) {
    struct Case {
        std::string label;
        std::string action;
        Fault fault;
        const char* outcome;  // of a fault the program sees; nullptr for a kill
    };
    std::vector<Case> cases;
    for (const char* action : {"sell4", "sellall", "dividend"}) {
        const Fault seen[] = {
            {"write", "ENOSPC", "Buchung.offen"}, {"fsync", "EIO", "Buchung.offen"},
            {"rename", "EIO", "Buchung.offen"},   {"write", "ENOSPC", "Buchungen.csv"},
            {"fsync", "EIO", "Buchungen.csv"},    {"write", "ENOSPC", "Depot.$$$"},
            {"fsync", "EIO", "Depot.$$$"},        {"rename", "EIO", "Depot.$$$"},
        };
        for (const Fault& f : seen) {
            // A failed depot save is given up, and the booking taken back from the
            // journal; a failed marker or journal line leaves both files as they were.
            const char* outcome = f.path == "Depot.$$$" ? "taken back rc:0"
                                  : f.error == "ENOSPC" ? "not written rc:28"
                                                        : "not written rc:5";
            cases.push_back({std::string(action) + " " + f.call + " " + f.error + " " + f.path,
                             action, f, outcome});
        }
        // A kill at the n-th write, fsync and rename of the run, for every n up to the
        // last call (found when a run is no longer killed).
        for (const char* call : {"write", "fsync", "rename"}) {
            for (int n = 1; n <= 40; ++n) {
                cases.push_back({std::string(action) + " kill at " + call + " " + std::to_string(n),
                                 action, Fault{call, "KILL", "", n}, nullptr});
            }
        }
    }

    int kills = 0;
    int seen_faults = 0;
    std::string skip_prefix;  // the kill series that already ran through
    for (const Case& c : cases) {
        if (!skip_prefix.empty() && c.label.rfind(skip_prefix, 0) == 0) continue;
        SCOPED_TRACE(c.label);
        PrepareBooking();
        const Outcome o = Driver(c.action, ShimEnv(c.fault));
        const bool kill = c.fault.error == "KILL";
        if (kill && !o.killed) {
            // Past the last call of this kind: the booking ran through.
            EXPECT_EQ(o.out, "booked rc:0\n") << o.err;
            ExpectAgree("a run that was not killed");
            skip_prefix = c.label.substr(0, c.label.rfind(' ') + 1);
            continue;
        }
        skip_prefix.clear();
        if (kill) {
            ++kills;
        } else {
            ++seen_faults;
            EXPECT_EQ(o.exit_code, 0) << o.err;
            EXPECT_EQ(o.out, std::string(c.outcome) + "\n");
            // A fault the program sees is settled at once: nothing waits for a start.
            ExpectAgree("right after the fault");
        }
        const Outcome start = Mardun({"/el1"}, {});
        EXPECT_EQ(start.exit_code, 0) << start.err;
        ExpectAgree("after the next start");
        // The old line of the older version is still there, and read.
        EXPECT_NE(dir_.Read("Buchungen.csv").find("05.01.2025;Dividende;Standard;519000"),
                  std::string::npos);

        // The booking once more, without a fault: one booking more, never two.
        const BookedState before = State();
        if (c.action != "sellall" || before.units > 0) {
            const Outcome retry = Driver(c.action, ShimEnv(std::nullopt));
            EXPECT_EQ(retry.out, "booked rc:0\n") << retry.err;
            ExpectAgree("after the retry");
            EXPECT_EQ(State().bookings, before.bookings + 1);
        }
    }
    std::printf(
        "bookings: %d faults seen by the program, %d kills; every one ended with "
        "both files agreeing\n",
        seen_faults, kills);
    EXPECT_EQ(seen_faults, 24);
    EXPECT_GT(kills, 15);
}

// ---------------------------------------------------------------------------------------
// A kill at every step of the start-up writes: "Depot.kq" (written because it is
// missing), "Depot.Dat" and the list export. After each kill the files are old or
// new, and the next start runs normally and ends with the new ones.

class RobustnessKill : public RobustnessSave {
  protected:
    struct Files {
        std::optional<std::string> dat, kq, list;
    };
    Files Snapshot() const {
        return {FileOrNothing("Depot.Dat"), FileOrNothing("Depot.kq"),
                FileOrNothing("d.Standard.Liste")};
    }

    void SetUp() override {
        RobustnessSave::SetUp();
        Prepare(false);
        old_ = Snapshot();
        const Outcome o = Mardun({"/el1"}, {});
        ASSERT_EQ(o.exit_code, 0) << o.err;
        new_ = Snapshot();
        ASSERT_TRUE(new_.kq && new_.dat && new_.list);
        ASSERT_NE(*new_.dat, *old_.dat);
        ASSERT_NE(*new_.list, *old_.list);
    }

    // Runs one killed start (or one that ran through), checks the files, restarts.
    // Returns false when the run was not killed: no steps left.
    bool KillAndRestart(const std::string& label, const std::vector<std::string>& argv_prefix,
                        const std::vector<std::string>& env) {
        SCOPED_TRACE(label);
        Prepare(false);
        std::vector<std::string> argv = argv_prefix;
        argv.push_back(dir_.Path("mardun"));
        argv.push_back("/el1");
        const Outcome o = child_.Run(argv, dir_.Dir(), env);
        const Files now = Snapshot();
        EXPECT_TRUE(now.dat == old_.dat || now.dat == new_.dat);
        EXPECT_TRUE(now.kq == old_.kq || now.kq == new_.kq);
        EXPECT_TRUE(now.list == old_.list || now.list == new_.list);
        if (!o.killed) {
            EXPECT_EQ(o.exit_code, 0) << o.err;
            EXPECT_TRUE(now.dat == new_.dat && now.kq == new_.kq && now.list == new_.list);
            return false;
        }
        ++kills_;
        for (const auto& n : Leftovers()) {
            if (n != "Depot.$$$") leftovers_.push_back(label + ": " + n);
        }
        const Outcome again = Mardun({"/el1"}, {});
        EXPECT_EQ(again.exit_code, 0) << again.err;
        const Files after = Snapshot();
        EXPECT_TRUE(after.dat == new_.dat);
        EXPECT_TRUE(after.kq == new_.kq);
        EXPECT_TRUE(after.list == new_.list);
        EXPECT_FALSE(dir_.Exists("Depot.$$$"));
        return true;
    }

    void Report(const std::string& how) {
        std::string steps;
        for (const auto& st : steps_) steps += (steps.empty() ? "" : ", ") + st;
        std::printf(
            "%s: %d kills (%s), every one left old or new files; temporary files left by "
            "a kill (not Depot.$$$, which the next start removes): %zu\n",
            how.c_str(), kills_, steps.c_str(), leftovers_.size());
        for (const auto& l : leftovers_) std::printf("  %s\n", l.c_str());
    }

    Files old_, new_;
    int kills_ = 0;
    std::vector<std::string> leftovers_;
    std::vector<std::string> steps_;  // "write 3": kill points per call
};

TEST_F(RobustnessKill, ShimKillAtEveryWriteFsyncAndRename) {
    for (const char* call : {"write", "fsync", "rename"}) {
        int n = 1;
        while (KillAndRestart(std::string(call) + " " + std::to_string(n), {},
                              ShimEnv(Fault{call, "KILL", "", n}))) {
            ++n;
            ASSERT_LT(n, 200) << "the run never ends";
        }
        EXPECT_GT(n, 1) << call << ": no such call in a start";
        steps_.push_back(std::string(call) + " " + std::to_string(n - 1));
    }
    Report("shim");
}

TEST_F(RobustnessKill, StraceKillAtEverySystemCallOfTheFiles) {
    // strace needs ptrace, which a container may refuse; the shim test above covers
    // the same writes then.
    const Outcome probe = child_.Run({"strace", "-qq", "-o", "/dev/null", "true"}, dir_.Dir(), {});
    if (probe.exit_code != 0) GTEST_SKIP() << "strace cannot trace here: " << probe.err;
    // LeakSanitizer stops the world with ptrace at exit, which fails under a tracer.
    const std::vector<std::string> env = {"ASAN_OPTIONS=detect_leaks=0"};
    for (const char* call : {"openat", "write", "fsync", "close", "rename", "unlink"}) {
        int n = 1;
        for (;;) {
            const std::string inject =
                std::string("inject=") + call + ":signal=KILL:when=" + std::to_string(n);
            if (!KillAndRestart(std::string(call) + " " + std::to_string(n),
                                {"strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                 std::string("trace=") + call, "-e", inject},
                                env)) {
                break;
            }
            ++n;
            ASSERT_LT(n, 400) << "the run never ends";
        }
        steps_.push_back(std::string(call) + " " + std::to_string(n - 1));
    }
    Report("strace");
}

}  // namespace
}  // namespace mardun

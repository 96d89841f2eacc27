/*
 * Chooses the directory for the program's files and prepares it on first use. ProgramDir gathers
 * the environment and the executable's place, lets ChooseProgramDir decide, and keeps the answer;
 * a directory set for tests goes before it. PrepareProgramDir then creates the chosen directory
 * and its first configuration, unless the choice fell on the executable's own directory. Directory
 * texts carry a closing "/", which callers rely on when they append a file name.
 */
#include "core/program_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/files.h"

namespace mardun {
namespace {

std::string& ProgramDirOverride() {
    static std::string dir;
    return dir;
}

std::string WithSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string ExecutableDir() {
    const std::string path = ExecutablePath();
    if (path.empty()) return "./";
    return path.substr(0, path.rfind('/') + 1);
}

// Creating a file in a directory takes search permission as well as write permission, hence both
// bits.
bool Writable(const std::string& dir) {
    return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

// mkdir -p, each new level private to the user: depots are nobody else's business.
bool MakeDirectories(const std::string& dir) {
    // Creates one level per "/", starting behind the root's: "/home/a/data/" makes "/home",
    // "/home/a" and "/home/a/data". Without the closing "/" the last level would not be made.
    for (std::size_t slash = dir.find('/', 1); slash != std::string::npos;
         slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // mkdir also reports EEXIST for a plain file of that name, so the result is checked to be a
    // directory.
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The system's own program directories: even where the program may write there (run
// by root), its depots do not belong beside the other programs.
bool SystemProgramDir(const std::string& dir) {
    // A prefix test, so "/usr/local/bin/" counts too. The closing "/" keeps "/optional/" from
    // matching "/opt/", and dir needs its own for "/opt" itself to match.
    for (std::string_view system : {"/usr/", "/bin/", "/sbin/", "/opt/"}) {
        if (dir.rfind(system, 0) == 0) return true;
    }
    return false;
}

}  // namespace

std::string ChooseProgramDir(const std::string& mardun_home, const std::string& exe_dir,
                             bool exe_dir_writable, const std::string& xdg_data_home,
                             const std::string& home) {
    if (!mardun_home.empty()) return WithSlash(mardun_home);
    if (exe_dir_writable && !SystemProgramDir(WithSlash(exe_dir))) return WithSlash(exe_dir);
    // A relative XDG_DATA_HOME is no valid value and is passed over, as the base
    // directory rules say.
    if (!xdg_data_home.empty() && xdg_data_home[0] == '/') {
        return WithSlash(xdg_data_home) + "mardun/";
    }
    const std::string base = home.empty() ? std::string("/tmp") : home;
    return WithSlash(base) + ".local/share/mardun/";
}

std::string ProgramDir() {
    if (!ProgramDirOverride().empty()) return ProgramDirOverride();
    // Decided once, at the first call without an override; later changes to the environment do not
    // move the directory during a run.
    static const std::string dir = [] {
        const std::string exe_dir = ExecutableDir();
        return ChooseProgramDir(Env("MARDUN_HOME"), exe_dir, Writable(exe_dir),
                                Env("XDG_DATA_HOME"), Env("HOME"));
    }();
    return dir;
}

const char* DefaultConfigText() {
    return "; Mardun.Cfg - Einstellungen von Mardun\n"
           "; Eine Zeile: Schluesselwort, ein Leerzeichen, Wert. Alles hinter \";\" ist "
           "Kommentar.\n"
           "; Alle Schluesselwoerter: man mardun\n"
           "WAEHRUNG EUR\n"
           "GEBUEHR1 4,90\n"
           "GEBUEHR2 0,25\n"
           "GEBUEHR3 0\n"
           "SORTIEREN 1\n"
           "STEUERFREI 365\n"
           "KOMMAFEHLER 50\n"
           "DISKRET 0\n"
           "; Ohne WGETPATHOS2 kommt wget aus dem PATH.\n"
           "; WGETPATHOS2 /usr/bin/wget\n"
           "; Kursquellen in dieser Reihenfolge je Wert: die Bank nach WKN/ISIN, der\n"
           "; Chart-Dienst nach Symbol, die Boerse nach ISIN (aus Wertpapiere.csv).\n"
           "KURSQUELLE CONSORS CHART BOERSE\n"
           "WGETOPTIONS -q -T 20 -t 2\n"
           "WGETLOESCHEN 0\n"
           "KURSELOESCHEN 0\n";
}

bool PrepareProgramDir() {
    if (!ProgramDirOverride().empty()) return true;
    const std::string dir = ProgramDir();
    // The executable's directory is prepared only when MARDUN_HOME is set and names it.
    if (dir == WithSlash(ExecutableDir()) && Env("MARDUN_HOME").empty()) return true;
    if (!MakeDirectories(dir)) return false;
    // O_EXCL: a configuration the user has is never touched.
    const std::string config = dir + "Mardun.Cfg";
    const int fd = ::open(config.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    // An existing configuration counts as success; any other failure to create it is reported.
    if (fd < 0) return errno == EEXIST;
    const std::string_view text = DefaultConfigText();
    const bool written = WriteAll(fd, text) == 0;
    ::close(fd);
    return written;
}

void SetProgramDirForTesting(const std::string& dir) {
    // WithSlash leaves an empty text empty, and that switches the override off.
    ProgramDirOverride() = WithSlash(dir);
}

}  // namespace mardun

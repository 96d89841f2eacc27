#include "core/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "core/file_text.h"
#include "core/number_text.h"
#include "core/packed_time.h"
#include "core/program_dir.h"
#include "core/safe_text.h"
#include "platform/error_text.h"
#include "platform/files.h"

namespace mardun {
namespace {

bool g_log_broken = false;

}  // namespace

void WriteLog(std::string_view message) {
    static constexpr std::array<const char*, 7> kWeekdays = {"So", "Mo", "Di", "Mi",
                                                             "Do", "Fr", "Sa"};
    const DateTimeParts now = NowParts();
    std::string line = kWeekdays[static_cast<std::size_t>(now.weekday)];
    line += ' ';
    line += ZeroPad(now.day, 2) + "." + ZeroPad(now.month, 2) + "." + IntText(now.year) + " " +
            ZeroPad(now.hour, 2) + ":" + ZeroPad(now.minute, 2);
    line += ' ';
    line += PrintableText(message);
    line += "\r\n";

    // A log that cannot be written is no reason to stop: it says so once on standard
    // error and is left alone for the rest of the run. O_NOFOLLOW: a symlink planted
    // as "Mardun.Log" is not appended through.
    if (g_log_broken) return;
    const std::string path = ProgramDir() + "Mardun.Log";
    int err = 0;
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        err = errno;
    } else {
        err = WriteAll(fd, FileText(line));
        ::close(fd);
    }
    if (err != 0) {
        g_log_broken = true;
        const std::string report = "Mardun: Protokoll " + PrintableText(path) +
                                   " nicht schreibbar: " + SystemErrorText(err) + "\n";
        (void)WriteAll(STDERR_FILENO, report);
    }
}

void ResetLogForTesting() {
    g_log_broken = false;
}

std::string ErrorLogText(std::string_view operation, int error_number) {
    std::string s(operation);
    s += " rc:" + IntText(error_number) + " - " + SystemErrorText(error_number);
    return s;
}

}  // namespace mardun

#include "core/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "core/file_text.h"
#include "core/number_text.h"
#include "core/packed_time.h"
#include "core/program_dir.h"
#include "platform/error_text.h"
#include "platform/fatal_error.h"
#include "platform/files.h"

namespace mardun {

void WriteLog(std::string_view message) {
    static constexpr std::array<const char*, 7> kWeekdays = {"So", "Mo", "Di", "Mi",
                                                             "Do", "Fr", "Sa"};
    const DateTimeParts now = NowParts();
    std::string line = kWeekdays[static_cast<std::size_t>(now.weekday)];
    line += ' ';
    line += ZeroPad(now.day, 2) + "." + ZeroPad(now.month, 2) + "." + IntText(now.year) + " " +
            ZeroPad(now.hour, 2) + ":" + ZeroPad(now.minute, 2);
    line += ' ';
    line += message;
    line += "\r\n";

    const std::string path = ProgramDir() + "Mardun.Log";
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw FatalError("WriteLog", path, errno);
    const int err = WriteAll(fd, FileText(line));
    ::close(fd);
    if (err != 0) throw FatalError("WriteLog", path, err);
}

std::string ErrorLogText(std::string_view operation, int error_number) {
    std::string s(operation);
    s += " rc:" + IntText(error_number) + " - " + SystemErrorText(error_number);
    return s;
}

}  // namespace mardun

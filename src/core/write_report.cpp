#include "core/write_report.h"

#include <unistd.h>

#include "core/safe_text.h"
#include "platform/error_text.h"
#include "platform/files.h"

namespace mardun {
namespace {

WriteFailureReporter g_reporter = nullptr;

// Standard error stays readable in a cron mail: the file name comes from the user's
// configuration and goes out without its control bytes.
void ReportOnStandardError(const std::string& file, int error_number) {
    const std::string line = "Mardun: Datei kann nicht geschrieben werden: " + PrintableText(file) +
                             ": " + SystemErrorText(error_number) + "\n";
    (void)WriteAll(STDERR_FILENO, line);
}

}  // namespace

void SetWriteFailureReporter(WriteFailureReporter reporter) {
    g_reporter = reporter;
}

void ReportWriteFailure(const std::string& file, int error_number) {
    if (g_reporter != nullptr) {
        g_reporter(file, error_number);
    } else {
        ReportOnStandardError(file, error_number);
    }
}

}  // namespace mardun

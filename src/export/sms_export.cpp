// The short-message text: three letters and the day change of each holding on one
// line, short enough to be sent as a text message.
#include <cmath>
#include <cstdio>

#include "core/depot_store.h"
#include "core/file_text.h"
#include "core/gains.h"
#include "core/listings.h"
#include "core/safe_text.h"
#include "export/export_file.h"
#include "export/exports.h"

namespace mardun {
namespace {

// One decimal, "+" from zero up, then no trailing zeros: 1.5 -> +1.5, 2.0 -> +2, 0 -> +0.
std::string ShortChange(long double p) {
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.1Lf", std::fabs(p));
    std::string s = digits;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return (p >= 0 ? "+" : "-") + s;
}

std::string Entry(const TAktie& a) {
    std::string letters = a.Name.substr(0, 3);
    for (char& c : letters) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return PrintableText(letters) + ShortChange(ProzentAenderung(a.Vortag, a.Kurs));
}

}  // namespace

ExportResult ExportSMS(const std::string& file_name) {
    ExportResult result{file_name.empty() ? ExportFileName(".SMS") : file_name};
    std::optional<AtomicFile> file;
    result.error = CreateExportFile(file, result.file, "ExportSMS");
    if (!result.Written()) return result;

    std::string out;
    ClearMarks(false);
    for (int i = 1; i <= HoldingCount(); ++i) {
        if (IsExportedHolding(i)) out += Entry(Holding(i)) + " ";
    }
    ClearMarks(false);
    result.error = FinishExportFile(*file, FileText(out));
    return result;
}

}  // namespace mardun

#include "quotes/fund_page.h"

#include "calendar/calendar.h"
#include "core/config.h"
#include "core/data_file_name.h"
#include "core/depot_store.h"
#include "core/log.h"
#include "core/number_parse.h"
#include "core/number_text.h"
#include "core/program_dir.h"
#include "platform/files.h"
#include "quotes/csv_quotes.h"

namespace mardun {
namespace {

constexpr std::size_t kNameLimit = 60;

// The page's numbers are German: a comma may be the decimal point. What is not a
// number stores 0 without complaint; the page has no other way to say "no quote".
long double LenientReal(const std::string& text) {
    return ValReal(text).value_or(0);
}

std::int32_t LenientInt(const std::string& text) {
    return ValInt(text).value_or(0);
}

// Steps 1 to 9 of the page layout. False when the page ends before the layout does;
// the fields stored up to there keep their new values.
bool ScanFundPage(PageScanner& s, TAktie& a, const std::string& file_name) {
    if (!s.SkipLines(38) || !s.SkipTags(3)) return false;
    const std::string name = s.ReadCellText();
    if (a.Name.empty()) a.Name = name.substr(0, kNameLimit);

    if (!s.SkipLines(2) || !s.SkipTags(2)) return false;
    a.Kurs = LenientReal(s.ReadCellText());
    if (!s.SkipLines(1) || !s.SkipTags(2)) return false;
    a.Vortag = LenientReal(s.ReadCellText());
    if (!s.SkipLines(1) || !s.SkipTags(2)) return false;
    a.Handelsvol = LenientInt(s.ReadCellText());
    if (!s.SkipLines(1) || !s.SkipTags(2)) return false;
    a.TagesHoch = LenientReal(s.ReadCellText());
    if (!s.SkipTags(1)) return false;
    a.TagesTief = LenientReal(s.ReadCellText());

    if (!s.SkipLines(1) || !s.SkipTags(2)) return false;
    const std::string date = s.ReadCellText();  // "dd.mm."
    if (!s.SkipTags(1)) return false;
    const std::string time = s.ReadCellText();  // "hh:mm"
    try {
        a.Kursdatum = StrToKursDatum(date + ZeroPad(CurrentYear(), 4) + " " + time);
    } catch (const ConversionError&) {
        // The page has the layout but not a time we can read: the values above are
        // the fund's and stay; the time stamp keeps its old value and the page its
        // place on disk for a look at it.
        WriteLog("ReadKursDB Auswertungsfehler: " + file_name);
        return false;
    }
    return s.SkipLines(3) && s.SkipTags(1);
}

}  // namespace

bool PageScanner::SkipLines(int n) {
    for (int k = 0; k < n; ++k) {
        const std::size_t lf = page.find('\n', pos);
        if (lf == std::string_view::npos) return false;
        pos = lf + 1;
    }
    return true;
}

bool PageScanner::SkipTags(int n) {
    for (int k = 0; k < n; ++k) {
        const std::size_t gt = page.find('>', pos);
        if (gt == std::string_view::npos) return false;
        pos = gt + 1;
    }
    return true;
}

std::string PageScanner::ReadCellText() {
    const std::size_t start = pos < page.size() ? pos : page.size();
    std::size_t end = page.find_first_of("<&", start);
    if (end == std::string_view::npos) end = page.size();
    pos = end;
    return std::string(page.substr(start, end - start));
}

bool ApplyFundPage(TAktie& a, std::string_view page, const std::string& file_name) {
    PageScanner scanner{page, 0};
    if (!ScanFundPage(scanner, a, file_name)) return false;
    // Step 10: funds report a day's low of 0 as a real low, and there is no fallback
    // of the lowest price to the highest.
    if (a.TagesHoch >= a.Hoechstkurs) {
        a.Hoechstkurs = a.TagesHoch;
        a.HoechstDatum = a.Kursdatum;
    }
    if (a.TagesTief < a.Tiefstkurs || a.Tiefstkurs == 0) {
        a.Tiefstkurs = a.TagesTief;
        a.TiefstDatum = a.Kursdatum;
    }
    return true;
}

bool ReadKursDB(int pos) {
    TAktie& a = Holding(pos);
    const std::string name = a.WKN + "." + a.Boerse;
    const std::string file_name = ProgramDir() + name;
    // A WKN that is no plain file name would make the reader open (and delete) some
    // other file; the command file never fetched a page for it either.
    if (!IsSafeDataFileName(name)) {
        LogRefusedFileName("ReadKursDB", name);
        return false;
    }
    std::string bytes;
    if (int err = ReadFileBytes(file_name, bytes, "ReadKursDB"); err != 0) {
        WriteLog(file_name + " " + ErrorLogText("ReadKursDB", err));
        return false;
    }
    bool complete = false;
    if (!bytes.empty()) {
        if (!ApplyFundPage(a, bytes, file_name)) return false;
        complete = true;
    }
    if (Config.KurseLoeschen) EraseFile(file_name);
    return complete;
}

}  // namespace mardun

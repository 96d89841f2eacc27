#include "quotes/csv_quotes.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/data_file_name.h"
#include "core/depot_store.h"
#include "core/log.h"
#include "core/number_parse.h"
#include "core/number_text.h"
#include "core/packed_time.h"
#include "core/program_dir.h"
#include "core/sorting.h"
#include "core/strings.h"
#include "platform/cp850.h"
#include "platform/fatal_error.h"
#include "platform/files.h"
#include "screen/progress.h"

namespace mardun {
namespace {

// key equals base, or base + "." + boerse when boerse is set, in upper case. Compared
// in place: this runs for every holding and every line of a quote file.
bool KeyMatches(std::string_view key, const std::string& base, const std::string& boerse) {
    const std::size_t want = base.size() + (boerse.empty() ? 0 : 1 + boerse.size());
    if (key.size() != want) return false;
    std::size_t k = 0;
    for (char c : base) {
        if (UpperCp850(key[k++]) != UpperCp850(c)) return false;
    }
    if (boerse.empty()) return true;
    if (key[k++] != '.') return false;
    for (char c : boerse) {
        if (UpperCp850(key[k++]) != UpperCp850(c)) return false;
    }
    return true;
}

// The holdings under each key a quote line can name (WKN or Symbol, with "." and
// Boerse when that is set; upper case), as (hash of the key, position) sorted: every
// line finds its holdings with one binary search, so a run costs in proportion to lines
// plus holdings, and the index takes 16 bytes a holding. Equal hashes are told apart by
// KeyMatches; within one hash the positions ascend, so holdings are updated in list
// order, as a pass over the list did.
class HoldingKeyIndex {
  public:
    explicit HoldingKeyIndex(bool by_symbol) : by_symbol_(by_symbol) {
        entries_.reserve(static_cast<std::size_t>(HoldingCount()));
        for (int i = 1; i <= HoldingCount(); ++i) {
            const TAktie& a = Holding(i);
            std::string key = UpperCp850(by_symbol ? a.Symbol : a.WKN);
            if (!a.Boerse.empty()) key += '.' + UpperCp850(a.Boerse);
            entries_.emplace_back(Hash(key), i);
        }
        std::sort(entries_.begin(), entries_.end());
    }

    // Calls fn(position) for every holding that key names, in list order.
    template <typename Fn>
    void ForEachNamed(std::string_view key, Fn&& fn) const {
        const std::uint64_t h = Hash(UpperCp850(key));
        auto it = std::lower_bound(entries_.begin(), entries_.end(), std::pair{h, 0});
        for (; it != entries_.end() && it->first == h; ++it) {
            const TAktie& a = Holding(it->second);
            if (KeyMatches(key, by_symbol_ ? a.Symbol : a.WKN, a.Boerse)) fn(it->second);
        }
    }

  private:
    static std::uint64_t Hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

    bool by_symbol_;
    std::vector<std::pair<std::uint64_t, int>> entries_;
};

// A price or change: sign, digits, fraction, exponent, blanks around; anything else,
// "N/A" and the empty field included, cannot be read.
long double PriceField(const std::string& field) {
    const std::optional<long double> v = ValReal(field);
    if (!v) throw ConversionError("Zahl: " + field);
    return *v;
}

// The volume is informative only: what is not a whole number counts as 0.
std::int32_t VolumeField(const std::string& field) {
    return ValInt(field).value_or(0);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (!IsDigit(c)) return false;
    }
    return true;
}

int DigitsValue(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

std::string TodayText(const DateTimeParts& now) {
    return ZeroPad(now.day, 2) + "." + ZeroPad(now.month, 2) + "." + ZeroPad(now.year, 4);
}

// "h:mm" or "hh:mm" at the start of s, anything behind it ignored.
bool ReadClock(std::string_view s, int& hour, int& minute) {
    const std::size_t colon = s.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 2) return false;
    const std::string_view h = s.substr(0, colon);
    if (s.size() < colon + 3) return false;
    const std::string_view m = s.substr(colon + 1, 2);
    if (!AllDigits(h) || !AllDigits(m)) return false;
    hour = DigitsValue(h);
    minute = DigitsValue(m);
    return hour <= 23 && minute <= 59;
}

// "1/19/2001 4:00PM" becomes "19.01.2001 16:00". Parts that are missing leave a text
// that the date reader refuses.
std::string UsDateText(const std::string& text, bool pm) {
    std::string rest = text;
    auto cut = [&rest](char sep) {
        const std::size_t p = rest.find(sep);
        if (p == std::string::npos) throw ConversionError("Datum: " + rest);
        std::string part = rest.substr(0, p);
        rest.erase(0, p + 1);
        return part;
    };
    std::string month = cut('/');
    std::string day = cut('/');
    if (month.size() < 2) month.insert(0, 2 - month.size(), '0');
    if (day.size() < 2) day.insert(0, 2 - day.size(), '0');
    const std::size_t blank = rest.find(' ');
    const std::string year = rest.substr(0, blank);
    const std::string time =
        blank == std::string::npos ? std::string() : Trim(rest.substr(blank + 1));

    std::string clock = "23:00";
    const std::size_t colon = time.find(':');
    if (colon != std::string::npos) {
        const std::optional<std::int32_t> typed_hour = ValInt(time.substr(0, colon));
        if (!typed_hour) throw ConversionError("Zeit: " + time);
        std::int32_t hour = *typed_hour;
        if (pm) {
            hour += 12;
            if (hour > 23) hour = 12;  // 12:05PM is noon, not midnight
        }
        clock = ZeroPad(hour, 2) + ":" + time.substr(colon + 1, 2);
    }
    return day + "." + month + "." + year + " " + clock;
}

// One guarded step of ReadKursYahoo: the fields of line, behind the key, applied to
// holding pos in the order of the layout. Throws ConversionError at the first field
// that cannot be read; what was stored before it stays.
void ApplyGermanLine(int pos, std::string rest) {
    NextField(rest);  // the key
    TAktie& a = Holding(pos);
    a.Kurs = PriceField(NextField(rest));
    const std::uint32_t when = StrToKursDatum(Trim(NextField(rest)));
    if (when != 0) a.Kursdatum = when;
    NextField(rest);  // change: the previous close comes in its own field
    a.TagesTief = PriceField(NextField(rest));
    a.TagesHoch = PriceField(NextField(rest));
    a.Vortag = PriceField(NextField(rest));
    CheckKommaFehler(pos);
    a.Handelsvol = VolumeField(NextField(rest));
    UpdateHochTief(pos);
}

void ApplyUsLine(int pos, std::string rest) {
    NextField(rest);  // the key
    TAktie& a = Holding(pos);
    a.Kurs = PriceField(NextField(rest));
    const std::string date = Trim(NextField(rest));
    const std::string time = Trim(NextField(rest));
    a.Kursdatum = StrToKursDatum(date + " " + time);
    const long double change = PriceField(NextField(rest));
    a.Vortag = static_cast<long double>(a.Kurs) - change;
    CheckKommaFehler(pos);
    NextField(rest);  // open
    a.TagesHoch = PriceField(NextField(rest));
    a.TagesTief = PriceField(NextField(rest));
    a.Handelsvol = VolumeField(NextField(rest));
    UpdateHochTief(pos);
    if (a.Waehrung != "EUR") ReadKursEUR(pos);
}

// fn for each line of a file whose breaks are all CR LF; a last line without a break
// counts, nothing after a final break does. One line at a time: a quote file of any
// size is never held as a list of lines beside its bytes.
template <typename Fn>
void ForEachCrLfLine(const std::string& bytes, Fn&& fn) {
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            fn(bytes.substr(start));
            break;
        }
        fn(bytes.substr(start, end - start));
        start = end + 2;
    }
}

}  // namespace

std::string NextField(std::string& line) {
    if (line.empty() || line.find(".HTML") != std::string::npos) return {};
    std::string field;
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos) {
        field.swap(line);
    } else {
        field = line.substr(0, comma);
        line.erase(0, comma + 1);
    }
    if (!field.empty() && field.back() == '"') field.pop_back();
    if (!field.empty() && field.front() == '"') field.erase(0, 1);
    return field;
}

int FindAktieWKN(std::string_view key, int start) {
    for (int i = start < 1 ? 1 : start; i <= HoldingCount(); ++i) {
        if (KeyMatches(key, Holding(i).WKN, Holding(i).Boerse)) return i;
    }
    return 0;
}

int FindAktieSymbol(std::string_view key, int start) {
    for (int i = start < 1 ? 1 : start; i <= HoldingCount(); ++i) {
        if (KeyMatches(key, Holding(i).Symbol, Holding(i).Boerse)) return i;
    }
    return 0;
}

void CheckKommaFehler(int pos) {
    SetStatus(pos, kStatusKommaFehler, false);
    const std::int32_t n = Config.Kommafehler;
    if (n <= 0) return;
    TAktie& a = Holding(pos);
    const long double kurs = a.Kurs;
    const long double vortag = a.Vortag;
    // Without a previous close there is nothing to compare: a holding just bought, or
    // an answer without one, would otherwise have every price divided by 100.
    if (vortag > 0 && vortag < kurs / n) {
        a.Kurs = kurs / 100;
        SetStatus(pos, kStatusKommaFehler, true);
    }
}

void UpdateHochTief(int pos) {
    TAktie& a = Holding(pos);
    if (a.TagesHoch >= a.Hoechstkurs) {
        a.Hoechstkurs = a.TagesHoch;
        a.HoechstDatum = a.Kursdatum;
    }
    const long double tief = a.TagesTief;
    if (tief > 0 && (tief < a.Tiefstkurs || a.Tiefstkurs == 0)) {
        a.Tiefstkurs = a.TagesTief;
        a.TiefstDatum = a.Kursdatum;
    }
    // A listing that never reported a day's low still gets a lowest price to show.
    if (a.Tiefstkurs <= 0) a.Tiefstkurs = a.Hoechstkurs;
}

namespace {

// The rate files read during one quote file's run, by name, with the error of the read
// (0: read): a file of a hundred US lines names "USD.EUR" a hundred times, and it does
// not change while the run lasts. Outside a run every call reads the file.
struct RateFile {
    int error = 0;
    std::string bytes;
};
std::unordered_map<std::string, RateFile>* g_rate_files = nullptr;

class RateFilesOfRun {
  public:
    RateFilesOfRun() { g_rate_files = &files_; }
    ~RateFilesOfRun() { g_rate_files = nullptr; }
    RateFilesOfRun(const RateFilesOfRun&) = delete;
    RateFilesOfRun& operator=(const RateFilesOfRun&) = delete;

  private:
    std::unordered_map<std::string, RateFile> files_;
};

const RateFile& ReadRateFile(const std::string& name, RateFile& uncached) {
    if (g_rate_files != nullptr) {
        const auto found = g_rate_files->find(name);
        if (found != g_rate_files->end()) return found->second;
    }
    RateFile file;
    file.error = ReadFileBytes(ProgramDir() + name, file.bytes, "ReadKursEUR");
    if (g_rate_files == nullptr) return uncached = std::move(file);
    return g_rate_files->emplace(name, std::move(file)).first->second;
}

}  // namespace

bool ReadKursEUR(int pos) {
    TAktie& a = Holding(pos);
    const std::string name = a.Waehrung + ".EUR";
    // A currency text that is no plain file name is treated like a missing rate file.
    if (!IsSafeDataFileName(name)) return false;
    RateFile uncached;
    const RateFile& file = ReadRateFile(name, uncached);
    if (file.error != 0) return false;
    const std::string& bytes = file.bytes;

    const std::string line = bytes.substr(0, bytes.find_first_of("\r\n"));
    std::string rate = line;
    const std::size_t first = line.find(',');
    if (first != std::string::npos) {
        const std::size_t second = line.find(',', first + 1);
        rate = second == std::string::npos ? line.substr(first + 1)
                                           : line.substr(first + 1, second - first - 1);
    }
    if (const std::optional<long double> value = ValReal(rate)) {
        a.Faktor = *value;
        return true;
    }
    if (a.Faktor == 0) a.Faktor = 1.0L;
    return false;
}

std::uint32_t StrToKursDatum(std::string_view text_in) {
    std::string text(text_in);
    const std::string upper = UpperCp850(text);
    const DateTimeParts now = NowParts();

    if (upper == "N/A") {
        text = TodayText(now);
    } else if (upper.find("AM") != std::string::npos || upper.find("PM") != std::string::npos) {
        text = UsDateText(text, upper.find("PM") != std::string::npos);
    }

    if (text.size() < 6) {
        // A bare time of day: today's, unless it has not come yet (then the quote is
        // of an earlier day we cannot name).
        if (text.size() == 4) text.insert(0, "0");
        int hour = 0;
        int minute = 0;
        if (text.size() != 5 || !ReadClock(text, hour, minute)) {
            throw ConversionError("Zeit: " + text);
        }
        if (hour * 60 + minute > now.hour * 60 + now.minute) return 0;
        text = TodayText(now) + " " + text;
    }

    // "dd.mm.yyyy", then an optional blank and "hh:mm"; no time means 23:00.
    if (text.size() < 10 || !AllDigits(std::string_view(text).substr(0, 2)) || text[2] != '.' ||
        !AllDigits(std::string_view(text).substr(3, 2)) || text[5] != '.' ||
        !AllDigits(std::string_view(text).substr(6, 4))) {
        throw ConversionError("Datum: " + text);
    }
    DateTimeParts p;
    p.day = DigitsValue(std::string_view(text).substr(0, 2));
    p.month = DigitsValue(std::string_view(text).substr(3, 2));
    p.year = DigitsValue(std::string_view(text).substr(6, 4));
    std::string_view rest = std::string_view(text).substr(10);
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (rest.empty()) {
        p.hour = 23;
        p.minute = 0;
    } else if (!ReadClock(rest, p.hour, p.minute)) {
        throw ConversionError("Zeit: " + text);
    }
    // The packed form holds years 1980..2107; a day or month outside the calendar is
    // no date either.
    if (p.day < 1 || p.day > 31 || p.month < 1 || p.month > 12 || p.year < 1980 || p.year > 2107) {
        throw ConversionError("Datum: " + text);
    }
    p.second = 0;
    return PackDateTime(p);
}

namespace {

// Rewrites the file with normalised line breaks where bytes, its content, has others.
void RewriteLineBreaks(const std::string& file_name, const std::string& bytes) {
    std::string fixed = NormalizeLineBreaks(bytes);
    // Nothing to rewrite: the file already has the form the readers expect.
    if (fixed == bytes) return;
    std::optional<AtomicFile> file;
    try {
        file.emplace(file_name, "AdjustFileLineBreaks");
    } catch (const FatalError&) {
        return;  // not writable here: the readers cope with any line break anyway
    }
    file->Write(fixed);
    file->Commit();
}

}  // namespace

void AdjustFileLineBreaks(const std::string& file_name) {
    std::string bytes;
    if (ReadFileBytes(file_name, bytes, "AdjustFileLineBreaks") != 0) return;
    RewriteLineBreaks(file_name, bytes);
}

void ReadKursYahoo(const std::string& file_name) {
    SortByWknBoerse(1, HoldingCount());
    // Read once: the rewrite of the line breaks and the run both work on these bytes.
    std::string bytes;
    if (int err = ReadFileBytes(file_name, bytes, "ReadKursYahoo"); err != 0) {
        WriteLog(file_name + " " + ErrorLogText("ReadKursYahoo", err));
        return;
    }
    RewriteLineBreaks(file_name, bytes);
    ApplyQuoteText(file_name, bytes);
}

void ApplyQuoteText(const std::string& file_name, std::string_view bytes) {
    const bool us = UpperCp850(file_name).find(".USA") != std::string::npos;
    // Built once per file: the lines change prices, never the keys or the order.
    const HoldingKeyIndex holdings_by_key(us);
    const RateFilesOfRun rate_files;
    ProgressPacer progress;
    std::string shown_key;
    int line_no = 0;
    // Normalised once more in memory: the rewrite of the file is skipped where it
    // could not be written, and the lines must split the same way in that case.
    ForEachCrLfLine(NormalizeLineBreaks(bytes), [&](const std::string& line) {
        ++line_no;
        std::string rest = line;
        const std::string key = NextField(rest);
        if (us && progress.Due()) ShowCsvProgress(file_name, key, line_no);
        if (us) shown_key = key;
        holdings_by_key.ForEachNamed(key, [&](int i) {
            try {
                if (us) {
                    ApplyUsLine(i, line);
                } else {
                    ApplyGermanLine(i, line);
                }
            } catch (const ConversionError&) {
                WriteLog("ReadKursYahoo Auswertungsfehler: " + file_name + ": Zeile " +
                         IntText(line_no));
            }
        });
    });
    // The window ends on the last line, whatever the pace skipped.
    if (us && line_no > 0 && progress.Skipped()) ShowCsvProgress(file_name, shown_key, line_no);
}

}  // namespace mardun

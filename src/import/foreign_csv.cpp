/*
 * Turns the raw bytes of a bank's export into code page 850 text, splits that text into records,
 * and reads single cells as numbers, dates or comparable keys. DecodeForeignText comes first,
 * because the unit words and the upper-casing further on compare code page 850 bytes;
 * SniffSeparator then supplies the separator SplitCsv needs. The cell readers tell an empty cell
 * (ok, no value) from an unreadable one (not ok), so a caller can treat the two differently. The
 * functions share no mutable state, but a moment with a time zone is read against the time zone of
 * the process.
 */
#include "import/foreign_csv.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <ctime>

#include "calendar/calendar.h"
#include "platform/cp850.h"
#include "platform/utf8.h"

namespace mardun {
namespace {

// Windows-1252 bytes 0x80..0x9F; the rest of the code page is Latin-1. The five
// unassigned bytes become U+FFFD, which code page 850 has no place for.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Adds exactly one byte per code point, which keeps the decoded text no longer than its input.
void AppendCp850(std::string& out, char32_t cp) {
    // Quotes and dashes that Windows writes typographically keep their plain meaning.
    switch (cp) {
        case 0x2018:
        case 0x2019:
        case 0x201A:
            cp = '\'';
            break;
        case 0x201C:
        case 0x201D:
        case 0x201E:
            cp = '"';
            break;
        case 0x2013:
        case 0x2014:
            cp = '-';
            break;
        case 0x00A0:
            cp = ' ';
            break;
        default:
            break;
    }
    // A negative result means code page 850 has no such character; the '?' keeps its place, so the
    // cell doesn't silently close up.
    const int b = UnicodeToCp850(cp);
    out += b < 0 ? '?' : static_cast<char>(b);
}

// A single bad sequence rejects the whole text. That is what makes the guess work: a Windows-1252
// "ü" is the byte 0xFC, which never occurs in UTF-8. Empty and pure ASCII input count as valid.
bool ValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const Utf8Char c = DecodeUtf8(bytes.substr(i));
        if (c.status != Utf8Status::kChar) return false;
        i += c.length;
    }
    return true;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Returns a view into the caller's buffer, so the result must not outlive the string behind it.
std::string_view TrimView(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool AllDigits(std::string_view s) {
    // Empty is refused, so a date with an empty part, such as "01..2024", fails here instead of
    // reading as month 0.
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Checks nothing: the callers have passed the text through AllDigits and hand over at most four
// digits, so the int can't overflow.
int DigitsValue(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

// Words a bank writes beside a number, compared in upper case ("Stück" in code page
// 850 has its "Ü" as 0x9A).
bool IsUnitWord(const std::string& upper) {
    static const std::array<std::string, 12> kWords = {"EUR",
                                                       "EURO",
                                                       "USD",
                                                       "CHF",
                                                       "GBP",
                                                       "STK",
                                                       "STK.",
                                                       "ST.",
                                                       "ST\x9a"
                                                       "CK",
                                                       "%",
                                                       "PROZENT",
                                                       "NOM."};
    for (const auto& w : kWords) {
        if (upper == w) return true;
    }
    return false;
}

// The false marks a cell that can't be read; an empty cell is {true, nullopt} instead.
DateCell Invalid() {
    return DateCell{false, std::nullopt};
}

DateCell FromParts(int day, int month, int year) {
    // Tested before DayNumber, so a date like 31.02. becomes an unreadable cell and not some
    // neighbouring day.
    if (!ValidDate(day, month, year)) return Invalid();
    return DateCell{true, DayNumber(day, month, year)};
}

// "2024-03-01T23:30:00Z", "...+01:00", "...-0500": the local day of that moment.
DateCell IsoMoment(std::string_view s) {
    // 16 characters is the length of "2024-03-01T23:30", the shortest form accepted; the fixed
    // indexes below rely on it.
    if (s.size() < 16 || s[10] != 'T') return Invalid();
    const std::string_view date = s.substr(0, 10);
    if (!AllDigits(date.substr(0, 4)) || date[4] != '-' || !AllDigits(date.substr(5, 2)) ||
        date[7] != '-' || !AllDigits(date.substr(8, 2))) {
        return Invalid();
    }
    std::string_view rest = s.substr(11);
    int hour = 0, minute = 0, second = 0;
    if (rest.size() < 5 || !AllDigits(rest.substr(0, 2)) || rest[2] != ':' ||
        !AllDigits(rest.substr(3, 2))) {
        return Invalid();
    }
    hour = DigitsValue(rest.substr(0, 2));
    minute = DigitsValue(rest.substr(3, 2));
    if (hour > 23 || minute > 59) return Invalid();
    rest.remove_prefix(5);
    if (rest.size() >= 3 && rest[0] == ':' && AllDigits(rest.substr(1, 2))) {
        second = DigitsValue(rest.substr(1, 2));
        rest.remove_prefix(3);
    }
    // Fractions of a second are dropped, since only the day is wanted.
    if (!rest.empty() && rest[0] == '.') {
        rest.remove_prefix(1);
        while (!rest.empty() && rest[0] >= '0' && rest[0] <= '9') rest.remove_prefix(1);
    }
    long offset = 0;  // seconds east of UTC
    if (rest == "Z" || rest == "z") {
        offset = 0;
    } else if (rest.size() >= 3 && (rest[0] == '+' || rest[0] == '-')) {
        const int sign = rest[0] == '-' ? -1 : 1;
        // Without the colon "+01:00" and "+0100" are the same four digits; "+01" leaves two and
        // means full hours.
        std::string digits;
        for (char c : rest.substr(1)) {
            if (c != ':') digits += c;
        }
        if (!AllDigits(digits) || (digits.size() != 2 && digits.size() != 4)) return Invalid();
        const int oh = DigitsValue(digits.substr(0, 2));
        const int om = digits.size() == 4 ? DigitsValue(digits.substr(2, 2)) : 0;
        offset = sign * (oh * 3600L + om * 60L);
    } else if (rest.empty()) {
        // No zone: the time is already local.
        return FromParts(DigitsValue(date.substr(8, 2)), DigitsValue(date.substr(5, 2)),
                         DigitsValue(date.substr(0, 4)));
    } else {
        return Invalid();
    }
    std::tm utc{};
    utc.tm_year = DigitsValue(date.substr(0, 4)) - 1900;
    utc.tm_mon = DigitsValue(date.substr(5, 2)) - 1;
    utc.tm_mday = DigitsValue(date.substr(8, 2));
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    // timegm would carry 31 February over into March without complaint, so the date has to be
    // tested before the conversion.
    if (!ValidDate(utc.tm_mday, utc.tm_mon + 1, utc.tm_year + 1900)) return Invalid();
    // timegm reads the fields as UTC, where mktime would apply the local zone. Subtracting the
    // offset gives the true moment: 00:30 at +01:00 on 1 March 2024 is 23:30 UTC on 29 February,
    // and localtime_r then picks the day valid here.
    const std::time_t moment = ::timegm(&utc) - offset;
    std::tm local{};
    if (::localtime_r(&moment, &local) == nullptr) return Invalid();
    return FromParts(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
}

}  // namespace

std::string EncodingName(ForeignEncoding e) {
    switch (e) {
        case ForeignEncoding::kUtf8Bom:
            return "UTF-8 (BOM)";
        case ForeignEncoding::kUtf8:
            return "UTF-8";
        case ForeignEncoding::kWindows1252:
            break;
    }
    return "Windows-1252";
}

// Tries the strictest sign first: a byte order mark, then valid UTF-8, and Windows-1252 as the
// fallback, since nearly any bytes can be read as that. Pure ASCII is therefore reported as UTF-8.
ForeignText DecodeForeignText(std::string_view bytes) {
    ForeignText out;
    out.text.reserve(bytes.size());
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        out.encoding = ForeignEncoding::kUtf8Bom;
        bytes.remove_prefix(3);
    } else if (ValidUtf8(bytes)) {
        out.encoding = ForeignEncoding::kUtf8;
    } else {
        out.encoding = ForeignEncoding::kWindows1252;
    }
    if (out.encoding == ForeignEncoding::kWindows1252) {
        for (char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            if (b < 0x80) {
                out.text += c;
            } else {
                // From 0xA0 on, the byte equals its Unicode code point; only 0x80 to 0x9F need the
                // table.
                AppendCp850(out.text, b < 0xA0 ? kCp1252High[b - 0x80] : char32_t{b});
            }
        }
        return out;
    }
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out.text += bytes[i++];
            continue;
        }
        const Utf8Char c = DecodeUtf8(bytes.substr(i));
        if (c.status != Utf8Status::kChar) {
            // Only after a BOM can the rest be invalid: the byte is not a character.
            out.text += '?';
            // Moves on by one byte only, so decoding picks up again at the next byte that starts a
            // character.
            ++i;
            continue;
        }
        AppendCp850(out.text, c.cp);
        i += c.length;
    }
    return out;
}

// Looks at the first 4096 bytes only. One zero byte decides at once, which also catches UTF-16
// text with Latin letters.
bool LooksBinary(std::string_view bytes) {
    const std::string_view head = bytes.substr(0, 4096);
    std::size_t control = 0;
    for (char c : head) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0) return true;
        if (b < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f') ++control;
    }
    // More than one control byte in twenty, and at least three. In 100 bytes five still pass (5 *
    // 20 = 100) and six do not; the minimum of three keeps a stray one in a very short file from
    // deciding.
    return control * 20 > head.size() && control > 2;
}

char SniffSeparator(std::string_view text) {
    // The first lines outside quotes; the separator that appears in most lines, and
    // the same number of times, wins. Preambles ("Depot: 123") make this a vote.
    char best = ';';
    int best_score = 0;
    // The order settles ties: a later separator must score strictly higher, so the semicolon wins
    // over an equal comma.
    for (char sep : {';', ',', '\t'}) {
        std::vector<int> counts;
        int count = 0;
        bool quoted = false;
        for (std::size_t i = 0; i < text.size() && counts.size() < 30; ++i) {
            const char c = text[i];
            // A doubled quote inside a quoted cell flips this twice and so changes nothing.
            if (c == '"') quoted = !quoted;
            if (quoted) continue;
            if (c == sep) ++count;
            if (c == '\n') {
                counts.push_back(count);
                count = 0;
            }
        }
        // Counts a last line that has no line end.
        if (count > 0) counts.push_back(count);
        // Score: the largest number of lines that share one count above zero.
        int score = 0;
        for (int k : counts) {
            if (k == 0) continue;
            int same = 0;
            for (int m : counts) same += m == k ? 1 : 0;
            // The number of agreeing lines weighs most, the count per line only breaks ties; the
            // cap at 99 keeps it below the worth of one more line. Ten lines with five semicolons
            // and one decimal comma each give 1005 against 1001.
            score = std::max(score, same * 100 + std::min(k, 99));
        }
        if (score > best_score) {
            best_score = score;
            best = sep;
        }
    }
    return best;
}

// One record can span several lines when a quoted cell holds line breaks; its line number is that
// of its first line. A blank line gives a record with one empty cell, and a line end at the close
// of the text adds no record.
std::vector<CsvRecord> SplitCsv(std::string_view text, char separator) {
    std::vector<CsvRecord> out;
    std::size_t i = 0;
    int line = 1;
    while (i < text.size()) {
        CsvRecord rec;
        rec.line = line;
        const std::size_t start = i;
        std::string cell;
        bool quoted = false;
        bool was_quoted = false;
        auto end_cell = [&] {
            // Blanks inside quotes belong to the content, so only unquoted cells are trimmed.
            rec.cells.push_back(was_quoted ? cell : std::string(TrimView(cell)));
            cell.clear();
            was_quoted = false;
        };
        bool ended = false;
        while (i < text.size() && !ended) {
            const char c = text[i];
            if (quoted) {
                if (c == '"') {
                    // Two quotes within a quoted cell stand for one: "a ""b""" is read as a "b".
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        cell += '"';
                        ++i;
                    } else {
                        quoted = false;
                    }
                } else {
                    // Breaks inside a cell count too, otherwise the line numbers of all later
                    // records would fall behind the file.
                    if (c == '\n') ++line;
                    cell += c;
                }
                ++i;
            } else if (c == '"' && TrimView(cell).empty()) {
                // Drops the blanks before the opening quote. A quote that follows other text in an
                // unquoted cell is kept as an ordinary character.
                cell.clear();
                quoted = true;
                was_quoted = true;
                ++i;
            } else if (c == separator) {
                end_cell();
                ++i;
            } else if (c == '\r' || c == '\n') {
                ++i;
                // CR LF is taken as one line end; read singly, it would add an empty record after
                // each line.
                if (c == '\r' && i < text.size() && text[i] == '\n') ++i;
                ++line;
                ended = true;
            } else {
                // Text behind a closing quote stays with its cell.
                cell += c;
                ++i;
            }
        }
        // The last cell has no separator behind it, so it is closed here, also when the text stops
        // inside quotes.
        end_cell();
        // The raw text keeps its quotes and inner breaks and loses only the line end.
        std::size_t raw_end = i;
        while (raw_end > start && (text[raw_end - 1] == '\n' || text[raw_end - 1] == '\r')) {
            --raw_end;
        }
        rec.raw = std::string(text.substr(start, raw_end - start));
        out.push_back(std::move(rec));
    }
    return out;
}

// Strips units and signs first, then settles the decimal mark, then converts. Gives ok without a
// value for an empty cell or a dash, and not ok for anything left over that isn't a number.
NumberCell ParseNumberCell(std::string_view cell, NumberStyle style) {
    std::string s(TrimView(cell));
    // Words beside the number: "25 Stück", "12,50 EUR", "EUR 12,50", "3,5 %".
    {
        std::string kept;
        std::size_t i = 0;
        while (i < s.size()) {
            std::size_t j = i;
            while (j < s.size() && s[j] != ' ') ++j;
            const std::string word = s.substr(i, j - i);
            const std::string upper = UpperCp850(word);
            if (!IsUnitWord(upper)) {
                // "12,50EUR" and "3,5%": a unit glued to the number.
                std::string w = word;
                for (const char* unit : {"EUR", "%", "STK.", "STK"}) {
                    const std::string u(unit);
                    // The word must be longer than the unit, so something always remains in front
                    // of it.
                    if (w.size() > u.size() && UpperCp850(w.substr(w.size() - u.size())) == u) {
                        w.resize(w.size() - u.size());
                        break;
                    }
                }
                // Words are joined without their blanks: "1 234,56" becomes "1234,56", while "12
                // abc" becomes "12abc" and is refused at the first letter.
                kept += w;
            }
            i = j;
            while (i < s.size() && s[i] == ' ') ++i;
        }
        s = kept;
    }
    // Tested after the units are gone, so "-- EUR" or a lone "EUR" also counts as empty.
    if (s.empty() || s == "-" || s == "--" || s == "---" || s == "n/a" || s == "N/A") {
        return NumberCell{true, std::nullopt};
    }
    bool negative = false;
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
        // Brackets are the bookkeeping form of a minus: "(12,50)" is -12.5.
        negative = true;
        s = s.substr(1, s.size() - 2);
    }
    if (!s.empty() && s.back() == '-') {
        // Banks also write the minus behind the number, as in "12,50-". Each sign flips the flag,
        // so two of them cancel out.
        negative = !negative;
        s.pop_back();
    }
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        if (s.front() == '-') negative = !negative;
        s.erase(0, 1);
    }
    s.erase(std::remove(s.begin(), s.end(), '\''), s.end());  // Swiss grouping
    if (s.empty()) return NumberCell{false, std::nullopt};
    char decimal = ',';
    if (style == NumberStyle::kEnglish) {
        decimal = '.';
    } else if (style == NumberStyle::kAuto) {
        const std::size_t comma = s.rfind(',');
        const std::size_t point = s.rfind('.');
        if (comma != std::string::npos && point != std::string::npos) {
            // With both marks present the last one is the decimal mark: "1.234,56" and "1,234.56"
            // both give 1234.56.
            decimal = comma > point ? ',' : '.';
        } else if (point != std::string::npos) {
            // "1.234" with one point and three digits behind it is a German thousand
            // only when more than one point groups; a single one is a decimal point.
            const bool grouped = s.find('.') != point && s.size() - point == 4;
            decimal = grouped ? ',' : '.';
        } else {
            decimal = ',';
        }
    }
    const char group = decimal == ',' ? '.' : ',';
    std::string plain;
    bool seen_decimal = false;
    std::size_t digits = 0;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            plain += c;
            ++digits;
        } else if (c == decimal && !seen_decimal) {
            // From here on the decimal mark is always a point, whichever the bank used.
            plain += '.';
            seen_decimal = true;
        } else if (c == group && !seen_decimal) {
            // Grouping marks are skipped only in front of the decimal mark. "1,234.56" read as
            // kGerman is thus refused at the point instead of passing as 1.23456.
            continue;
        } else {
            return NumberCell{false, std::nullopt};
        }
    }
    // The upper limit bounds the size of the value, not its precision.
    if (digits == 0 || digits > 30) return NumberCell{false, std::nullopt};
    long double value = 0;
    long double scale = 1;
    bool after = false;
    for (char c : plain) {
        if (c == '.') {
            after = true;
            continue;
        }
        if (after) {
            scale /= 10;
            // "12.50" builds 12 first, then adds 5 * 0.1 and 0 * 0.01.
            value += (c - '0') * scale;
        } else {
            value = value * 10 + (c - '0');
        }
    }
    return NumberCell{true, negative ? -value : value};
}

// Tries the moment with a 'T', then "2024-03-01", then "20240301", then the dotted form.
// kDayMonthYear goes straight to the last, kIso stops before it, and kAuto runs through all of
// them.
DateCell ParseDateCell(std::string_view cell, DateStyle style) {
    std::string_view s = TrimView(cell);
    if (s.empty() || s == "-" || s == "--") return DateCell{true, std::nullopt};
    if (style != DateStyle::kDayMonthYear && s.size() > 10 && s[10] == 'T') return IsoMoment(s);
    // A time behind a blank ("01.03.2024 14:05") says nothing about the day.
    if (const std::size_t blank = s.find(' '); blank != std::string_view::npos) {
        s = s.substr(0, blank);
    }
    if (style != DateStyle::kDayMonthYear) {
        if (s.size() == 10 && s[4] == '-' && s[7] == '-' && AllDigits(s.substr(0, 4)) &&
            AllDigits(s.substr(5, 2)) && AllDigits(s.substr(8, 2))) {
            return FromParts(DigitsValue(s.substr(8, 2)), DigitsValue(s.substr(5, 2)),
                             DigitsValue(s.substr(0, 4)));
        }
        if (s.size() == 8 && AllDigits(s)) {
            return FromParts(DigitsValue(s.substr(6, 2)), DigitsValue(s.substr(4, 2)),
                             DigitsValue(s.substr(0, 4)));
        }
        // Only kAuto gets past this point to the dotted form.
        if (style == DateStyle::kIso) return Invalid();
    }
    const std::size_t p1 = s.find('.');
    if (p1 == std::string_view::npos) return Invalid();
    const std::size_t p2 = s.find('.', p1 + 1);
    if (p2 == std::string_view::npos) return Invalid();
    const std::string_view d = s.substr(0, p1);
    const std::string_view m = s.substr(p1 + 1, p2 - p1 - 1);
    const std::string_view y = s.substr(p2 + 1);
    // Day and month may have one digit, as in "1.3.24". A third point ends up in the year part and
    // fails the digit test.
    if (!AllDigits(d) || !AllDigits(m) || !AllDigits(y) || d.size() > 2 || m.size() > 2 ||
        (y.size() != 2 && y.size() != 4)) {
        return Invalid();
    }
    int year = DigitsValue(y);
    // Two-digit years split at 70: "69" is 2069, "70" is 1970.
    if (y.size() == 2) year += year < 70 ? 2000 : 1900;
    return FromParts(DigitsValue(d), DigitsValue(m), year);
}

// Makes header names and type words comparable: "  Kurs   in EUR " becomes "KURS IN EUR". The
// presets hold their names already folded, so a change here must be matched there.
std::string FoldKey(std::string_view text) {
    std::string out;
    bool blank = false;
    for (char c : TrimView(text)) {
        if (c == ' ' || c == '\t') {
            blank = true;
            continue;
        }
        // A run of blanks is written only once the next character arrives, and then as a single
        // one.
        if (blank) out += ' ';
        blank = false;
        out += UpperCp850(c);
    }
    return out;
}

}  // namespace mardun

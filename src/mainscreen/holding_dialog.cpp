#include "mainscreen/holding_dialog.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calendar/calendar.h"
#include "core/config.h"
#include "core/depot_store.h"
#include "core/number_parse.h"
#include "core/number_text.h"
#include "core/strings.h"
#include "platform/console.h"
#include "platform/cp850.h"
#include "platform/sound.h"
#include "screen/line_editor.h"
#include "screen/windows.h"

namespace mardun {
namespace {

// How a field is shown and how a typed text is taken into the record.
enum class Kind {
    kText,      // as typed
    kExchange,  // Boerse (exchange): a–z upper-cased, at most 3 characters
    kCurrency,  // Waehrung (currency): national upper case, at most 3 characters
    kMoney,     // 2 decimals in 10 cells
    kPercent,   // 5 decimals in 10 cells (fee 2 is a percentage)
    kDate,      // Kaufdatum (purchase date), "DD.MM.YYYY"
    kUnits,     // Stueckzahl (units), a whole number in 10 cells; 0 means 1
    kYesNo,     // Beobachten (watch only), "J" or "N"
};

struct FormField {
    const char* label;  // 11 characters, UTF-8
    int width;
    Kind kind;
    std::string TAktie::*text;  // kText, kExchange, kCurrency
    Real48 TAktie::*real;       // kMoney, kPercent
    const char* hint;           // UTF-8, or nullptr
    int hint_col;
};

constexpr int kFieldCol = 14;
constexpr int kFieldCount = 13;
constexpr int kNameField = 4;
constexpr int kDateField = 7;

// Row f of the window shows field f (1-based) of this table.
const std::array<FormField, kFieldCount> kFields = {{
    {"       WKN:", 10, Kind::kText, &TAktie::WKN, nullptr, "Deutsche Wertpapierkennummer", 25},
    {"    Symbol:", 10, Kind::kText, &TAktie::Symbol, nullptr, "USA Symbol", 25},
    {"     Börse:", 3, Kind::kExchange, &TAktie::Boerse, nullptr,
     "F=Frankfurt, BE=Berlin, DFK=Fond, USA Werte leer lassen", 18},
    {"      Name:", 60, Kind::kText, &TAktie::Name, nullptr, nullptr, 0},
    {"Stückpreis:", 10, Kind::kMoney, nullptr, &TAktie::Stueckpreis, nullptr, 0},
    {"   Währung:", 3, Kind::kCurrency, &TAktie::Waehrung, nullptr, "für USA Werte USD", 18},
    {"     Datum:", 10, Kind::kDate, nullptr, nullptr, "Kaufdatum", 25},
    {" Stückzahl:", 10, Kind::kUnits, nullptr, nullptr, nullptr, 0},
    {"   Gebühr1:", 10, Kind::kMoney, nullptr, &TAktie::Gebuehr1, "EUR", 25},
    {"   Gebühr2:", 10, Kind::kPercent, nullptr, &TAktie::Gebuehr2, "% vom Kaufpreis", 25},
    {"   Gebühr3:", 10, Kind::kMoney, nullptr, &TAktie::Gebuehr3, "EUR", 25},
    {" Dividende:", 10, Kind::kMoney, nullptr, &TAktie::Dividende, "EUR", 25},
    {"Beobachten:", 1, Kind::kYesNo, nullptr, nullptr,
     "Eingabe mit Strg-Enter speichern, Esc = Abbruch", 27},
}};

const FormField& Field(int f) {
    return kFields[static_cast<std::size_t>(f - 1)];
}

int Decimals(Kind kind) {
    return kind == Kind::kPercent ? 5 : 2;
}

// The field's cells: the text padded with blanks to the field's width; a value wider
// than the field shows as "*" across it rather than over the hint beside it.
void ShowInField(int f, const std::string& text) {
    std::string cells = text;
    const auto width = static_cast<std::size_t>(Field(f).width);
    if (cells.size() > width) cells.assign(width, '*');
    if (cells.size() < width) cells.append(width - cells.size(), ' ');
    WriteXY(kFieldCol, f, cells, Config.FieldColor);
}

std::string ShownValue(const TAktie& a, int f) {
    const FormField& field = Field(f);
    switch (field.kind) {
        case Kind::kText:
        case Kind::kExchange:
        case Kind::kCurrency:
            return a.*field.text;
        case Kind::kMoney:
        case Kind::kPercent:
            return RealText(a.*field.real, 10, Decimals(field.kind));
        case Kind::kDate:
            return FormatDate("DD.MM.YYYY", a.Kaufdatum);
        case Kind::kUnits:
            return IntWidthText(a.Stueckzahl, 10);
        case Kind::kYesNo:
            return a.Beobachten ? "J" : "N";
    }
    return {};
}

std::string UpperAsciiLetters(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// Why a typed text is refused, shown in the field's hint place.
constexpr const char* kNoAmount = "Keine Zahl - z.B. 12,5 oder 12.5 oder 1.234,56";
constexpr const char* kNoCount = "Keine ganze Zahl - z.B. 100 (ohne Punkt/Komma)";
constexpr const char* kNoDate = "Kein Datum - TT.MM.JJJJ, z.B. 05.06.2024";
constexpr const char* kNoName = "Kein Name - bitte einen Namen eingeben";

// A purchase after today would count its days from the future (the table shows 9999).
std::string FutureDateReason() {
    return "Kaufdatum in der Zukunft - spätestens " + FormatDate("DD.MM.YYYY", Today());
}

// Takes the typed text of field f into the record. Where the record's form of the
// value differs from what was typed, the field shows the record's form afterwards.
// A number that is no number, or a date that is no date, is refused: the record
// stays as it was, the typed text stays in the field, and the reason is returned.
std::optional<std::string> TakeField(TAktie& a, int f, const std::string& typed) {
    const FormField& field = Field(f);
    switch (field.kind) {
        case Kind::kText:
            // Without a name the table shows only the WKN, the exports an empty column.
            if (f == kNameField && Trim(typed).empty()) return kNoName;
            a.*field.text = typed.substr(0, static_cast<std::size_t>(field.width));
            return std::nullopt;
        case Kind::kExchange:
            a.*field.text = UpperAsciiLetters(typed).substr(0, 3);
            ShowInField(f, a.*field.text);
            return std::nullopt;
        case Kind::kCurrency:
            a.*field.text = UpperCp850(typed).substr(0, 3);
            ShowInField(f, a.*field.text);
            return std::nullopt;
        case Kind::kMoney:
        case Kind::kPercent: {
            const auto value = ParseTypedAmount(typed);
            if (!value) return kNoAmount;
            a.*field.real = *value;
            ShowInField(f, ShownValue(a, f));
            return std::nullopt;
        }
        case Kind::kDate: {
            const std::string date = NormalizeDateText(typed);
            if (date.empty()) return kNoDate;
            const std::int32_t day = DayNumber(ValInt(date.substr(0, 2)).value_or(0),
                                               ValInt(date.substr(3, 2)).value_or(0),
                                               ValInt(date.substr(6, 4)).value_or(0));
            if (day > Today()) return FutureDateReason();
            ShowInField(f, date);
            a.Kaufdatum = day;
            return std::nullopt;
        }
        case Kind::kUnits: {
            const auto value = ParseTypedCount(typed);
            if (!value) return kNoCount;
            a.Stueckzahl = *value == 0 ? 1 : *value;
            ShowInField(f, ShownValue(a, f));
            return std::nullopt;
        }
        case Kind::kYesNo: {
            const std::string answer = UpperCp850(typed);
            if (answer == "J") a.Beobachten = true;
            if (answer == "N") a.Beobachten = false;
            ShowInField(f, ShownValue(a, f));
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The currency of a holding whose form leaves it empty: the configured one, else EUR.
// An empty currency would end up as a rate file ".EUR" and a quote request without one.
std::string DefaultCurrency() {
    const std::string configured = Trim(Config.Waehrung.substr(0, 3));
    return configured.empty() ? "EUR" : configured;
}

// A new holding: the proposals of the configuration, bought today.
TAktie NewHolding() {
    TAktie a;
    a.Faktor = 1.0L;
    a.Kaufdatum = Today();
    a.Gebuehr1 = Config.Gebuehr[0];
    a.Gebuehr2 = Config.Gebuehr[1];
    a.Gebuehr3 = Config.Gebuehr[2];
    a.Waehrung = DefaultCurrency();
    return a;
}

// The interior column where a field's hint, or the reason for a refusal, stands.
constexpr int kDefaultHintCol = 25;
constexpr int kInteriorRight = 73;

int HintCol(const FormField& field) {
    return field.hint != nullptr ? field.hint_col : kDefaultHintCol;
}

void DrawHint(int f) {
    const FormField& field = Field(f);
    const int col = HintCol(field);
    WriteXY(col, f, RepeatChar(' ', kInteriorRight - col + 1), Config.ColorKaufen);
    if (field.hint == nullptr) return;
    if (field.kind == Kind::kExchange) {
        WriteHotText(field.hint_col, f, Cp(field.hint), Config.ColorKaufen);
    } else if (field.kind == Kind::kYesNo) {
        WriteXY(field.hint_col, f, Cp(field.hint), Config.ColorKaufenHi);
    } else {
        WriteXY(field.hint_col, f, Cp(field.hint), Config.ColorKaufen);
    }
}

// The row whose hint place says why field f was refused: its own, or for a field that
// fills its row (the name) the last one, where the form's own hint stands.
int ReasonRow(int f) {
    const FormField& field = Field(f);
    return kFieldCol + field.width > HintCol(field) ? kFieldCount : f;
}

void DrawRefusal(int f, const std::string& reason) {
    const int row = ReasonRow(f);
    const int col = HintCol(Field(row));
    WriteXY(col, row, RepeatChar(' ', kInteriorRight - col + 1), Config.ColorKaufen);
    WriteXY(col, row, Cp(reason).substr(0, static_cast<std::size_t>(kInteriorRight - col + 1)),
            Config.ColorWarn);
}

// What the record may not be saved with although no field refused it: the name of a
// new holding whose field was never left, a date in the future from an older version.
std::optional<std::pair<int, std::string>> RefusalOnSave(const TAktie& a) {
    if (Trim(a.Name).empty()) return std::pair<int, std::string>{kNameField, kNoName};
    if (a.Kaufdatum != NoDate && a.Kaufdatum > Today()) {
        return std::pair<int, std::string>{kDateField, FutureDateReason()};
    }
    return std::nullopt;
}

void DrawForm() {
    for (int f = 1; f <= kFieldCount; ++f) {
        const FormField& field = Field(f);
        WriteXY(2, f, Cp(field.label), Config.ColorKaufen);
        WriteXY(kFieldCol, f, RepeatChar(' ', field.width), Config.FieldColor);
        if (field.hint != nullptr) DrawHint(f);
    }
}

// The rules of the fields, below the editing keys of F1.
const std::vector<std::string>& FormHelpNotes() {
    static const std::vector<std::string> notes = {
        Cp("Beträge: 12,5 oder 12.5; 1.234,56 = 1234.56"),
        Cp("Stückzahl: ganze Zahl; Name: nicht leer"),
        Cp("Datum: TT.MM.JJJJ, z.B. 05.06.2024, bis heute"),
        Cp("Falsches bleibt markiert; Tippen ersetzt es"),
    };
    return notes;
}

// One or two digits.
bool ShortNumber(const std::string& s) {
    return !s.empty() && s.size() <= 2 && s.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::string NormalizeDateText(std::string_view typed) {
    std::string text = Trim(typed);
    ReplaceAll(text, ",", ".");
    const std::size_t p1 = text.find('.');
    if (p1 == std::string::npos) return {};
    const std::size_t p2 = text.find('.', p1 + 1);
    if (p2 == std::string::npos) return {};
    const std::string day = text.substr(0, p1);
    const std::string month = text.substr(p1 + 1, p2 - p1 - 1);
    const std::string year = text.substr(p2 + 1);
    if (!ShortNumber(day) || !ShortNumber(month)) return {};
    if ((year.size() != 2 && year.size() != 4) ||
        year.find_first_not_of("0123456789") != std::string::npos) {
        return {};
    }
    std::int32_t y = ValInt(year).value_or(0);
    if (year.size() == 2) y += y >= 80 ? 1900 : 2000;
    const std::int32_t d = ValInt(day).value_or(0);
    const std::int32_t m = ValInt(month).value_or(0);
    // Only dates the calendar can count in day numbers are dates here.
    if (!ValidDate(d, m, y)) return {};
    return FormatDate("DD.MM.YYYY", DayNumber(d, m, y));
}

bool HoldingDialog(int index) {
    const bool is_new = index == 0;
    OpenCenteredWindow(75, 14, 0, Config.ColorKaufen,
                       Cp(is_new ? "[Aktie kaufen]" : "[Aktie ändern]"));
    DrawForm();
    if (is_new) index = AppendHolding(NewHolding());
    // No reference into the list is kept across the loop: nothing appends while the
    // form is open, but the record is always found again by its position.
    for (int f = 1; f <= kFieldCount; ++f) ShowInField(f, ShownValue(Holding(index), f));
    const TAktie original = Holding(index);
    bool cancelled = false;
    int f = 1;
    int refused = 0;  // the field whose hint place shows a refusal
    for (;;) {
        EditResult result;
        try {
            // A refused text comes back selected: the first key typed replaces it.
            result =
                EditField(kFieldCol, f, Config.FieldColor, Field(f).width, true, FormHelpNotes(),
                          refused == f ? EditStart::kSelected : EditStart::kPlain);
        } catch (const QuitRequest&) {
            // A form left half typed by a hang-up or a termination is not committed:
            // the holding goes back to what it was before the program saves and ends.
            if (is_new) {
                EraseHolding(index);
            } else {
                Holding(index) = original;
            }
            throw;
        }
        if (result.outcome == EditOutcome::kEsc) {
            cancelled = true;
            break;
        }
        // A refused text keeps the cursor in its field, whatever key left it: nothing
        // is saved while a field holds something the record cannot take. Only an empty
        // name lets the user go back up to the fields above it; the save asks for it.
        auto refusal = TakeField(Holding(index), f, result.text);
        if (refusal && f == kNameField && result.outcome == EditOutcome::kPrevious) {
            Holding(index).Name.clear();
            refusal.reset();
        }
        if (refusal) {
            ErrorBeep();
            DrawRefusal(f, *refusal);
            refused = f;
            continue;
        }
        if (refused == f) {
            DrawHint(ReasonRow(f));
            refused = 0;
        }
        if (SavesForm(result.outcome)) {
            if (const auto missing = RefusalOnSave(Holding(index))) {
                ErrorBeep();
                f = missing->first;
                DrawRefusal(f, missing->second);
                refused = f;
                continue;
            }
        }
        if (result.outcome == EditOutcome::kPrevious) {
            f = f == 1 ? kFieldCount : f - 1;
        } else if (result.outcome == EditOutcome::kNext || result.outcome == EditOutcome::kEnter) {
            f = f == kFieldCount ? 1 : f + 1;
        }
        if (LeavesForm(result.outcome)) break;
    }

    if (cancelled) {
        if (is_new) {
            EraseHolding(index);  // the new place is given back
        } else {
            Holding(index) = original;
        }
    } else {
        TAktie& a = Holding(index);
        if (a.Stueckzahl == 0) a.Stueckzahl = 1;
        if (Trim(a.Waehrung).empty()) a.Waehrung = DefaultCurrency();
        a.Depot = CurrentDepot;
    }
    CloseWindow();
    return is_new && !cancelled;
}

}  // namespace mardun

#include "core/booking_commit.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "core/aktie.h"
#include "core/booking.h"
#include "core/depot_store.h"
#include "core/log.h"
#include "core/number_parse.h"
#include "core/number_text.h"
#include "core/program_dir.h"
#include "core/strings.h"
#include "platform/cp850.h"
#include "platform/fatal_error.h"
#include "platform/files.h"

namespace mardun {
namespace {

std::string MarkerPath() {
    return ProgramDir() + kOpenBookingFile;
}

// What the marker holds.
struct OpenBooking {
    std::int32_t number = 0;
    std::int64_t offset = 0;        // the journal's size before the line
    std::int32_t before_count = 0;  // records like `before` in the list at the booking
    TAktie before;
    std::optional<TAktie> after;  // nothing: the holding is removed (all units sold)
};

// A record as the booking compares it: its place in the file (LfdNr) and the transient
// mark may differ from one load to the next, everything else may not.
AktieImage Key(const TAktie& a) {
    AktieImage image = a.Encode();
    for (std::size_t i = 0; i < 4; ++i) image[i] = 0;
    image[192] = 0;
    return image;
}

std::string Hex(const AktieImage& image) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t byte : image) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

std::optional<TAktie> FromHex(std::string_view hex) {
    if (hex.size() != 2 * kAktieSize) return std::nullopt;
    AktieImage image{};
    for (std::size_t i = 0; i < kAktieSize; ++i) {
        int value = 0;
        for (char c : hex.substr(2 * i, 2)) {
            value *= 16;
            if (c >= '0' && c <= '9') {
                value += c - '0';
            } else if (c >= 'a' && c <= 'f') {
                value += c - 'a' + 10;
            } else {
                return std::nullopt;
            }
        }
        image[i] = static_cast<std::uint8_t>(value);
    }
    return TAktie::Decode(image);
}

int WriteMarker(const OpenBooking& m) {
    const std::string text = "Buchung;" + IntText(m.number) + ";" + std::to_string(m.offset) + ";" +
                             IntText(m.before_count) + ";" + Hex(m.before.Encode()) + ";" +
                             (m.after ? Hex(m.after->Encode()) : "") + "\n";
    try {
        AtomicFile file(MarkerPath(), "WriteOpenBooking", {}, Durability::kSynced);
        file.Write(text);
        file.Commit();
    } catch (const FatalError& e) {
        return e.ErrorNumber();
    }
    return 0;
}

std::vector<std::string> SplitAt(std::string_view text, char sep) {
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == sep) {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

// The marker, or nothing when there is none; a marker that cannot be read as one is
// logged and counts as none.
std::optional<OpenBooking> ReadMarker() {
    std::string text;
    int err = 0;
    try {
        err = ReadFileBytes(MarkerPath(), text, "ReadOpenBooking");
    } catch (const FatalError& e) {
        err = e.ErrorNumber();
    }
    if (err == ENOENT) return std::nullopt;
    const std::vector<std::string> cells = SplitAt(Trim(text), ';');
    OpenBooking m;
    std::optional<TAktie> before;
    std::optional<TAktie> after;
    bool ok = err == 0 && cells.size() == 6 && cells[0] == "Buchung";
    if (ok) {
        const auto number = ValInt(cells[1]);
        const auto count = ValInt(cells[3]);
        char* end = nullptr;
        const long long offset = std::strtoll(cells[2].c_str(), &end, 10);
        before = FromHex(cells[4]);
        if (!cells[5].empty()) after = FromHex(cells[5]);
        ok = number && count && end != nullptr && *end == '\0' && offset >= 0 && before &&
             (cells[5].empty() || after);
        if (ok) {
            m.number = *number;
            m.before_count = *count;
            m.offset = offset;
            m.before = *before;
            m.after = after;
        }
    }
    if (!ok) {
        WriteLog(std::string(kOpenBookingFile) + ": unlesbar, nicht beachtet" +
                 (err != 0 ? " (" + ErrorLogText("ReadOpenBooking", err) + ")" : ""));
        return std::nullopt;
    }
    return m;
}

void RemoveMarker() {
    if (::unlink(MarkerPath().c_str()) != 0 && errno != ENOENT) {
        WriteLog(ErrorLogText("RemoveOpenBooking", errno));
    }
}

// Positions of the list whose record is like a.
std::vector<int> Matches(const TAktie& a) {
    const AktieImage key = Key(a);
    std::vector<int> out;
    for (int pos = 1; pos <= HoldingCount(); ++pos) {
        if (Key(Holding(pos)) == key) out.push_back(pos);
    }
    return out;
}

void Apply(const OpenBooking& m, int pos) {
    if (!m.after) {
        EraseHolding(pos);
        return;
    }
    const std::int32_t lfd = Holding(pos).LfdNr;
    Holding(pos) = *m.after;
    Holding(pos).LfdNr = lfd;
}

}  // namespace

bool BookingOpen() {
    return ::access(MarkerPath().c_str(), F_OK) == 0;
}

CommitResult CommitBooking(Booking b, int pos) {
    if (BookingOpen()) return {CommitOutcome::kEarlierOpen, 0};
    // The marker describes the holding as "Depot.Dat" has it: a change an earlier save
    // could not write goes to disk first, or no booking is made on top of it.
    if (UnsavedChanges() && !SaveDepot()) return {CommitOutcome::kDepotNotSaved, 0};

    OpenBooking m;
    m.before = Holding(pos);
    const bool sells_all = b.kind == BookingKind::kSale && b.units >= m.before.Stueckzahl;
    if (!sells_all) {
        TAktie after = m.before;
        if (b.kind == BookingKind::kSale) {
            ApplySale(after, b.units);
        } else {
            ApplyDividend(after, b.erloes);
        }
        m.after = after;
    }
    m.before_count = static_cast<std::int32_t>(Matches(m.before).size());
    b.units_after = m.after ? static_cast<std::int32_t>(m.after->Stueckzahl) : 0;

    JournalEnd end;
    if (const int err = InspectJournal(end); err != 0) return {CommitOutcome::kNotWritten, err};
    b.number = end.last_number + 1;
    m.number = b.number;
    m.offset = end.size;
    if (const int err = WriteMarker(m); err != 0) {
        WriteLog(ErrorLogText("WriteOpenBooking", err));
        return {CommitOutcome::kNotWritten, err};
    }
    bool cut_back = true;
    if (const int err = AppendJournalLine(b, end, cut_back); err != 0) {
        if (!cut_back) return {CommitOutcome::kLeftOpen, err};
        RemoveMarker();
        return {CommitOutcome::kNotWritten, err};
    }

    if (m.after) {
        Holding(pos) = *m.after;
    } else {
        EraseHolding(pos);
    }
    if (SaveDepot()) {
        RemoveMarker();
        return {};
    }
    // The user gave the save up: the booking is taken back from both.
    if (const int err = CutJournal(end.size); err != 0) return {CommitOutcome::kLeftOpen, err};
    if (m.after) {
        Holding(pos) = m.before;
    } else {
        Holdings.insert(Holdings.begin() + (pos - 1), m.before);
    }
    RemoveMarker();
    WriteLog("Buchung " + IntText(b.number) + " " + std::string(kJournalFile) +
             Cp(": zurückgenommen, Depot.Dat nicht gespeichert"));
    return {CommitOutcome::kDepotNotSaved, 0};
}

void CompleteOpenBooking() {
    const std::optional<OpenBooking> m = ReadMarker();
    if (!m) {
        if (BookingOpen()) RemoveMarker();
        return;
    }
    const std::string what = "Buchung " + IntText(m->number) + ": ";
    std::string rest;
    if (const int err = ReadJournalFrom(m->offset, rest); err != 0) {
        WriteLog(what + ErrorLogText("CompleteOpenBooking", err));
        return;  // the marker stays for a start that can read the journal
    }
    // The line starts where the marker says; a line end before it belongs to it.
    std::string_view text = rest;
    while (text.starts_with("\r") || text.starts_with("\n")) text.remove_prefix(1);
    if (text.starts_with("\xEF\xBB\xBF")) {
        // A new file: byte-order mark and header come first.
        const std::size_t header_end = text.find('\n');
        text.remove_prefix(header_end == std::string_view::npos ? text.size() : header_end + 1);
    }
    const std::string_view line = text.substr(0, text.find_first_of("\r\n"));
    Booking b;
    const bool parses = !line.empty() && ParseJournalLine(line, b);
    if (parses && b.number != m->number) {
        WriteLog(what + "die Zeile dort ist Buchung " + IntText(b.number) + ", nicht beachtet");
        RemoveMarker();
        return;
    }
    if (!parses) {
        // The append never finished: what it left is no booking, and the depot never
        // saw it. Cut back to where the line was to start.
        if (!rest.empty()) {
            if (CutJournal(m->offset) != 0) return;
            WriteLog(what + std::string(kJournalFile) +
                     Cp(": unvollständige letzte Zeile entfernt: ") + FromUtf8(rest));
        }
        RemoveMarker();
        return;
    }
    const std::vector<int> before = Matches(m->before);
    const auto count = static_cast<std::int32_t>(before.size());
    if (count == m->before_count - 1 && (!m->after || !Matches(*m->after).empty())) {
        RemoveMarker();  // "Depot.Dat" has the booking already
        return;
    }
    if (count != m->before_count || before.empty()) {
        // Neither before nor after: the depot was changed by other means since. The
        // line stays (never cut what parses); the log says what to look at.
        WriteLog(what +
                 Cp("Depot.Dat passt weder zum Stand vor noch nach der Buchung; "
                    "bitte den Bestand prüfen: ") +
                 FromUtf8(std::string(line)));
        RemoveMarker();
        return;
    }
    Apply(*m, before.front());
    if (const int err = TrySaveDepot(); err != 0) {
        WriteLog(what + ErrorLogText("CompleteOpenBooking SaveDepot", err));
        return;  // in memory for this run; the next start tries again
    }
    WriteLog(what + Cp("in Depot.Dat nachgetragen"));
    RemoveMarker();
}

}  // namespace mardun

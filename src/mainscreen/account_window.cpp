#include "mainscreen/account_window.h"

#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "core/account.h"
#include "core/config.h"
#include "core/number_text.h"
#include "mainscreen/booking_form.h"
#include "platform/cp850.h"
#include "screen/key_reader.h"
#include "screen/windows.h"

namespace mardun {
namespace {

constexpr int kWidth = 78;
constexpr int kLineWidth = kWidth - 3;  // interior columns 2 .. width - 2

std::string Padded(std::string text) {
    text.resize(kLineWidth, ' ');
    return text;
}

// Rows of the window's interior: 1 the year, 2 the column header, then the bookings,
// a blank row, the three sum lines.
struct Layout {
    int rows = 0;  // interior rows
    int ListRows() const { return rows - 6; }
    int SumRow() const { return rows - 2; }
};

void Draw(const Layout& layout, const YearAccount& account, int top) {
    const std::string hint = Cp("   ←→ Jahr  ↑↓ blättern  Esc schließen");
    WriteXY(2, 1, Padded("Jahr " + IntText(account.year) + hint), Config.ColorKaufen);
    WriteXY(2, 1, "Jahr " + IntText(account.year), Config.ColorKaufenHi);
    WriteXY(2, 2, Padded(AccountHeaderLine()), Config.ColorKaufenHi);
    const int count = static_cast<int>(account.bookings.size());
    for (int r = 0; r < layout.ListRows(); ++r) {
        const int i = top + r;
        std::string line;
        if (i < count) {
            line = AccountRow(account.bookings[static_cast<std::size_t>(i)], Config.DiskretMode);
        } else if (count == 0 && r == 0) {
            line = NoBookingsText(account.year);
        }
        WriteXY(2, 3 + r, Padded(line), Config.ColorKaufen);
    }
    // Where the list goes on beyond the window.
    WriteXY(1, 3, top > 0 ? Cp("▲") : " ", Config.ColorKaufenHi);
    WriteXY(1, 2 + layout.ListRows(), top + layout.ListRows() < count ? Cp("▼") : " ",
            Config.ColorKaufenHi);
    // Discreet mode hides the amounts here as in the table: the window may be opened
    // with someone looking over the shoulder.
    const std::vector<std::string> sums =
        AccountSumLines(account, Config.Steuerfrei, Config.DiskretMode);
    for (std::size_t k = 0; k < sums.size(); ++k) {
        WriteXY(2, layout.SumRow() + static_cast<int>(k), Padded(sums[k]), Config.ColorKaufen);
    }
}

}  // namespace

RedrawSet ShowAccount() {
    std::vector<Booking> journal;
    if (const int err = ReadJournal(journal); err != 0) {
        ShowJournalUnreadable(err);  // no empty year where the bookings cannot be read
        return kRedrawNothing;
    }
    const int height = ScreenRows() - 2;
    const Layout layout{height - 1};
    // From the second row to the last: the clock keeps the top line.
    OpenCenteredWindow(kWidth, height, 2, Config.ColorKaufen, "[Buchungen]");
    std::int32_t year = CurrentYear();
    YearAccount account = ComputeYearAccount(journal, year, Config.Steuerfrei);
    int top = 0;
    for (;;) {
        Draw(layout, account, top);
        const Key key = ReadKeyPress(Letters::kUpperCase, TypeAhead::kKeep);
        const int count = static_cast<int>(account.bookings.size());
        if (key.Is(kKeyEsc)) break;
        if (key.IsScan(kKeyLeft) || key.IsScan(kKeyRight)) {
            year += key.IsScan(kKeyLeft) ? -1 : 1;
            account = ComputeYearAccount(journal, year, Config.Steuerfrei);
            top = 0;
        } else if (key.IsScan(kKeyUp) && top > 0) {
            --top;
        } else if (key.IsScan(kKeyDown) && top + layout.ListRows() < count) {
            ++top;
        }
    }
    CloseWindow();
    return kRedrawNothing;
}

}  // namespace mardun

#include "mainscreen/account_window.h"

#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "core/account.h"
#include "core/config.h"
#include "core/depot_store.h"
#include "core/number_text.h"
#include "core/tax.h"
#include "core/tax_sources.h"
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

// Tab, Shift-Tab, PgDn and PgUp turn between the two pages.
enum class Page { kBookings, kTaxes };

void DrawBookings(const Layout& layout, const YearAccount& account, const TaxSources& sources,
                  int top) {
    const std::string hint = Cp("   ←→ Jahr  ↑↓ blättern  Tab Steuern  Esc schließen");
    WriteXY(2, 1, Padded("Jahr " + IntText(account.year) + hint), Config.ColorKaufen);
    WriteXY(2, 1, "Jahr " + IntText(account.year), Config.ColorKaufenHi);
    WriteXY(2, 2, Padded(AccountHeaderLine()), Config.ColorKaufenHi);
    const int count = static_cast<int>(account.bookings.size());
    for (int r = 0; r < layout.ListRows(); ++r) {
        const int i = top + r;
        std::string line;
        if (i < count) {
            const Booking& b = account.bookings[static_cast<std::size_t>(i)];
            line = AccountRow(b, Config.DiskretMode, BookingPotText(b, sources));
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

// The tax page: the year and the keys on the first row, the page's lines below it,
// scrolled by top.
int TaxRows(const Layout& layout) {
    return layout.rows - 1;
}

void DrawTaxes(const Layout& layout, std::int32_t year, const std::vector<std::string>& lines,
               int top) {
    const std::string hint = Cp("   ←→ Jahr  ↑↓ blättern  Tab Buchungen  Esc schließen");
    WriteXY(2, 1, Padded("Jahr " + IntText(year) + hint), Config.ColorKaufen);
    WriteXY(2, 1, "Jahr " + IntText(year), Config.ColorKaufenHi);
    const int count = static_cast<int>(lines.size());
    for (int r = 0; r < TaxRows(layout); ++r) {
        const int i = top + r;
        WriteXY(2, 2 + r, Padded(i < count ? lines[static_cast<std::size_t>(i)] : ""),
                i == 0 ? Config.ColorKaufenHi : Config.ColorKaufen);
    }
    WriteXY(1, 2, top > 0 ? Cp("▲") : " ", Config.ColorKaufenHi);
    WriteXY(1, 1 + TaxRows(layout), top + TaxRows(layout) < count ? Cp("▼") : " ",
            Config.ColorKaufenHi);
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
    // The types of the securities, for the pot of each booking.
    const TaxSources sources = HoldingTaxSources(ReadDepotRecords(0));
    std::int32_t year = CurrentYear();
    YearAccount account = ComputeYearAccount(journal, year, Config.Steuerfrei);
    std::vector<std::string> taxes;  // the tax page of the year, made when first shown
    Page page = Page::kBookings;
    int top = 0;
    for (;;) {
        if (page == Page::kTaxes && taxes.empty()) {
            taxes = TaxPageLines(ProgramTaxPage(journal, year, sources), Config.DiskretMode);
        }
        if (page == Page::kBookings) {
            DrawBookings(layout, account, sources, top);
        } else {
            DrawTaxes(layout, year, taxes, top);
        }
        const Key key = ReadKeyPress(Letters::kUpperCase, TypeAhead::kKeep);
        const int count = page == Page::kBookings ? static_cast<int>(account.bookings.size())
                                                  : static_cast<int>(taxes.size());
        const int rows = page == Page::kBookings ? layout.ListRows() : TaxRows(layout);
        if (key.Is(kKeyEsc)) break;
        if (key.IsScan(kKeyLeft) || key.IsScan(kKeyRight)) {
            year += key.IsScan(kKeyLeft) ? -1 : 1;
            account = ComputeYearAccount(journal, year, Config.Steuerfrei);
            taxes.clear();
            top = 0;
        } else if (key.Is(kKeyTab) || key.IsScan(kKeyShiftTab) || key.IsScan(kKeyPageDown) ||
                   key.IsScan(kKeyPageUp)) {
            page = page == Page::kBookings ? Page::kTaxes : Page::kBookings;
            top = 0;
        } else if (key.IsScan(kKeyUp) && top > 0) {
            --top;
        } else if (key.IsScan(kKeyDown) && top + rows < count) {
            ++top;
        }
    }
    CloseWindow();
    return kRedrawNothing;
}

}  // namespace mardun

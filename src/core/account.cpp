/*
 * Picks one year's bookings out of the journal, sums them, and lays the result out as fixed-width
 * text. ComputeYearAccount does all the arithmetic; the row and sum lines only format what it
 * returns, and AccountText stacks them into the full listing. Amounts pass through one helper that
 * handles both hiding and overflow, so columns keep their place either way. Nothing is kept
 * between calls.
 */
#include "core/account.h"

#include <algorithm>

#include "core/booking.h"
#include "core/number_text.h"
#include "platform/cp850.h"

namespace mardun {
namespace {

// The text cut or padded with blanks to exactly width characters.
std::string Column(const std::string& text, std::size_t width) {
    // Width counts bytes, so the text must already be in code page 850, where an umlaut is one
    // byte.
    std::string out = text.substr(0, width);
    out.resize(width, ' ');
    return out;
}

std::string Right(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// An amount's column: the number right-aligned in width, "*" across it when wider,
// blanks when hidden.
std::string Amount(const std::string& number, int width, bool discreet) {
    if (discreet) return std::string(static_cast<std::size_t>(width), ' ');
    return FitText(number, width);
}

std::string DateText(const BookingDate& d) {
    return ZeroPad(d.day, 2) + "." + ZeroPad(d.month, 2) + "." + ZeroPad(d.year, 4);
}

}  // namespace

YearAccount ComputeYearAccount(const std::vector<Booking>& journal, std::int32_t year,
                               std::int32_t steuerfrei) {
    YearAccount a;
    a.year = year;
    for (const Booking& b : journal) {
        if (b.date.year == year) a.bookings.push_back(b);
    }
    // The comparison looks at the date alone, so only a stable sort keeps same-day bookings in
    // journal order.
    std::stable_sort(a.bookings.begin(), a.bookings.end(),
                     [](const Booking& x, const Booking& y) { return x.date < y.date; });
    for (const Booking& b : a.bookings) {
        // Dividends skip the rest of the loop and so stay out of gains, balance, fees and the
        // tax-free part.
        if (b.kind == BookingKind::kDividend) {
            a.dividends = RoundCents(a.dividends + b.gewinn);
            continue;
        }
        if (b.gewinn > 0) a.gains = RoundCents(a.gains + b.gewinn);
        if (b.gewinn < 0) a.losses = RoundCents(a.losses + b.gewinn);
        // The fee is the gross value less the proceeds: 10 units at 50.00, factor 1, with proceeds
        // of 490.00 give 10.00.
        a.fees = RoundCents(a.fees + RoundCents(b.kurs * b.units * b.faktor - b.erloes));
        // Strictly more days are needed: with steuerfrei 365, day 365 does not count and day 366
        // does. Losses count here too and lower the sum.
        if (b.tage > steuerfrei) a.taxfree_balance = RoundCents(a.taxfree_balance + b.gewinn);
    }
    a.balance = RoundCents(a.gains + a.losses);
    return a;
}

// Datum 10, Art 9, Depot 9, Name 15, Stück 6, Erlös 10, Gewinn 10, one blank between.
std::string AccountHeaderLine() {
    return Column("Datum", 10) + " " + Column("Art", 9) + " " + Column("Depot", 9) + " " +
           Column("Name", 15) + " " + Right(Cp("Stück"), 6) + " " + Right(Cp("Erlös"), 10) + " " +
           Right("Gewinn", 10);
}

std::string AccountRow(const Booking& b, bool discreet) {
    // The symbol steps in only when both WKN and name are empty. A six-character WKN leaves eight
    // characters of the name in the 15-wide column.
    std::string name = b.wkn.empty() ? b.name : b.wkn + " " + b.name;
    if (name.empty()) name = b.symbol;
    return DateText(b.date) + " " + Column(BookingKindText(b.kind), 9) + " " + Column(b.depot, 9) +
           " " + Column(name, 15) + " " + Amount(IntWidthText(b.units, 6), 6, discreet) + " " +
           Amount(RealText(b.erloes, 10, 2), 10, discreet) + " " +
           Amount(SignedText(b.gewinn, 10, 2), 10, discreet);
}

std::vector<std::string> AccountSumLines(const YearAccount& a, std::int32_t steuerfrei,
                                         bool discreet) {
    const std::string taxfree = Column("davon > " + IntText(steuerfrei) + " Tage:", 22);
    auto plain = [discreet](long double v) { return Amount(RealText(v, 12, 2), 12, discreet); };
    auto sign = [discreet](long double v) { return Amount(SignedText(v, 12, 2), 12, discreet); };
    return {
        "Gewinne:    " + plain(a.gains) + "    " + Column("Verluste:", 22) + plain(a.losses),
        "Saldo:      " + sign(a.balance) + "    " + taxfree + sign(a.taxfree_balance),
        "Dividenden: " + plain(a.dividends) + "    " + Column(Cp("Verkaufsgebühren:"), 22) +
            plain(a.fees),
    };
}

std::string NoBookingsText(std::int32_t year) {
    return "Keine Buchungen im Jahr " + IntText(year);
}

std::vector<std::string> AccountText(const YearAccount& a, std::int32_t steuerfrei) {
    std::vector<std::string> lines = {"Buchungen " + IntText(a.year), "", AccountHeaderLine()};
    for (const Booking& b : a.bookings) lines.push_back(AccountRow(b));
    if (a.bookings.empty()) lines.push_back(NoBookingsText(a.year));
    lines.emplace_back();
    // The loop keeps the returned vector alive, so its lines can be moved out.
    for (std::string& line : AccountSumLines(a, steuerfrei)) lines.push_back(std::move(line));
    return lines;
}

}  // namespace mardun

// The year's account with its tax page over a journal of 100,000 lines in 20 years:
// the sums of one year and its taxes, the losses carried through every year before
// included. Shares, funds (half of them accumulating) and bonds, sales and dividends, the
// kinds read from the table of securities, the gains of accumulating fund sales less the
// Vorabpauschalen of the years held.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/account.h"
#include "core/aktie.h"
#include "core/journal.h"
#include "core/securities.h"
#include "core/tax.h"
#include "core/tax_sources.h"

namespace mardun {
namespace {

constexpr int kLines = 100'000;
constexpr int kFirstYear = 2007;
constexpr int kYears = 20;
constexpr int kSecurities = 200;

// The kinds as "Wertpapiere.csv" gives them: a fifth equity funds (half of them
// accumulating), a fifth bonds, the rest shares.
std::string KindColumns(int n) {
    switch (n % 5) {
        case 0:
            return n % 10 == 0 ? "Aktienfonds;thesaurierend" : "Aktienfonds;aussch\xC3\xBCttend";
        case 1:
            return "Anleihe;";
        default:
            return "Aktie;";
    }
}

std::vector<Booking> MakeJournal() {
    std::vector<Booking> journal;
    journal.reserve(kLines);
    for (int i = 0; i < kLines; ++i) {
        Booking b;
        const int n = i % kSecurities;
        b.date = {1 + i % 28, 1 + (i / 28) % 12, kFirstYear + i * kYears / kLines};
        b.kind = i % 3 == 0 ? BookingKind::kDividend : BookingKind::kSale;
        b.depot = "Standard";
        b.wkn = "W" + std::to_string(100000 + n);
        b.name = "Wertpapier " + std::to_string(n);
        b.units = 1 + i % 40;
        b.kurs = 10 + i % 90;
        b.faktor = 1;
        b.erloes = b.kurs * b.units;
        b.gewinn = b.kind == BookingKind::kDividend ? 1 + i % 50 : (i % 7) * 31.5L - 90;
        b.einstand = b.erloes - b.gewinn;
        b.tage = 30 + i % 900;
        journal.push_back(std::move(b));
    }
    return journal;
}

// The sources as the program builds them, from the table of securities and the
// holdings of the accumulating funds; the prices stand in for the history files.
TaxSources Sources() {
    std::string text = "WKN;ISIN;Symbol;Name;Art;Ertrag\r\n";
    for (int n = 0; n < kSecurities; ++n) {
        text += "W" + std::to_string(100000 + n) + ";;;Wertpapier " + std::to_string(n) + ";" +
                KindColumns(n) + "\r\n";
    }
    SecuritiesTable table;
    table.Parse(text, "bench");
    std::vector<TAktie> holdings;
    for (int n = 0; n < kSecurities; n += 10) {
        TAktie a;
        a.WKN = "W" + std::to_string(100000 + n);
        a.Name = "Fonds";
        a.Boerse = "DFK";
        a.Kaufdatum = 42062;  // 01.03.2015
        SetUnits(a, 50);
        holdings.push_back(std::move(a));
    }
    TaxSources s = HoldingTaxSources(holdings, table);
    s.withheld_of = [](const Booking& b) { return b.gewinn > 0 ? b.gewinn * 0.26375L : 0.0L; };
    s.prices = [](const std::string&, std::int32_t y) {
        return std::pair<std::optional<long double>, std::optional<long double>>(100.0L + y % 7,
                                                                                 104.0L + y % 5);
    };
    return s;
}

void BM_YearAccountWithTaxes(benchmark::State& state) {
    const std::vector<Booking> journal = MakeJournal();
    const TaxSources sources = Sources();
    const TaxSettings settings = DefaultTaxSettings();
    const std::int32_t year = kFirstYear + kYears - 1;
    for (auto _ : state) {
        const YearAccount account = ComputeYearAccount(journal, year, 365);
        const TaxPage page = ComputeTaxPage(journal, year, sources, settings);
        benchmark::DoNotOptimize(account.balance);
        benchmark::DoNotOptimize(page.tax);
    }
}
BENCHMARK(BM_YearAccountWithTaxes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mardun

// Writes the demo depot of a first run into a program directory: two depots with
// stocks in EUR and USD, a fund, a watch-only line, a price corrected by the
// decimal-error rule, an old purchase and quotes of today and of earlier days.
// Existing files are left alone: they may be the user's own.
#include <cstdio>
#include <string>

#include "calendar/calendar.h"
#include "core/depot_store.h"
#include "core/packed_time.h"
#include "core/program_dir.h"
#include "platform/cp850.h"
#include "platform/files.h"

using namespace mardun;

namespace {

// One row of the table below, which main copies into a TAktie. Dates are held as days back from
// today, so the depot looks equally recent on whatever day the tool runs.
struct DemoLine {
    int depot;
    const char* wkn;
    const char* symbol;
    const char* name;  // UTF-8 here, code page 850 in the file
    const char* boerse;
    const char* waehrung;
    // 1 in the EUR rows and a fixed 0.92 in the USD rows; no rate is looked up.
    double faktor;
    double preis;
    int stueck;
    int days_ago;  // purchase
    // 0 means there is no quote: main then leaves the quote time and the volume at 0, and
    // quote_age has no effect.
    double kurs;
    double vortag;
    int quote_age;  // days since the last quote; 0 = today
    bool watch;
    bool komma;
};

// Rows are appended in this order. The depot numbers must match those named at the end of main,
// and the two watch rows carry no purchase price and no pieces.
const DemoLine kDemo[] = {
    {1, "723610", "SIE.DE", "Siemens AG", "F", "EUR", 1, 96.50, 40, 800, 172.34, 170.02, 0, false,
     false},
    {1, "840400", "ALV.DE", "Allianz SE", "F", "EUR", 1, 210.00, 20, 120, 251.20, 253.90, 0, false,
     false},
    {1, "BASF11", "BAS.DE", "BASF SE", "BE", "EUR", 1, 48.10, 100, 45, 44.95, 45.61, 0, false,
     false},
    {1, "716460", "SAP.DE", "SAP SE", "F", "EUR", 1, 119.00, 30, 1500, 231.45, 228.70, 0, false,
     false},
    {1, "555750", "DTE.DE", "Deutsche Telekom AG", "F", "EUR", 1, 14.20, 300, 400, 28.74, 28.74, 3,
     false, false},
    {1, "", "IBM", "International Business Machines", "", "USD", 0.92, 128.40, 25, 640, 221.37,
     219.10, 0, false, false},
    {1, "", "MSFT", "Microsoft Corp.", "", "USD", 0.92, 242.00, 15, 200, 441.58, 444.02, 0, false,
     false},
    {1, "", "AAPL", "Apple Inc.", "", "USD", 0.92, 0, 0, 30, 229.87, 226.40, 1, true, false},
    {1, "847652", "", "DWS Vermögensbildungsfonds I", "DFK", "EUR", 1, 158.30, 12, 900, 192.66,
     191.98, 2, false, false},
    {1, "519000", "BMW.DE", "Bayerische Motoren Werke AG", "F", "EUR", 1, 88.00, 50, 2000, 71.30,
     72.85, 0, false, false},
    {1, "A1EWWW", "ADS.DE", "adidas AG", "F", "EUR", 1, 180.00, 10, 90, 213.45, 211.12, 0, false,
     true},
    {1, "766403", "VOW3.DE", "Volkswagen AG Vz.", "F", "EUR", 1, 112.00, 25, 10, 89.40, 90.10, 0,
     false, false},
    {1, "", "KO", "Coca-Cola Co.", "", "USD", 0.92, 55.10, 60, 3000, 62.44, 62.10, 0, false, false},
    {2, "A0D9PT", "MTX.DE", "MTU Aero Engines AG", "F", "EUR", 1, 150.00, 10, 700, 321.40, 318.00,
     0, false, false},
    {2, "", "NVO", "Novo Nordisk A/S", "", "USD", 0.92, 91.00, 20, 160, 70.80, 72.35, 0, false,
     false},
    {2, "", "", "Tagesgeld-Beobachtung", "", "EUR", 1, 0, 0, 5, 0, 0, 0, true, false},
};

}  // namespace

// Returns 2 on a wrong argument count, and 0 both after writing and when existing files made it
// stop.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mardun_demo <program directory>\n");
        return 2;
    }
    // Has to come first, as the checks below build their paths from ProgramDir().
    SetProgramDirForTesting(argv[1]);
    // One of the two files is enough to stop, so a depot without names, or names without a depot,
    // is not mixed with demo data.
    if (FileExists(ProgramDir() + kDepotFile) || FileExists(ProgramDir() + kDepotNamesFile))
        return 0;

    // Clock and day are read once, before the loop, so that all rows share them.
    const DateTimeParts now = NowParts();
    const int today = Today();
    for (const DemoLine& d : kDemo) {
        TAktie a;
        a.WKN = d.wkn;
        a.Symbol = d.symbol;
        a.Name = Cp(d.name);
        a.Boerse = d.boerse;
        a.Waehrung = d.waehrung;
        a.Faktor = d.faktor;
        a.Stueckpreis = d.preis;
        a.Stueckzahl = d.stueck;
        a.Kaufdatum = today - d.days_ago;
        a.Kurs = d.kurs;
        a.Vortag = d.vortag;
        // The ranges are derived from the price: 172.34 gives a day's high of about 174.06 and low
        // of 170.62, and extremes of about 206.81 and 120.64. A price of 0 makes all four 0.
        a.TagesHoch = d.kurs * 1.01;
        a.TagesTief = d.kurs * 0.99;
        a.Hoechstkurs = d.kurs * 1.2;
        a.Tiefstkurs = d.kurs * 0.7;
        const CalendarDate q = DayToDate(today - d.quote_age);
        // A quote of today takes the current time, so it does not lie in the future when the tool
        // runs in the morning; older ones get 17:35.
        const int hour = d.quote_age == 0 ? now.hour : 17;
        const int minute = d.quote_age == 0 ? now.minute : 35;
        a.Kursdatum = d.kurs > 0 ? PackDateTime({q.year, q.month, q.day, hour, minute, 0}) : 0;
        const CalendarDate h = DayToDate(today - 100);
        a.HoechstDatum = PackDateTime({h.year, h.month, h.day, 17, 30, 0});
        const CalendarDate l = DayToDate(today - 300);
        a.TiefstDatum = PackDateTime({l.year, l.month, l.day, 9, 5, 0});
        a.Handelsvol = d.kurs > 0 ? 1234567 : 0;
        a.Beobachten = d.watch;
        // The constant is a bit number, hence the shift. Only the mark is set here; the price
        // stays as in the table.
        a.Status = d.komma ? 1u << kStatusKommaFehler : 0;
        a.Depot = d.depot;
        AppendHolding(a);
    }
    CurrentDepot = 0;
    SaveDepot();
    DepotName(1) = "Standard";
    DepotName(2) = Cp("Altersvorsorge");
    WriteDepotNames();
    return 0;
}

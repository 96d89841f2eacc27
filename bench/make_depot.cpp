// Writes a program directory of any size for the measurements: n holdings over nine
// depots (two in three German listings, one in three in USD) and the files a download
// leaves, "Quotes.GER", "Quotes.USA" and "USD.EUR", with a line for every holding.
// The same data as the benchmarks' 500 holdings, at n.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "calendar/calendar.h"
#include "core/config.h"
#include "core/depot_store.h"
#include "core/packed_time.h"
#include "core/program_dir.h"

using namespace mardun;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mardun_make_depot <program directory> <holdings>\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    const long n = std::strtol(argv[2], nullptr, 10);
    if (n <= 0) return 2;
    SetProgramDirForTesting(argv[1]);
    InitCalendar();
    std::string ger;
    std::string usa;
    Holdings.reserve(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) {
        TAktie a;
        const bool us = i % 3 == 0;
        a.WKN = std::to_string(500000 + i);
        a.Symbol = "S" + std::to_string(i);
        a.Name = "Aktiengesellschaft Nummer " + std::to_string(i);
        a.Boerse = us ? "" : "F";
        a.Waehrung = us ? "USD" : "EUR";
        a.Faktor = us ? 0.92L : 1.0L;
        a.Stueckpreis = 10 + i % 97;
        a.Stueckzahl = 1 + static_cast<int>(i % 50);
        a.Kurs = 12 + i % 101;
        a.Vortag = 11 + i % 103;
        a.Kaufdatum = Today() - static_cast<int>(i % 5000);
        a.Depot = 1 + static_cast<int>(i % kDepotCount);
        AppendHolding(a);
        const std::string price = std::to_string(20 + i % 89) + ".25";
        if (us) {
            usa += "\"" + a.Symbol + "\"," + price + ",\"12/15/2026\",\"4:00PM\",+0.50," + price +
                   "," + price + "," + price + ",123456\r\n";
        } else {
            ger += "\"" + a.WKN + ".F\"," + price + ",\"17:35\",+0.10," + price + "," + price +
                   "," + price + ",654321\r\n";
        }
    }
    std::ofstream(dir + "Quotes.GER", std::ios::binary) << ger;
    std::ofstream(dir + "Quotes.USA", std::ios::binary) << usa;
    std::ofstream(dir + "USD.EUR", std::ios::binary)
        << "\"USDEUR=X\",0.9213,\"16:00\",0,0,0,0,0\r\n";
    CurrentDepot = 0;
    SaveDepot();
    for (int d = 1; d <= kDepotCount; ++d) DepotName(d) = "Depot " + std::to_string(d);
    WriteDepotNames();
    return 0;
}

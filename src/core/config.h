#pragma once
// The settings of "Mardun.Cfg". Filled once at start (and again before a
// command-line export); only DiskretMode and SortMode change while the program runs.
#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace mardun {

struct TConfig {
    std::string KurseFile;        // kept, used nowhere
    std::string WGetOptions;      // options of every download command
    std::string WGetPath;         // the downloader program (WGETPATHOS2)
    std::string WGetSet;          // first line of the command file when not empty
    std::string NetscapePfad;     // browser directory, ends with "/"
    std::string BookmarkFile;     // the browser's bookmark file; set: write links at the end
    std::string MardunPfad;       // where the downloaded files go; ends with "/"
    bool WGetLoeschen = false;    // the command file deletes itself at its end
    bool KurseLoeschen = false;   // quote files are deleted after reading (Kurse: quotes)
    bool DiskretMode = false;     // amounts hidden (diskret: discreet)
    bool Zeichensatz850 = false;  // text files in code page 850 instead of UTF-8 (ZEICHENSATZ)
    bool CsvFormatDE = false;     // CSV export with ";" and decimal comma (CSVFORMAT DE)
    std::array<long double, 3> Gebuehr{};  // fees proposed for a new holding (Gebuehr: fee)
    std::uint8_t FieldColor = 0x0F;        // input fields and the clock; no keyword
    std::uint8_t ColorNormal = 0x1F;
    std::uint8_t ColorNormalHi = 0x1E;
    std::uint8_t ColorPlus = 0x1A;
    std::uint8_t ColorMinus = 0x1C;
    std::uint8_t ColorFix = 0x1D;
    std::uint8_t ColorKaufen = 0x5F;  // dialogs and menus (kaufen: to buy)
    std::uint8_t ColorKaufenHi = 0x5E;
    std::uint8_t ColorBeobachten = 0x5E;  // watch-only lines (beobachten: to watch)
    std::uint8_t ColorInvers = 0x60;      // selection bar, XORed into the cells
    std::uint8_t ColorWarn = 0x4F;        // progress, message and error windows
    std::uint8_t ColorWarnHi = 0x4E;
    std::uint8_t ColorSteuerfrei = 0x1B;  // held beyond the tax-free days
    std::uint8_t ColorKursdatum = 0x0B;   // a price not quoted today
    std::uint8_t ColorKomma = 0x0E;       // price corrected by the decimal-error rule
    std::string Waehrung;                 // currency proposed for a new holding, ≤ 3 chars
    std::int32_t SortMode = 0;            // 0 unsorted, 1..4 (sortieren: to sort)
    std::int32_t Steuerfrei = 0;          // days after which a holding is tax-free
    std::int32_t Kommafehler = 0;         // factor of the decimal-error rule; 0 = off
    std::string KursQuelle = "CSV";   // the quote sources (Kursquelle), in order, blank-separated
    std::string KursServer;           // scheme, host, port that replace those of every download
    std::int32_t Kirchensteuer = 0;   // church tax in percent: 0, 8 or 9
    long double Pauschbetrag = 1000;  // Sparer-Pauschbetrag (saver's allowance), EUR
    // Basiszins (base rate of the Vorabpauschale) in percent by year, as configured; the
    // published rates stand for the years not named here.
    std::map<std::int32_t, long double> Basiszins;
};

extern TConfig Config;

// Reads "Mardun.Cfg" from the program directory into Config. Ends the program
// with exit code 1 (through ConfigExit) when the file is missing or names a missing file.
void ReadConfigFile();

// Back to the start values (tests).
void ResetConfig();

}  // namespace mardun

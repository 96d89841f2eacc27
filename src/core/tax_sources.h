#pragma once
// What the tax page takes from the program's own data beside the journal: the type of
// each security ("Wertpapiere.csv"), the units of accumulating funds held now, prices and withheld
// taxes.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/aktie.h"
#include "core/securities.h"
#include "core/tax.h"

namespace mardun {

// The two columns of "Wertpapiere.csv" that say what a security is for the tax: its
// kind (Art) and, for a fund, whether it distributes or accumulates (Ertrag).
inline constexpr std::string_view kColumnArt = "Art";
inline constexpr std::string_view kColumnErtrag = "Ertrag";

// The type a security has without a line in the table: a fund line (exchange "DFK")
// is a distributing "sonstiger Fonds", everything else a share.
SecurityType DefaultSecurityType(const TAktie& a);

// A holding's type as the table gives it over the default; set_in_table tells whether
// the table's Art decided it (false: the default, or an Art the program cannot read).
SecurityType HoldingSecurityType(const SecuritiesTable& table, const TAktie& a,
                                 bool* set_in_table = nullptr);

// Writes type into the row of wkn (added when there is none): Art, and Ertrag for a
// fund (emptied for anything else). False when the table refuses the WKN.
bool SetSecurityType(SecuritiesTable& table, std::string_view wkn, SecurityType type);

// The texts already written to the log, so that a security the table lacks is named
// there once, not at every opening of the account: most shares never get a line, and
// their default is right. The program keeps one for its whole run (ProgramLogOnce).
class LogOnce {
  public:
    // True the first time text is seen.
    bool First(const std::string& text);

  private:
    std::mutex mutex_;
    std::unordered_set<std::string> seen_;
};
LogOnce& ProgramLogOnce();

// The types of the securities for one computation, read once from the table with the
// holdings' defaults. A booking's security the table has no line for, or whose Art or
// Ertrag it cannot read, gets the default and one log line, however often it is asked
// (and, through once, however often the page is computed).
class SecurityTypes {
  public:
    SecurityTypes(const SecuritiesTable& table, const std::vector<TAktie>& holdings,
                  LogOnce& once = ProgramLogOnce());
    // The type of a key (WKN, or symbol without one), logged as said above.
    SecurityType Of(const std::string& key);
    // The same without a log line.
    SecurityType Quiet(const std::string& key) const;

  private:
    struct Entry {
        SecurityType type;
        std::string why;  // what the log says about this key; empty for nothing
    };
    Entry Find(const std::string& key) const;

    SecuritiesTable table_;
    std::unordered_set<std::string> fund_lines_;  // keys of holdings on exchange "DFK"
    std::unordered_map<std::string, Entry> known_;
    LogOnce* once_;
};

// The sources over the given holdings (all depots) and the table of securities.
TaxSources HoldingTaxSources(const std::vector<TAktie>& holdings, const SecuritiesTable& table,
                             LogOnce& once = ProgramLogOnce());
// The same with the table read from "Wertpapiere.csv".
TaxSources HoldingTaxSources(const std::vector<TAktie>& holdings);

// The booking's loss pot as the bookings list shows it ("Akt.", "Allg", "frei").
std::string BookingPotText(const Booking& b, const TaxSources& sources);

// The tax page of year from the journal, the sources the account already holds for its
// bookings list (so the depots and the table of securities are read once) and the
// settings of "Mardun.Cfg".
TaxPage ProgramTaxPage(const std::vector<Booking>& journal, std::int32_t year,
                       const TaxSources& sources);

}  // namespace mardun

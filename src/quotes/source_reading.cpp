/*
 * Brings answers of the quote sources to the holdings. ReadChainAnswers goes through the chain in
 * order and keeps in pending the numbers of the holdings still without an accepted quote;
 * ApplySourceAnswer parses one answer, applies its quote and lets FillTable complete the table of
 * securities. What it reports as taken leaves pending, so later sources deal with the rest. The
 * currency factors come last, since ApplyReferenceRates may be limited to the holdings priced in
 * that loop.
 */
#include "quotes/source_reading.h"

#include <cerrno>
#include <ctime>
#include <map>
#include <optional>
#include <unordered_map>

#include "core/config.h"
#include "core/data_file_name.h"
#include "core/depot_store.h"
#include "core/history.h"
#include "core/log.h"
#include "core/program_dir.h"
#include "platform/cp850.h"
#include "platform/files.h"
#include "quotes/answer_checks.h"
#include "quotes/boerse_quotes.h"
#include "quotes/chart_quotes.h"
#include "quotes/consors_quotes.h"

namespace mardun {

SourceAnswer ReadSourceAnswer(const QuoteSource& source, std::string_view body, std::int64_t now) {
    switch (source.format) {
        case AnswerFormat::kConsorsJson:
            return ParseConsorsAnswer(body, now, 0);
        case AnswerFormat::kBoerseJson:
            return ParseBoerseAnswer(body, now, 0);
        case AnswerFormat::kChartJson:
            return ChartSourceAnswer(body);
        case AnswerFormat::kCsvLists:
            break;
    }
    // The default verdict is kBad, so a list source yields an answer without a quote and just the
    // reason needs setting.
    SourceAnswer a;
    a.why = "keine Einzelantworten";
    return a;
}

namespace {

std::string Label(const QuoteSource& source, const SourceRequest& request) {
    return "Kurse " + std::string(source.name) + " " + request.key +
           (request.exchange.empty() ? "" : "@" + request.exchange);
}

// Fills an empty cell of a holding's row with what the service told.
void FillTable(SecuritiesTable& table, const TAktie& a, const SecurityIds& ids) {
    // -1 stands for no row. An empty WKN is not looked up, so such a holding can be matched by
    // ISIN alone.
    int row = a.WKN.empty() ? -1 : table.FindWkn(a.WKN);
    if (row < 0 && !ids.isin.empty()) {
        // A security the table knows only by ISIN (from a broker's statement) gets
        // the WKN of the holding that was priced by it.
        row = table.FindIsin(ids.isin);
        if (row >= 0 && table.Get(row, kColumnWkn).empty() && !a.WKN.empty()) {
            table.Set(row, kColumnWkn, a.WKN);
        }
    }
    // Comes after both lookups: done earlier, it could give a security already listed by ISIN a
    // second row. A holding without WKN whose ISIN is not found leaves the table unchanged.
    if (row < 0 && !a.WKN.empty()) row = table.EnsureWkn(a.WKN);
    if (row < 0) return;
    auto fill = [&](std::string_view column, const std::string& value) {
        if (value.empty() || !table.Get(row, column).empty()) return;
        if (!table.Set(row, column, value)) {
            WriteLog("Wertpapiere: " + std::string(column) +
                     " der Antwort passt nicht: " + PrintableId(value));
        }
    };
    fill(kColumnIsin, ids.isin);
    // A differing WKN, compared without regard to case, is just logged: the holding's own stays,
    // and the name is still filled in below.
    if (!ids.wkn.empty() && !a.WKN.empty() && UpperCp850(ids.wkn) != UpperCp850(a.WKN)) {
        WriteLog("Wertpapiere: Antwort nennt WKN " + PrintableId(ids.wkn) + " statt " + a.WKN);
    }
    fill(kColumnName, ids.name);
}

}  // namespace

SourceAnswer ApplySourceAnswer(const QuoteSource& source, std::string_view body,
                               const SourceRequest& request, SecuritiesTable& table,
                               std::int64_t now, std::set<std::int32_t>& priced) {
    SourceAnswer answer = ReadSourceAnswer(source, body, now);
    if (answer.verdict != AnswerVerdict::kQuote) return answer;
    if (source.format == AnswerFormat::kChartJson) {
        // The chart's daily bars go into the history of every security asked for, also
        // where the quote itself is older than the holding's.
        const PriceHistory bars = ParseChartBars(body);
        // A set, so that holdings which share a history key get the bars merged once.
        std::set<std::string> keys;
        for (const std::int32_t lfd : request.holdings) {
            if (const int pos = PositionOf(lfd); pos != 0) keys.insert(HistoryKey(Holding(pos)));
        }
        for (const std::string& key : keys) {
            if (!key.empty() && !bars.empty()) MergeHistory(key, bars);
        }
    }
    bool any = false;
    for (const std::int32_t lfd : request.holdings) {
        const int pos = PositionOf(lfd);
        if (pos == 0) continue;
        TAktie& a = Holding(pos);
        // A quote older than the one the holding has would turn its price back.
        if (!ApplyChartQuote(pos, answer.quote)) {
            WriteLog(Label(source, request) + ": " + kOlderThanHeld + " (" + HoldingLabel(pos) +
                     ")");
            continue;
        }
        // The quote is already applied at this point: a currency that differs is logged, and the
        // holding still counts as priced.
        if (!answer.quote.currency.empty() &&
            UpperCp850(a.Waehrung) != UpperCp850(answer.quote.currency)) {
            WriteLog(Label(source, request) + " notiert in " + PrintableId(answer.quote.currency) +
                     ", Waehrung des Werts: " + a.Waehrung);
        }
        FillTable(table, a, answer.ids);
        priced.insert(lfd);
        any = true;
    }
    // A quote that no holding took becomes kBad with this very text, by which ReadChainAnswers
    // recognises that the log has it already.
    if (!any) {
        answer.verdict = AnswerVerdict::kBad;
        answer.why = kOlderThanHeld;
    }
    return answer;
}

// The result points at the caller's priced, not at a copy, so that set must outlive its use.
const std::set<std::int32_t>* ReferenceRateHoldings(const std::vector<const QuoteSource*>& chain,
                                                    const std::set<std::int32_t>& priced) {
    for (const QuoteSource* source : chain) {
        if (source->key == QuoteKey::kListings) return &priced;
    }
    return nullptr;
}

bool ApplyReferenceRates(const std::set<std::int32_t>* only) {
    auto takes = [only](const TAktie& a) {
        return a.Waehrung != "EUR" && (only == nullptr || only->count(a.LfdNr) != 0);
    };
    // Without a holding to convert the rates file is not needed, and its absence is no failure.
    bool foreign = false;
    for (int i = 1; i <= HoldingCount(); ++i) foreign |= takes(Holding(i));
    if (!foreign) return true;
    const std::string path = ProgramDir() + std::string(kReferenceRatesFile);
    std::string body;
    if (const int rc = ReadFileBytes(path, body, "ReadEcbKurse", kXmlAnswerLimit); rc != 0) {
        WriteLog(path + " " + ErrorLogText("ReadEcbKurse", rc));
        return false;
    }
    std::vector<std::string> notes;
    const std::optional<std::map<std::string, long double>> rates = ParseEcbRates(body, &notes);
    for (const std::string& note : notes) WriteLog("ReadEcbKurse: " + path + ": " + note);
    if (!rates) {
        WriteLog("ReadEcbKurse: " + path + " ist keine Kursliste");
        return false;
    }
    AddRateHistory(ParseEcbRateHistory(body));
    // The whole history, fetched once for a currency that had none, is read once.
    const std::string full = ProgramDir() + "Kurse/" + std::string(kEcbHistoryFile);
    if (std::string all;
        FileExists(full) && ReadFileBytes(full, all, "ReadEcbKurse", kXmlAnswerLimit) == 0) {
        AddRateHistory(ParseEcbRateHistory(all));
        // Erased only after a successful read; if reading fails, the file stays for the next call.
        EraseFile(full);
    }
    std::set<std::string> missing;
    for (int i = 1; i <= HoldingCount(); ++i) {
        TAktie& a = Holding(i);
        if (!takes(a)) continue;
        const auto it = rates->find(a.Waehrung);
        if (it == rates->end() || !PlausibleRate(it->second)) {
            // The holding keeps the Faktor it had; the others are still converted.
            missing.insert(a.Waehrung);
            continue;
        }
        // 1 EUR = rate units, so one unit is worth 1 / rate euros.
        a.Faktor = 1.0L / it->second;
    }
    for (const std::string& currency : missing) {
        WriteLog("ReadEcbKurse: " + PrintableId(currency) + " fehlt in " + path);
    }
    // True even with currencies missing: the result tells whether the file was usable.
    return true;
}

void ReadChainAnswers(const std::vector<const QuoteSource*>& chain) {
    // Must come first: pending and priced are sets of LfdNr, in which two holdings with the same
    // number would merge into one.
    NumberHoldingsUniquely();
    const SecuritiesFile file = ReadSecurities();
    // A working copy: what FillTable enters is handed to SourceRequests for the sources further
    // down the chain.
    SecuritiesTable table = file.table;
    std::set<std::int32_t> pending;
    for (int i = 1; i <= HoldingCount(); ++i) pending.insert(Holding(i).LfdNr);
    std::set<std::int32_t> priced;
    const std::int64_t now = std::time(nullptr);
    for (const QuoteSource* source : chain) {
        if (source->key == QuoteKey::kListings) continue;  // read by the caller
        std::vector<std::int32_t> passed_on;
        const std::string dir = ProgramDir() + SourceAnswerDir(*source);
        // Called once per source, so holdings erased from pending in the loop are left out from
        // the next source on.
        for (const SourceRequest& request : SourceRequests(*source, pending, table, passed_on)) {
            std::string body;
            if (const int rc =
                    ReadFileBytes(dir + request.file, body, "ReadKurse", kAnswerFileLimit);
                rc != 0) {
                // No answer yet is no news; one that cannot be read is.
                if (rc != ENOENT)
                    WriteLog(dir + request.file + " " + ErrorLogText("ReadKurse", rc));
                continue;
            }
            // Fresh for each request, so that exactly its takers are removed from pending.
            // Holdings that had a newer quote stay there for the next source.
            std::set<std::int32_t> took;
            const SourceAnswer answer = ApplySourceAnswer(*source, body, request, table, now, took);
            if (answer.verdict != AnswerVerdict::kQuote && answer.why != kOlderThanHeld) {
                WriteLog(Label(*source, request) + ": " + Cp(answer.why));
            }
            for (const std::int32_t lfd : took) pending.erase(lfd);
            priced.insert(took.begin(), took.end());
            // Also removes answers that held no quote; a file that could not be read was skipped
            // above and stays.
            if (Config.KurseLoeschen) EraseFile(dir + request.file);
        }
    }
    ApplyReferenceRates(ReferenceRateHoldings(chain, priced));
    // The table is written by the online run, not at every start: what the answers
    // tell was put there when they arrived.
}

}  // namespace mardun

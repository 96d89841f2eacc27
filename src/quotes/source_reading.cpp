#include "quotes/source_reading.h"

#include <ctime>
#include <map>
#include <optional>
#include <unordered_map>

#include "core/config.h"
#include "core/data_file_name.h"
#include "core/depot_store.h"
#include "core/log.h"
#include "core/program_dir.h"
#include "platform/cp850.h"
#include "platform/files.h"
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
    SourceAnswer a;
    a.why = "keine Einzelantworten";
    return a;
}

namespace {

constexpr const char* kOlderThanHeld = "älter als der gespeicherte Kurs";

std::string Label(const QuoteSource& source, const SourceRequest& request) {
    return "Kurse " + std::string(source.name) + " " + request.key +
           (request.exchange.empty() ? "" : "@" + request.exchange);
}

// Fills an empty cell of a holding's row with what the service told.
void FillTable(SecuritiesTable& table, const TAktie& a, const SecurityIds& ids) {
    int row = a.WKN.empty() ? -1 : table.FindWkn(a.WKN);
    if (row < 0 && !ids.isin.empty()) {
        // A security the table knows only by ISIN (from a broker's statement) gets
        // the WKN of the holding that was priced by it.
        row = table.FindIsin(ids.isin);
        if (row >= 0 && table.Get(row, kColumnWkn).empty() && !a.WKN.empty()) {
            table.Set(row, kColumnWkn, a.WKN);
        }
    }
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
    bool any = false;
    for (const std::int32_t lfd : request.holdings) {
        const int pos = PositionOf(lfd);
        if (pos == 0) continue;
        TAktie& a = Holding(pos);
        // A quote older than the one the holding has would turn its price back.
        if (a.Kursdatum != 0 && answer.quote.kursdatum < a.Kursdatum) continue;
        ApplyChartQuote(pos, answer.quote);
        if (!answer.quote.currency.empty() &&
            UpperCp850(a.Waehrung) != UpperCp850(answer.quote.currency)) {
            WriteLog(Label(source, request) + " notiert in " + PrintableId(answer.quote.currency) +
                     ", Waehrung des Werts: " + a.Waehrung);
        }
        FillTable(table, a, answer.ids);
        priced.insert(lfd);
        any = true;
    }
    if (!any) {
        answer.verdict = AnswerVerdict::kBad;
        answer.why = kOlderThanHeld;
    }
    return answer;
}

bool ApplyReferenceRates(const std::set<std::int32_t>& priced) {
    bool foreign = false;
    for (int i = 1; i <= HoldingCount(); ++i) {
        foreign |= priced.count(Holding(i).LfdNr) != 0 && Holding(i).Waehrung != "EUR";
    }
    if (!foreign) return true;
    const std::string path = ProgramDir() + std::string(kReferenceRatesFile);
    std::string body;
    if (const int rc = ReadFileBytes(path, body, "ReadEcbKurse", std::size_t{8} << 20); rc != 0) {
        WriteLog(path + " " + ErrorLogText("ReadEcbKurse", rc));
        return false;
    }
    const std::optional<std::map<std::string, long double>> rates = ParseEcbRates(body);
    if (!rates) {
        WriteLog("ReadEcbKurse: " + path + " ist keine Kursliste");
        return false;
    }
    std::set<std::string> missing;
    for (int i = 1; i <= HoldingCount(); ++i) {
        TAktie& a = Holding(i);
        if (a.Waehrung == "EUR" || priced.count(a.LfdNr) == 0) continue;
        const auto it = rates->find(a.Waehrung);
        if (it == rates->end() || !AnswerRateOk(it->second)) {
            missing.insert(a.Waehrung);
            continue;
        }
        // 1 EUR = rate units, so one unit is worth 1 / rate euros.
        a.Faktor = 1.0L / it->second;
    }
    for (const std::string& currency : missing) {
        WriteLog("ReadEcbKurse: " + PrintableId(currency) + " fehlt in " + path);
    }
    return true;
}

void ReadChainAnswers(const std::vector<const QuoteSource*>& chain) {
    NumberHoldingsUniquely();
    const SecuritiesFile file = ReadSecurities();
    SecuritiesTable table = file.table;
    std::set<std::int32_t> pending;
    for (int i = 1; i <= HoldingCount(); ++i) pending.insert(Holding(i).LfdNr);
    std::set<std::int32_t> priced;
    const std::int64_t now = std::time(nullptr);
    for (const QuoteSource* source : chain) {
        if (source->key == QuoteKey::kListings) continue;  // read by the caller
        std::vector<std::int32_t> passed_on;
        const std::string dir = ProgramDir() + SourceAnswerDir(*source);
        for (const SourceRequest& request : SourceRequests(*source, pending, table, passed_on)) {
            std::string body;
            if (ReadFileBytes(dir + request.file, body, "ReadKurse", kAnswerFileLimit) != 0) {
                continue;
            }
            std::set<std::int32_t> took;
            const SourceAnswer answer = ApplySourceAnswer(*source, body, request, table, now, took);
            // An answer older than the holding's quote is what an earlier run left
            // behind; the rest was not what the download should have brought.
            if (answer.verdict != AnswerVerdict::kQuote && answer.why != kOlderThanHeld) {
                WriteLog(Label(*source, request) + ": " + Cp(answer.why));
            }
            for (const std::int32_t lfd : took) pending.erase(lfd);
            priced.insert(took.begin(), took.end());
            if (Config.KurseLoeschen) EraseFile(dir + request.file);
        }
    }
    ApplyReferenceRates(priced);
    // The table is written by the online run, not at every start: what the answers
    // tell was put there when they arrived.
}

}  // namespace mardun

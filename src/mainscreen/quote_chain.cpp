/*
 * Asks the quote sources one after another for the holdings that still lack a new price, then
 * fetches reference rates, and turns the result into lines for the screen and the log. A stage
 * writes a script into the run's own download directory, runs it, reads back a status per file,
 * and moves good files into place before or while their quotes reach the holdings in memory.
 * ChainRun carries what the stages share: the pending holdings, the securities table and the
 * caller's outcome. Holdings are tracked by LfdNr, so the numbers must be unique before the first
 * snapshot. A stage that returns false was ended by a signal, and no further stage starts after
 * it.
 */
#include "mainscreen/quote_chain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <set>
#include <tuple>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/history.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/program_dir.h"
#include "core/quote_sources.h"
#include "core/securities.h"
#include "core/source_requests.h"
#include "links/download_run.h"
#include "links/wget_cmd.h"
#include "platform/cp850.h"
#include "platform/files.h"
#include "quotes/read_quotes.h"
#include "quotes/source_answer.h"
#include "quotes/source_reading.h"

namespace mardun {
namespace {

// What a holding's quote was before the readers ran: a holding whose price, previous
// close or quote time differs afterwards got a new price, whichever source brought it.
using QuoteState = std::tuple<long double, long double, std::uint32_t>;

QuoteState StateOf(const TAktie& a) {
    return {a.Kurs, a.Vortag, a.Kursdatum};
}

// Keyed by LfdNr rather than by position, because the list reader may reorder the holdings between
// two snapshots. Holdings sharing a number would share one entry.
std::map<std::int32_t, QuoteState> Snapshot() {
    std::map<std::int32_t, QuoteState> states;
    for (int i = 1; i <= HoldingCount(); ++i) states[Holding(i).LfdNr] = StateOf(Holding(i));
    return states;
}

// The holdings whose quote differs from before.
std::set<std::int32_t> Renewed(const std::map<std::int32_t, QuoteState>& before) {
    std::set<std::int32_t> renewed;
    for (int i = 1; i <= HoldingCount(); ++i) {
        const auto it = before.find(Holding(i).LfdNr);
        // The comparison is exact, and a holding missing from the earlier snapshot counts as
        // renewed. A source that delivers the same price, previous close and quote time again
        // therefore leaves its holding out of the result.
        if (it == before.end() || it->second != StateOf(Holding(i))) {
            renewed.insert(Holding(i).LfdNr);
        }
    }
    return renewed;
}

// Writes a stage's script into the download directory, a file nobody else can have
// put there (the directory is the run's own; O_EXCL anyway).
bool WriteScript(const std::string& path, const std::string& text) {
    // O_EXCL makes an existing path an error, so a script name can be used once per directory.
    // That is why the scripts carry the name of their stage.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        WriteLog(ErrorLogText("Kursabruf " + path, errno));
        return false;
    }
    // A script cut short is reported as a failure, so RunStage does not run half of it.
    const int err = WriteAll(fd, text);
    ::close(fd);
    if (err != 0) WriteLog(ErrorLogText("Kursabruf " + path, err));
    return err == 0;
}

// The state of one run. Call Source for the sources in chain order, then Rates, which needs to
// know what the sources priced, and SaveTable last. The directory and the outcome are held by
// reference and must outlive the object.
class ChainRun {
  public:
    ChainRun(const DownloadDir& dir, ChainOutcome& outcome)
        : dir_(dir), outcome_(outcome), securities_(ReadSecurities()), now_(std::time(nullptr)) {
        // At the start each holding is pending; the sources remove numbers from the set and
        // nothing adds them back.
        for (int i = 1; i <= HoldingCount(); ++i) pending_.insert(Holding(i).LfdNr);
    }

    // False when the run ended early (a signal, or nothing to download into).
    bool Source(const QuoteSource& source) {
        // The tally is added before the early return, so a source with nothing left to do still
        // gets its line in the account. The reference stays valid because no other tally is added
        // while this source runs.
        SourceTally& tally = outcome_.sources.emplace_back();
        tally.name = std::string(source.name);
        if (pending_.empty()) return true;
        return source.key == QuoteKey::kListings ? ListSource(tally) : PerSecurity(source, tally);
    }

    // Fetches the reference rates and applies them to the holdings. False only when a signal ended
    // the stage; a rate file that fails to arrive is logged and does not stop the run.
    bool Rates() {
        const std::vector<const QuoteSource*> chain = ActiveQuoteChain();
        bool per_security = false;
        for (const QuoteSource* source : chain) per_security |= source->key != QuoteKey::kListings;
        // A chain made up of list sources alone needs no reference rates here.
        if (!per_security) return true;
        const std::set<std::int32_t>* only = ReferenceRateHoldings(chain, by_sources_);
        bool foreign = false;
        for (int i = 1; i <= HoldingCount(); ++i) {
            const TAktie& a = Holding(i);
            // A null set means no restriction. Otherwise a foreign holding outside the set does
            // not cause a download: with one USD holding that is not in the set, foreign stays
            // false and nothing is fetched.
            foreign |= a.Waehrung != "EUR" && (only == nullptr || only->count(a.LfdNr) != 0);
        }
        if (!foreign) return true;
        const std::string stage = dir_.Path() + "rates/";
        if (::mkdir(stage.c_str(), 0700) != 0 || !PrepareAnswerDir("Kurse/")) return true;
        if (!RunStage(stage, "ecb", RatesStageScript(stage))) return false;
        const auto statuses = DownloadStatuses(stage);
        ++outcome_.requests;
        // The file is moved only after a download with status 0, so a failure leaves the rates of
        // an earlier run where they are.
        if (const auto it = statuses.find("ecb.xml"); it != statuses.end() && it->second == 0) {
            MoveIntoPlace(stage + "ecb.xml", std::string(kReferenceRatesFile));
        } else if (it != statuses.end()) {
            WriteLog("Kurse Referenzkurse: " + DownloadFailureWord(it->second, false));
        }
        // The whole rate history, asked for once while a currency has no kept rates.
        const std::string full(kEcbHistoryFile);
        if (const auto it = statuses.find(full); it != statuses.end()) {
            ++outcome_.requests;
            if (it->second == 0) {
                MoveIntoPlace(stage + full, "Kurse/" + full);
            } else {
                WriteLog("Kurse Referenzkurse (alle Tage): " +
                         DownloadFailureWord(it->second, false));
            }
        }
        // Reached after a failed download too, not just when a new file came in.
        ApplyReferenceRates(only);
        return true;
    }

    void SaveTable() { SaveSecurities(securities_); }

  private:
    // Runs one stage's script; false when a signal ended it.
    bool RunStage(const std::string& stage, const std::string& name, const std::string& script) {
        const std::string path = stage + "abruf-" + name + ".sh";
        // True although nothing ran, because false is reserved for a signal. The stage then adds
        // no answers, and the chain goes on with the next source.
        if (!WriteScript(path, script)) return true;
        const ScriptRun run = RunDownloadScript(path);
        // Only a signal matters here; whether the single downloads succeeded is read from their
        // statuses afterwards.
        if (run.signal != 0) {
            outcome_.signal = run.signal;
            return false;
        }
        return true;
    }

    // Downloads the list files, reads them and strikes the renewed holdings off the pending set.
    // Files that arrived before a signal are still moved into place, but their quotes are not read
    // in this run.
    bool ListSource(SourceTally& tally) {
        const std::string stage = dir_.Path() + "CSV/";
        if (::mkdir(stage.c_str(), 0700) != 0) return true;
        const bool finished = RunStage(stage, "csv", ListStageScript(stage));
        for (const auto& [file, status] : DownloadStatuses(stage)) {
            ++tally.asked;
            if (status == 0) {
                MoveIntoPlace(stage + file, file);
                continue;
            }
            // A failed list must not be read once more from the last run's file.
            EraseFile(ProgramDir() + file);
            ++tally.failed[DownloadFailureWord(status, false)];
            WriteLog("Kurse CSV " + file + ": " + Cp(DownloadFailureWord(status, false)));
        }
        outcome_.requests += tally.asked;
        if (!finished) return false;
        // Taken right before the reader runs, so the difference is what these lists changed. A
        // list that repeats the quote a holding already has leaves that holding pending for the
        // next source.
        const auto before = Snapshot();
        const std::vector<TAktie> order = Holdings;
        ReadListQuotes();
        const std::set<std::int32_t> renewed = Renewed(before);
        // The list reader sorts; the holdings go back to the order they had, with
        // their new values.
        std::map<std::int32_t, TAktie> now;
        for (const TAktie& a : Holdings) now[a.LfdNr] = a;
        // With the order 3, 1, 2 and a reader that leaves 1, 2, 3, the result is 3, 1, 2 again
        // with the new values. This relies on unique numbers: a number missing from the map would
        // yield an empty record.
        Holdings = order;
        for (TAktie& a : Holdings) a = now[a.LfdNr];
        for (const std::int32_t lfd : renewed) {
            // A holding that an earlier source has already priced is no longer pending and is not
            // counted a second time.
            if (pending_.erase(lfd) != 0) ++tally.priced;
        }
        return true;
    }

    // Sends one request per answer file and judges each answer by itself, so a bad one does not
    // spoil the others. False when a signal ended the script, but only after the finished answers
    // have been looked through.
    bool PerSecurity(const QuoteSource& source, SourceTally& tally) {
        std::vector<std::int32_t> passed_on;
        const std::vector<SourceRequest> requests =
            SourceRequests(source, pending_, securities_.table, passed_on);
        if (requests.empty()) return true;
        const std::string answer_dir = SourceAnswerDir(source);
        // Checked before the download: without a directory to keep the answers in, the source is
        // not asked at all and the tally shows why.
        if (!PrepareAnswerDir(answer_dir)) {
            ++tally.failed[Cp("Verzeichnis »") + answer_dir + Cp("« unbrauchbar")];
            return true;
        }
        const std::string sub = std::string(source.name) + "/";
        if (::mkdir((dir_.Path() + sub).c_str(), 0700) != 0) return true;
        const bool finished =
            RunStage(dir_.Path(), tally.name, SourceStageScript(dir_.Path(), source, requests));
        const auto statuses = DownloadStatuses(dir_.Path());
        for (const SourceRequest& r : requests) {
            // These sources share the run's root directory as their stage, so the subdirectory in
            // the key keeps equal file names of two sources apart.
            const auto it = statuses.find(sub + r.file);
            if (it == statuses.end()) continue;  // not asked: after a refusal, or a signal
            ++tally.asked;
            ++outcome_.requests;
            const std::string path = dir_.Path() + sub + r.file;
            const std::string label = "Kurse " + std::string(source.name) + " " + r.key + ": ";
            std::string body;
            // The body is read even when the download failed, because its text tells a refusal
            // from other failures. An unreadable file counts as bad only after a successful
            // download; otherwise the download's own status decides.
            if (const int rc = ReadFileBytes(path, body, "Kursabruf", kAnswerFileLimit); rc != 0) {
                body.clear();
                if (it->second == 0) {
                    ++tally.bad;
                    WriteLog(label + ErrorLogText("Antwort", rc));
                    continue;
                }
            }
            if (it->second != 0) {
                const bool refused = IsRefusalText(body);
                tally.refused |= refused;
                const std::string word = DownloadFailureWord(it->second, refused);
                // A refusal is kept as a flag and not counted. Status 8, wget's code for an error
                // reply from the server, counts as an unknown security, and the rest is counted
                // under its failure word.
                if (refused) {
                } else if (it->second == 8) {
                    ++tally.unknown;
                } else {
                    ++tally.failed[Cp(word)];
                }
                WriteLog(label + Cp(word));
                continue;
            }
            if (!finished) {
                // Ended by a signal: a complete good answer is kept for the next start.
                if (ReadSourceAnswer(source, body, now_).verdict == AnswerVerdict::kQuote) {
                    MoveIntoPlace(path, answer_dir + r.file);
                }
                continue;
            }
            std::set<std::int32_t> took;
            const SourceAnswer answer =
                ApplySourceAnswer(source, body, r, securities_.table, now_, took);
            switch (answer.verdict) {
                case AnswerVerdict::kQuote:
                    MoveIntoPlace(path, answer_dir + r.file);
                    for (const std::int32_t lfd : took) {
                        pending_.erase(lfd);
                        by_sources_.insert(lfd);
                    }
                    // Counts holdings, while asked counts requests. One answer that serves two
                    // holdings adds 1 to asked and 2 to priced.
                    tally.priced += static_cast<int>(took.size());
                    break;
                case AnswerVerdict::kUnknown:
                    ++tally.unknown;
                    WriteLog(label + Cp("unbekannt (") + Cp(answer.why) + ")");
                    break;
                case AnswerVerdict::kRefused:
                    tally.refused = true;
                    WriteLog(label + "abgewiesen");
                    break;
                case AnswerVerdict::kBad:
                    ++tally.bad;
                    // An answer older than the quote already held still counts as bad, but is not
                    // worth a log line.
                    if (answer.why != kOlderThanHeld) {
                        WriteLog(label + Cp("keine brauchbare Antwort: ") + Cp(answer.why));
                    }
                    break;
            }
        }
        if (tally.refused) {
            WriteLog("Kurse " + std::string(source.name) +
                     Cp(": abgewiesen, in diesem Lauf nicht mehr gefragt"));
        }
        return finished;
    }

    const DownloadDir& dir_;
    ChainOutcome& outcome_;
    // Read once at construction and shared by the per-security sources; SaveTable hands it back
    // for saving at the end of the run.
    SecuritiesFile securities_;
    // Fixed at construction, so the answers of a long run are judged against one and the same
    // time.
    std::int64_t now_;
    // LfdNr of the holdings still without a new price; once it is empty, the remaining sources
    // return at once.
    std::set<std::int32_t> pending_;
    std::set<std::int32_t> by_sources_;  // priced by a source that quotes in its currency
};

std::string Count(int n) {
    return IntText(n);
}

}  // namespace

ChainOutcome RunQuoteChain() {
    ChainOutcome outcome;
    if (!PrepareAnswerDir("Kurse/")) {
        outcome.error = Cp("»Kurse« ist kein Verzeichnis (siehe Mardun.Log)");
        return outcome;
    }
    const DownloadDir dir;
    if (!dir.Ok()) {
        outcome.error = Cp("Kein Download-Verzeichnis (siehe Mardun.Log)");
        return outcome;
    }
    // Must come before the first snapshot and before ChainRun fills its pending set, since both
    // would merge holdings with equal numbers.
    NumberHoldingsUniquely();
    outcome.ran = true;
    const auto before = Snapshot();
    // Every price the run applies, from whichever source, adds its day to the history.
    const AppliedPriceDays applied;
    ChainRun run(dir, outcome);
    bool finished = true;
    for (const QuoteSource* source : ActiveQuoteChain()) {
        // The assignment is intended: it keeps the result for the steps below. Sources after the
        // break get no tally.
        if (!(finished = run.Source(*source))) break;
    }
    if (finished) finished = run.Rates();
    // Done after a signal as well, so that what the completed stages brought is not lost.
    run.SaveTable();
    applied.Record();
    // After a signal renewed stays 0 and kept stays empty even if prices were applied; callers
    // must look at signal before they trust these counts.
    if (!finished) return outcome;

    // Measured against the state before the first source. A holding whose source repeated its old
    // quote is in that source's priced count but ends up in kept, so the priced counts can add up
    // to more than renewed.
    const std::set<std::int32_t> renewed = Renewed(before);
    for (int i = 1; i <= HoldingCount(); ++i) {
        if (renewed.count(Holding(i).LfdNr) != 0) {
            ++outcome.renewed;
        } else {
            outcome.kept.push_back(HoldingLabel(i));
        }
    }
    return outcome;
}

// The order of the lines is fixed: the counts first, then one line per source, then the names.
// LogOutcome picks its lines by that position.
std::vector<std::string> OutcomeLines(const ChainOutcome& outcome, std::size_t max_names) {
    std::vector<std::string> lines;
    if (!outcome.ran) {
        lines.push_back(outcome.error);
        return lines;
    }
    lines.push_back(Cp("Neue Kurse: ") + Count(outcome.renewed) + Cp("   Alte Kurse: ") +
                    Count(static_cast<int>(outcome.kept.size())) + Cp("   Abrufe: ") +
                    Count(outcome.requests));
    for (const SourceTally& t : outcome.sources) {
        std::string line = t.name + ": " + Count(t.priced) + " Kurse";
        if (t.unknown > 0) line += ", " + Count(t.unknown) + " unbekannt";
        if (t.bad > 0) line += ", " + Count(t.bad) + " unbrauchbar";
        for (const auto& [word, n] : t.failed) line += ", " + Count(n) + " " + word;
        if (t.refused) line += ", abgewiesen";
        lines.push_back(line);
    }
    if (!outcome.kept.empty()) {
        lines.push_back("Ohne neuen Kurs:");
        // With 12 holdings left and max_names 10, ten names are listed and the last line counts
        // the other 2.
        const std::size_t shown = std::min(outcome.kept.size(), max_names);
        for (std::size_t k = 0; k < shown; ++k) lines.push_back("  " + outcome.kept[k]);
        if (outcome.kept.size() > shown) {
            lines.push_back(Cp("  ... und ") +
                            Count(static_cast<int>(outcome.kept.size() - shown)) +
                            Cp(" weitere (siehe Mardun.Log)"));
        }
    }
    return lines;
}

void LogOutcome(const ChainOutcome& outcome) {
    if (!outcome.ran) {
        WriteLog("Online: " + outcome.error);
        return;
    }
    WriteLog("Online: " + Count(outcome.renewed) + " neue Kurse, " +
             Count(static_cast<int>(outcome.kept.size())) + " alte Kurse");
    const std::vector<std::string> lines = OutcomeLines(outcome, 0);
    for (std::size_t k = 1; k <= outcome.sources.size() && k < lines.size(); ++k) {
        WriteLog("Online: " + lines[k]);
    }
    for (const std::string& name : outcome.kept) WriteLog("Online: alter Kurs: " + name);
}

}  // namespace mardun

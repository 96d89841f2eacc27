#include "core/depot_store.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/log.h"
#include "core/number_text.h"
#include "core/program_dir.h"
#include "platform/cp850.h"
#include "platform/fatal_error.h"
#include "platform/files.h"

namespace mardun {

std::vector<TAktie> Holdings;
int CurrentDepot = 1;

namespace {

std::array<std::string, kDepotCount> g_depot_names;
int g_load_sequence = 0;  // numbers LfdNr while all depots are loaded
SaveFailureHandler g_save_failure_handler = nullptr;
bool g_depot_unsaved = false;
bool g_names_unsaved = false;

// "Depot.Dat" may be far larger than any outside file; the limit only keeps a
// runaway file from taking all memory.
constexpr std::size_t kDepotFileLimit = std::size_t{1} << 30;

// Writes bytes to path by the atomic road; 0 or the system error.
int TryWrite(const std::string& path, const char* operation, const std::string& bytes,
             const std::string& temp_path = {}) {
    try {
        AtomicFile file(path, operation, temp_path);
        file.Write(bytes);
        file.Commit();
    } catch (const FatalError& e) {
        return e.ErrorNumber();
    }
    return 0;
}

// Runs try_write until it succeeds or the handler gives up; without a handler a
// failure is fatal.
template <typename TryFn>
bool WriteOrAsk(TryFn&& try_write, const std::string& path, const char* operation, bool& unsaved) {
    for (;;) {
        const int err = try_write();
        if (err == 0) {
            unsaved = false;
            return true;
        }
        unsaved = true;
        if (g_save_failure_handler == nullptr) throw FatalError(operation, path, err);
        if (!g_save_failure_handler(path, err)) return false;
    }
}

// The holdings of each listing (Symbol and Waehrung), in list order, for the
// once-per-listing test: without it every test was a pass over the whole list, and a
// writer's loop over the list cost its square. Built on the first test after
// ClearMarks or a load, and built again whenever the list no longer fits it (another
// length, or a holding found at a place the index gives another listing).
struct ListingIndex {
    std::unordered_map<std::string, std::vector<int>> groups;
    std::size_t count = 0;
    bool valid = false;
};
ListingIndex g_listings;

// The length first, so that no Symbol and Waehrung pair spells another's key.
std::string ListingKey(const TAktie& a) {
    std::string key(1, static_cast<char>(a.Symbol.size()));
    key += a.Symbol;
    key += a.Waehrung;
    return key;
}

void BuildListingIndex() {
    g_listings.groups.clear();
    for (int i = 1; i <= HoldingCount(); ++i) {
        if (!Holding(i).Symbol.empty()) g_listings.groups[ListingKey(Holding(i))].push_back(i);
    }
    g_listings.count = Holdings.size();
    g_listings.valid = true;
}

// The places of pos's listing, or nullptr when the index does not fit the list.
const std::vector<int>* ListingOf(int pos, const std::string& key) {
    if (!g_listings.valid || g_listings.count != Holdings.size()) return nullptr;
    const auto found = g_listings.groups.find(key);
    if (found == g_listings.groups.end()) return nullptr;
    const std::vector<int>& group = found->second;
    return std::binary_search(group.begin(), group.end(), pos) ? &group : nullptr;
}

constexpr std::size_t kNameRecordSize = 41;
constexpr std::size_t kNameLimit = 40;

std::string DepotPath(const char* name) {
    return ProgramDir() + name;
}

// Calls fn for every whole record of the bytes. A tail shorter than a record is
// logged and dropped: the records before it are intact and worth keeping.
template <typename Fn>
void ForEachRecord(const std::string& bytes, const std::string& path, Fn&& fn) {
    if (bytes.size() % kAktieSize != 0) {
        WriteLog(path + " " + IntText(static_cast<std::int64_t>(bytes.size())) +
                 " Bytes: kein Vielfaches von 205, " +
                 IntText(static_cast<std::int64_t>(bytes.size() % kAktieSize)) +
                 " Bytes am Ende ignoriert");
    }
    for (TAktie& a : DecodeRecords(bytes)) fn(std::move(a));
}

void AppendImage(std::string& out, const TAktie& a) {
    const AktieImage image = a.Encode();
    out.append(reinterpret_cast<const char*>(image.data()), image.size());
}

// Depot field of a raw record, without decoding the rest.
std::int32_t DepotOfImage(const std::string& bytes, std::size_t record) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + record * kAktieSize + 201;
    return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                     std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
}

// The records of depot d (0: all) as a load gives them to the list.
std::vector<TAktie> RecordsOfDepot(const std::string& bytes, const std::string& path, int depot) {
    std::vector<TAktie> out;
    out.reserve(bytes.size() / kAktieSize);
    ForEachRecord(bytes, path, [depot, &out](TAktie a) {
        if (depot != 0 && a.Depot != depot) return;
        a.Markiert = false;
        if (a.Faktor.value() == 0) a.Faktor = 1.0L;
        out.push_back(std::move(a));
    });
    return out;
}

}  // namespace

std::vector<TAktie> DecodeRecords(std::string_view bytes) {
    const std::size_t whole = bytes.size() / kAktieSize;
    std::vector<TAktie> out;
    out.reserve(whole);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    for (std::size_t i = 0; i < whole; ++i) {
        out.push_back(TAktie::Decode(
            std::span<const std::uint8_t, kAktieSize>(data + i * kAktieSize, kAktieSize)));
    }
    return out;
}

int AppendHolding(const TAktie& holding) {
    Holdings.push_back(holding);
    return HoldingCount();
}

void EraseHolding(int pos) {
    Holdings.erase(Holdings.begin() + (pos - 1));
}

std::string& DepotName(int d) {
    return g_depot_names[static_cast<std::size_t>(d - 1)];
}

bool DepotExists(int d) {
    return d >= 1 && d <= kDepotCount && !DepotName(d).empty();
}

void KeepOnlyDepot(int depot) {
    std::erase_if(Holdings, [depot](const TAktie& a) { return a.Depot != depot; });
    CurrentDepot = depot;
    g_listings.valid = false;
}

void ReadAktien(int depot) {
    CurrentDepot = depot;
    Holdings.clear();
    g_listings.valid = false;
    if (depot == 0) g_load_sequence = 0;

    const std::string path = DepotPath(kDepotFile);
    std::string bytes;
    if (int err = ReadFileBytes(path, bytes, "ReadAktien", kDepotFileLimit); err != 0) {
        WriteLog(ErrorLogText("ReadAktien", err));
        // Only a missing file means an empty list: a depot file that is there but
        // cannot be read must not be replaced by an empty one at the next save.
        if (err != ENOENT) throw FatalError("ReadAktien", path, err);
        return;
    }
    Holdings = RecordsOfDepot(bytes, path, depot);
    if (depot == 0) {
        for (TAktie& a : Holdings) a.LfdNr = g_load_sequence++;
    }
}

std::vector<TAktie> ReadDepotRecords(int depot) {
    const std::string path = DepotPath(kDepotFile);
    std::string bytes;
    if (int err = ReadFileBytes(path, bytes, "ReadDepotRecords"); err != 0) {
        // No file yet is no depot yet, nothing to report.
        if (err != ENOENT) WriteLog(ErrorLogText("ReadDepotRecords", err));
        return {};
    }
    return RecordsOfDepot(bytes, path, depot);
}

int TrySaveDepot() {
    const std::string path = DepotPath(kDepotFile);
    std::string old_bytes;
    std::string out;
    if (CurrentDepot != 0) {
        // A missing file only means there is nothing of other depots to keep; one that
        // is there and cannot be read would lose them.
        if (const int err = ReadFileBytes(path, old_bytes, "SaveDepot", kDepotFileLimit);
            err != 0 && err != ENOENT) {
            throw FatalError("SaveDepot", path, err);
        }
        const std::size_t whole = old_bytes.size() / kAktieSize;
        out.reserve(old_bytes.size() + Holdings.size() * kAktieSize);
        for (std::size_t i = 0; i < whole; ++i) {
            if (DepotOfImage(old_bytes, i) != CurrentDepot) {
                out.append(old_bytes, i * kAktieSize, kAktieSize);
            }
        }
    } else {
        out.reserve(Holdings.size() * kAktieSize);
    }
    for (const TAktie& a : Holdings) {
        if (a.Status & (1u << kStatusDeleted)) continue;
        AppendImage(out, a);
    }
    return TryWrite(path, "SaveDepot", out, DepotPath(kDepotTempFile));
}

bool SaveDepot() {
    return WriteOrAsk(TrySaveDepot, DepotPath(kDepotFile), "SaveDepot", g_depot_unsaved);
}

void SetSaveFailureHandler(SaveFailureHandler handler) {
    g_save_failure_handler = handler;
}

bool UnsavedChanges() {
    return g_depot_unsaved || g_names_unsaved;
}

std::string DepotFilePath() {
    return DepotPath(kDepotFile);
}

std::string DepotNamesFilePath() {
    return DepotPath(kDepotNamesFile);
}

void ImportDepotFile(int depot, const std::string& path) {
    std::string bytes;
    if (ReadFileBytes(path, bytes, "ImportDepotFile") != 0) return;
    ForEachRecord(bytes, path, [depot](TAktie a) {
        a.Depot = depot;
        if (a.Faktor.value() == 0) a.Faktor = 1.0L;
        Holdings.push_back(std::move(a));
    });
}

void ReadDepotNames(bool create) {
    for (auto& n : g_depot_names) n.clear();
    const std::string path = DepotPath(kDepotNamesFile);
    std::string bytes;
    if (const int err = ReadFileBytes(path, bytes, "ReadDepotNames"); err != 0) {
        // A names file that is there but cannot be read is not overwritten.
        if (err != ENOENT) throw FatalError("ReadDepotNames", path, err);
        DepotName(1) = "Standard";
        // At start nothing is lost when it cannot be written: the names are in memory
        // and the next change of a name writes the file.
        if (create) {
            if (const int write_err = TryWriteDepotNames(); write_err != 0) {
                WriteLog(ErrorLogText("WriteDepotNames", write_err));
            }
        }
        return;
    }
    // Only the first nine records mean something; a short file leaves the rest empty.
    for (std::size_t i = 0; i < g_depot_names.size() && (i + 1) * kNameRecordSize <= bytes.size();
         ++i) {
        const std::size_t at = i * kNameRecordSize;
        const std::size_t len =
            std::min<std::size_t>(static_cast<unsigned char>(bytes[at]), kNameLimit);
        g_depot_names[i] = bytes.substr(at + 1, len);
    }
    if (DepotName(1).empty()) DepotName(1) = "Standard";
}

int TryWriteDepotNames() {
    std::string out;
    for (const auto& name : g_depot_names) {
        std::string record(kNameRecordSize, '\0');
        const std::size_t len = std::min(name.size(), kNameLimit);
        record[0] = static_cast<char>(len);
        record.replace(1, len, name, 0, len);
        out += record;
    }
    return TryWrite(DepotPath(kDepotNamesFile), "WriteDepotNames", out);
}

bool WriteDepotNames() {
    return WriteOrAsk(TryWriteDepotNames, DepotPath(kDepotNamesFile), "WriteDepotNames",
                      g_names_unsaved);
}

void SetStatus(int pos, int bit, bool on) {
    const std::uint32_t mask = 1u << bit;
    auto& status = Holding(pos).Status;
    status = on ? (status | mask) : (status & ~mask);
}

bool HasStatus(int pos, int bit) {
    return (Holding(pos).Status >> bit) & 1u;
}

namespace {

// The holdings of group up to its first marked one (which the test looks at) still
// belong to the listing key: nothing changed the list under the index.
bool GroupFits(const std::vector<int>& group, const TAktie& me) {
    for (const int i : group) {
        const TAktie& c = Holding(i);
        if (c.Symbol != me.Symbol || c.Waehrung != me.Waehrung) return false;
        if (c.Markiert) break;
    }
    return true;
}

}  // namespace

bool IsDuplicateQuote(int pos) {
    const TAktie& me = Holding(pos);
    if (me.Symbol.empty()) return false;
    const std::string key = ListingKey(me);
    const std::vector<int>* group = ListingOf(pos, key);
    if (group == nullptr || !GroupFits(*group, me)) {
        BuildListingIndex();
        group = ListingOf(pos, key);
    }
    // As a pass over the list does: mark the listing's holdings in order until one that
    // is marked already. After the first test of a listing that is its first holding,
    // so every later test costs one look.
    for (const int i : *group) {
        TAktie& c = Holding(i);
        if (c.Markiert) return true;
        c.Markiert = true;
    }
    return false;
}

void ClearMarks(bool value) {
    for (TAktie& a : Holdings) a.Markiert = value;
    g_listings.valid = false;  // every listing pass starts here: the list may have changed
}

void RecoverInterruptedSave() {
    const std::string dat = DepotPath(kDepotFile);
    const std::string tmp = DepotPath(kDepotTempFile);
    if (!FileExists(tmp)) return;
    if (FileExists(dat)) {
        ::unlink(tmp.c_str());
        return;
    }
    if (std::rename(tmp.c_str(), dat.c_str()) != 0)
        throw FatalError("RecoverInterruptedSave", tmp, errno);
    WriteLog(Cp("Depot.$$$ einer unterbrochenen Speicherung als Depot.Dat übernommen"));
}

void ResetDepotStore() {
    Holdings.clear();
    g_listings.valid = false;
    CurrentDepot = 1;
    g_load_sequence = 0;
    g_depot_unsaved = false;
    g_names_unsaved = false;
    for (auto& n : g_depot_names) n.clear();
}

}  // namespace mardun

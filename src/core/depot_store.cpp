#include "core/depot_store.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <span>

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

void ReadAktien(int depot) {
    CurrentDepot = depot;
    Holdings.clear();
    if (depot == 0) g_load_sequence = 0;

    const std::string path = DepotPath(kDepotFile);
    std::string bytes;
    if (int err = ReadFileBytes(path, bytes, "ReadAktien"); err != 0) {
        WriteLog(ErrorLogText("ReadAktien", err));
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

void SaveDepot() {
    const std::string path = DepotPath(kDepotFile);
    std::string old_bytes;
    std::string out;
    if (CurrentDepot != 0) {
        // A missing file only means there is nothing of other depots to keep.
        ReadFileBytes(path, old_bytes, "SaveDepot");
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
    AtomicFile file(path, "SaveDepot", DepotPath(kDepotTempFile));
    file.Write(out);
    file.Commit();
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

void ReadDepotNames() {
    for (auto& n : g_depot_names) n.clear();
    const std::string path = DepotPath(kDepotNamesFile);
    std::string bytes;
    if (ReadFileBytes(path, bytes, "ReadDepotNames") != 0) {
        DepotName(1) = "Standard";
        WriteDepotNames();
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

void WriteDepotNames() {
    std::string out;
    for (const auto& name : g_depot_names) {
        std::string record(kNameRecordSize, '\0');
        const std::size_t len = std::min(name.size(), kNameLimit);
        record[0] = static_cast<char>(len);
        record.replace(1, len, name, 0, len);
        out += record;
    }
    AtomicFile file(DepotPath(kDepotNamesFile), "WriteDepotNames");
    file.Write(out);
    file.Commit();
}

void SetStatus(int pos, int bit, bool on) {
    const std::uint32_t mask = 1u << bit;
    auto& status = Holding(pos).Status;
    status = on ? (status | mask) : (status & ~mask);
}

bool HasStatus(int pos, int bit) {
    return (Holding(pos).Status >> bit) & 1u;
}

bool IsDuplicateQuote(int pos) {
    const TAktie& me = Holding(pos);
    if (me.Symbol.empty()) return false;
    for (TAktie& c : Holdings) {
        if (c.Symbol.empty() || c.Symbol != me.Symbol || c.Waehrung != me.Waehrung) continue;
        if (c.Markiert) return true;
        c.Markiert = true;
    }
    return false;
}

void ClearMarks(bool value) {
    for (TAktie& a : Holdings) a.Markiert = value;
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
    CurrentDepot = 1;
    g_load_sequence = 0;
    for (auto& n : g_depot_names) n.clear();
}

}  // namespace mardun

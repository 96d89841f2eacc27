#include "core/depot_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/listings.h"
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
// True while the list is all depots exactly as "Depot.Dat" holds them after the last
// save: set by a save of all depots, cleared by a load and by every change of the list
// that the store sees (a holding changed in place is the caller's to save first).
bool g_list_as_saved = false;

// "Depot.Dat" may be far larger than any outside file; the limit only keeps a
// runaway file from taking all memory.
constexpr std::size_t kDepotFileLimit = std::size_t{1} << 30;

// Writes bytes to path by the atomic road, synced: the depot names are the user's own
// data. 0 or the system error; nothing is written when the file holds them already.
int TryWrite(const std::string& path, const char* operation, const std::string& bytes) {
    try {
        std::string old;
        if (ReadFileBytes(path, old, operation) == 0 && old == bytes) return 0;
    } catch (const FatalError&) {
        // A file that cannot be read is no match: it is replaced.
    }
    try {
        AtomicFile file(path, operation, {}, Durability::kSynced);
        file.Write(bytes);
        file.Commit();
    } catch (const FatalError& e) {
        return e.ErrorNumber();
    }
    return 0;
}

// Records per piece of a depot file read or written: enough to make the reads and
// writes cheap, little memory.
constexpr std::size_t kPieceSize = kAktieSize * 320;

// The pieces of a new "Depot.Dat" image go through here, compared with the file on
// disk on the way. As long as they match nothing is written; at the first piece that
// differs the temporary file is made, the matching part before it is copied from the
// old file, and from then on every piece is written. So a save that changes nothing
// costs a read of the file and no write, sync or rename, and the image is never held
// whole in memory.
class DepotImageWriter {
  public:
    DepotImageWriter(std::string path, std::string temp_path)
        : path_(std::move(path)), temp_(std::move(temp_path)) {
        old_fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        if (old_fd_ >= 0 && (::fstat(old_fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(old_fd_);
            old_fd_ = -1;
        }
        // Nothing to compare with (no file, or one that is no regular file): written
        // from the start, and a failure shows where it always did.
        if (old_fd_ < 0) {
            StartWriting();
        } else {
            old_size_ = static_cast<std::size_t>(st.st_size);
        }
    }
    ~DepotImageWriter() {
        if (old_fd_ >= 0) ::close(old_fd_);
    }
    DepotImageWriter(const DepotImageWriter&) = delete;
    DepotImageWriter& operator=(const DepotImageWriter&) = delete;

    void Put(std::string_view piece) {
        if (error_ != 0) return;
        if (!file_) {
            if (Matches(piece)) {
                done_ += piece.size();
                return;
            }
            StartWriting();
            if (error_ != 0) return;
        }
        try {
            file_->Write(piece);
        } catch (const FatalError& e) {
            Abandon(e.ErrorNumber());
        }
        done_ += piece.size();
    }

    // 0 when the file holds the image (written now, or already), else the system
    // error of the write that failed; the old file then stands.
    int Finish() {
        if (error_ == 0 && !file_) {
            if (done_ == old_size_) return 0;
            StartWriting();  // the new image is a shorter head of the old file
        }
        if (error_ != 0) return error_;
        try {
            file_->Commit();
        } catch (const FatalError& e) {
            Abandon(e.ErrorNumber());
        }
        return error_;
    }

  private:
    // True when the old file holds piece at the current offset. A read that fails
    // counts as a difference: the file is then written.
    bool Matches(std::string_view piece) {
        if (done_ + piece.size() > old_size_) return false;
        compare_.resize(piece.size());
        return ReadOld(done_, compare_.data(), piece.size()) == 0 &&
               std::memcmp(compare_.data(), piece.data(), piece.size()) == 0;
    }

    // Reads size bytes at offset of the old file: 0, or the errno (EIO when it ended).
    int ReadOld(std::size_t offset, char* buf, std::size_t size) const {
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n =
                ::pread(old_fd_, buf + got, size - got, static_cast<off_t>(offset + got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno;
            if (n == 0) return EIO;
            got += static_cast<std::size_t>(n);
        }
        return 0;
    }

    // The temporary file, with the part that matched so far copied from the old file.
    void StartWriting() {
        try {
            file_.emplace(path_, "SaveDepot", temp_, Durability::kSynced);
        } catch (const FatalError& e) {
            Abandon(e.ErrorNumber());
            return;
        }
        std::string buf;
        for (std::size_t at = 0; at < done_ && error_ == 0;) {
            buf.resize(std::min(kPieceSize, done_ - at));
            // What was read a moment ago cannot be read again: the file is not what
            // it was, and nothing may be saved on a guess of it.
            if (const int err = ReadOld(at, buf.data(), buf.size()); err != 0) {
                file_.reset();
                throw FatalError("SaveDepot", path_, err);
            }
            try {
                file_->Write(buf);
            } catch (const FatalError& e) {
                Abandon(e.ErrorNumber());
            }
            at += buf.size();
        }
    }

    // The temporary file goes (its writer removes it); the old file stands.
    void Abandon(int error_number) {
        error_ = error_number;
        file_.reset();
    }

    std::string path_;
    std::string temp_;
    int old_fd_ = -1;
    std::size_t old_size_ = 0;
    std::size_t done_ = 0;  // bytes of the image put so far
    int error_ = 0;
    std::string compare_;
    std::optional<AtomicFile> file_;
};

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

constexpr std::size_t kNameRecordSize = 41;
constexpr std::size_t kNameLimit = 40;

std::string DepotPath(const char* name) {
    return ProgramDir() + name;
}

// Logs a depot file whose size is not a multiple of the record: the records before the
// tail are intact and worth keeping.
void LogShortTail(const std::string& path, std::size_t size) {
    if (size % kAktieSize == 0) return;
    WriteLog(path + " " + IntText(static_cast<std::int64_t>(size)) +
             " Bytes: kein Vielfaches von 205, " +
             IntText(static_cast<std::int64_t>(size % kAktieSize)) + " Bytes am Ende ignoriert");
}

// Calls fn for every whole record of the bytes. A tail shorter than a record is
// logged and dropped: the records before it are intact and worth keeping.
template <typename Fn>
void ForEachRecord(const std::string& bytes, const std::string& path, Fn&& fn) {
    LogShortTail(path, bytes.size());
    for (TAktie& a : DecodeRecords(bytes)) fn(std::move(a));
}

void AppendImage(std::string& out, const TAktie& a) {
    const AktieImage image = a.Encode();
    out.append(reinterpret_cast<const char*>(image.data()), image.size());
}

// Depot field of a raw record, without decoding the rest.
std::int32_t DepotOfImage(const std::uint8_t* p) {
    p += 201;
    return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                     std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
}

// A record as a load gives it to the list.
void AsLoaded(TAktie& a) {
    a.Markiert = false;
    if (a.Faktor.value() == 0) a.Faktor = 1.0L;
}

// Appends the records of depot d (0: all) of "Depot.Dat" to out as a load gives them.
// The file is decoded piece by piece: a large depot is never held both as bytes and
// as records. Returns 0 or the errno of the failed open.
int AppendRecordsOfDepot(const std::string& path, const char* operation, int depot,
                         std::vector<TAktie>& out) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // Room for every record: what a depot of fewer leaves unused is never touched and
    // costs no memory.
    if (!ec && size <= kDepotFileLimit) out.reserve(out.size() + size / kAktieSize);
    std::size_t total = 0;
    const int err = ReadFileInBlocks(
        path, kPieceSize,
        [&](std::string_view piece) {
            total += piece.size();
            const auto* data = reinterpret_cast<const std::uint8_t*>(piece.data());
            for (std::size_t at = 0; at + kAktieSize <= piece.size(); at += kAktieSize) {
                if (depot != 0 && DepotOfImage(data + at) != depot) continue;
                out.push_back(TAktie::Decode(
                    std::span<const std::uint8_t, kAktieSize>(data + at, kAktieSize)));
                AsLoaded(out.back());
            }
        },
        operation, kDepotFileLimit);
    if (err == 0) LogShortTail(path, total);
    return err;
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
    g_list_as_saved = false;
    Holdings.push_back(holding);
    return HoldingCount();
}

void EraseHolding(int pos) {
    g_list_as_saved = false;
    Holdings.erase(Holdings.begin() + (pos - 1));
}

std::string& DepotName(int d) {
    return g_depot_names[static_cast<std::size_t>(d - 1)];
}

bool DepotExists(int d) {
    return d >= 1 && d <= kDepotCount && !DepotName(d).empty();
}

void KeepOnlyDepot(int depot) {
    g_list_as_saved = false;
    std::erase_if(Holdings, [depot](const TAktie& a) { return a.Depot != depot; });
    CurrentDepot = depot;
    ForgetListings();
}

void ReadAktien(int depot) {
    g_list_as_saved = false;
    CurrentDepot = depot;
    Holdings.clear();
    ForgetListings();
    if (depot == 0) g_load_sequence = 0;

    const std::string path = DepotPath(kDepotFile);
    if (int err = AppendRecordsOfDepot(path, "ReadAktien", depot, Holdings); err != 0) {
        WriteLog(ErrorLogText("ReadAktien", err));
        // Only a missing file means an empty list: a depot file that is there but
        // cannot be read must not be replaced by an empty one at the next save.
        if (err != ENOENT) throw FatalError("ReadAktien", path, err);
        return;
    }
    if (depot == 0) {
        for (TAktie& a : Holdings) a.LfdNr = g_load_sequence++;
    }
}

std::vector<TAktie> ReadDepotRecords(int depot) {
    std::vector<TAktie> out;
    if (int err = AppendRecordsOfDepot(DepotPath(kDepotFile), "ReadDepotRecords", depot, out);
        err != 0) {
        // No file yet is no depot yet, nothing to report.
        if (err != ENOENT) WriteLog(ErrorLogText("ReadDepotRecords", err));
        return {};
    }
    return out;
}

void ReadAktienFromSave(int depot) {
    if (!g_list_as_saved) {
        ReadAktien(depot);
        return;
    }
    KeepOnlyDepotAsSaved(depot);
}

std::vector<TAktie> SetAsideForDepot(int depot) {
    std::vector<TAktie> all = Holdings;
    KeepOnlyDepotAsSaved(depot);
    return all;
}

void PutBackAllDepots(std::vector<TAktie> all) {
    g_list_as_saved = false;
    Holdings = std::move(all);
    CurrentDepot = 0;
    ForgetListings();
}

void KeepOnlyDepotAsSaved(int depot) {
    KeepOnlyDepot(depot);
    std::erase_if(Holdings,
                  [](const TAktie& a) { return (a.Status & (1u << kStatusDeleted)) != 0; });
    // Through the record image and back: what the file holds of a holding (texts cut
    // to their fields), not what the list held.
    for (TAktie& a : Holdings) {
        const AktieImage image = a.Encode();
        a = TAktie::Decode(image);
        AsLoaded(a);
    }
}

int TrySaveDepot() {
    const std::string path = DepotPath(kDepotFile);
    DepotImageWriter writer(path, DepotPath(kDepotTempFile));
    std::string piece;
    piece.reserve(kPieceSize);
    if (CurrentDepot != 0) {
        // A missing file only means there is nothing of other depots to keep; one that
        // is there and cannot be read would lose them.
        const int err = ReadFileInBlocks(
            path, kPieceSize,
            [&piece, &writer](std::string_view old) {
                const auto* data = reinterpret_cast<const std::uint8_t*>(old.data());
                for (std::size_t at = 0; at + kAktieSize <= old.size(); at += kAktieSize) {
                    if (DepotOfImage(data + at) != CurrentDepot) {
                        piece.append(old.data() + at, kAktieSize);
                    }
                }
                writer.Put(piece);
                piece.clear();
            },
            "SaveDepot", kDepotFileLimit);
        if (err != 0 && err != ENOENT) throw FatalError("SaveDepot", path, err);
    }
    for (const TAktie& a : Holdings) {
        if (a.Status & (1u << kStatusDeleted)) continue;
        AppendImage(piece, a);
        if (piece.size() >= kPieceSize) {
            writer.Put(piece);
            piece.clear();
        }
    }
    writer.Put(piece);
    const int err = writer.Finish();
    g_list_as_saved = err == 0 && CurrentDepot == 0;
    return err;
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
    g_list_as_saved = false;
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
    g_list_as_saved = false;
    Holdings.clear();
    ForgetListings();
    CurrentDepot = 1;
    g_load_sequence = 0;
    g_depot_unsaved = false;
    g_names_unsaved = false;
    for (auto& n : g_depot_names) n.clear();
}

}  // namespace mardun

#include "links/bookmarks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/listings.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/program_dir.h"
#include "core/strings.h"
#include "core/write_report.h"
#include "links/hosts.h"
#include "links/link_text.h"
#include "platform/cp850.h"
#include "platform/fatal_error.h"
#include "platform/files.h"
#include "platform/utf8.h"
#include "screen/progress.h"
#include "screen/windows.h"

namespace mardun {
namespace {

constexpr const char* kTempName = "Bookmarks.Temp";
constexpr const char* kBackupName = "Bookmark.Htm";
constexpr const char* kMarkerName = "Netscape.!!!";

// Lines of a text file; CR LF, LF and a lone CR all end a line, and nothing after the
// last break counts as a line.
std::vector<std::string> TextLines(const std::string& bytes) {
    std::vector<std::string> lines;
    const std::string text = NormalizeLineBreaks(bytes);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

void AddLine(std::string& out, const std::string& line) {
    out += line;
    out += "\r\n";
}

// Browsers write their bookmark file in UTF-8 and say so in its META line; a file in
// another encoding gets the names in code page 850 as it always did. A file that names
// no charset is taken as UTF-8 when its bytes are.
bool IsUtf8BookmarkFile(const std::string& bytes) {
    const std::string upper = UpperCp850(bytes);
    const std::size_t at = upper.find("CHARSET=");
    if (at != std::string::npos) {
        std::size_t end = at + 8;
        while (end < upper.size() && (std::isalnum(static_cast<unsigned char>(upper[end])) ||
                                      upper[end] == '-' || upper[end] == '_')) {
            ++end;
        }
        const std::string charset = upper.substr(at + 8, end - at - 8);
        return charset == "UTF-8" || charset == "UTF8";
    }
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const Utf8Char c = DecodeUtf8(rest);
        if (c.status != Utf8Status::kChar) return false;
        rest.remove_prefix(c.length);
    }
    return true;
}

void AddLink(std::string& out, const std::string& address, const std::string& text, bool utf8) {
    const std::string shown = HtmlEscape(text);
    AddLine(out, "      <DT><A HREF=\"" + HtmlEscape(address) + "\">" +
                     (utf8 ? ToUtf8(shown) : shown) + "</A>");
}

// The host of an address: behind "http://", up to the next "/".
std::string HostPart(const std::string& address) {
    if (address.size() <= 7) return {};
    const std::string rest = address.substr(7);
    const std::size_t slash = rest.find('/');
    return slash == std::string::npos ? std::string() : rest.substr(0, slash);
}

std::string ChartAddress(const TAktie& a) {
    if (a.Boerse == "DFK") {
        // Funds are charted under their ISIN, which for German funds is DE000 + WKN + check
        // digit; a WKN of other characters than digits and capitals gives no ISIN digit.
        std::string isin = "DE000" + UrlValue(a.WKN);
        if (const int digit = IsinCheckDigit("DE000" + a.WKN); digit >= 0 && a.WKN.size() == 6) {
            isin += static_cast<char>('0' + digit);
        }
        isin += "." + UrlValue(a.Boerse);
        return std::string(FundHost) + "/db/db.html?timespan=6&sym=" + isin + "&showi=" + isin;
    }
    if (a.Waehrung == "EUR") {
        std::string s = std::string(QuoteHostRates) + "/q?s=" + UrlValue(a.WKN);
        if (!a.Boerse.empty()) s += "." + UrlValue(a.Boerse);
        return s + "&d=1y";
    }
    return std::string(QuoteHostUSA) + "/q?s=" + UrlValue(a.Symbol) + "&d=1y";
}

void AddSection(std::string& out, bool utf8) {
    AddLine(out, "    <DT><H3>Mardun</H3>");
    AddLine(out, "    <DL><p>");
    const std::string url_path = ProgramDir() + "URL";
    std::string url_bytes;
    if (ReadFileBytes(url_path, url_bytes, "WriteBookmark") == 0) {
        for (const std::string& line : TextLines(url_bytes)) {
            std::string address = Trim(line);
            if (address.empty()) continue;
            ReplaceAll(address, "+", "%2B");
            AddLink(out, address, HostPart(address), utf8);
        }
        EraseFile(url_path);
    }
    AddLine(out, "    <HR>");
    for (int i = 1; i <= HoldingCount(); ++i) {
        const TAktie& a = Holding(i);
        if (a.Beobachten) continue;
        if (IsDuplicateQuote(i)) continue;
        if (a.WKN.empty()) continue;
        AddLink(out, ChartAddress(a),
                "Chart " + (a.Name.empty() ? a.Symbol : a.Name) + " " + a.Waehrung, utf8);
    }
    AddLine(out, "    </DL><p>");
}

bool PathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The file a name stands for: a bookmark file kept as a symbolic link stays a link.
std::string ResolvedTarget(const std::string& target) {
    char buf[PATH_MAX];
    if (::realpath(target.c_str(), buf) != nullptr) return buf;
    return target;
}

}  // namespace

std::string BookmarkText(const std::string& old_text) {
    std::string out;
    const bool utf8 = IsUtf8BookmarkFile(old_text);
    bool section_written = false;
    const std::vector<std::string> lines = TextLines(old_text);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        if (!section_written && UpperCp850(line).find("MARDUN</H3>") != std::string::npos) {
            AddSection(out, utf8);
            section_written = true;
            // The old folder goes up to and including its closing line; without one,
            // up to the end of the file.
            while (++k < lines.size() && UpperCp850(Trim(lines[k])) != "</DL><P>") {
            }
            continue;
        }
        if (line.empty()) continue;
        AddLine(out, line);
    }
    if (!section_written) AddSection(out, utf8);
    return out;
}

int FileCopy(const std::string& source, const std::string& target, LinkAtTarget link) {
    int err = 0;
    try {
        std::string bytes;
        err = ReadFileBytes(source, bytes, "FileCopy");
        if (err == 0) {
            const std::string real_target =
                link == LinkAtTarget::kFollow ? ResolvedTarget(target) : target;
            // A replaced file keeps its permissions (a private bookmark file stays
            // private); a new one gets those of its source. lstat: a link planted at a
            // name we replace lends us nothing, not even its target's mode.
            struct stat st {};
            const bool had_target = ::lstat(real_target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
            if (!had_target && ::stat(source.c_str(), &st) != 0) st.st_mode = 0644;
            AtomicFile file(real_target, "FileCopy");
            file.Write(bytes);
            file.Commit();
            // Through a descriptor opened without following links: a link put at the
            // name after the rename does not get its target's mode changed.
            const int fd = ::open(real_target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) {
                ::fchmod(fd, st.st_mode & 07777);
                ::close(fd);
            }
            return 0;
        }
    } catch (const FatalError& e) {
        err = e.ErrorNumber();
    }
    WriteLog("FileCopy failed " + source + " -> " + target);
    return err;
}

BookmarkResult WriteBookmarkFile(int& error_number) {
    error_number = 0;
    if (PathExists(Config.NetscapePfad + kMarkerName)) return BookmarkResult::kMarkerFile;

    std::string old_text;
    if (int err = ReadFileBytes(Config.BookmarkFile, old_text, "WriteBookmark"); err != 0) {
        WriteLog(ErrorLogText("WriteBookmark", err));
        error_number = err;
        return BookmarkResult::kOpenFailed;
    }
    const std::string temp_path = ProgramDir() + kTempName;
    std::optional<AtomicFile> temp;
    try {
        temp.emplace(temp_path, "WriteBookmark");
    } catch (const FatalError& e) {
        // The browser's file and the URL file stay as they are.
        WriteLog(ErrorLogText("WriteBookmark", e.ErrorNumber()) + " " + temp_path);
        ReportWriteFailure(temp_path, e.ErrorNumber());
        return BookmarkResult::kTempFailed;
    }
    const std::string new_text = BookmarkText(old_text);
    try {
        temp->Write(new_text);
        temp->Commit();
    } catch (const FatalError& e) {
        WriteLog(ErrorLogText("WriteBookmark", e.ErrorNumber()) + " " + temp_path);
        ReportWriteFailure(temp_path, e.ErrorNumber());
        return BookmarkResult::kTempFailed;
    }
    temp.reset();
    // The order matters to the browser's file: the new version is complete, then the
    // old one is saved, and only then replaced.
    const std::string backup_path = ProgramDir() + kBackupName;
    if (const int err = FileCopy(Config.BookmarkFile, backup_path, LinkAtTarget::kReplace)) {
        ReportWriteFailure(backup_path, err);
    }
    if (const int err = FileCopy(temp_path, Config.BookmarkFile)) {
        ReportWriteFailure(Config.BookmarkFile, err);
    }
    EraseFile(temp_path);
    return BookmarkResult::kDone;
}

void WriteBookmark() {
    // The marker file means the browser runs and holds the file: no window either.
    if (PathExists(Config.NetscapePfad + kMarkerName)) return;
    ProgressWindow window(20, 2, "", "Schreibe Bookmark");
    int error_number = 0;
    if (WriteBookmarkFile(error_number) == BookmarkResult::kOpenFailed) {
        SetCurrentAttr(Config.ColorWarn);
        ClrScr();
        WriteXY(1, 1, "bookmark rc=" + IntText(error_number), Config.ColorWarn);
        WaitForKey();
    }
}

}  // namespace mardun

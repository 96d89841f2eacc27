// Reads "Mardun.Cfg", the keyword file that holds every setting of the program.
// It runs before the screen exists, so everything it has to say goes to the plain
// console as whole lines, and a configuration the program cannot run with ends the
// run right here (exit code 1), before anything else is touched.
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "core/log.h"
#include "core/number_parse.h"
#include "core/number_text.h"
#include "core/program_dir.h"
#include "core/quote_sources.h"
#include "core/sorting.h"
#include "core/strings.h"
#include "core/version.h"
#include "platform/cp850.h"
#include "platform/error_text.h"
#include "platform/fatal_error.h"
#include "platform/files.h"
#include "platform/plain_output.h"
#include "platform/sound.h"

namespace mardun {
namespace {

constexpr const char* kConfigFile = "Mardun.Cfg";

// Console attributes of the PC text screen: 0x07 plain grey, 0x0C light red, 0x0F white.
constexpr std::uint8_t kPlainAttr = 0x07;
constexpr std::uint8_t kAlarmAttr = 0x0C;
constexpr std::uint8_t kBrightAttr = 0x0F;

// ---------------------------------------------------------------------------------------
// Value forms.

// The directory form: the path separator at the end, so a file name can follow.
std::string DirectoryValue(const std::string& value) {
    if (!value.empty() && value.back() == '/') return value;
    return value + "/";
}

bool SwitchValue(const std::string& value) {
    return value == "1";
}

// Name of the running program without its directory ("mardun"); the MARDUNPFAD check
// looks for it.
std::string OwnExecutableName() {
    const std::string path = ExecutablePath();
    if (path.empty()) return "mardun";
    return path.substr(path.rfind('/') + 1);
}

// A relative name is taken from the current directory; "." and ".." parts are resolved
// by the name alone (links are not followed), as a name typed by the user means it.
std::string FullPathName(const std::string& name) {
    std::string path = name;
    if (path.empty() || path[0] != '/') {
        std::array<char, 4096> cwd{};
        if (::getcwd(cwd.data(), cwd.size()) != nullptr)
            path = std::string(cwd.data()) + "/" + path;
    }
    std::vector<std::string> parts;
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string full;
    for (const auto& p : parts) full += "/" + p;
    if (full.empty()) full = "/";
    return full;
}

// ---------------------------------------------------------------------------------------
// The keyword table. A handler applies the value to Config and returns the message of a
// failed check, or an empty text when all is well.

using Handler = std::string (*)(const std::string& value);

template <std::string TConfig::*Field>
std::string SetText(const std::string& value) {
    Config.*Field = value;
    return {};
}

template <bool TConfig::*Field>
std::string SetSwitch(const std::string& value) {
    Config.*Field = SwitchValue(value);
    return {};
}

// Colours are whole numbers 0..255; anything else keeps the colour as it was.
template <std::uint8_t TConfig::*Field>
std::string SetColour(const std::string& value) {
    const std::optional<std::int32_t> n = ValInt(value);
    if (n && *n >= 0 && *n <= 255) Config.*Field = static_cast<std::uint8_t>(*n);
    return {};
}

std::string SetNetscape(const std::string& value) {
    Config.NetscapePfad = DirectoryValue(value);
    // The browser program carries no ".exe" on this system.
    const std::string browser = Config.NetscapePfad + "netscape";
    if (!FileExists(browser)) return Cp("Datei nicht gefunden: ") + browser;
    return {};
}

std::string SetBookmarks(const std::string& value) {
    Config.BookmarkFile = FullPathName(value);
    if (!FileExists(Config.BookmarkFile)) {
        return Cp("Bookmark Datei nicht gefunden: ") + Config.BookmarkFile;
    }
    return {};
}

std::string SetMardunPfad(const std::string& value) {
    Config.MardunPfad = DirectoryValue(value);
    if (!FileExists(Config.MardunPfad + OwnExecutableName())) {
        return Cp("MardunPfad nicht gefunden: ") + Config.MardunPfad;
    }
    return {};
}

std::string SetWaehrung(const std::string& value) {
    Config.Waehrung = value.substr(0, 3);
    return {};
}

std::string SetWGetPath(const std::string& value) {
    Config.WGetPath = value;
    if (!FileExists(value)) return Cp("Datei nicht gefunden: ") + value;
    return {};
}

// "ZEICHENSATZ 850" keeps the text files in the code page; any other value means the
// system's UTF-8.
std::string SetZeichensatz(const std::string& value) {
    Config.Zeichensatz850 = Trim(value) == "850";
    return {};
}

// "CSVFORMAT DE" writes the CSV file as a German spreadsheet reads it.
std::string SetCsvFormat(const std::string& value) {
    Config.CsvFormatDE = UpperCp850(Trim(value)) == "DE";
    return {};
}

// Still accepted from configurations written for the other system's downloader.
std::string IgnoreValue(const std::string& /*value*/) {
    return {};
}

std::string SetKommafehler(const std::string& value) {
    const std::optional<std::int32_t> n = ValInt(value);
    Config.Kommafehler = (n && *n > 0) ? *n : 0;
    return {};
}

// Fee 1 keeps its value when the text is no number; fees 2 and 3 fall back to 0.
std::string SetGebuehr1(const std::string& value) {
    if (const std::optional<long double> v = ValReal(value)) Config.Gebuehr[0] = *v;
    return {};
}

template <std::size_t Index>
std::string SetGebuehr(const std::string& value) {
    Config.Gebuehr[Index] = ValReal(value).value_or(0);
    return {};
}

std::string SetSortieren(const std::string& value) {
    const std::optional<std::int32_t> n = ValInt(value);
    // A number of no order gives the first one.
    Config.SortMode = (n && FindSortOrder(*n) != nullptr) ? *n : SortOrders()[0].mode;
    return {};
}

std::string SetSteuerfrei(const std::string& value) {
    const std::optional<std::int32_t> n = ValInt(value);
    if (n && *n >= 0) Config.Steuerfrei = *n;
    return {};
}

std::string SetKursQuelle(const std::string& value) {
    std::vector<const QuoteSource*> chain;
    std::string unknown;
    if (!ParseQuoteChain(value, chain, unknown)) {
        std::string known;
        for (const QuoteSource& s : QuoteSources())
            known += (known.empty() ? "" : ", ") + std::string(s.name);
        return Cp("Unbekannte KURSQUELLE: ") + unknown + Cp(" (möglich: ") + known + ")";
    }
    // The names as the table spells them, one blank between them.
    Config.KursQuelle.clear();
    for (const QuoteSource* s : chain) {
        Config.KursQuelle += (Config.KursQuelle.empty() ? "" : " ") + std::string(s->name);
    }
    return {};
}

// Scheme, host and an optional port, nothing behind them: the path of every address
// stays the service's own. The value lands inside double quotes in the command file,
// but blanks and quotes have no place in an address anyway.
std::string SetKursServer(const std::string& value) {
    std::string server = value;
    while (!server.empty() && server.back() == '/') server.pop_back();
    const std::size_t scheme = server.find("://");
    const std::string_view prefix = std::string_view(server).substr(0, scheme);
    bool ok = scheme != std::string::npos && (prefix == "http" || prefix == "https") &&
              server.size() > scheme + 3 && server.find('/', scheme + 3) == std::string::npos;
    for (char c : server) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F || c == '"' || c == '\\' || c == '$' || c == '`' || c == '?' ||
            c == '#') {
            ok = false;
        }
    }
    if (!ok) return Cp("Ungültiger KURSSERVER: ") + value + " (z.B. http://127.0.0.1:8080)";
    Config.KursServer = server;
    return {};
}

// Church tax is 8 % in Bavaria and Baden-Württemberg, 9 % elsewhere, 0 without.
std::string SetKirchensteuer(const std::string& value) {
    const std::optional<std::int32_t> n = ValInt(value);
    if (!n || (*n != 0 && *n != 8 && *n != 9)) {
        return Cp("Ungültige KIRCHENSTEUER: ") + value + " (0, 8 oder 9)";
    }
    Config.Kirchensteuer = *n;
    return {};
}

std::string SetPauschbetrag(const std::string& value) {
    const std::optional<long double> v = ValReal(value);
    if (!v || !(*v >= 0) || *v > 1e9L) {
        return Cp("Ungültiger PAUSCHBETRAG: ") + value + " (Euro, z.B. 1000 oder 2000)";
    }
    Config.Pauschbetrag = *v;
    return {};
}

// "<yyyy> <percent>": the ministry publishes each year's rate in January, so a line adds
// the new year (or corrects one) without a new program.
std::string SetBasiszins(const std::string& value) {
    const std::string text = Trim(value);
    const std::size_t blank = text.find(' ');
    const std::optional<std::int32_t> year =
        blank == std::string::npos ? std::nullopt : ValInt(text.substr(0, blank));
    const std::optional<long double> rate =
        blank == std::string::npos ? std::nullopt : ValReal(Trim(text.substr(blank + 1)));
    if (!year || *year < 2018 || *year > 2100 || !rate || !(*rate > -100) || *rate > 100) {
        return Cp("Ungültiger BASISZINS: ") + value + " (Jahr und Prozent, z.B. 2027 2,80)";
    }
    Config.Basiszins[*year] = *rate;
    return {};
}

struct Keyword {
    const char* word;
    Handler apply;
};

// In the order they are tested. Each is matched with its blank behind it, so none can
// stand for the beginning of another.
constexpr std::array<Keyword, 39> kKeywords = {{
    {"KURSEFILE", SetText<&TConfig::KurseFile>},
    {"WGETOPTIONS", SetText<&TConfig::WGetOptions>},
    {"NETSCAPE", SetNetscape},
    {"BOOKMARKS", SetBookmarks},
    {"MARDUNPFAD", SetMardunPfad},
    {"WAEHRUNG", SetWaehrung},
    {"WGETPATHOS2", SetWGetPath},
    {"WGETPATHW32", IgnoreValue},
    {"WGETSET", SetText<&TConfig::WGetSet>},
    {"WGETLOESCHEN", SetSwitch<&TConfig::WGetLoeschen>},
    {"KURSELOESCHEN", SetSwitch<&TConfig::KurseLoeschen>},
    {"KOMMAFEHLER", SetKommafehler},
    {"DISKRET", SetSwitch<&TConfig::DiskretMode>},
    {"GEBUEHR1", SetGebuehr1},
    {"GEBUEHR2", SetGebuehr<1>},
    {"GEBUEHR3", SetGebuehr<2>},
    {"SORTIEREN", SetSortieren},
    {"COLORNORMAL", SetColour<&TConfig::ColorNormal>},
    {"COLORNORMALHI", SetColour<&TConfig::ColorNormalHi>},
    {"COLORPLUS", SetColour<&TConfig::ColorPlus>},
    {"COLORMINUS", SetColour<&TConfig::ColorMinus>},
    {"COLORFIX", SetColour<&TConfig::ColorFix>},
    {"COLORKAUFEN", SetColour<&TConfig::ColorKaufen>},
    {"COLORKAUFENHI", SetColour<&TConfig::ColorKaufenHi>},
    {"COLORBEOBACHTEN", SetColour<&TConfig::ColorBeobachten>},
    {"COLORINVERS", SetColour<&TConfig::ColorInvers>},
    {"COLORWARN", SetColour<&TConfig::ColorWarn>},
    {"COLORWARNHI", SetColour<&TConfig::ColorWarnHi>},
    {"COLORSTEUERFREI", SetColour<&TConfig::ColorSteuerfrei>},
    {"COLORKURSDATUM", SetColour<&TConfig::ColorKursdatum>},
    {"COLORKOMMA", SetColour<&TConfig::ColorKomma>},
    {"STEUERFREI", SetSteuerfrei},
    {"KURSQUELLE", SetKursQuelle},
    {"KURSSERVER", SetKursServer},
    {"ZEICHENSATZ", SetZeichensatz},
    {"CSVFORMAT", SetCsvFormat},
    {"KIRCHENSTEUER", SetKirchensteuer},
    {"PAUSCHBETRAG", SetPauschbetrag},
    {"BASISZINS", SetBasiszins},
}};

// The line without its comment and without blanks and control characters at its ends.
std::string CleanLine(std::string_view raw) {
    const std::size_t semicolon = raw.find(';');
    if (semicolon != std::string_view::npos) raw = raw.substr(0, semicolon);
    return Trim(raw);
}

const Keyword* FindKeyword(const std::string& line, std::string& value) {
    const std::string upper = UpperCp850(line);
    for (const Keyword& k : kKeywords) {
        const std::string_view word = k.word;
        if (upper.size() > word.size() && upper.compare(0, word.size(), word) == 0 &&
            upper[word.size()] == ' ') {
            const std::size_t from = line.find_first_not_of(' ', word.size() + 1);
            value = from == std::string::npos ? std::string() : line.substr(from);
            return &k;
        }
    }
    return nullptr;
}

void UnknownToken(const std::string& line, int line_number) {
    PlainLine(
        Cp("Unknown token: »") + line + Cp("« in file »Mardun.Cfg« line ") + IntText(line_number),
        kBrightAttr);
    ErrorBeep();
    WaitForPlainKey();  // so the user can read the message
}

[[noreturn]] void CannotOpen(const std::string& path, int error_number) {
    PlainLine(Cp("Kann »") + path + Cp("« nicht öffnen."), kAlarmAttr);
    PlainLine(SystemErrorText(error_number) + "-> fataler Fehler, Mardun v" + VersionText +
                  " wird abgebrochen!",
              kPlainAttr);
    WriteLog(ErrorLogText("ReadConfigFile", error_number));
    ErrorBeep();
    throw ExitRequest{1};
}

}  // namespace

void ReadConfigFile() {
    ResetConfig();
    const std::string path = ProgramDir() + kConfigFile;
    std::string content;
    if (const int rc = ReadFileBytes(path, content, "ReadConfigFile"); rc != 0) {
        CannotOpen(path, rc);
    }

    bool failed = false;
    int line_number = 0;
    std::size_t pos = 0;
    while (!failed && pos < content.size()) {
        std::size_t end = content.find('\n', pos);
        if (end == std::string::npos) end = content.size();
        const std::string line = CleanLine(std::string_view(content).substr(pos, end - pos));
        pos = end + 1;
        ++line_number;
        if (line.empty()) continue;

        std::string value;
        const Keyword* keyword = FindKeyword(line, value);
        if (keyword == nullptr) {
            UnknownToken(line, line_number);
            continue;
        }
        const std::string message = keyword->apply(value);
        if (!message.empty()) {
            PlainLine(message, kBrightAttr);
            failed = true;
        }
    }

    if (Config.MardunPfad.empty()) Config.MardunPfad = ProgramDir();

    if (failed) {
        PlainLine(std::string("-> terminating Mardun v") + VersionText, kPlainAttr);
        ErrorBeep();
        throw ExitRequest{1};
    }
}

}  // namespace mardun

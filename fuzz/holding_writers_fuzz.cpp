// Holdings of any content, as an import file of another installation can bring them,
// through everything that writes them out or orders them: the six exports, the
// download command file, the URL text, the bookmark folder, the gains and the sort
// orders. The command file must stay a plain list of wget calls whatever the records
// hold, and the record export must read back as the same holdings.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/gains.h"
#include "core/sorting.h"
#include "export/exports.h"
#include "fuzz_support.h"
#include "links/bookmarks.h"
#include "links/url_file.h"
#include "links/wget_cmd.h"

using namespace mardun;

namespace {

// One double-quoted shell word from text[pos] on (pos at the opening quote): inside
// it only \$ \` \" \\ may carry a backslash, and $ ` " never appear bare. Returns the
// position behind the closing quote, or npos.
std::size_t QuotedWord(const std::string& text, std::size_t pos) {
    if (pos >= text.size() || text[pos] != '"') return std::string::npos;
    for (++pos; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '"') return pos + 1;
        if (c == '\n' || c == '$' || c == '`') return std::string::npos;
        if (c == '\\') {
            if (++pos >= text.size()) return std::string::npos;
            const char e = text[pos];
            if (e != '$' && e != '`' && e != '"' && e != '\\') return std::string::npos;
        }
    }
    return std::string::npos;
}

bool Expect(const std::string& text, std::size_t& pos, std::string_view what) {
    if (text.compare(pos, what.size(), what) != 0) return false;
    pos += what.size();
    return true;
}

// Every line: wget -q -O "<file>" "<address>", or the closing rm -f "<file>".
bool CommandFileIsPlain(const std::string& text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (Expect(text, pos, "\"wget\" -q -O ")) {  // the downloader path is quoted
            pos = QuotedWord(text, pos);
            if (pos == std::string::npos || !Expect(text, pos, " ")) return false;
            pos = QuotedWord(text, pos);
        } else if (Expect(text, pos, "rm -f ")) {
            pos = QuotedWord(text, pos);
        } else {
            return false;
        }
        if (pos == std::string::npos || !Expect(text, pos, "\n")) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    fuzz::ProgramDirOnce();
    fuzz::HeadlessScreenOnce();
    fuzz::ForgetLog();
    const std::uint8_t switches = data[0];
    const std::string_view records = fuzz::AsText(data + 1, size - 1);

    ResetDepotStore();
    ResetConfig();
    Config.WGetPath = "wget";
    Config.WGetOptions = "-q";
    Config.MardunPfad = fuzz::ProgramDirOnce();
    Config.WGetLoeschen = switches & 1;
    Config.DiskretMode = switches & 2;
    Config.Kommafehler = (switches >> 2) & 3;
    DepotName(1) = "Standard";
    CurrentDepot = 1;
    fuzz::WriteProgramFile("in.Import", records);
    ImportDepotFile(1, fuzz::ProgramFile("in.Import"));
    const int count = HoldingCount();

    (void)DepotKaufwert();
    (void)DepotIstwert();
    (void)DepotVortagWert();
    for (int i = 1; i <= count; ++i) {
        (void)Kaufwert(i);
        (void)Istwert(i);
        (void)VortagWert(i);
    }

    MARDUN_FUZZ_CHECK(ExportText().Written());
    MARDUN_FUZZ_CHECK(ExportList("").Written());
    MARDUN_FUZZ_CHECK(ExportHTML().Written());
    MARDUN_FUZZ_CHECK(ExportCSV().Written());
    MARDUN_FUZZ_CHECK(ExportSMS("").Written());
    MARDUN_FUZZ_CHECK(ExportImport(true).Written());
    const ExportResult records_export = ExportImport(false);
    MARDUN_FUZZ_CHECK(records_export.Written());

    // The record export read back: the same holdings, one for one.
    const std::vector<TAktie> exported = Holdings;
    ResetDepotStore();
    ImportDepotFile(1, records_export.file);
    MARDUN_FUZZ_CHECK(HoldingCount() == count);
    for (int i = 1; i <= count; ++i) {
        const TAktie& a = Holding(i);
        const TAktie& b = exported[static_cast<std::size_t>(i - 1)];
        MARDUN_FUZZ_CHECK(a.WKN == b.WKN && a.Symbol == b.Symbol && a.Name == b.Name &&
                          a.Boerse == b.Boerse && a.Waehrung == b.Waehrung &&
                          a.Stueckzahl == b.Stueckzahl && a.Kurs.value() == b.Kurs.value() &&
                          a.Status == b.Status);
    }
    DepotName(1) = "Standard";
    CurrentDepot = 1;

    const std::string cmd = WGetCmdText();
    MARDUN_FUZZ_CHECK(CommandFileIsPlain(cmd));
    MARDUN_FUZZ_CHECK(HoldingCount() == count);
    (void)URLText();
    fuzz::RemoveProgramFile("URL");
    (void)BookmarkText("<DL><p>\r\n</DL><p>\r\n");

    for (int mode = 1; mode <= 4; ++mode) {
        Config.SortMode = mode;
        ApplySortSetting();
    }
    SortByVortagProzent(1, count);
    SortByGewinnProzent(1, count);
    SortByKaufdatum(1, count);
    SortBySymbol(1, count);
    MARDUN_FUZZ_CHECK(HoldingCount() == count);
    return 0;
}

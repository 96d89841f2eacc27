// The text files read by the programs people open them with: headless Chromium for the
// HTML export and the browser's bookmark file, LibreOffice Calc for the CSV export. A
// depot name and a holding name full of umlauts must come out as they were typed, and
// the spreadsheet must get numbers, not texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "calendar/calendar.h"
#include "core/config.h"
#include "core/depot_store.h"
#include "core/history.h"
#include "core_test_util.h"
#include "export/exports.h"
#include "links/bookmarks.h"
#include "platform/cp850.h"
#include "quotes_fixture.h"

namespace mardun::testing {
namespace {

const char* const kHolding = "Müller & Söhne Straßenbau AG";
const char* const kDepot = "Jürgens Börse & Co";

// Standard output of a command; the command is built from the test's own temporary
// names only, which hold no quote characters.
std::string Output(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

// A file URL: every byte outside the plain ASCII letters, digits and "/._-" as %XX.
std::string FileUrl(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (char c : path) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
            c == '/' || c == '.' || c == '_' || c == '-') {
            url += c;
        } else {
            url += '%';
            url += kHex[b >> 4];
            url += kHex[b & 0x0F];
        }
    }
    return url;
}

class Clients : public QuotesTest {
  protected:
    void SetUp() override {
        QuotesTest::SetUp();
        DepotName(1) = Cp(kDepot);
        CurrentDepot = 1;
        const int i = Add({"723610", "", "F", "EUR", Cp(kHolding)});
        Holding(i).Kurs = 1234.5L;
        Holding(i).Vortag = 1200.25L;
        Holding(i).Handelsvol = 4200;
        const int f = Add({"847652", "", "DFK", "EUR", Cp("Fonds für Übersee")});
        Holding(f).Kurs = 50;
    }

    // Headless Chromium with a profile of its own in the test directory.
    std::string DumpDom(const std::string& url, const std::string& flags = "") const {
        return Output("HOME='" + dir_.Dir() + "' chromium --headless --no-sandbox --disable-gpu " +
                      flags + " --dump-dom '" + url + "' 2>/dev/null");
    }
};

TEST_F(Clients, ChromiumReadsTheHtmlExportAsUtf8) {
    // A kept history gives the holding and the depot their charts of the last year.
    using namespace std::chrono;
    PriceHistory h;
    for (sys_days d = sys_days{year{2024} / 1 / 2}; d <= sys_days{year{2024} / 3 / 29};
         d += days{1}) {
        h.push_back(
            {d, 1000.0L + static_cast<long double>((d - sys_days{year{2024} / 1 / 2}).count())});
    }
    ASSERT_TRUE(MergeHistory("723610.F", h));
    Holding(1).Stueckzahl = 10;
    Holding(1).Kaufdatum = DayNumber(2, 1, 2024);

    const ExportResult r = ExportHTML();
    ASSERT_TRUE(r.Written());
    EXPECT_EQ(r.file, dir_.Path("d.Jürgens Börse & Co.html")) << "the name in UTF-8";
    const std::string dom = DumpDom(FileUrl(r.file));
    EXPECT_NE(dom.find("Müller &amp; Söhne Straßenbau AG"), std::string::npos) << dom;
    // Both charts are SVG elements of the page, their lines with every day's point: 88
    // days, the first at the left edge and lowest, the last at the right and highest.
    for (const char* title : {"<title>Kursverlauf der letzten 12 Monate: Müller &amp; Söhne",
                              "<title>Depotwert der letzten 12 Monate</title>"}) {
        const std::size_t at = dom.find(title);
        ASSERT_NE(at, std::string::npos) << title << "\n" << dom;
        const std::size_t svg = dom.rfind("<svg", at);
        const std::size_t points = dom.find("<polyline", at);
        ASSERT_NE(svg, std::string::npos);
        ASSERT_NE(points, std::string::npos);
        const std::size_t from = dom.find("points=\"", points) + 8;
        const std::string list = dom.substr(from, dom.find('"', from) - from);
        EXPECT_EQ(std::count(list.begin(), list.end(), ','), 88) << list;
        EXPECT_EQ(list.substr(0, list.find(' ')), "0.0,116.0") << list;
    }

    // The page's own idea of its encoding, read through a frame around it.
    dir_.Write("frame.html", "<html><body><iframe src=\"" + FileUrl(r.file) +
                                 "\" onload=\"document.body.setAttribute('data-charset', "
                                 "this.contentDocument.characterSet)\"></iframe></body></html>");
    const std::string frame = DumpDom(FileUrl(dir_.Path("frame.html")),
                                      "--allow-file-access-from-files --virtual-time-budget=5000");
    EXPECT_NE(frame.find("data-charset=\"UTF-8\""), std::string::npos) << frame;
}

TEST_F(Clients, ChromiumReadsTheBookmarkFileTheProgramWroteInto) {
    // The head of the file as browsers export it, with an entry of the user's own.
    dir_.Write("bookmarks.html",
               "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
               "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
               "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<DL><p>\n"
               "    <DT><A HREF=\"https://example.org/\">Bücher für Groß und Klein</A>\n"
               "</DL><p>\n");
    Config.BookmarkFile = dir_.Path("bookmarks.html");
    Config.NetscapePfad = dir_.Path("");
    int error = 0;
    ASSERT_EQ(WriteBookmarkFile(error), BookmarkResult::kDone);
    const std::string dom = DumpDom(FileUrl(dir_.Path("bookmarks.html")));
    EXPECT_NE(dom.find("Chart Müller &amp; Söhne Straßenbau AG EUR"), std::string::npos) << dom;
    EXPECT_NE(dom.find("Chart Fonds für Übersee EUR"), std::string::npos) << dom;
    EXPECT_NE(dom.find("Bücher für Groß und Klein"), std::string::npos) << dom;
    EXPECT_NE(dom.find("sym=DE0008476524.DFK"), std::string::npos) << "the ISIN's check digit";
}

TEST_F(Clients, CalcReadsTheGermanCsvExportAsNumbersAndUmlauts) {
    Config.CsvFormatDE = true;
    const ExportResult r = ExportCSV();
    ASSERT_TRUE(r.Written());
    // What a German Calc does on opening: ";" between fields, German as the language of
    // the numbers; the character set is left for Calc to find (the byte-order mark).
    const std::string log =
        Output("cd '" + dir_.Dir() + "' && HOME='" + dir_.Dir() +
               "' timeout 120 soffice --headless --convert-to fods --infilter=CSV:59,34,,1,,1031 "
               "--outdir out 'd.Jürgens Börse & Co.csv' 2>&1");
    const std::string sheet = dir_.Read("out/d.Jürgens Börse & Co.fods");
    ASSERT_FALSE(sheet.empty()) << log;
    EXPECT_NE(sheet.find("Müller &amp; Söhne Straßenbau AG"), std::string::npos);
    for (const char* value : {"1234.5", "1200.25", "4200", "50"}) {
        EXPECT_NE(
            sheet.find("office:value-type=\"float\" office:value=\"" + std::string(value) + "\""),
            std::string::npos)
            << value << " is no number in the sheet";
    }
}

}  // namespace
}  // namespace mardun::testing

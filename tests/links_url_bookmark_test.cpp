// The URL file and the browser's bookmark folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/listings.h"
#include "core/log.h"
#include "core/write_report.h"
#include "links/bookmarks.h"
#include "links/hosts.h"
#include "links/link_text.h"
#include "links/url_file.h"
#include "links/wget_cmd.h"
#include "platform/cp850.h"
#include "quotes_fixture.h"

namespace mardun::testing {
namespace {

// Splits at CR LF and drops the line ends; empty lines stay, so "a\r\n\r\nb\r\n" gives "a", "" and
// "b", and empty text gives no lines.
std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        // EXPECT rather than ASSERT, since ASSERT returns without a value and does not compile in
        // a function that returns one.
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        // An unfinished last line is still returned after the failure is noted. start then lies
        // beyond the size, which ends the loop.
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

// Held as std::string so that the expected lines can be put together with +.
const std::string H_GER(QuoteHostGermany);
const std::string H_USA(QuoteHostUSA);
const std::string H_RATES(QuoteHostRates);
const std::string H_FUND(FundHost);
const std::string H_EX(ExchangeHost);

class LinksUrlTest : public QuotesTest {};

TEST_F(LinksUrlTest, ThreeLinesForTheCasesOfTheDepot) {
    // The wanted lines show the rules of the URL file. The first joins WKN.exchange entries, each
    // closed by an encoded plus (%2B); the second joins the WKNs by a plain + with none at the
    // end; the third takes the symbols of the USD holdings. Lists are sorted, so 519000 comes
    // before 840400 and IBM before ^DJI. A listing held in two depots appears once, but a WKN on
    // two exchanges appears twice in the second line. A line is written even when its list is
    // empty.
    struct Case {
        const char* name;
        // The fields are WKN, symbol, exchange, currency and name in that order; those left out at
        // the end keep their defaults.
        std::vector<std::pair<HoldingFields, int>> holdings;  // with depot
        std::vector<std::string> want;
    } cases[] = {
        {"same listing in two depots, no symbols",
         {{{"840400", "", "F"}, 1}, {{"840400", "", "F"}, 2}},
         {H_GER + "/quotes/de/quote?symbols=840400.F%2B&detailed=t",
          H_EX + "/cgi-bin/such.cgi?such=840400", H_USA + "/q?s=&d=t"}},
        {"two WKNs on one exchange",
         {{{"840400", "", "F"}, 1}, {{"519000", "", "F"}, 1}},
         {H_GER + "/quotes/de/quote?symbols=519000.F%2B840400.F%2B&detailed=t",
          H_EX + "/cgi-bin/such.cgi?such=519000+840400", H_USA + "/q?s=&d=t"}},
        {"same WKN on two exchanges",
         {{{"840400", "", "F"}, 1}, {{"840400", "", "BE"}, 1}},
         {H_GER + "/quotes/de/quote?symbols=840400.BE%2B840400.F%2B&detailed=t",
          H_EX + "/cgi-bin/such.cgi?such=840400+840400", H_USA + "/q?s=&d=t"}},
        {"only foreign currencies, index symbol",
         {{{"", "^DJI", "", "USD"}, 1}, {{"", "IBM", "", "USD"}, 1}, {{"", "IBM", "", "USD"}, 2}},
         {H_GER + "/quotes/de/quote?symbols=&detailed=t",
          H_EX + "/cgi-bin/such.cgi?such=", H_USA + "/q?s=IBM%2B%5EDJI%2B&d=t"}},
        {"fund in EUR",
         {{{"975010", "", "DFK"}, 1}},
         {H_GER + "/quotes/de/quote?symbols=975010.DFK%2B&detailed=t",
          H_EX + "/cgi-bin/such.cgi?such=975010", H_USA + "/q?s=&d=t"}},
        {"values are encoded",
         {{{"8 4&0", "", "F"}, 1}, {{"", "X\"<", "", "USD"}, 1}},
         {H_GER + "/quotes/de/quote?symbols=8%204%260.F%2B&detailed=t",
          H_EX + "/cgi-bin/such.cgi?such=8%204%260", H_USA + "/q?s=X%22%3C%2B&d=t"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one test body. Holdings left from one row would turn up in the lines of
        // the next.
        ResetDepotStore();
        CurrentDepot = 0;
        // Add returns the number of the new holding, through which the depot is set afterwards.
        for (const auto& [spec, depot] : c.holdings) Holding(Add(spec)).Depot = depot;
        WriteURL();
        EXPECT_EQ(CrLfLines(dir_.Read("URL")), c.want);
        // A window opened while writing must be closed again by the time WriteURL returns.
        EXPECT_TRUE(WindowStack().empty());
    }
}

TEST_F(LinksUrlTest, GermanQuoteLineIgnoresCaseTheExchangeSearchDoesNot) {
    Add({"840400", "", "F"});
    // Differs from the first holding just in the case of the exchange. The quote line takes both
    // as one entry, while the search line lists the WKN twice.
    Add({"840400", "", "f"});
    WriteURL();
    const auto lines = CrLfLines(dir_.Read("URL"));
    // ASSERT, because the lines are indexed below and a shorter result would be read out of range.
    ASSERT_EQ(lines.size(), 3u);
    // Both sides are put in upper case, so the test leaves open whether F or f is the spelling
    // that stays.
    EXPECT_EQ(UpperCp850(lines[0]),
              UpperCp850(H_GER + "/quotes/de/quote?symbols=840400.F%2B&detailed=t"));
    EXPECT_EQ(lines[1], H_EX + "/cgi-bin/such.cgi?such=840400+840400");
}

TEST_F(LinksUrlTest, NoHoldingsGiveAnEmptyFileAndTheDepotIsSaved) {
    // Old content shows that the file is emptied and not left as it was.
    dir_.Write("URL", "old");
    WriteURL();
    EXPECT_TRUE(dir_.Exists("URL"));
    // Without holdings there are no lines at all, unlike a depot whose holdings merely leave one
    // of the lists empty.
    EXPECT_EQ(dir_.Read("URL"), "");
    EXPECT_TRUE(dir_.Exists("Depot.Dat"));
}

TEST_F(LinksUrlTest, HoldingsStayInWknOrderAndAreSavedInTheUsersOrder) {
    // Entered as 3, 1, 2, an order that neither the WKNs nor the symbols would give when sorted.
    Add({"3", "A", "F"});
    Add({"1", "C", "F"});
    Add({"2", "B", "F"});
    WriteURL();
    // Holdings count from 1. With WKNs of one digit the joined string shows the order: 123 after
    // WriteURL, which leaves the holdings in memory sorted.
    EXPECT_EQ(Holding(1).WKN + Holding(2).WKN + Holding(3).WKN, "123");
    // Reading the depot back gives 312, so the saved file has the order of entry and not the
    // sorted one.
    ReadAktien(1);
    EXPECT_EQ(Holding(1).WKN + Holding(2).WKN + Holding(3).WKN, "312");
}

TEST_F(LinksUrlTest, FileThatCannotBeCreatedIsLogged) {
    // While this object lives, creating a file fails with EISDIR. It has to stand before the call
    // under test.
    const FailingCreate blocked(EISDIR);
    Add({"1", "", "F"});
    EXPECT_FALSE(WriteURLFile());
    EXPECT_FALSE(dir_.Exists("URL"));
    EXPECT_FALSE(dir_.Exists("Depot.Dat"));
    // Comparing the whole list also rules out a second message for the same failure.
    EXPECT_EQ(LogMessages(), std::vector<std::string>{ErrorLogText("WriteURL", EISDIR)});
}

class LinksBookmarkTest : public QuotesTest {
  protected:
    void SetUp() override {
        // The override replaces the base version, so that one must be called here, and first: the
        // paths below are built on dir_.
        QuotesTest::SetUp();
        Config.BookmarkFile = dir_.Path("bookmarks.html");
        // The browser's directory exists but is empty, so writing is not held back unless a test
        // puts the marker file there. bookmarks.html is not created either; tests that need it
        // write it themselves.
        std::filesystem::create_directory(dir_.Path("browser"));
        Config.NetscapePfad = dir_.Path("browser/");
    }

    // The section as written for a URL file with one line and the given chart lines.
    static std::vector<std::string> Section(const std::vector<std::string>& url_links,
                                            const std::vector<std::string>& charts) {
        // The <HR> stands between the URL links and the charts and stays when both lists are
        // empty, which leaves a folder of four lines.
        std::vector<std::string> s = {"    <DT><H3>Mardun</H3>", "    <DL><p>"};
        s.insert(s.end(), url_links.begin(), url_links.end());
        s.push_back("    <HR>");
        s.insert(s.end(), charts.begin(), charts.end());
        s.push_back("    </DL><p>");
        return s;
    }
    // Puts in address and text as they are, so callers pass them already escaped, with &amp; for
    // &.
    static std::string Link(const std::string& address, const std::string& text) {
        return "      <DT><A HREF=\"" + address + "\">" + text + "</A>";
    }
    std::vector<std::string> Result() const { return CrLfLines(dir_.Read("bookmarks.html")); }
};

TEST_F(LinksBookmarkTest, FolderReplacedInPlaceOrAppended) {
    // With no holdings and no URL file the folder is the same bare one in each case below.
    const std::vector<std::string> section = Section({}, {});
    auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // Lines are copied up to our heading, which is found in any case and with attributes. From
    // there lines are dropped up to the first closing line, whose case and surrounding blanks do
    // not matter, and copying goes on after it. In the third case a is copied, the heading,
    // <dt>old and the closing line give way to the new folder, and b follows. Empty lines vanish,
    // but a line of blanks counts as content.
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> want;
    } cases[] = {
        {"no folder: appended, empty lines gone, blank lines kept",
         "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n\n<DL><p>\n   \n</DL><p>\n",
         join({{"<!DOCTYPE NETSCAPE-Bookmark-file-1>", "<DL><p>", "   ", "</DL><p>"}, section})},
        {"folder in the middle",
         "<DL><p>\r\n<DT>before\r\n\r\n    <DT><H3>Mardun</H3>\r\n    <DL><p>\r\n      <DT>old\r\n"
         "    </DL><p>\r\n<DT>after\r\n</DL><p>\r\n",
         join({{"<DL><p>", "<DT>before"}, section, {"<DT>after", "</DL><p>"}})},
        {"heading in lower case, closing line in other case with blanks",
         "a\n<dt><h3 ADD_DATE=\"1\">mardun</h3>\n<dt>old\n  </dl><P>  \nb\n",
         join({{"a"}, section, {"b"}})},
        {"folder without closing line: the rest is dropped",
         "a\n<DT><H3>Mardun</H3>\n<DL><p>\n<DT>old\nb\n", join({{"a"}, section})},
        {"second folder after the first is copied",
         "<DT><H3>Mardun</H3>\n</DL><p>\n<DT><H3>Mardun</H3>\nx\n",
         join({section, {"<DT><H3>Mardun</H3>", "x"}})},
        {"empty file", "", section},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir_.Write("bookmarks.html", c.file);
        WriteBookmark();
        EXPECT_EQ(Result(), c.want);
        // The backup keeps the LF ends and empty lines of the input, though the new file has
        // neither.
        EXPECT_EQ(dir_.Read("Bookmark.Htm"), c.file);
        EXPECT_FALSE(dir_.Exists("Bookmarks.Temp"));
        EXPECT_TRUE(WindowStack().empty());
    }
}

TEST_F(LinksBookmarkTest, UrlFileLinesAndChartLines) {
    // Six lines, of which four become links: the empty one and the one of blanks are skipped, and
    // blanks around an address are cut off.
    dir_.Write("URL",
               "  " + H_EX +
                   "/cgi-bin/such.cgi?such=1+2+3  \r\n\r\n   \r\nhttp://nohost\r\nshort\r\n" +
                   H_GER + "/q?a=1&b=\"<x>\"\r\n");
    // Nine holdings give five chart lines. The pair in the remarks is symbol and exchange: 444444
    // has its own WKN and name, but ALV on F was already taken by 840400.
    struct {
        HoldingFields spec;
        bool watch;
    } holdings[] = {
        {{"975010", "", "DFK", "EUR", "DWS Fonds"}, false},
        {{"840400", "ALV", "F", "EUR", "Allianz"}, false},
        {{"519000", "", "", "EUR", "BMW"}, false},
        {{"111111", "WATCH", "F", "EUR", "Watched"}, true},
        {{"222222", "IBM", "", "USD", ""}, false},
        {{"", "MSFT", "", "USD", "Microsoft"}, false},        // no WKN: no line,
        {{"333333", "MSFT", "", "USD", "Microsoft"}, false},  // and the pair is used up
        {{"444444", "ALV", "F", "EUR", "Allianz 2"}, false},  // duplicate pair
        {{"555555", "", "F", "EUR", "Q<&>\"Q"}, false},
    };
    // A holding with Beobachten set gets no chart, so 111111 is missing from the wanted lines.
    for (const auto& h : holdings) Holding(Add(h.spec)).Beobachten = h.watch;
    dir_.Write("bookmarks.html", "<DL><p>\n</DL><p>\n");
    WriteBookmark();
    const std::vector<std::string> want_section = Section(
        {Link(H_EX + "/cgi-bin/such.cgi?such=1%2B2%2B3", H_EX.substr(7)), Link("http://nohost", ""),
         Link("short", ""), Link(H_GER + "/q?a=1&amp;b=&quot;&lt;x&gt;&quot;", H_GER.substr(7))},
        {Link(H_FUND + "/db/db.html?timespan=6&amp;sym=DE0009750109.DFK&amp;showi=DE0009750109.DFK",
              "Chart DWS Fonds EUR"),
         Link(H_RATES + "/q?s=840400.F&amp;d=1y", "Chart Allianz EUR"),
         Link(H_RATES + "/q?s=519000&amp;d=1y", "Chart BMW EUR"),
         Link(H_USA + "/q?s=IBM&amp;d=1y", "Chart IBM USD"),
         Link(H_RATES + "/q?s=555555.F&amp;d=1y", "Chart Q&lt;&amp;&gt;&quot;Q EUR")});
    std::vector<std::string> want = {"<DL><p>", "</DL><p>"};
    want.insert(want.end(), want_section.begin(), want_section.end());
    EXPECT_EQ(Result(), want);
    // Once its links are in the folder the URL file is removed, so the next run does not take them
    // in again.
    EXPECT_FALSE(dir_.Exists("URL"));
}

// Browsers write the file in UTF-8 and say so; the names must come in the same way, or
// the browser shows replacement characters. A file in another charset keeps code page 850.
TEST_F(LinksBookmarkTest, NamesInTheFilesOwnEncoding) {
    struct Case {
        const char* what;
        std::string head;
        std::string link_text;
    };
    // The same name in two encodings: ü is C3 BC in UTF-8 and 81 in code page 850, ö is C3 B6 and
    // 94. A hex escape runs on over hex digits, so when changing a name see that no digit or
    // letter from a to f follows one.
    const std::string utf8_name = "Chart J\xC3\xBCrgens B\xC3\xB6rse &amp; Co EUR";
    const std::string cp850_name = "Chart J\x81rgens B\x94rse &amp; Co EUR";
    // A declared charset decides. Without one the bytes do: plain ASCII is valid UTF-8 and counts
    // as such, while a lone 81 is not valid and leads to code page 850.
    const std::vector<Case> cases = {
        {"browser META line",
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">", utf8_name},
        {"lower-case charset", "<meta charset=utf-8>", utf8_name},
        {"no charset, UTF-8 bytes", "<TITLE>Lesezeichen f\xC3\xBCr M\xC3\xBCller</TITLE>",
         utf8_name},
        {"no charset, plain ASCII", "<TITLE>Bookmarks</TITLE>", utf8_name},
        {"declared Latin-1", "<META CONTENT=\"text/html; charset=ISO-8859-1\">", cp850_name},
        {"no charset, bytes that are no UTF-8", "<TITLE>M\x81ller</TITLE>", cp850_name},
    };
    Add({"840400", "ALV", "F", "EUR", Cp("Jürgens Börse & Co")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The single holding must give its chart again in each row, so the mark from the row
        // before has to go.
        ClearMarks(false);
        const std::string text = BookmarkText(c.head + "\r\n<DL><p>\r\n</DL><p>\r\n");
        // The > and </A> around the name make the whole link text match, not just a part of it.
        EXPECT_NE(text.find(">" + c.link_text + "</A>"), std::string::npos) << text;
        EXPECT_EQ(text.find(c.head), 0u) << "the file's own lines stay as they were";
    }
}

// Worked for Allianz: D is 13 and E is 14, so DE000840400 becomes 1314000840400. Doubling every
// second digit from the right, beginning with the last, and adding the digits gives 35, and 5 is
// missing to the next ten. Lower-case letters and blanks are refused with -1.
TEST(LinksIsin, CheckDigitOfKnownIsins) {
    struct Case {
        const char* first11;
        int digit;
    };
    const Case cases[] = {
        {"DE000847652", 4},  // the fund of WKN 847652
        {"DE000716460", 0},  // SAP
        {"DE000840400", 5},  // Allianz
        {"US037833100", 5},  // Apple: letters count as two digits
        {"DE000A0D9PT", 0},  // a WKN with letters
        {"DE000a0d9pt", -1}, {"DE00084765 ", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(IsinCheckDigit(c.first11), c.digit) << c.first11;
}

TEST_F(LinksBookmarkTest, RunTwiceReplacesTheFolderAndKeepsTheFirstResultAsBackup) {
    Add({"840400", "ALV", "F", "EUR", "Allianz"});
    dir_.Write("bookmarks.html", "<DL><p>\n<DT>mine\n</DL><p>\n");
    WriteBookmark();
    const std::string first = dir_.Read("bookmarks.html");
    // The changed name tells the new folder from the old one; with the same name a folder left
    // untouched would pass.
    Holding(1).Name = "Allianz SE";
    ClearMarks(false);  // as the load of the next run does
    WriteBookmark();
    // The backup is overwritten on each run that writes, so after the second run it holds the
    // first result and the user's original text is no longer in it.
    EXPECT_EQ(dir_.Read("Bookmark.Htm"), first);
    const auto lines = Result();
    // Shows that the writer finds the heading it wrote itself and does not append a second folder.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "    <DT><H3>Mardun</H3>"), 1);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        Link(H_RATES + "/q?s=840400.F&amp;d=1y", "Chart Allianz SE EUR")),
              lines.end());
}

TEST_F(LinksBookmarkTest, MarkerFileLeavesEverythingAlone) {
    // The marker is an empty file: that it exists is enough to stop the whole run.
    dir_.Write("browser/Netscape.!!!", "");
    dir_.Write("bookmarks.html", "<DL><p>\n");
    dir_.Write("URL", "http://x/\r\n");
    // The cells of the 80 by 25 screen are taken before the call. A window opened and closed again
    // could leave them equal, so the flush count is compared as well.
    const auto cells = ActiveConsole().ReadRun(1, 1, 80 * 25);
    const int flushes = ActiveConsole().FlushCount();
    WriteBookmark();
    EXPECT_EQ(dir_.Read("bookmarks.html"), "<DL><p>\n");
    EXPECT_TRUE(dir_.Exists("URL"));
    EXPECT_FALSE(dir_.Exists("Bookmark.Htm"));
    EXPECT_EQ(ActiveConsole().ReadRun(1, 1, 80 * 25), cells);
    EXPECT_EQ(ActiveConsole().FlushCount(), flushes);  // no window was shown
}

TEST_F(LinksBookmarkTest, UnreadableBookmarkFileIsLoggedShownAndChangesNothing) {
    dir_.Write("URL", "http://x/\r\n");
    // The cast is not checked at run time; it relies on the active console of these tests being a
    // HeadlessConsole, which has the key script.
    auto& console = static_cast<HeadlessConsole&>(ActiveConsole());
    // The key must be queued before the call, because the error window waits for one.
    console.PushKey(CharKey('x'));
    WriteBookmark();  // the file does not exist
    // 2 is ENOENT, the number the next test expects by name.
    EXPECT_EQ(LogMessages(), std::vector<std::string>{ErrorLogText("WriteBookmark", 2)});
    // The URL file stays, so its links are still there for a run that succeeds.
    EXPECT_TRUE(dir_.Exists("URL"));
    EXPECT_FALSE(dir_.Exists("bookmarks.html"));
    EXPECT_FALSE(dir_.Exists("Bookmarks.Temp"));
    EXPECT_FALSE(dir_.Exists("Bookmark.Htm"));
    EXPECT_EQ(console.ScriptLeft(), 0u);  // waited for the key
    EXPECT_TRUE(WindowStack().empty());
}

TEST_F(LinksBookmarkTest, FileHalfReportsTheErrorNumber) {
    int error_number = 0;
    // WriteBookmarkFile does the file work without window or key. The reason of a failure comes
    // back through the reference, with kOpenFailed for a bookmark file that cannot be read.
    EXPECT_EQ(WriteBookmarkFile(error_number), BookmarkResult::kOpenFailed);
    EXPECT_EQ(error_number, ENOENT);
}

TEST_F(LinksBookmarkTest, TempFileThatCannotBeWrittenLeavesTheBrowsersFile) {
    // The files written through dir_ below still come into being; what the block stops is the
    // temporary file of the writer.
    const FailingCreate blocked(EISDIR);
    dir_.Write("bookmarks.html", "<DL><p>\n");
    dir_.Write("URL", "http://x/\r\n");
    int error_number = 0;
    EXPECT_EQ(WriteBookmarkFile(error_number), BookmarkResult::kTempFailed);
    EXPECT_EQ(dir_.Read("bookmarks.html"), "<DL><p>\n");
    // A failed temporary file ends the run before the URL file is used up and before a backup is
    // made.
    EXPECT_TRUE(dir_.Exists("URL"));
    EXPECT_FALSE(dir_.Exists("Bookmark.Htm"));
}

TEST_F(LinksBookmarkTest, FileCopyKeepsTheTargetsPermissionsAndLinks) {
    dir_.Write("src", "new");
    dir_.Write("real.html", "old");
    ::chmod(dir_.Path("real.html").c_str(), 0600);
    // The copy goes to the link and must arrive in real.html, with the link still in place.
    // Replacing the target by a new file would lose both the link and the 0600 permissions.
    std::filesystem::create_symlink(dir_.Path("real.html"), dir_.Path("link.html"));
    FileCopy(dir_.Path("src"), dir_.Path("link.html"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir_.Path("link.html")));
    EXPECT_EQ(dir_.Read("real.html"), "new");
    struct stat st {};
    ASSERT_EQ(::stat(dir_.Path("real.html").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A missing source must not leave an empty target behind; the failure shows in the log with
    // both paths.
    FileCopy(dir_.Path("missing"), dir_.Path("x"));
    EXPECT_FALSE(dir_.Exists("x"));
    EXPECT_EQ(LogMessages(), std::vector<std::string>{"FileCopy failed " + dir_.Path("missing") +
                                                      " -> " + dir_.Path("x")});
}

// Records what the screen would show in its window.
std::vector<std::pair<std::string, int>>& Reported() {
    // One list for the whole program, so a test clears it before it counts on its content.
    static std::vector<std::pair<std::string, int>> reported;
    return reported;
}
// Has the signature that SetWriteFailureReporter takes; being a plain function, it keeps its
// records outside, in Reported().
void RecordReport(const std::string& file, int error_number) {
    Reported().emplace_back(file, error_number);
}

// The command file, the URL file and the bookmark file's temporary copy: a file that
// cannot be written is reported with its name and the system's error, and the run
// goes on.
TEST_F(LinksBookmarkTest, FilesThatCannotBeWrittenAreReported) {
    // The bookmark file must be readable, or the third case would end with kOpenFailed before it
    // reaches the temporary file.
    dir_.Write("bookmarks.html", "<DL><p>\n");
    Add({"1", "", "F"});
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"WGet.Cmd", [] { WriteWGetCmdFile(); }},
        {"URL", [] { WriteURLFile(); }},
        {"Bookmarks.Temp",
         [] {
             int error_number = 0;
             EXPECT_EQ(WriteBookmarkFile(error_number), BookmarkResult::kTempFailed);
         }},
    };
    SetWriteFailureReporter(RecordReport);
    for (const auto& [name, write] : cases) {
        SCOPED_TRACE(name);
        Reported().clear();
        {
            // The inner block ends the failure as soon as the write is done, so the checks and the
            // next case run with normal file creation.
            const FailingCreate blocked(EISDIR);
            write();
        }
        // Exactly one report is expected for each file, with its full path and not just its name.
        EXPECT_EQ(Reported(),
                  (std::vector<std::pair<std::string, int>>{{dir_.Path(name), EISDIR}}));
    }
    // The reporter stays set beyond this test, so it is taken out again for the tests that follow.
    SetWriteFailureReporter(nullptr);
}

// The backup "Bookmark.Htm" replaces a link planted at its name and leaves the link's
// target alone; a backup that cannot be written is reported and the browser's file
// still gets the new folder.
TEST_F(LinksBookmarkTest, BackupFollowsNoLinkAndItsFailureIsReported) {
    dir_.Write("bookmarks.html", "<DL><p>\r\n");
    dir_.Write("victim", "precious");
    // Writing through this link would overwrite victim, so the backup has to take the place of the
    // link itself, unlike FileCopy, which follows one.
    std::filesystem::create_symlink(dir_.Path("victim"), dir_.Path("Bookmark.Htm"));
    int error_number = 0;
    ASSERT_EQ(WriteBookmarkFile(error_number), BookmarkResult::kDone);
    EXPECT_EQ(dir_.Read("victim"), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(dir_.Path("Bookmark.Htm")));
    EXPECT_EQ(dir_.Read("Bookmark.Htm"), "<DL><p>\r\n");

    // The backup of the first half must go first, since a directory cannot be created where a file
    // has the same name.
    std::filesystem::remove(dir_.Path("Bookmark.Htm"));
    // A directory at the backup's name makes the real system calls fail with EISDIR, without
    // FailingCreate, which would stop the temporary file as well.
    std::filesystem::create_directory(dir_.Path("Bookmark.Htm"));
    SetWriteFailureReporter(RecordReport);
    Reported().clear();
    // The result is still kDone: a failed backup is reported but does not count as a failed run.
    ASSERT_EQ(WriteBookmarkFile(error_number), BookmarkResult::kDone);
    SetWriteFailureReporter(nullptr);
    EXPECT_EQ(Reported(),
              (std::vector<std::pair<std::string, int>>{{dir_.Path("Bookmark.Htm"), EISDIR}}));
    EXPECT_NE(dir_.Read("bookmarks.html").find("Mardun</H3>"), std::string::npos);
}

}  // namespace
}  // namespace mardun::testing

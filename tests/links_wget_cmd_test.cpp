// The download command file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/history.h"
#include "core/log.h"
#include "core/quote_sources.h"
#include "core/strings.h"
#include "links/hosts.h"
#include "links/link_text.h"
#include "links/wget_cmd.h"
#include "platform/cp850.h"
#include "quotes_fixture.h"

namespace mardun::testing {
namespace {

// Checks the shell script of download commands that is built from the depot's holdings and the
// global Config. WGetCmdText gives the script as text, which is split into lines and compared with
// the commands expected; WriteWGetCmd also saves the depot and writes the script to "WGet.Cmd",
// which RunWGetCmd hands to a shell. The fixture sets a fixed downloader, options and directory
// first; a test then changes Config and adds holdings before it asks for text or file. Tests that
// run the script put a small shell script in the downloader's place, so nothing is fetched.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a newline still counts, while a newline at the very end adds no
        // empty entry: "a\n\nb\n" gives "a", "", "b".
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

const std::string H_GER(QuoteHostGermany);
const std::string H_USA(QuoteHostUSA);
const std::string H_RATES(QuoteHostRates);
const std::string H_FUND(FundHost);

// The expected-line helpers have the path, options and directory from SetUp written into them. A
// test that changes one of these has to spell out its expected lines itself.
class LinksWGetCmdTest : public QuotesTest {
  protected:
    void SetUp() override {
        // The base sets up first, so that the values below are the ones a test sees.
        QuotesTest::SetUp();
        NoWGet = false;
        Config.WGetPath = "/usr/bin/wget";
        Config.WGetOptions = "-q";
        Config.MardunPfad = "/d/";
    }
    void TearDown() override {
        // NoWGet is a global that one test switches on; left on, it would make WriteWGetCmd do
        // nothing in later tests.
        NoWGet = false;
        QuotesTest::TearDown();
    }

    // The list goes into the address as it is, so a caller passes it already joined with "+" and
    // percent-encoded.
    std::string Ger(const std::string& list) const {
        return "\"/usr/bin/wget\" -q -O \"/d/Quotes.GER\" \"" + H_GER + "/d/quotes.csv?s=" + list +
               "&f=s4l1t1c1ghpv&e=.csv\"";
    }
    std::string Usa(const std::string& list) const {
        return "\"/usr/bin/wget\" -q -O \"/d/Quotes.USA\" \"" + H_USA + "/d/quotes.csv?s=" + list +
               "&f=sl1d1t1c1ohgv&e=.csv\"";
    }
    // The currency appears twice: "USD" gives the file "USD.EUR" and the symbol "USDEUR=X".
    std::string Rate(const std::string& cur) const {
        return "\"/usr/bin/wget\" -q -O \"/d/" + cur + ".EUR\" \"" + H_RATES +
               "/d/quotes.csv?s=" + cur + "EUR=X&f=sl1t1c1ghpv&e=.csv\"";
    }
    // The "%E4" is the Latin-1 byte of ä and belongs to the fixed address. UrlValue would give
    // "%84" for an ä in CP850, so this word must not be passed through it.
    std::string Fund(const std::string& wkn) const {
        return "\"/usr/bin/wget\" -q -O \"/d/" + wkn + ".DFK\" \"" + H_FUND +
               "/deuba/search/searchswitch.html?searchfor=" + wkn + ".DFK&Search_ex=Pr%E4zise\"";
    }
};

// Compares the whole output, so the order counts too: German listings, foreign symbols, one rate
// line per currency, then funds. German entries come out sorted and without repeats: 840400 on F,
// BE and F again gives "840400.BE+840400.F". Foreign symbols are merged only when the currency
// matches as well, so IBM in USD, USD and CHF gives "IBM+IBM". Funds are not merged at all.
TEST_F(LinksWGetCmdTest, LinesForTheCasesOfTheDepot) {
    struct Case {
        const char* name;
        // The fields are WKN, symbol, exchange and currency; a holding that leaves out the
        // currency is treated as one in EUR.
        std::vector<HoldingFields> holdings;
        std::vector<std::string> want;
    } cases[] = {
        {"no holdings", {}, {}},
        {"only EUR stocks",
         {{"840400", "ALV", "F"}, {"519000", "BMW", "BE"}, {"123456", "", ""}},
         {Ger("123456+519000.BE+840400.F")}},
        {"same German listing in two depots, same WKN on two exchanges",
         {{"840400", "", "F"}, {"840400", "", "BE"}, {"840400", "", "F"}},
         {Ger("840400.BE+840400.F")}},
        {"same symbol and currency once, two currencies twice",
         {{"", "IBM", "", "USD"}, {"", "IBM", "", "USD"}, {"", "IBM", "", "CHF"}},
         {Usa("IBM+IBM"), Rate("CHF"), Rate("USD")}},
        {"USD and CHF, one rate line each, CHF first",
         {{"2", "MSFT", "", "USD"}, {"3", "NESN", "", "CHF"}, {"1", "AAPL", "", "USD"}},
         {Usa("AAPL+MSFT+NESN"), Rate("CHF"), Rate("USD")}},
        {"fund held twice, fund in a foreign currency",
         {{"975010", "", "DFK"}, {"975010", "", "DFK"}, {"847652", "", "DFK", "USD"}},
         {Rate("USD"), Fund("975010"), Fund("975010"), Fund("847652")}},
        {"currency in lower case counts as foreign",
         {{"840400", "ALV", "F", "eur"}},
         {Usa("ALV"), Rate("eur")}},
        {"empty symbol adds an empty entry",
         {{"1", "", "", "USD"}, {"2", "X", "", "USD"}, {"3", "", "", "USD"}},
         {Usa("+X+"), Rate("USD")}},
        {"index symbol keeps its caret", {{"", "^DJI", "", "USD"}}, {Usa("^DJI"), Rate("USD")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty store, or the holdings of the case before would appear in
        // its lines.
        ResetDepotStore();
        for (const auto& h : c.holdings) Add(h);
        EXPECT_EQ(Lines(WGetCmdText()), c.want);
    }
}

TEST_F(LinksWGetCmdTest, SetLineDeleteLineAndEmptyOptions) {
    Config.WGetSet = "export HOME=/tmp";
    Config.WGetLoeschen = true;
    // Both extra lines are there even with no holdings: the set line opens the script and the
    // delete line ends it.
    EXPECT_EQ(Lines(WGetCmdText()),
              (std::vector<std::string>{"export HOME=/tmp", "rm -f \"/d/WGet.Cmd\""}));
    Config.WGetOptions = "";
    Add({"840400", "", "F"});
    const auto lines = Lines(WGetCmdText());
    // Set line, one download, delete line. This must hold before lines[1] is read.
    ASSERT_EQ(lines.size(), 3u);
    // Empty options leave their two surrounding blanks, hence the double blank. The 24 characters
    // are 15 for the quoted path, 2 blanks, "-O", 1 blank and the 4 of "\"/d/".
    EXPECT_EQ(lines[1].substr(0, 24), "\"/usr/bin/wget\"  -O \"/d/");
}

// Two kinds of protection meet in one line: the configured directory gets backslashes for the
// shell, while values from the holdings are percent-encoded for the address. File names built from
// a currency or WKN are not escaped but refused, with a log message in place of the line.
TEST_F(LinksWGetCmdTest, RecordValuesCannotLeaveTheirQuotes) {
    Config.MardunPfad = "/d$x/";
    Add({"1", "X$(rm -rf ~)", "", "USD"});
    // Left bare, the "&" would end the s= parameter and start another one.
    Add({"a b&c", "", "F"});
    Add({"../etc", "", "DFK"});
    Add({"`id`", "", "DFK", "USD"});
    // Only the rate file is refused; the symbol Y itself stays in the list of the foreign quotes.
    // The same goes for Z, whose empty currency counts as foreign.
    Add({"2", "Y", "", "U$S"});
    Add({"3", "Z", "", ""});
    const std::string text = WGetCmdText();
    const std::string ger = "\"/usr/bin/wget\" -q -O \"/d\\$x/Quotes.GER\" \"" + H_GER +
                            "/d/quotes.csv?s=a%20b%26c.F&f=s4l1t1c1ghpv&e=.csv\"";
    const std::string usa = "\"/usr/bin/wget\" -q -O \"/d\\$x/Quotes.USA\" \"" + H_USA +
                            "/d/quotes.csv?s=X%24%28rm%20-rf%20~%29+Y+Z&f=sl1d1t1c1ohgv&e=.csv\"";
    const std::string usd = "\"/usr/bin/wget\" -q -O \"/d\\$x/USD.EUR\" \"" + H_RATES +
                            "/d/quotes.csv?s=USDEUR=X&f=sl1t1c1ghpv&e=.csv\"";
    // No rate file for "" (".EUR") or "U$S", no page for "../etc" or "`id`".
    EXPECT_EQ(Lines(text), (std::vector<std::string>{ger, usa, usd}));
    // The messages follow the order of the script: rates by currency, where "" sorts before "U$S",
    // then the funds.
    EXPECT_EQ(LogMessages(),
              (std::vector<std::string>{"WriteWGetCmd: unzulässiger Dateiname ».EUR«",
                                        "WriteWGetCmd: unzulässiger Dateiname »U$S.EUR«",
                                        "WriteWGetCmd: unzulässiger Dateiname »../etc.DFK«",
                                        "WriteWGetCmd: unzulässiger Dateiname »`id`.DFK«"}));
}

TEST_F(LinksWGetCmdTest, EscapingAndEncodingTables) {
    struct Case {
        // ShellEscape touches only what stays special inside double quotes: $, backtick, quote and
        // backslash. Its result is therefore valid only between double quotes; blanks, "<" and "&"
        // pass unchanged. UrlValue works on bytes, so the CP850 ä becomes "%84".
        std::string in, shell, url, html;
    } cases[] = {
        {"840400.F", "840400.F", "840400.F", "840400.F"},
        {"^DJI+IBM~x_y-z", "^DJI+IBM~x_y-z", "^DJI+IBM~x_y-z", "^DJI+IBM~x_y-z"},
        {"$(id)`x`", "\\$(id)\\`x\\`", "%24%28id%29%60x%60", "$(id)`x`"},
        {"a\"b\\c", "a\\\"b\\\\c", "a%22b%5Cc", "a&quot;b\\c"},
        {"<a&b>", "<a&b>", "%3Ca%26b%3E", "&lt;a&amp;b&gt;"},
        {"a b/c?d=e#f%", "a b/c?d=e#f%", "a%20b%2Fc%3Fd%3De%23f%25", "a b/c?d=e#f%"},
        {Cp("Präzise") + '\n', Cp("Präzise") + '\n', "Pr%84zise%0A", Cp("Präzise") + '\n'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShellEscape(c.in), c.shell) << c.in;
        EXPECT_EQ(UrlValue(c.in), c.url) << c.in;
        EXPECT_EQ(HtmlEscape(c.in), c.html) << c.in;
    }
}

TEST_F(LinksWGetCmdTest, WriteSavesInUserOrderWritesFileAndRestoresTheSortSetting) {
    Config.SortMode = 2;  // by purchase date
    Add({"3", "", "F"});
    // Dates 300, 100 and 200 make the date order 1, 2, 3, the same as the order by WKN. A depot
    // saved after either sort would read back as "123", so "312" below can only be the order of
    // entry.
    Holding(1).Kaufdatum = 300;
    Add({"1", "", "F"});
    Holding(2).Kaufdatum = 100;
    Add({"2", "", "F"});
    Holding(3).Kaufdatum = 200;
    WriteWGetCmd();
    EXPECT_EQ(dir_.Read("WGet.Cmd"), Ger("1.F+2.F+3.F") + "\n");
    // Saved before sorting: the depot file keeps the order the user had.
    ReadAktien(1);
    ASSERT_EQ(HoldingCount(), 3);
    EXPECT_EQ(Holding(1).WKN + Holding(2).WKN + Holding(3).WKN, "312");
    EXPECT_TRUE(WindowStack().empty());
}

TEST_F(LinksWGetCmdTest, AfterWriteTheHoldingsAreInTheOrderTheyHad) {
    // Without a configured order the depot is kept in the order of its file; a new
    // holding (last here, though its date sorts first) stays last as well.
    for (int mode : {0, 2}) {
        // Empties the list of the pass before, so that Holding(1) to Holding(3) are again the
        // three added here.
        Holdings.clear();
        Config.SortMode = mode;
        Add({"", "C", "", "USD"});
        Holding(1).Kaufdatum = 200;
        Add({"9", "", "F"});
        Holding(2).Kaufdatum = 300;
        Add({"", "A", "", "CHF"});
        Holding(3).Kaufdatum = 100;
        WriteWGetCmd();
        // By date the order would be A, C, 9. The list in memory is checked first, then the saved
        // file, since ReadAktien replaces the one with the other.
        EXPECT_EQ(Holding(1).Symbol + Holding(2).WKN + Holding(3).Symbol, "C9A") << mode;
        ReadAktien(1);
        EXPECT_EQ(Holding(1).Symbol + Holding(2).WKN + Holding(3).Symbol, "C9A") << mode;
    }
}

TEST_F(LinksWGetCmdTest, NoWGetWritesNothing) {
    NoWGet = true;
    Add({"840400", "", "F"});
    WriteWGetCmd();
    EXPECT_FALSE(dir_.Exists("WGet.Cmd"));
    // The switch also holds back the saving of the depot that otherwise goes with the command
    // file.
    EXPECT_FALSE(dir_.Exists("Depot.Dat"));
}

TEST_F(LinksWGetCmdTest, FileThatCannotBeCreatedIsLoggedAndNothingIsSaved) {
    const FailingCreate blocked(EISDIR);
    Config.SortMode = 1;
    Add({"9", "", "F"});
    Add({"1", "", "F"});
    // The file has to be created before the depot is saved or sorted, so that a failure leaves
    // both the stored depot and the order in memory as they were.
    EXPECT_FALSE(WriteWGetCmdFile());
    EXPECT_FALSE(dir_.Exists("WGet.Cmd"));
    EXPECT_FALSE(dir_.Exists("Depot.Dat"));
    EXPECT_EQ(Holding(1).WKN, "9");  // not re-sorted
    EXPECT_EQ(LogMessages(), std::vector<std::string>{ErrorLogText("WriteWGetCmd", EISDIR)});
}

TEST_F(LinksWGetCmdTest, WrittenFileRunsWithoutExecutingRecordValues) {
    // A stand-in downloader that records its arguments, one per line.
    const std::string fake = dir_.Path("fakewget");
    // Appends, because the script starts the downloader three times and the arguments of all three
    // calls are compared.
    dir_.Write("fakewget", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" +
                               dir_.Path("args") + "\"\n");
    ::chmod(fake.c_str(), 0755);
    Config.WGetPath = fake;
    // The options stand unquoted in the line, so the shell splits them into two arguments, "-T"
    // and "5".
    Config.WGetOptions = "-T 5";
    Config.MardunPfad = dir_.Dir() + "/";
    Config.WGetLoeschen = true;
    Add({"", "X$(touch pwned)`touch pwned2`", "", "USD"});
    // Put in raw, the first quote would close the address and the rest would run as a command of
    // its own.
    Add({"\"; touch pwned3; \"", "", "F"});
    WriteWGetCmd();
    ASSERT_TRUE(dir_.Exists("WGet.Cmd"));
    EXPECT_EQ(RunWGetCmd(), 0);
    EXPECT_FALSE(dir_.Exists("pwned"));
    EXPECT_FALSE(dir_.Exists("pwned2"));
    EXPECT_FALSE(dir_.Exists("pwned3"));
    EXPECT_FALSE(dir_.Exists("WGet.Cmd"));  // deleted itself at its end
    const std::string d = dir_.Dir() + "/";
    // These are the arguments after the shell has read the line, so each address must arrive as a
    // single one.
    EXPECT_EQ(
        Lines(dir_.Read("args")),
        (std::vector<std::string>{
            "-T", "5", "-O", d + "Quotes.GER",
            H_GER + "/d/quotes.csv?s=%22%3B%20touch%20pwned3%3B%20%22.F&f=s4l1t1c1ghpv&e=.csv",
            "-T", "5", "-O", d + "Quotes.USA",
            H_USA +
                "/d/"
                "quotes.csv?s=X%24%28touch%20pwned%29%60touch%20pwned2%60&f=sl1d1t1c1ohgv&e=.csv",
            "-T", "5", "-O", d + "USD.EUR",
            H_RATES + "/d/quotes.csv?s=USDEUR=X&f=sl1t1c1ghpv&e=.csv"}));
}

// A list too long for one argument of a command is fetched in parts: the first line
// writes the file, each further one appends its answer to it, no address carries more
// than 100,000 bytes of list, and the parts together are the whole list in order.
// Run by the shell with a stand-in downloader, the file holds every part's answer.
TEST_F(LinksWGetCmdTest, LongListIsFetchedInPartsThatAppendToOneFile) {
    const std::string fake = dir_.Path("fakewget");
    // Writes its last argument (the address) as the answer, to -O's file or standard output.
    dir_.Write("fakewget",
               "#!/bin/sh\nout=\nwhile [ $# -gt 1 ]; do [ \"$1\" = -O ] && out=$2; shift; "
               "done\nif [ \"$out\" = - ]; then printf '%s\\n' \"$1\"; "
               "else printf '%s\\n' \"$1\" > \"$out\"; fi\n");
    ::chmod(fake.c_str(), 0755);
    Config.WGetPath = fake;
    Config.MardunPfad = dir_.Dir() + "/";
    constexpr int kListings = 25000;  // 10 bytes each with its "+": about 250 KB
    std::string whole;
    for (int i = 0; i < kListings; ++i) {
        // The numbers all have six digits and rise, so the sorted list has the order of entry and
        // can be compared with the text collected here.
        const std::string wkn = std::to_string(100000 + i);
        Add({wkn, "", "F"});
        whole += (i > 0 ? "+" : "") + wkn + ".F";
    }
    const std::string head = H_GER + "/d/quotes.csv?s=";
    const std::string tail = "&f=s4l1t1c1ghpv&e=.csv";
    const std::string start = "\"" + fake + "\" -q -O ";
    const std::string target = "\"" + dir_.Dir() + "/Quotes.GER\"";
    const auto lines = Lines(WGetCmdText());
    // An entry such as "100000.F" takes 9 bytes with its "+", which makes 25,000 * 9 - 1 = 224,999
    // bytes in all. One part holds at most 11,111 entries (99,998 bytes), so three parts are the
    // fewest possible.
    ASSERT_EQ(lines.size(), 3u);
    std::string joined;
    std::vector<std::string> answers;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        SCOPED_TRACE(k);
        const std::string& line = lines[k];
        const std::string first = start + target + " \"" + head;
        const std::string next = start + "- \"" + head;
        // The first part names the file after -O, which replaces old content. The others send the
        // answer to standard output and append it, as -O with the same name would overwrite the
        // parts before.
        const std::string& prefix = k == 0 ? first : next;
        const std::string suffix = k == 0 ? tail + "\"" : tail + "\" >> " + target;
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line.substr(0, 200);
        ASSERT_EQ(line.substr(line.size() - suffix.size()), suffix);
        const std::string list =
            line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
        EXPECT_LE(list.size(), 100000u);
        // The comparison counts as 1 or 0: every part but the last must exceed 99,000 bytes, the
        // last only has to be non-empty.
        EXPECT_GT(list.size(), 99000u * (k + 1 < lines.size()));
        // The "+" at a cut belongs to neither part and is put back here.
        joined += (k > 0 ? "+" : "") + list;
        answers.push_back(head + list + tail);
    }
    EXPECT_EQ(joined, whole);

    WriteWGetCmd();
    ASSERT_EQ(RunWGetCmd(), 0);
    EXPECT_EQ(Lines(dir_.Read("Quotes.GER")), answers);
}

// Without WGETPATHOS2 the lines start with the wget found on PATH; a path with blanks
// or shell characters stays one quoted word.
TEST_F(LinksWGetCmdTest, DownloaderWordOfEveryLine) {
    // One holding gives exactly one line; only the path changes from case to case.
    Add({"840400", "", "F"});
    const struct {
        const char* path;
        const char* start;
    } cases[] = {
        {"", "wget -q -O \""},
        {"/usr/bin/wget", "\"/usr/bin/wget\" -q -O \""},
        {"/opt/my bin/wget", "\"/opt/my bin/wget\" -q -O \""},
        {"/opt/$HOME`x`/w\"get", "\"/opt/\\$HOME\\`x\\`/w\\\"get\" -q -O \""},
    };
    for (const auto& c : cases) {
        Config.WGetPath = c.path;
        const auto lines = Lines(WGetCmdText());
        ASSERT_EQ(lines.size(), 1u) << c.path;
        EXPECT_EQ(lines[0].rfind(c.start, 0), 0u) << lines[0];
    }
}

// The downloader in a directory with a blank, run by dash as "WGet.Cmd" is run.
TEST_F(LinksWGetCmdTest, DownloaderPathWithABlankRunsUnderDash) {
    if (::access("/bin/dash", X_OK) != 0) GTEST_SKIP() << "no dash";
    std::filesystem::create_directories(dir_.Path("my bin"));
    const std::string fake = dir_.Path("my bin/wget");
    dir_.Write("my bin/wget", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + dir_.Path("args") + "\"\n");
    ::chmod(fake.c_str(), 0755);
    Config.WGetPath = fake;
    Config.MardunPfad = dir_.Dir() + "/";
    Add({"840400", "", "F"});
    WriteWGetCmd();
    const pid_t pid = ::fork();
    // The child must never return into the test program. If dash cannot be started, _exit ends it
    // at once with 127, which the status check below reports as a failure.
    if (pid == 0) {
        const std::string cmd = WGetCmdPath();
        ::execl("/bin/dash", "dash", cmd.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const auto args = Lines(dir_.Read("args"));
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[2], dir_.Dir() + "/Quotes.GER");
}

// KURSQUELLE CHART: one answer per distinct symbol into "Kurse/CHART", five years for a
// symbol without a kept history, a pause between two requests, the reference rates of
// 90 days once when a holding is in a foreign currency (and their whole history while
// that currency has none kept); holdings without a symbol are left to other sources.
// KURSSERVER takes over scheme, host and port of every address.
TEST_F(LinksWGetCmdTest, ChartSourceLines) {
    // A close kept for today makes SAP.DE a symbol with history, so it asks for "5d" where VOD.L
    // asks for "5y".
    ASSERT_TRUE(AddHistoryDay(
        "SAP.DE",
        {std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()), 100.0L}));
    Config.KursQuelle = "CHART";
    Config.KursServer = "http://127.0.0.1:8080";
    Add({"716460", "SAP.DE", "F", "EUR", "SAP"});
    Add({"", "VOD.L", "", "GBP", "Vodafone"});
    Add({"716460", "SAP.DE", "F", "EUR", "SAP"});
    Add({"", "", "", "EUR", "Tagesgeld"});
    Add({"", "^GDAXI", "", "EUR", "DAX"});
    Add({"975010", "", "DFK"});
    const std::string agent = " --user-agent=\"" + std::string(kBrowserAgent) + "\" -q -O ";
    // The answer goes to a temporary file that replaces the kept one only if the download
    // succeeded ("&&"). The "rm -f" after ";" runs either way and clears a partial file, so a
    // failed request leaves the earlier answer in place.
    auto keeping = [&](const std::string& file, const std::string& path) {
        const std::string temp = "\"/d/Kurse/" + file + ".tmp\"";
        return "\"/usr/bin/wget\"" + agent + temp + " \"http://127.0.0.1:8080" + path +
               "\" && mv -f " + temp + " \"/d/Kurse/" + file + "\"; rm -f " + temp;
    };
    // The second SAP.DE adds no line, and "sleep 1" stands only between the two chart requests.
    // GBP has no kept history, so both reference files are fetched.
    EXPECT_EQ(Lines(WGetCmdText()),
              (std::vector<std::string>{
                  "mkdir -p \"/d/Kurse/CHART/\"",
                  keeping("CHART/SAP.DE.json", "/v8/finance/chart/SAP.DE?range=5d&interval=1d"),
                  "sleep 1",
                  keeping("CHART/VOD.L.json", "/v8/finance/chart/VOD.L?range=5y&interval=1d"),
                  "mkdir -p \"/d/Kurse/\"",
                  keeping("ecb.xml", "/stats/eurofxref/eurofxref-hist-90d.xml"),
                  keeping("ecb-hist.xml", "/stats/eurofxref/eurofxref-hist.xml"),
              }));
    // The caret is not accepted in a file name, so the index gets a message and no request.
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{
                                 "Kurse CHART: unzulässiger Dateiname »^GDAXI.json«",
                             }));

    // Without a server of its own the service's addresses stand as they are; only EUR
    // holdings: no reference rates.
    Config.KursServer.clear();
    ResetDepotStore();
    Add({"716460", "SAP.DE", "F"});
    const auto lines = Lines(WGetCmdText());
    // The mkdir line and one request. The range is still "5d", as emptying the depot store does
    // not drop the kept history.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find(" \"https://query1.finance.yahoo.com/v8/finance/chart/SAP.DE?range=5d&"
                            "interval=1d\" && mv -f "),
              std::string::npos)
        << lines[1];
}

TEST_F(LinksWGetCmdTest, ServerReplacesTheHostOfTheCsvSourceToo) {
    Config.KursServer = "http://127.0.0.1:9";
    Add({"840400", "", "F"});
    // Only scheme, host and port change; path, query and target file stay those of the CSV source.
    EXPECT_EQ(
        Lines(WGetCmdText()),
        std::vector<std::string>{"\"/usr/bin/wget\" -q -O \"/d/Quotes.GER\" \"http://127.0.0.1:9"
                                 "/d/quotes.csv?s=840400.F&f=s4l1t1c1ghpv&e=.csv\""});
}

TEST_F(LinksWGetCmdTest, RunReportsAMissingFileAsTheShellsFailureNotAsNoShell) {
    const int rc = RunWGetCmd();  // no file written: sh starts and fails
    EXPECT_GT(rc, 0);
}

}  // namespace
}  // namespace mardun::testing

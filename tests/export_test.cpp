// The export files of a depot, compared byte for byte with files written by hand.
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "core/config.h"
#include "core/depot_store.h"
#include "core/grouped_number.h"
#include "core/number_text.h"
#include "core/packed_time.h"
#include "core/strings.h"
#include "core_test_util.h"
#include "export/exports.h"
#include "platform/cp850.h"
#include "platform/error_text.h"

namespace mardun {
namespace {

// Fills a depot in memory, runs the exporters on it and compares the bytes they leave in the
// program directory with stored or hand-built texts, along with the returned ExportResult. The
// fixture makes depot 2, "Welt", the current one, so default output is named "d.Welt" plus the
// extension. Expected files come from the source tree; values that move with the date stand in
// them as @...@ marks, which have to be filled in before the comparison. Holdings, depot names,
// Config and the thousands separator are global state, so each must be set before the export that
// depends on it. The last tests need no depot and check the digit grouping and where its separator
// comes from.
std::string ReadExpected(const std::string& name) {
    std::ifstream in(std::string(MARDUN_SOURCE_DIR) + "/tests/data/export/" + name,
                     std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The returns columns of the CSV file move with today. Without bookings both are the
// purchase's growth to the value today, per year: (value / cost)^(365 / days) − 1.
void FillReturnColumns(std::string& want, bool comma) {
    struct Growth {
        const char* mark;
        long double cost;
        long double value;
        std::int32_t bought;
    };
    // These figures repeat the holdings of FillDepot and must change with them. Gebuehr1 enters
    // the Siemens cost as an amount (5000 + 5), Gebuehr2 of BP as a percentage (factor 1.005). The
    // Siemens row covers the first purchase alone; the later 20 units at 55 are not in it.
    const Growth rows[] = {
        {"@SIE@", 50 * 100 + 5, 63 * 100, DayNumber(15, 3, 1999)},
        {"@MSFT@", 10 * 10 * 1.1L, 12.5L * 10 * 1.1L, DayNumber(31, 12, 1998)},
        {"@BP@", 6 * 100 * 1.6L * 1.005L, 5.1L * 100 * 1.6L, DayNumber(2, 1, 2001)},
    };
    for (const Growth& g : rows) {
        // Held as long double so that 365 / days below is not an integer division, which would
        // give 0 for every purchase more than a year old.
        const long double days = Today() - g.bought;
        // For Siemens 6300 / 5005 is 1.2587; after exactly 730 days the exponent is 0.5 and the
        // result is 12.19 percent.
        std::string text = RealText(100 * (std::pow(g.value / g.cost, 365 / days) - 1), 0, 2);
        // The point is exchanged in the number alone, before it goes into the text, so that other
        // points in the expected file stay as they are.
        if (comma) ReplaceAll(text, ".", ",");
        ReplaceAll(want, g.mark, text);
    }
}

// Takes the year first, whereas DayNumber takes the day first; mixing up the two orders still
// compiles.
std::uint32_t Packed(int year, int month, int day, int hour, int minute) {
    DateTimeParts p;
    p.year = year;
    p.month = month;
    p.day = day;
    p.hour = hour;
    p.minute = minute;
    return PackDateTime(p);
}

// Today as a day number since 1 January 1900, worked out apart from the calendar.
std::int32_t TodayDayNumber() {
    using namespace std::chrono;
    const std::time_t t = system_clock::to_time_t(system_clock::now());
    std::tm tm{};
    localtime_r(&t, &tm);
    // The C library counts tm_year from 1900 and tm_mon from 0, hence the two additions: January
    // 2001 arrives as 101 and 0.
    const year_month_day ymd{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
                             day{static_cast<unsigned>(tm.tm_mday)}};
    // 1 January 1900 itself is day 0, the day after it 1.
    return static_cast<std::int32_t>((sys_days{ymd} - sys_days{year{1900} / January / 1}).count());
}

// "Friday, 19.01.2001" of now, by the C library's own weekday names.
std::string ListDateNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    // "%A" follows the LC_TIME locale of the process, so the weekday is in whatever language is
    // set there.
    std::strftime(buf, sizeof buf, "%A, %d.%m.%Y", &tm);
    return buf;
}

// Fixture for the tests that write files. It sets the global depot state up again for each test,
// so a test may change names, holdings and marks freely.
class ExportTest : public testing::ProgramDirTest {
  protected:
    void SetUp() override {
        ProgramDirTest::SetUp();
        // A fixed separator keeps the grouped numbers equal to the expected files whatever locale
        // the machine has.
        SetThousandsSeparatorForTesting(",");
        DepotName(1) = "Standard";
        DepotName(2) = "Welt";
        CurrentDepot = 2;
    }
    void TearDown() override {
        // An empty separator ends the fixed setting, so that a later test gets the one of the
        // locale again.
        SetThousandsSeparatorForTesting("");
        ProgramDirTest::TearDown();
    }

    // A small depot: a stock, a watched line of the security that follows later, a
    // holding without symbol (no previous close, no purchase price, a long name with
    // umlauts and markup characters), a foreign stock, a holding without WKN and with
    // a loss, and a second purchase of the first stock as the last line.
    void FillDepot() {
        TAktie sie;
        sie.WKN = "723610";
        sie.Symbol = "SIE.DE";
        sie.Name = "Siemens AG";
        sie.Boerse = "F";
        sie.Stueckpreis = 50;
        sie.Waehrung = "EUR";
        sie.Faktor = 1;
        sie.Stueckzahl = 100;
        sie.Kaufdatum = DayNumber(15, 3, 1999);
        // An amount in euros: 100 units at 50 cost 5005 with it. FillReturnColumns counts on this
        // value.
        sie.Gebuehr1 = 5;
        sie.Hoechstkurs = 70.25L;
        sie.Tiefstkurs = 40.5L;
        sie.TagesHoch = 63.5L;
        sie.TagesTief = 62.1L;
        sie.HoechstDatum = Packed(2000, 3, 7, 9, 5);
        sie.TiefstDatum = Packed(1999, 10, 1, 17, 30);
        sie.Kurs = 63;
        sie.Vortag = 60;
        sie.Kursdatum = Packed(2001, 1, 19, 14, 5);
        sie.Handelsvol = 1234567;
        sie.Depot = 2;
        AppendHolding(sie);

        TAktie watched;
        watched.WKN = "870747";
        watched.Symbol = "MSFT";
        watched.Name = "Microsoft (beobachtet)";
        watched.Waehrung = "USD";
        watched.Faktor = 1.1L;
        watched.Kurs = 12.5L;
        watched.Vortag = 13;
        // A line with this flag and no units is left out of the text, CSV and short message files
        // (see OnlyWatchedLines), but the record file keeps it.
        watched.Beobachten = true;
        watched.Depot = 2;
        AppendHolding(watched);

        TAktie muc;
        muc.WKN = "843002";
        // The quotation marks exercise the quoting of the CSV file, the ampersand and angle
        // brackets the escaping of the HTML file, the umlauts both character sets.
        muc.Name = Cp("Münchener Rück \"Vz.\" & <Söhne> Vermögen AG");
        muc.Boerse = "BE";
        muc.Waehrung = "EUR";
        muc.Faktor = 1;
        muc.Stueckzahl = 10;
        muc.Kaufdatum = DayNumber(1, 2, 2000);
        muc.Hoechstkurs = 250;
        muc.HoechstDatum = Packed(2001, 1, 18, 17, 30);
        muc.TagesHoch = 251;
        muc.TagesTief = 249.5L;
        muc.Kurs = 250;
        muc.Kursdatum = Packed(2001, 1, 18, 17, 30);
        muc.Depot = 2;
        AppendHolding(muc);

        TAktie msft;
        msft.WKN = "870747";
        msft.Symbol = "MSFT";
        msft.Name = "Microsoft Corp.";
        msft.Stueckpreis = 10;
        msft.Waehrung = "USD";
        msft.Faktor = 1.1L;
        msft.Stueckzahl = 10;
        msft.Kaufdatum = DayNumber(31, 12, 1998);
        msft.Hoechstkurs = 14.75L;
        msft.Tiefstkurs = 9.5L;
        msft.TagesHoch = 12.9L;
        msft.TagesTief = 12.25L;
        msft.HoechstDatum = Packed(2000, 12, 29, 22, 0);
        msft.TiefstDatum = Packed(1999, 1, 4, 15, 30);
        msft.Kurs = 12.5L;
        msft.Vortag = 13;
        msft.Kursdatum = Packed(2001, 1, 18, 22, 0);
        msft.Handelsvol = 25000;
        msft.Depot = 2;
        AppendHolding(msft);

        TAktie bp;
        bp.Symbol = "BP";
        bp.Name = "bp";
        bp.Boerse = "L";
        bp.Stueckpreis = 6;
        bp.Waehrung = "GBP";
        bp.Faktor = 1.6L;
        bp.Stueckzahl = 100;
        bp.Kaufdatum = DayNumber(2, 1, 2001);
        // A percentage, unlike Gebuehr1: 6 * 100 * 1.6 gives 960, and half a percent more makes
        // the cost 964.80.
        bp.Gebuehr2 = 0.5L;
        bp.Hoechstkurs = 6.2L;
        bp.Tiefstkurs = 5.05L;
        bp.TagesHoch = 5.2L;
        bp.TagesTief = 5.05L;
        bp.HoechstDatum = Packed(2001, 1, 3, 10, 0);
        bp.TiefstDatum = Packed(2001, 1, 18, 11, 15);
        bp.Kurs = 5.1L;
        bp.Vortag = 5.15L;
        bp.Kursdatum = Packed(2001, 1, 19, 11, 15);
        bp.Handelsvol = 999;
        bp.Depot = 2;
        AppendHolding(bp);

        // The copy keeps WKN, symbol, dates, prices and depot of the first purchase; just the
        // name, purchase price, units and fee differ. A change to sie above therefore changes this
        // line too.
        TAktie again = sie;
        again.Name = "Siemens AG Nachkauf";
        again.Stueckpreis = 55;
        again.Stueckzahl = 20;
        again.Gebuehr1 = 0;
        AppendHolding(again);
    }

    // Markiert has to be false on every holding once an export is over; the label tells which
    // export left a mark behind.
    static void ExpectMarksClear(const std::string& label) {
        for (int i = 1; i <= HoldingCount(); ++i)
            EXPECT_FALSE(Holding(i).Markiert) << label << " " << i;
    }

    // The encoded records of all holdings in list order, without anything between them. This
    // serves both as the expected content of the record file and as a snapshot to show that an
    // export left the memory unchanged.
    std::string Images() const {
        std::string all;
        for (int i = 1; i <= HoldingCount(); ++i) {
            const AktieImage image = Holding(i).Encode();
            all.append(reinterpret_cast<const char*>(image.data()), image.size());
        }
        return all;
    }
};

TEST_F(ExportTest, FileNameIsDepotNameInTheProgramDirectory) {
    struct Case {
        std::string depot;
        const char* extension;
        std::string file;
    };
    // A slash and a zero byte turn into "_", while dots stay: "../../etc/x" becomes ".._.._etc_x",
    // and with "d." in front the name begins with three dots. No separator is left, so the file
    // cannot land in another directory. The last name needs its explicit length 3, as a plain
    // literal would end at the zero byte.
    const std::vector<Case> cases = {
        {"Welt", ".txt", "d.Welt.txt"},
        {"Welt/Aktien", ".csv", "d.Welt_Aktien.csv"},
        {"../../etc/x", ".html", "d..._.._etc_x.html"},
        // The file system takes UTF-8 names, whatever the contents are written in.
        {Cp("Börse"), ".Liste", "d.B\xC3\xB6rse.Liste"},
        {Cp("Jürgens Börse & Co"), ".html", "d.J\xC3\xBCrgens B\xC3\xB6rse & Co.html"},
        {std::string("a\0b", 3), ".SMS", "d.a_b.SMS"},
    };
    for (const auto& c : cases) {
        DepotName(2) = c.depot;
        EXPECT_EQ(ExportFileName(c.extension), dir_.Dir() + "/" + c.file);
    }
}

// The expected files in code page 850 are those of ZEICHENSATZ 850; the ones under utf8/
// are the default, converted by iconv from them (with the HTML charset and the CSV
// byte-order mark), and depot-de.csv is CSVFORMAT DE.
TEST_F(ExportTest, EachFormatMatchesItsExpectedFile) {
    FillDepot();
    struct Case {
        const char* extension;
        std::function<ExportResult()> run;
        bool cp850;
        bool csv_de = false;
        const char* expected = nullptr;  // other than "depot" + extension
    };
    // The lambdas give exporters with different parameters one common signature. An empty name
    // asks ExportList and ExportSMS for their default file.
    const std::vector<Case> cases = {
        {".txt", [] { return ExportText(); }, true},
        {".html", [] { return ExportHTML(); }, true},
        {".csv", [] { return ExportCSV(); }, true},
        {".Liste", [] { return ExportList(""); }, true},
        {".SMS", [] { return ExportSMS(""); }, true},
        {".txt", [] { return ExportText(); }, false},
        {".html", [] { return ExportHTML(); }, false},
        {".csv", [] { return ExportCSV(); }, false},
        {".Liste", [] { return ExportList(""); }, false},
        {".SMS", [] { return ExportSMS(""); }, false},
        {".csv", [] { return ExportCSV(); }, false, true, "utf8/depot-de.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.extension) + (c.cp850 ? " 850" : " UTF-8") +
                     (c.csv_de ? " DE" : ""));
        // Both settings are assigned in every round, so no case inherits them from the one before.
        Config.Zeichensatz850 = c.cp850;
        Config.CsvFormatDE = c.csv_de;
        // An older export, read-only, is replaced.
        const std::string target = ExportFileName(c.extension);
        dir_.Write("d.Welt" + std::string(c.extension), "old");
        ::chmod(target.c_str(), 0444);

        // The date is taken on both sides of the export, because midnight may pass in between and
        // either day is then right.
        const std::string date_before = ListDateNow();
        const ExportResult r = c.run();
        const std::string date_after = ListDateNow();
        EXPECT_TRUE(r.Written());
        EXPECT_EQ(r.error, 0);
        EXPECT_EQ(r.file, target);

        const std::string got = dir_.Read("d.Welt" + std::string(c.extension));
        // A code page 850 case reads "depot.txt", the same case in UTF-8 "utf8/depot.txt"; an
        // explicit name, as for the German CSV, overrides this rule.
        std::string want = ReadExpected(
            c.expected != nullptr ? std::string(c.expected)
                                  : std::string(c.cp850 ? "" : "utf8/") + "depot" + c.extension);
        // Has to come before the comparison, since the stored CSV files hold marks in place of the
        // returns.
        if (std::string(c.extension) == ".csv") FillReturnColumns(want, c.csv_de);
        if (std::string(c.extension) == ".Liste") {
            std::string want_after = want;
            ReplaceAll(want, "@DATE@", date_before);
            ReplaceAll(want_after, "@DATE@", date_after);
            if (got != want) want = want_after;  // the date changed during the export
        }
        EXPECT_EQ(got, want);
        // A leftover temporary file would mean that the new content was not moved to its final
        // name.
        EXPECT_FALSE(dir_.Exists("d.Welt" + std::string(c.extension) + ".tmp"));
        ExpectMarksClear(c.extension);
    }
}

TEST_F(ExportTest, ListAndShortMessageIgnoreStaleMarks) {
    FillDepot();
    const std::string want_sms = ReadExpected("utf8/depot.SMS");
    // Every mark is set beforehand, as if an earlier run had left it. An export that took these
    // for its own would drop holdings from the file.
    for (int i = 1; i <= HoldingCount(); ++i) Holding(i).Markiert = true;
    ExportSMS("");
    EXPECT_EQ(dir_.Read("d.Welt.SMS"), want_sms);
    ExpectMarksClear("sms");

    for (int i = 1; i <= HoldingCount(); ++i) Holding(i).Markiert = true;
    ExportList("");
    // Looks for one padded name and not for the whole text, so the date line needs no treatment
    // here.
    EXPECT_NE(dir_.Read("d.Welt.Liste").find("bp    "), std::string::npos);
    ExpectMarksClear("list");
}

TEST_F(ExportTest, RecordFileHoldsEveryHolding) {
    FillDepot();
    SetUnits(Holding(1), 0.0604L);  // a savings plan's units travel in the record
    const std::string before = Images();
    const ExportResult r = ExportImport(false);
    EXPECT_TRUE(r.Written());
    EXPECT_EQ(r.file, dir_.Dir() + "/d.Welt.Import");
    const std::string got = dir_.Read("d.Welt.Import");
    // Six holdings of 205 bytes each, 1230 bytes, with no header or separator.
    EXPECT_EQ(got.size(), 205u * 6u);
    EXPECT_EQ(got, before);  // watch-only line and the second Siemens included
    // A span of fixed size does not check its source: the length passed must be exactly
    // kAktieSize.
    const std::span<const std::uint8_t, kAktieSize> first(
        reinterpret_cast<const std::uint8_t*>(got.data()), kAktieSize);
    EXPECT_EQ(Units(TAktie::Decode(first)), 0.0604L);
    ExpectMarksClear("import");
}

// The discreet file must look as if one unit of each holding had been bought today at the current
// price, without fees or dividend.
TEST_F(ExportTest, DiscreetRecordFileCarriesNoPurchaseData) {
    FillDepot();
    const std::string before = Images();
    const std::int32_t today_before = TodayDayNumber();
    ExportImport(true);
    const std::int32_t today_after = TodayDayNumber();
    EXPECT_EQ(Images(), before) << "the holdings in memory changed";

    const std::string got = dir_.Read("d.Welt.Import");
    // An assertion that ends the test, because the code below reads at fixed offsets and would run
    // past the end of a shorter file.
    ASSERT_EQ(got.size(), 205u * 6u);
    // Puts four bytes together with the lowest first, independent of the machine's own byte order:
    // 01 00 00 00 gives 1. The top byte is shifted as unsigned, so that negative values do not
    // shift into a sign bit.
    auto int32_at = [&](std::size_t record, std::size_t offset) {
        const auto* p = reinterpret_cast<const unsigned char*>(got.data() + record * 205 + offset);
        return static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 |
                                         static_cast<std::uint32_t>(p[3]) << 24);
    };
    for (int i = 1; i <= HoldingCount(); ++i) {
        SCOPED_TRACE(i);
        // Holdings count from 1, records in the file from 0.
        const std::size_t rec = static_cast<std::size_t>(i - 1);
        const std::int32_t kaufdatum = int32_at(rec, 111);
        EXPECT_TRUE(kaufdatum == today_before || kaufdatum == today_after) << kaufdatum;
        EXPECT_EQ(int32_at(rec, 107), 1);  // Stueckzahl

        // The expected record starts as a copy of the holding, so the comparison also proves that
        // every field not assigned here went out unchanged.
        TAktie want = Holding(i);
        want.Stueckzahl = 1;
        want.Stueckpreis = want.Kurs;
        want.Gebuehr1 = 0;
        want.Gebuehr2 = 0;
        want.Gebuehr3 = 0;
        want.Dividende = 0;
        // Taken from the file, having been checked above against both possible days; a run across
        // midnight therefore still compares equal.
        want.Kaufdatum = kaufdatum;
        const AktieImage image = want.Encode();
        EXPECT_EQ(got.substr(rec * 205, 205),
                  std::string(reinterpret_cast<const char*>(image.data()), 205));
    }
}

TEST_F(ExportTest, GivenFileNamesForListAndShortMessage) {
    FillDepot();
    const std::string list = dir_.Path("LISTE.TXT");
    const std::string sms = dir_.Path("kurz");
    EXPECT_EQ(ExportList(list).file, list);
    EXPECT_EQ(ExportSMS(sms).file, sms);
    EXPECT_EQ(dir_.Read("kurz"), ReadExpected("utf8/depot.SMS"));
    // Compares lengths only: the 6 characters of "@DATE@" make way for the real date line, and
    // "Friday, 19.01.2001", for example, has 18, so the file is 12 bytes longer than the stored
    // one.
    EXPECT_EQ(dir_.Read("LISTE.TXT").size(),
              ReadExpected("utf8/depot.Liste").size() - 6 + ListDateNow().size());
    EXPECT_FALSE(dir_.Exists("d.Welt.Liste"));
    EXPECT_FALSE(dir_.Exists("d.Welt.SMS"));
}

TEST_F(ExportTest, OnlyWatchedLines) {
    // The price has halved against the previous close, yet the list below must end with ±0.00%:
    // watched lines do not count in the total.
    TAktie a = testing::MakeHolding({.name = "Beobachtet", .kurs = 10, .vortag = 20});
    a.Depot = 0;
    a.Beobachten = true;
    AppendHolding(a);
    AppendHolding(a);

    ExportText();
    EXPECT_EQ(dir_.Read("d.Welt.txt"), "");
    ExportSMS("");
    EXPECT_EQ(dir_.Read("d.Welt.SMS"), "");
    ExportCSV();
    // With nothing to list, the CSV file still holds the byte-order mark and the column titles,
    // whereas the text and short message files are empty.
    EXPECT_EQ(dir_.Read("d.Welt.csv"),
              "\xEF\xBB\xBF\"Name\",\"WKN\",\"Kurs Euro\",\"Vortag\",\"Handelsvol\",\"IZF p.a. "
              "%\",\"TTWROR p.a. %\"\r\n");

    ExportList("");
    const std::string dashes(71, '-');
    // The title line is as wide as the dashes: 11 characters up to "Name", 36 blanks and 24 for
    // the price columns make 71.
    EXPECT_EQ(dir_.Read("d.Welt.Liste"), ListDateNow() + "\r\n" + dashes + "\r\nWKN    Name" +
                                             std::string(36, ' ') + "Kurs     Vortag     Diff\r\n" +
                                             dashes + "\r\n" + "Veränderung Vortag: ±0.00%\r\n");
}

// An entry is the first three characters of the name in capitals, then the signed change in
// percent without a trailing ".0": 100 to 101.5 gives "SIE+1.5", 100 to 102 gives "X+2". "Öl AG"
// becomes "ÖL " with its blank, so Ö counts as one character although UTF-8 takes two bytes. The
// last line has no name and a previous close of 0, which must give "+0" and not a division by
// zero.
TEST_F(ExportTest, ShortMessageEntries) {
    struct Line {
        const char* name;  // UTF-8
        long double vortag;
        long double kurs;
    };
    const std::vector<Line> lines = {
        {"Siemens", 100, 101.5L}, {"adidas", 50, 50}, {"x", 100, 102},
        {"Nokia", 100, 99.3L},    {"Öl AG", 10, 11},  {"", 0, 5},
    };
    for (const auto& l : lines) {
        TAktie a = testing::MakeHolding({.name = Cp(l.name), .kurs = l.kurs, .vortag = l.vortag});
        a.Depot = 0;
        AppendHolding(a);
    }
    ExportSMS("");
    EXPECT_EQ(dir_.Read("d.Welt.SMS"), "SIE+1.5 ADI+0 X+2 NOK-0.7 ÖL +10 +0 ");
}

// A directory of the export's name (mkdir d.Welt.html) cannot be replaced: the export
// reports the system's error, the directory stays, no temporary file is left behind.
TEST_F(ExportTest, TargetThatCannotBeReplaced) {
    FillDepot();
    struct Case {
        const char* extension;
        std::function<ExportResult()> run;
    };
    const std::vector<Case> cases = {
        {".txt", [] { return ExportText(); }},          {".html", [] { return ExportHTML(); }},
        {".Import", [] { return ExportImport(true); }}, {".csv", [] { return ExportCSV(); }},
        {".Liste", [] { return ExportList(""); }},      {".SMS", [] { return ExportSMS(""); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        const std::string name = "d.Welt" + std::string(c.extension);
        // The directory takes the place of the target before the export runs, so the failure comes
        // when the finished file is to get its name.
        std::filesystem::create_directory(dir_.Path(name));
        const ExportResult r = c.run();
        EXPECT_FALSE(r.Written());
        EXPECT_EQ(r.error, EISDIR);
        EXPECT_EQ(r.file, dir_.Path(name));
        EXPECT_TRUE(std::filesystem::is_directory(dir_.Path(name)));
        for (const auto& entry : std::filesystem::directory_iterator(dir_.Path(""))) {
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
                << entry.path();
        }
    }
    // Only the CSV export logs it. (Its returns columns may log their notes before it,
    // once a process, so the test order decides whether they stand in this log.)
    const std::string log = dir_.Read("Mardun.Log");
    const std::string failure =
        "ExportCSV rc:" + std::to_string(EISDIR) + " - " + SystemErrorText(EISDIR) + "\r\n";
    ASSERT_GE(log.size(), failure.size()) << log;
    // The list and short message exports fail after the CSV export, so its line can be last in the
    // log only if those two write nothing there.
    EXPECT_EQ(log.substr(log.size() - failure.size()), failure) << log;
    // First and last position are equal only when " rc:" occurs once.
    EXPECT_EQ(log.find(" rc:"), log.rfind(" rc:")) << log;

    const std::string missing = dir_.Path("no/such/dir/file");
    // Both exports run while the list is built, before the first check. Here the directory itself
    // does not exist, so the error is ENOENT.
    for (const ExportResult& r : {ExportList(missing), ExportSMS(missing)}) {
        EXPECT_EQ(r.error, ENOENT);
        EXPECT_EQ(r.file, missing);
    }
}

TEST(GroupedNumber, GroupsOfThree) {
    struct Case {
        std::int64_t n;
        const char* comma;
        const char* point;
    };
    // Zero gives an empty text, not "0". The sign is no digit of a group, so -100 stays "-100"
    // without a separator behind the minus. The last two values are the limits of a 32-bit
    // integer.
    const std::vector<Case> cases = {
        {0, "", ""},
        {7, "7", "7"},
        {999, "999", "999"},
        {1000, "1,000", "1.000"},
        {25000, "25,000", "25.000"},
        {1234567, "1,234,567", "1.234.567"},
        {-1234, "-1,234", "-1.234"},
        {-100, "-100", "-100"},
        {2147483647, "2,147,483,647", "2.147.483.647"},
        {-2147483648LL, "-2,147,483,648", "-2.147.483.648"},
    };
    for (const auto& c : cases) {
        SetThousandsSeparatorForTesting(",");
        EXPECT_EQ(GroupedText(c.n), c.comma);
        SetThousandsSeparatorForTesting(".");
        EXPECT_EQ(GroupedText(c.n), c.point);
    }
    SetThousandsSeparatorForTesting("");
}

// A locale without a thousands separator gives ","; reading it leaves the numeric
// locale at "C", so no decimal point of the program changes.
TEST(GroupedNumber, SeparatorFromTheLocale) {
    const char* old = std::getenv("LC_ALL");
    // Copied, because the setenv call below may make the pointer from getenv invalid.
    const std::string saved = old ? old : "";
    ::setenv("LC_ALL", "C.UTF-8", 1);
    SetThousandsSeparatorForTesting("");
    EXPECT_EQ(ThousandsSeparator(), ",");
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // An unset variable and an empty one are different states, so the variable is removed again if
    // it was not there before.
    if (old) {
        ::setenv("LC_ALL", saved.c_str(), 1);
    } else {
        ::unsetenv("LC_ALL");
    }
    // Comes after the environment is restored, so that the separator found under C.UTF-8 does not
    // carry over into later tests.
    SetThousandsSeparatorForTesting("");
}

}  // namespace
}  // namespace mardun

// Sales and dividends in the built program in a real terminal (tmux): a sale of part of
// a holding, a dividend, the year's account and the overview of all depots; then the
// journal "Buchungen.csv" and "Depot.Dat" hold exactly what was booked.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "calendar/calendar.h"
#include "core_test_util.h"
#include "tmux_session.h"

namespace mardun::testing {
namespace {

namespace fs = std::filesystem;

class BookingEndToEnd : public ProgramDirTest {};

TEST_F(BookingEndToEnd, SellBookADividendAndReadTheAccount) {
    if (!fs::exists("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed";
    TAktie a = MakeHolding({.wkn = "AAA111",
                            .symbol = "AAA",
                            .boerse = "F",
                            .name = "Alpha AG",
                            .stueckzahl = 100,
                            .stueckpreis = 10.0L,
                            .kurs = 12.5L,
                            .vortag = 12.0L});
    a.Gebuehr1 = 5.0L;
    a.Gebuehr2 = 0.25L;
    a.Gebuehr3 = 2.0L;
    a.Kaufdatum = Today() - 400;
    TAktie w = a;
    w.WKN = "WWW000";
    w.Name = "Nur beobachtet";
    w.Beobachten = true;
    TAktie z = a;
    z.WKN = "ZZZ999";
    z.Name = "Zeta AG";
    z.Depot = 2;
    WriteTwoDepotProgramDir("STEUERFREI 365\r\n", {a, w, z});

    TmuxOptions options;
    options.dir = dir_.Dir();
    TmuxSession s({dir_.Path("mardun")}, options);
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(s.WaitForText("Depot: Standard"));

    // A on the watch-only line: no form, a line says why.
    ASSERT_TRUE(s.PressEach({"Down"}));
    s.SendKeys({"a"});
    ASSERT_TRUE(s.WaitForText("Beobachtete Aktie: kein Bestand zum Verkaufen")) << s.Capture();
    EXPECT_FALSE(s.WaitForText("[Aktie verkaufen]", 200));
    s.SendKeys({"Escape"});
    ASSERT_TRUE(s.WaitForTextGone("Beobachtete Aktie"));
    // A on Alpha: sell 40 at the proposed price and fees.
    ASSERT_TRUE(s.PressEach({"Up", "a"}));
    ASSERT_TRUE(s.WaitForText("[Aktie verkaufen]"));
    EXPECT_TRUE(s.WaitForText("Erlös    1239.88  Einstand    1009.50  Gewinn    +230.38 EUR"));
    s.SendText("40");
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForText("Erlös     491.75  Einstand     403.80  Gewinn     +87.95 EUR"));
    s.SendKeys({"M-s"});
    ASSERT_TRUE(s.WaitForTextGone("[Aktie verkaufen]"));
    ASSERT_TRUE(s.WaitForText("AAA111 Alpha AG      10.00     60"));

    // G: a dividend of 30 EUR on the 60 units left.
    s.SendKeys({"g"});
    ASSERT_TRUE(s.WaitForText("[Dividende buchen]"));
    s.SendText("30");
    s.SendKeys({"M-s"});
    ASSERT_TRUE(s.WaitForTextGone("[Dividende buchen]"));

    // B: the account of this year.
    s.SendKeys({"b"});
    ASSERT_TRUE(s.WaitForText("[Buchungen]"));
    EXPECT_TRUE(s.WaitForText("Verkauf   Standard  AAA111 Alpha AG     40     491.75     +87.95"));
    EXPECT_TRUE(s.WaitForText("Dividende Standard  AAA111 Alpha AG     60      30.00     +30.00"));
    EXPECT_TRUE(s.WaitForText("Saldo:            +87.95    davon > 365 Tage:           +87.95"));
    EXPECT_TRUE(s.WaitForText("Dividenden:        30.00    Verkaufsgebühren:             8.25"));
    if (const char* path = std::getenv("MARDUN_CAPTURE")) {
        if (FILE* out = std::fopen(path, "w")) {
            const std::string text = s.Capture();
            std::fwrite(text.data(), 1, text.size(), out);
            std::fclose(out);
        }
    }
    s.SendKeys({"Left"});
    EXPECT_TRUE(s.WaitForText("Keine Buchungen im Jahr " + std::to_string(CurrentYear() - 1)));
    s.SendKeys({"Escape"});
    ASSERT_TRUE(s.WaitForTextGone("[Buchungen]"));

    // U: the overview; depot 2 still holds 100 units of its own Zeta.
    s.SendKeys({"u"});
    ASSERT_TRUE(s.WaitForText("[Übersicht aller Depots]"));
    EXPECT_TRUE(s.WaitForText("Zwei"));
    EXPECT_TRUE(s.WaitForText("Summe"));
    s.AnswerWindow("Space");
    ASSERT_TRUE(s.WaitForTextGone("[Übersicht aller Depots]"));
    EXPECT_TRUE(s.WaitForText("Depot: Standard"));

    // The files before Alt-X: the bookings are saved already.
    const std::string journal = dir_.Read("Buchungen.csv");
    const std::string date = FormatDate("DD.MM.YYYY", Today());
    EXPECT_EQ(journal,
              "\xEF\xBB\xBF"
              "Datum;Art;Depot;WKN;Symbol;Name;Stück;Kurs;Währung;Faktor;Erlös EUR;Einstand EUR;"
              "Gewinn EUR;Tage gehalten;Nr;Stück danach\r\n" +
                  date +
                  ";Verkauf;Standard;AAA111;AAA;Alpha AG;40;12,5000;EUR;1,000000;491,75;403,80;"
                  "87,95;400;1;60\r\n" +
                  date +
                  ";Dividende;Standard;AAA111;AAA;Alpha AG;60;;EUR;;30,00;0,00;30,00;400;2;60\r\n");
    EXPECT_FALSE(dir_.Exists("Buchung.offen"));
    const std::vector<TAktie> records = DecodeRecords(dir_.Read("Depot.Dat"));
    ASSERT_EQ(records.size(), 3u);
    bool found = false;
    for (const TAktie& r : records) {
        if (r.WKN != "AAA111") continue;
        found = true;
        EXPECT_EQ(r.Stueckzahl, 60);
        EXPECT_NEAR(static_cast<double>(r.Gebuehr1.value()), 3.0, 1e-9);
        EXPECT_NEAR(static_cast<double>(r.Gebuehr3.value()), 1.2, 1e-9);
        EXPECT_NEAR(static_cast<double>(r.Dividende.value()), 0.5, 1e-9);
    }
    EXPECT_TRUE(found);

    s.SendKeys({"M-x"});
    EXPECT_EQ(s.WaitForExit(), 0);
}

}  // namespace
}  // namespace mardun::testing

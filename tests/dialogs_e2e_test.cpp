// The dialogs in the built program in a real terminal (tmux): buy, change, move, copy
// and delete holdings, create and delete depots, split, and import a file written by
// the record export. After Alt-X the depot files hold exactly the expected records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "calendar/calendar.h"
#include "core_test_util.h"
#include "tmux_session.h"

namespace mardun::testing {
namespace {

namespace fs = std::filesystem;

TAktie Holding(const std::string& wkn, const std::string& name, int depot) {
    TAktie a = EndToEndStock(wkn, name, depot);
    a.Hoechstkurs = 60.0L;
    a.Tiefstkurs = 20.0L;
    a.Dividende = 2.0L;
    a.Gebuehr1 = 5.0L;
    return a;
}

// A record as compared here: LfdNr is renumbered by every load of all depots.
std::string Image(TAktie a) {
    a.LfdNr = 0;
    const AktieImage image = a.Encode();
    return std::string(image.begin(), image.end());
}

class DialogsEndToEnd : public ProgramDirTest {
  protected:
    void SetUp() override {
        ProgramDirTest::SetUp();
        if (!fs::exists("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed";
        alpha_ = Holding("AAA111", "Alpha AG", 1);
        beta_ = Holding("BBB222", "Beta AG", 1);
        zeta_ = Holding("ZZZ999", "Zeta AG", 2);
        WriteTwoDepotProgramDir("SORTIEREN 1\r\nWAEHRUNG EUR\r\nGEBUEHR1 9.90\r\n",
                                {beta_, alpha_, zeta_});
    }

    // The records of "Depot.Dat" in a fixed order (depot, WKN, units).
    std::vector<std::string> FileImages() const {
        const std::string bytes = dir_.Read("Depot.Dat");
        std::vector<TAktie> all = DecodeRecords(bytes);
        EXPECT_EQ(bytes.size() % kAktieSize, 0u);
        std::sort(all.begin(), all.end(), [](const TAktie& x, const TAktie& y) {
            return std::tie(x.Depot, x.WKN, x.Stueckzahl) < std::tie(y.Depot, y.WKN, y.Stueckzahl);
        });
        std::vector<std::string> out;
        for (const TAktie& a : all) out.push_back(Image(a));
        return out;
    }

    TAktie alpha_, beta_, zeta_;
};

TEST_F(DialogsEndToEnd, EveryDialogKeyAndTheFilesAfterAltX) {
    TmuxOptions options;
    options.dir = dir_.Dir();
    TmuxSession s({dir_.Path("mardun")}, options);
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(s.WaitForText("Depot: Standard"));
    ASSERT_TRUE(s.Row(3).starts_with("│AAA111 Alpha AG")) << s.Capture();

    // Einfg: buy a holding. It comes last, whatever the sort order says.
    s.SendKeys({"IC"});
    ASSERT_TRUE(s.WaitForText("[Aktie kaufen]"));
    s.SendText("CCC333");
    s.SendKeys({"Tab", "Tab"});
    s.SendText("f");
    s.SendKeys({"Tab"});
    s.SendText("Gamma AG");
    s.SendKeys({"Tab"});
    s.SendText("12,5");
    s.SendKeys({"Tab", "Tab"});
    s.SendText("1.2.2001");
    s.SendKeys({"Tab"});
    ASSERT_TRUE(s.WaitForText("01.02.2001"));
    EXPECT_TRUE(s.WaitForText("     12.50"));
    s.SendText("10");
    s.SendKeys({"M-s"});
    ASSERT_TRUE(s.WaitForTextGone("[Aktie kaufen]"));
    ASSERT_TRUE(s.WaitForText("CCC333 Gamma AG"));
    EXPECT_TRUE(s.Row(5).starts_with("│CCC333 Gamma AG      12.50     10")) << s.Row(5);
    EXPECT_TRUE(fs::exists(dir_.Path("WGet.Cmd")));

    // The bar stands on the new holding: Enter changes it, 20 units; Esc in a second
    // visit keeps them.
    EXPECT_TRUE(s.WaitForText("Name: Gamma AG")) << s.Capture();
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForText("[Aktie ändern]"));
    s.SendKeys({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab"});
    s.SendText("20");
    s.SendKeys({"M-s"});
    ASSERT_TRUE(s.WaitForTextGone("[Aktie ändern]"));
    ASSERT_TRUE(s.WaitForText("CCC333 Gamma AG      12.50     20"));
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForText("[Aktie ändern]"));
    s.SendText("XXX");
    s.SendKeys({"Escape"});
    ASSERT_TRUE(s.WaitForTextGone("[Aktie ändern]"));
    EXPECT_TRUE(s.WaitForText("CCC333 Gamma AG      12.50     20"));

    // V: move it to depot 2; moving to the same depot is refused first.
    s.SendKeys({"v"});
    ASSERT_TRUE(s.WaitForText("[Aktie verschieben/kopieren]"));
    s.SendKeys({"1"});
    ASSERT_TRUE(s.WaitForText("unbekanntes Depot verschoben werden!"));
    s.AnswerWindow("Space");
    ASSERT_TRUE(s.WaitForTextGone("verschoben werden!"));
    s.SendKeys({"v"});
    ASSERT_TRUE(s.WaitForText("[Aktie verschieben/kopieren]"));
    s.SendKeys({"2"});
    ASSERT_TRUE(s.WaitForTextGone("CCC333"));

    // K: copy Alpha (first row after the reload) into depot 2.
    s.SendKeys({"k"});
    ASSERT_TRUE(s.WaitForText("[Aktie verschieben/kopieren]"));
    s.SendKeys({"2"});
    ASSERT_TRUE(s.WaitForTextGone("[Aktie verschieben/kopieren]"));

    // Entf: delete Beta.
    ASSERT_TRUE(s.PressEach({"Down", "DC"}));
    ASSERT_TRUE(s.WaitForText("[Aktie löschen]"));
    EXPECT_TRUE(s.WaitForText("Aktie »BBB222 Beta AG« löschen?  [J/N]"));
    s.SendKeys({"j"});
    ASSERT_TRUE(s.WaitForTextGone("BBB222"));

    // Export depot 1 as a record file for the import below.
    s.SendKeys({"e"});
    ASSERT_TRUE(s.WaitForText("[Kurse exportieren]"));
    s.SendKeys({"i"});
    ASSERT_TRUE(s.WaitForText("d.Standard.Import"));
    ASSERT_TRUE(s.WaitForTextGone("d.Standard.Import", 6000));
    ASSERT_TRUE(fs::exists(dir_.Path("d.Standard.Import")));

    // D: create depot 3 and go there.
    s.SendKeys({"d"});
    ASSERT_TRUE(s.WaitForText("[Depot auswählen]"));
    ASSERT_TRUE(s.PressEach({"Down", "Down", "Enter"}));
    s.SendText("Drei");
    s.SendKeys({"Enter", "3"});
    ASSERT_TRUE(s.WaitForText("Depot: Drei"));

    // M: import the file into depot 3; a wrong name first.
    s.SendKeys({"m"});
    ASSERT_TRUE(s.WaitForText("[Importieren]"));
    s.SendText("fehlt.Import");
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForText("Kann Datei nicht laden"));
    s.AnswerWindow("Space");
    ASSERT_TRUE(s.WaitForTextGone("Kann Datei nicht laden"));
    s.SendText(dir_.Path("d.Standard.Import"));
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForText("AAA111 Alpha AG      40.00    100"));

    // I: the info window, and P: split 3 zu 1.
    s.SendKeys({"i"});
    ASSERT_TRUE(s.WaitForText("[Aktien-Info]"));
    EXPECT_TRUE(s.WaitForText("Abweichung von Höchstkurs:    -30.00%   -1800.00 EUR"));
    s.AnswerWindow("Space");
    ASSERT_TRUE(s.WaitForTextGone("[Aktien-Info]"));
    s.SendKeys({"p"});
    ASSERT_TRUE(s.WaitForText("[Aktien-Split]"));
    s.SendText("3");
    s.SendKeys({"Tab"});
    s.SendText("1");
    s.SendKeys({"M-s"});
    ASSERT_TRUE(s.WaitForText("Faktor = 4.000"));
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForText("AAA111 Alpha AG      10.00    400"));

    // D: create depot 4, delete it again (and refuse to delete depot 1).
    s.SendKeys({"d"});
    ASSERT_TRUE(s.WaitForText("[Depot auswählen]"));
    s.SendKeys({"DC"});
    ASSERT_TRUE(s.WaitForText("Depot 1 kann nicht gelöscht werden"));
    s.AnswerWindow("Space");
    ASSERT_TRUE(s.WaitForTextGone("kann nicht gelöscht"));
    ASSERT_TRUE(s.PressEach({"Down", "Down", "Down", "Enter"}));
    s.SendText("Vier");
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForText("4 Vier"));
    s.SendKeys({"DC"});
    ASSERT_TRUE(s.WaitForText("Depot »Vier« löschen? [J/N]"));
    s.SendKeys({"j"});
    ASSERT_TRUE(s.WaitForTextGone("Vier"));
    s.SendKeys({"Escape"});
    ASSERT_TRUE(s.WaitForTextGone("[Depot auswählen]"));
    ASSERT_TRUE(s.WaitForText("Depot: Standard"));

    s.SendKeys({"M-x"});
    EXPECT_EQ(s.WaitForExit(20000), 0) << s.Capture();

    // Depot 1: Alpha. Depot 2: Zeta, the moved Gamma and the copy of Alpha.
    // Depot 3: the imported Alpha, split.
    TAktie gamma;
    gamma.WKN = "CCC333";
    gamma.Name = "Gamma AG";
    gamma.Boerse = "F";
    gamma.Waehrung = "EUR";
    gamma.Faktor = 1.0L;
    gamma.Stueckpreis = 12.5L;
    gamma.Stueckzahl = 20;
    gamma.Kaufdatum = DayNumber(1, 2, 2001);
    gamma.Gebuehr1 = 9.9L;
    gamma.Depot = 2;
    TAktie alpha_copy = alpha_;
    alpha_copy.Depot = 2;
    TAktie alpha_split = alpha_;
    alpha_split.Depot = 3;
    alpha_split.Stueckzahl = 400;
    alpha_split.Stueckpreis = 10.0L;
    alpha_split.Hoechstkurs = 15.0L;
    alpha_split.Tiefstkurs = 5.0L;
    alpha_split.Dividende = 0.5L;
    const std::vector<std::string> expected = {Image(alpha_), Image(alpha_copy), Image(gamma),
                                               Image(zeta_), Image(alpha_split)};
    const std::vector<std::string> got = FileImages();
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << "record " << i;

    ReadDepotNames();
    const std::vector<std::string> names = {DepotName(1), DepotName(2), DepotName(3), DepotName(4),
                                            DepotName(5)};
    EXPECT_EQ(names, (std::vector<std::string>{"Standard", "Zwei", "Drei", "", ""}));
    EXPECT_EQ(dir_.Read("Depot.kq").size(), 9u * 41u);
}

// Refusals in the form, typed as a user types them: the reason stands in the field's
// hint line (the name's in the form's last line) and the cursor stays in the field,
// whichever key tries to leave it or to save. The refused text comes back selected, so
// the correction typed straight away replaces it (no "2,51.000"); the corrected form
// saves what the user meant ("1.234,56" is 1234.56).
TEST_F(DialogsEndToEnd, ABadValueIsRefusedWhereItIsTypedAndTheCorrectionReplacesIt) {
    TmuxOptions options;
    options.dir = dir_.Dir();
    TmuxSession s({dir_.Path("mardun")}, options);
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(s.WaitForText("Depot: Standard"));
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForText("[Aktie ändern]"));

    // The form is 75 × 14 and centred: field f is on screen row 5 + f, from column 17
    // (tmux counts from 0).
    const std::string today = FormatDate("DD.MM.YYYY", Today());
    const std::string tomorrow = FormatDate("DD.MM.YYYY", Today() + 1);
    struct Refusal {
        int field;
        int tabs;           // from where the cursor stands
        std::string typed;  // after Alt-Y has cleared the field
        std::string reason;
        int reason_row;
        std::string correction;  // typed at once, without clearing the field
    };
    const Refusal refusals[] = {
        {4, 3, "", "Kein Name - bitte einen Namen eingeben", 13, "Alpha AG"},
        {5, 0, "abc", "Keine Zahl - z.B. 12,5 oder 12.5 oder 1.234,56", 5, "1.234,56"},
        {7, 1, tomorrow, "Kaufdatum in der Zukunft - spätestens " + today, 7, "1.2.2001"},
        {8, 0, "1.000", "Keine ganze Zahl - z.B. 100 (ohne Punkt/Komma)", 8, "7"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.reason);
        const std::string row = std::to_string(5 + r.field - 1);
        s.SendKeys(std::vector<std::string>(static_cast<std::size_t>(r.tabs), "Tab"));
        s.SendKeys({"M-y"});  // clears the field
        s.SendText(r.typed);
        s.SendKeys({"Tab"});
        ASSERT_TRUE(s.WaitForText(r.reason)) << s.Capture();
        EXPECT_NE(s.Row(5 + r.reason_row).find(r.reason), std::string::npos) << s.Capture();
        if (!r.typed.empty()) {
            EXPECT_NE(s.Row(5 + r.field).find(r.typed + " "), std::string::npos) << s.Capture();
        }
        const std::string cursor = s.Format("#{cursor_x},#{cursor_y}");
        EXPECT_TRUE(cursor.ends_with("," + row)) << cursor;
        const int x = std::atoi(cursor.c_str());
        EXPECT_GE(x, 16);
        EXPECT_LT(x, 16 + (r.field == 4 ? 60 : 10)) << "inside the field";

        // Neither Ctrl-Enter (Ctrl-J here) nor Alt-S saves; the form and the reason stay.
        // The help of F1 behind them shows that both were read before it.
        s.SendKeys({"C-j", "M-s", "F1"});
        ASSERT_TRUE(s.WaitForText("[Help]")) << s.Capture();
        EXPECT_TRUE(s.WaitForText("1.234,56 = 1234.56"));
        s.SendKeys({"x"});
        ASSERT_TRUE(s.WaitForTextGone("[Help]"));
        EXPECT_TRUE(s.WaitForText("[Aktie ändern]"));
        EXPECT_TRUE(s.WaitForText(r.reason));
        EXPECT_EQ(s.Format("#{cursor_y}"), row) << s.Format("#{cursor_x},#{cursor_y}");
        EXPECT_EQ(FileImages(),
                  (std::vector<std::string>{Image(alpha_), Image(beta_), Image(zeta_)}))
            << "nothing saved";

        s.SendText(r.correction);
        s.SendKeys({"Tab"});
        ASSERT_TRUE(s.WaitForTextGone(r.reason)) << s.Capture();
    }
    s.SendKeys({"C-j"});
    ASSERT_TRUE(s.WaitForTextGone("[Aktie ändern]"));
    ASSERT_TRUE(s.WaitForText("AAA111 Alpha AG    1234.56      7")) << s.Capture();
    s.SendKeys({"M-x"});
    EXPECT_EQ(s.WaitForExit(), 0) << s.Capture();

    TAktie changed = alpha_;
    changed.Stueckpreis = 1234.56L;
    changed.Kaufdatum = DayNumber(1, 2, 2001);
    changed.Stueckzahl = 7;
    EXPECT_EQ(FileImages(), (std::vector<std::string>{Image(changed), Image(beta_), Image(zeta_)}));
}

}  // namespace
}  // namespace mardun::testing

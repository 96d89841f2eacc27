// "Wertpapiere.csv": what the reader keeps, cleans and refuses, and that a save keeps
// the columns it does not know.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/log.h"
#include "core/program_dir.h"
#include "core/securities.h"
#include "core_test_util.h"

namespace mardun::testing {
namespace {

// Points the program directory at the test's own temporary one, so ReadSecurities, SaveSecurities
// and the log all work on files the test can write and inspect. The base SetUp runs first so that
// the directory set here is the one that stays in force.
class SecuritiesTest : public ProgramDirTest {
  protected:
    void SetUp() override {
        ProgramDirTest::SetUp();
        SetProgramDirForTesting(dir_.Dir() + "/");
    }
    // A missing log reads as "", so a case that expects silence passes whether or not a log file
    // was created.
    std::string Log() const { return dir_.Exists("Mardun.Log") ? dir_.Read("Mardun.Log") : ""; }
};

// Damage to one field blanks that field and keeps the row, while a bad WKN or a line that cannot
// be split costs the whole row. For the check digit, DE0007164600 becomes 1314000716460 plus a
// last digit; doubling every second digit from the right gives a sum of 40, so only 0 fits and 1
// is refused.
TEST_F(SecuritiesTest, ReaderKeepsGoodLinesAndCleansOrDropsTheRest) {
    const std::string sixty(60, 'X');
    struct Case {
        const char* what;
        std::string line;
        const char* wkn;       // the row looked up; "" for none expected
        const char* isin;      // its ISIN afterwards
        const char* log_part;  // "" for no log line
    } cases[] = {
        {"good line", "716460;DE0007164600;SAP.DE;SAP SE", "716460", "DE0007164600", ""},
        {"lower case and blanks", " 716460 ; de0007164600 ;SAP.DE;SAP", "716460", "DE0007164600",
         ""},
        {"quoted name with ;", "716460;;;\"SAP; \"\"Walldorf\"\"\"", "716460", "", ""},
        {"60-character ISIN", "716460;" + sixty + ";;SAP", "716460", "", "unzul"},
        {"ISIN with wrong check digit", "716460;DE0007164601;;SAP", "716460", "", "unzul"},
        {"WKN with a slash", "71/460;DE0007164600;;SAP", "", "", "WKN"},
        {"too many fields", "716460;DE0007164600;SAP.DE;SAP;x", "", "", "besch"},
        {"quote left open", "716460;\"DE0007164600;;SAP", "", "", "besch"},
        {"invalid UTF-8 in the name", "716460;;;SAP \xC3(", "716460", "", "unzul"},
        {"control character in the symbol", "716460;;S\x01P;SAP", "716460", "", "unzul"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetLogForTesting();
        // Without this, a message left by an earlier case could satisfy the search below or spoil
        // the check for an empty log.
        std::filesystem::remove(dir_.Path("Mardun.Log"));
        // The header sets four columns, which is what makes a line with a fifth field too long.
        dir_.Write("Wertpapiere.csv", "WKN;ISIN;Symbol;Name\r\n" + c.line + "\r\n");
        const SecuritiesFile file = ReadSecurities();
        ASSERT_TRUE(file.readable);
        if (*c.wkn == '\0') {
            EXPECT_EQ(file.table.RowCount(), 0u);
        } else {
            const int row = file.table.FindWkn(c.wkn);
            // Stops before Get is called with a negative row, the answer for a WKN that was not
            // found.
            ASSERT_GE(row, 0);
            EXPECT_EQ(file.table.Get(row, kColumnIsin), c.isin);
        }
        if (*c.log_part == '\0') {
            EXPECT_EQ(Log(), "");
        } else {
            // Only a fragment is compared, so the rest of the message may be reworded freely.
            EXPECT_NE(Log().find(c.log_part), std::string::npos) << Log();
        }
    }
}

TEST_F(SecuritiesTest, DuplicatesAreDroppedAndAnIsinOnlyRowIsKept) {
    // Starts with a byte order mark and ends its lines with a bare CR; the reader has to cope with
    // both.
    dir_.Write("Wertpapiere.csv",
               "\xEF\xBB\xBFWKN;ISIN;Name\r716460;DE0007164600;SAP\r716460;;Doppelt\r"
               ";US0378331005;Apple\r519000;DE0007164600;BMW mit SAP-ISIN\r");
    SecuritiesFile file = ReadSecurities();
    // Four lines give three rows: the second 716460 goes, and the first one keeps its name.
    ASSERT_EQ(file.table.RowCount(), 3u);
    EXPECT_EQ(file.table.GetByWkn("716460", kColumnName), "SAP");
    EXPECT_EQ(file.table.Get(file.table.FindIsin("US0378331005"), kColumnName), "Apple");
    // A repeated ISIN costs the later row only that field, since its own WKN still identifies it.
    EXPECT_EQ(file.table.GetByWkn("519000", kColumnIsin), "");
    EXPECT_NE(Log().find("WKN 716460 doppelt"), std::string::npos) << Log();
    EXPECT_NE(Log().find("ISIN DE0007164600 doppelt"), std::string::npos) << Log();
    EXPECT_TRUE(file.table.Changed());  // the cleaned file is written back
    // A second row cannot take a key the first one has.
    EXPECT_FALSE(file.table.Set(file.table.FindWkn("519000"), kColumnIsin, "DE0007164600"));
    EXPECT_TRUE(file.table.Set(file.table.FindWkn("519000"), kColumnIsin, "DE0005190003"));
    // The lookup ignores case and already knows the ISIN set a line earlier.
    EXPECT_EQ(file.table.FindIsin("de0005190003"), file.table.FindWkn("519000"));
}

TEST_F(SecuritiesTest, SaveKeepsUnknownColumnsAndAddsNewOnesAtTheEnd) {
    dir_.Write("Wertpapiere.csv",
               "Name;WKN;Notiz;ISIN;Symbol\n"
               "Allianz;840400; Lieblingsaktie ;DE0008404005;ALV.DE\n");
    SecuritiesFile file = ReadSecurities();
    // Column order, LF line ends and a missing byte order mark do not count as changes, although
    // the save below writes a mark and CRLF.
    EXPECT_FALSE(file.table.Changed());
    const int sap = file.table.EnsureWkn("716460");
    ASSERT_GE(sap, 0);
    EXPECT_TRUE(file.table.Set(sap, kColumnName, "SAP; Walldorf"));
    // "Art" is not in the header, so Set appends the column, and the row that has no value for it
    // is saved with an empty last field.
    EXPECT_TRUE(file.table.Set(file.table.FindWkn("840400"), "Art", "Aktie"));
    // A symbol with a blank is refused and leaves the field empty.
    EXPECT_FALSE(file.table.Set(sap, kColumnSymbol, "A B"));
    ASSERT_EQ(SaveSecurities(file), 0);
    // Quotes appear around a field that holds the separator or has blanks at its ends, so both
    // survive the next read.
    EXPECT_EQ(dir_.Read("Wertpapiere.csv"),
              "\xEF\xBB\xBFName;WKN;Notiz;ISIN;Symbol;Art\r\n"
              "Allianz;840400;\" Lieblingsaktie \";DE0008404005;ALV.DE;Aktie\r\n"
              "\"SAP; Walldorf\";716460;;;;\r\n");
    const SecuritiesFile again = ReadSecurities();
    EXPECT_EQ(again.table.GetByWkn("840400", "Notiz"), " Lieblingsaktie ");
    EXPECT_EQ(again.table.GetByWkn("716460", kColumnName), "SAP; Walldorf");
}

TEST_F(SecuritiesTest, AFileThatIsNoRegularFileIsLeftAlone) {
    // Opening a FIFO for reading normally waits for a writer, so a reader that did not check the
    // file type would hang here.
    ASSERT_EQ(::mkfifo(dir_.Path("Wertpapiere.csv").c_str(), 0600), 0);
    SecuritiesFile file = ReadSecurities();
    EXPECT_FALSE(file.readable);
    // The table can still be edited in memory, which gives the save something it could write.
    file.table.Set(file.table.EnsureWkn("716460"), kColumnIsin, "DE0007164600");
    // Here 0 means no error, not that anything was stored: the FIFO must still be in place
    // afterwards.
    EXPECT_EQ(SaveSecurities(file), 0);
    EXPECT_TRUE(std::filesystem::is_fifo(dir_.Path("Wertpapiere.csv")));
    EXPECT_NE(Log().find("ReadWertpapiere"), std::string::npos) << Log();
}

}  // namespace
}  // namespace mardun::testing

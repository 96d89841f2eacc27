#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "core/depot_store.h"
#include "core/listings.h"
#include "core_test_util.h"
#include "platform/fatal_error.h"
#include "platform/files.h"

namespace mardun {
namespace {

TAktie Rec(const std::string& wkn, int depot) {
    return testing::MakeHolding({.wkn = wkn, .waehrung = "", .depot = depot});
}

std::string Images(const std::vector<TAktie>& recs) {
    std::string out;
    for (const auto& r : recs) {
        const auto img = r.Encode();
        out.append(reinterpret_cast<const char*>(img.data()), img.size());
    }
    return out;
}

std::vector<std::string> Wkns(const std::vector<TAktie>& recs) {
    std::vector<std::string> out;
    for (const auto& r : recs) out.push_back(r.WKN);
    return out;
}

using DepotStore = testing::ProgramDirTest;

TEST_F(DepotStore, MissingFileGivesAnEmptyListAndALogLine) {
    ReadAktien(0);
    EXPECT_EQ(HoldingCount(), 0);
    EXPECT_EQ(CurrentDepot, 0);
    EXPECT_NE(dir_.Read("Mardun.Log").find("ReadAktien rc:2 - No such file or directory\r\n"),
              std::string::npos);
    AppendHolding(Rec("A", 1));
    SaveDepot();
    EXPECT_EQ(dir_.Read("Depot.Dat").size(), kAktieSize);
}

TEST_F(DepotStore, SavingOneDepotMergesWithTheOthersInFileOrder) {
    dir_.Write("Depot.Dat",
               Images({Rec("1a", 1), Rec("2a", 2), Rec("3a", 3), Rec("2b", 2), Rec("1b", 1)}));
    ReadAktien(2);
    ASSERT_EQ(Wkns(Holdings), (std::vector<std::string>{"2a", "2b"}));
    Holding(1).WKN = "2A";
    AppendHolding(Rec("2c", 2));
    SaveDepot();
    EXPECT_EQ(Wkns(DecodeRecords(dir_.Read("Depot.Dat"))),
              (std::vector<std::string>{"1a", "3a", "1b", "2A", "2b", "2c"}));
    EXPECT_FALSE(dir_.Exists("Depot.$$$"));
}

TEST_F(DepotStore, LoadingAllDepotsNumbersLfdNrAndRepairsFaktor) {
    TAktie zero_factor = Rec("z", 3);
    zero_factor.Faktor = 0.0L;
    zero_factor.LfdNr = 77;
    zero_factor.Markiert = true;
    dir_.Write("Depot.Dat", Images({Rec("a", 1), zero_factor, Rec("b", 2)}));
    ReadAktien(3);
    ASSERT_EQ(HoldingCount(), 1);
    EXPECT_EQ(Holding(1).LfdNr, 77);  // a single depot keeps the stored numbers
    EXPECT_EQ(Holding(1).Faktor.value(), 1.0L);
    EXPECT_FALSE(Holding(1).Markiert);

    ReadAktien(0);
    ASSERT_EQ(HoldingCount(), 3);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(Holding(i).LfdNr, i - 1);
    SaveDepot();
    const auto saved = DecodeRecords(dir_.Read("Depot.Dat"));
    EXPECT_EQ(saved[1].LfdNr, 1);
    EXPECT_EQ(saved[1].Faktor.value(), 1.0L);
}

TEST_F(DepotStore, DeletedAndMovedHoldingsLeaveTheCurrentDepot) {
    dir_.Write("Depot.Dat", Images({Rec("a", 2), Rec("b", 2), Rec("c", 1)}));
    ReadAktien(2);
    SetStatus(1, kStatusDeleted, true);
    EXPECT_TRUE(HasStatus(1, kStatusDeleted));
    Holding(2).Depot = 5;  // moved
    SaveDepot();
    ReadAktien(2);
    EXPECT_EQ(HoldingCount(), 0);
    ReadAktien(5);
    EXPECT_EQ(Wkns(Holdings), std::vector<std::string>{"b"});
    ReadAktien(0);
    EXPECT_EQ(Wkns(Holdings), (std::vector<std::string>{"c", "b"}));
    SetStatus(1, kStatusDeleted, false);
    EXPECT_FALSE(HasStatus(1, kStatusDeleted));
}

TEST_F(DepotStore, ATornTailIsLoggedAndTheWholeRecordsKept) {
    dir_.Write("Depot.Dat", Images({Rec("a", 1), Rec("b", 1)}) + std::string(100, 'x'));
    ReadAktien(1);
    EXPECT_EQ(Wkns(Holdings), (std::vector<std::string>{"a", "b"}));
    EXPECT_NE(dir_.Read("Mardun.Log").find("kein Vielfaches von 205"), std::string::npos);
    // The decoder alone: whole records in file order, a tail too short for one left out.
    const std::string two = Images({Rec("c", 3), Rec("d", 9)});
    EXPECT_EQ(Wkns(DecodeRecords(two + std::string(204, 'x'))),
              (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(DecodeRecords(two)[1].Depot, 9);
    EXPECT_TRUE(DecodeRecords(std::string(204, 'x')).empty());
}

TEST_F(DepotStore, ImportAppendsToTheGivenDepot) {
    TAktie a = Rec("imp", 4);
    a.Faktor = 0.0L;
    a.Status = 1;
    a.LfdNr = 9;
    dir_.Write("x.Import", Images({a, Rec("imp2", 1)}));
    AppendHolding(Rec("own", 6));
    ImportDepotFile(6, dir_.Path("x.Import"));
    ImportDepotFile(6, dir_.Path("missing.Import"));  // adds nothing, reports nothing
    ASSERT_EQ(HoldingCount(), 3);
    EXPECT_EQ(Holding(2).Depot, 6);
    EXPECT_EQ(Holding(2).Faktor.value(), 1.0L);
    EXPECT_EQ(Holding(2).Status, 1u);
    EXPECT_EQ(Holding(2).LfdNr, 9);
    EXPECT_EQ(Holding(3).WKN, "imp2");
}

TEST_F(DepotStore, DuplicateQuoteAnswersOncePerSymbolAndCurrency) {
    auto with = [](const std::string& sym, const std::string& cur) {
        TAktie a = Rec("w", 1);
        a.Symbol = sym;
        a.Waehrung = cur;
        return a;
    };
    for (const auto& a : {with("IBM", "USD"), with("IBM", "EUR"), with("IBM", "USD"),
                          with("", "USD"), with("", "USD"), with("ibm", "USD")}) {
        AppendHolding(a);
    }
    ClearMarks(false);
    const bool expected[] = {false, false, true, false, false, false};
    for (int i = 1; i <= HoldingCount(); ++i) EXPECT_EQ(IsDuplicateQuote(i), expected[i - 1]) << i;
    // Asked again, the first of a pair is a duplicate too: it is marked now.
    EXPECT_TRUE(IsDuplicateQuote(1));
    EXPECT_FALSE(Holding(4).Markiert);  // empty symbols mark nothing
    ClearMarks(false);
    EXPECT_FALSE(IsDuplicateQuote(3));
}

TEST_F(DepotStore, DepotNamesAreCreatedPaddedAndTruncated) {
    ReadDepotNames();
    const std::string kq = dir_.Read("Depot.kq");
    ASSERT_EQ(kq.size(), 9 * 41u);
    EXPECT_EQ(kq.substr(0, 9), std::string("\x08Standard"));
    EXPECT_EQ(kq.substr(41), std::string(8 * 41, '\0'));

    // First record empty, a tenth record, a short file: names 1..9 as far as they go.
    std::string file(41, '\0');
    std::string two(41, '\0');
    two[0] = 5;
    two.replace(1, 5, "Rente");
    file += two;
    std::string ten(41, '\0');
    ten[0] = 3;
    ten.replace(1, 3, "Zeh");
    dir_.Write("Depot.kq", file + std::string(7 * 41, '\0') + ten);
    ReadDepotNames();
    EXPECT_EQ(DepotName(1), "Standard");
    EXPECT_EQ(DepotName(2), "Rente");
    EXPECT_FALSE(DepotExists(3));
    dir_.Write("Depot.kq", file.substr(0, 41) + two.substr(0, 20));
    ReadDepotNames();
    EXPECT_EQ(DepotName(1), "Standard");
    EXPECT_TRUE(DepotName(2).empty());

    DepotName(4) = std::string(50, 'L');
    WriteDepotNames();
    ReadDepotNames();
    EXPECT_EQ(DepotName(4), std::string(40, 'L'));
}

TEST_F(DepotStore, InterruptedOldStyleSaveIsRecovered) {
    dir_.Write("Depot.$$$", Images({Rec("kept", 1)}));
    RecoverInterruptedSave();
    EXPECT_FALSE(dir_.Exists("Depot.$$$"));
    ReadAktien(1);
    EXPECT_EQ(Wkns(Holdings), std::vector<std::string>{"kept"});
    // Beside a Depot.Dat the temporary file is a leftover.
    dir_.Write("Depot.$$$", "garbage");
    RecoverInterruptedSave();
    EXPECT_FALSE(dir_.Exists("Depot.$$$"));
    EXPECT_EQ(dir_.Read("Depot.Dat").size(), kAktieSize);
}

TEST_F(DepotStore, AFailedSaveKeepsTheOldFile) {
    dir_.Write("Depot.Dat", Images({Rec("old", 1)}));
    ReadAktien(1);
    Holding(1).WKN = "new";
    // A directory in place of the temporary file makes its creation fail.
    ASSERT_EQ(::mkdir(dir_.Path("Depot.$$$").c_str(), 0755), 0);
    EXPECT_THROW(SaveDepot(), FatalError);
    ::rmdir(dir_.Path("Depot.$$$").c_str());
    EXPECT_EQ(Wkns(DecodeRecords(dir_.Read("Depot.Dat"))), std::vector<std::string>{"old"});
}

// Saves that write nothing new leave the file alone; saves that change a byte anywhere
// (the first record, the last one of a file larger than one piece of the writer, a
// record fewer, one more) write the whole new image.
TEST_F(DepotStore, ASaveWritesOnlyWhenTheImageDiffersFromTheFile) {
    std::vector<TAktie> recs;
    for (int i = 0; i < 700; ++i) {
        recs.push_back(Rec("W" + std::to_string(i), 1 + i * 3 / 700));
        recs.back().LfdNr = i;  // as a load of all depots numbers them
    }
    struct Case {
        const char* name;
        int depot;         // loaded and saved
        void (*change)();  // on the list before the save
        bool written;
    } cases[] = {
        {"all depots unchanged", 0, [] {}, false},
        {"the last depot unchanged", 3, [] {}, false},
        // A saved depot goes behind the others: depot 2 changes the order.
        {"depot 2 unchanged", 2, [] {}, true},
        {"first record", 0, [] { Holding(1).WKN = "X"; }, true},
        {"last record", 0, [] { Holding(HoldingCount()).Stueckzahl += 1; }, true},
        {"last record of depot 2", 2, [] { Holding(HoldingCount()).Name = "N"; }, true},
        {"one fewer", 0, [] { EraseHolding(HoldingCount()); }, true},
        {"one more", 3, [] { AppendHolding(Rec("neu", 3)); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir_.Write("Depot.Dat", Images(recs));
        ReadAktien(c.depot);
        c.change();
        const std::vector<TAktie> list = Holdings;
        std::vector<std::string> steps;
        SetAtomicStepHookForTesting([&](std::string_view s) { steps.emplace_back(s); });
        EXPECT_EQ(TrySaveDepot(), 0);
        SetAtomicStepHookForTesting(nullptr);
        EXPECT_EQ(!steps.empty(), c.written) << ::testing::PrintToString(steps);
        // Either way the file is what a save by the whole image gives.
        std::string expected;
        if (c.depot != 0) {
            for (const TAktie& r : recs) {
                if (r.Depot != c.depot) expected += Images({r});
            }
        }
        expected += Images(list);
        EXPECT_EQ(dir_.Read("Depot.Dat"), expected);
        EXPECT_FALSE(dir_.Exists("Depot.$$$"));
    }
}

// After a save of all depots a depot is cut from the list, not read again, and is what
// the file gives: texts cut to their fields, marks cleared, deleted holdings gone.
TEST_F(DepotStore, ADepotTakenFromTheSavedListIsWhatTheFileGives) {
    dir_.Write("Depot.Dat", Images({Rec("a", 1), Rec("b", 2), Rec("c", 1), Rec("d", 1)}));
    ReadAktien(0);
    Holding(1).Name = std::string(80, 'n');  // longer than the field of 60
    Holding(3).Markiert = true;
    Holding(4).Status |= 1u << kStatusDeleted;
    ASSERT_EQ(TrySaveDepot(), 0);
    const std::string saved = dir_.Read("Depot.Dat");
    ReadAktienFromSave(1);
    const std::vector<TAktie> taken = Holdings;
    ReadAktien(1);
    EXPECT_EQ(CurrentDepot, 1);
    ASSERT_EQ(taken.size(), Holdings.size());
    EXPECT_EQ(Wkns(taken), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(taken[0].Name, std::string(60, 'n'));
    EXPECT_EQ(Images(taken), Images(Holdings));
    for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_FALSE(taken[i].Markiert);
    EXPECT_EQ(dir_.Read("Depot.Dat"), saved);

    // A list changed after the save is no copy of the file: the depot is read.
    ReadAktien(0);
    ASSERT_EQ(TrySaveDepot(), 0);
    AppendHolding(Rec("e", 1));
    ReadAktienFromSave(1);
    EXPECT_EQ(Wkns(Holdings), (std::vector<std::string>{"a", "c"}));
}

// The save killed at each of its steps: the file is always the old or the new one,
// and the next start loads it.
TEST_F(DepotStore, SaveKilledAtEveryStepLeavesOldOrNewFile) {
    const std::string old_bytes = Images({Rec("old1", 1), Rec("old2", 2)});
    const char* steps[] = {"create", "write", "fsync", "rename", "dirsync"};
    for (const char* step : steps) {
        for (bool after_step_ran : {false, true}) {
            dir_.Write("Depot.Dat", old_bytes);
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                std::string stop_at = step;
                int seen = 0;
                // Killing "after" a step means killing at the hook of the step after it.
                SetAtomicStepHookForTesting([&](std::string_view s) {
                    if (after_step_ran && seen == 1) ::raise(SIGKILL);
                    if (s == stop_at) {
                        if (!after_step_ran) ::raise(SIGKILL);
                        seen = 1;
                    }
                });
                ReadAktien(1);
                Holding(1).WKN = "new1";
                SaveDepot();
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            ResetDepotStore();
            RecoverInterruptedSave();
            ReadAktien(0);
            const auto wkns = Wkns(Holdings);
            const bool is_old = wkns == std::vector<std::string>{"old1", "old2"};
            const bool is_new = wkns == std::vector<std::string>{"old2", "new1"};
            EXPECT_TRUE(is_old || is_new) << step << (after_step_ran ? " (after)" : "");
            EXPECT_EQ(dir_.Read("Depot.Dat").size() % kAktieSize, 0u);
            // Until the rename the old file stands; from the rename on, the new one.
            const bool renamed =
                std::string(step) == "dirsync" || (std::string(step) == "rename" && after_step_ran);
            EXPECT_EQ(is_new, renamed) << step << (after_step_ran ? " (after)" : "");
        }
    }
}

}  // namespace
}  // namespace mardun

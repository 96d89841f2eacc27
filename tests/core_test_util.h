#pragma once
// A temporary program directory for tests that touch the program's files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "core/config.h"
#include "core/depot_store.h"
#include "core/program_dir.h"
#include "platform/fatal_error.h"
#include "platform/files.h"

namespace mardun::testing {

// The fields of a holding that tests set; every other field as a new record has it.
// Positional for the short quote-test form ({"840400", "ALV", "F"}), designated where
// more is named ({.wkn = "1", .name = "Eins", .stueckzahl = 10}).
struct HoldingFields {
    std::string wkn = {};
    std::string symbol = {};
    std::string boerse = {};
    std::string waehrung = "EUR";
    std::string name = {};
    int depot = 1;
    std::int32_t stueckzahl = 0;
    long double stueckpreis = 0;
    long double kurs = 0;
    long double vortag = 0;
};

// The one place where tests build a holding; the presets of the test groups start here.
inline TAktie MakeHolding(const HoldingFields& f) {
    TAktie a;
    a.WKN = f.wkn;
    a.Symbol = f.symbol;
    a.Boerse = f.boerse;
    a.Waehrung = f.waehrung;
    a.Name = f.name;
    a.Faktor = 1.0L;
    a.Depot = f.depot;
    a.Stueckzahl = f.stueckzahl;
    a.Stueckpreis = f.stueckpreis;
    a.Kurs = f.kurs;
    a.Vortag = f.vortag;
    return a;
}

// Makes every atomic file write fail at its create with the given error while it
// lives: the road of a directory that the user may not write, which a test run as
// root cannot build with permissions.
class FailingCreate {
  public:
    explicit FailingCreate(int error_number) {
        mardun::SetAtomicStepHookForTesting([error_number](std::string_view step) {
            if (step == "create") throw mardun::FatalError("create", "test", error_number);
        });
    }
    ~FailingCreate() { mardun::SetAtomicStepHookForTesting(nullptr); }
    FailingCreate(const FailingCreate&) = delete;
    FailingCreate& operator=(const FailingCreate&) = delete;
};

// The stock the end-to-end tests run the program on: 100 units bought at 40.00 on
// 03.04.2000 in Frankfurt, quoted at 42.00 after 41.00.
inline TAktie EndToEndStock(const std::string& wkn, const std::string& name, int depot) {
    TAktie a = MakeHolding({.wkn = wkn,
                            .boerse = "F",
                            .name = name,
                            .depot = depot,
                            .stueckzahl = 100,
                            .stueckpreis = 40.0L,
                            .kurs = 42.0L,
                            .vortag = 41.0L});
    a.Kaufdatum = DayNumber(3, 4, 2000);
    return a;
}

class TempProgramDir {
  public:
    TempProgramDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "mardun-test-XXXXXX").string();
        dir_ = ::mkdtemp(tmpl.data());
        SetProgramDirForTesting(dir_);
    }
    ~TempProgramDir() {
        SetProgramDirForTesting("");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempProgramDir(const TempProgramDir&) = delete;
    TempProgramDir& operator=(const TempProgramDir&) = delete;

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& Dir() const { return dir_; }

    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

  private:
    std::string dir_;
};

// A test with a fresh program directory and a reset depot store and configuration.
class ProgramDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetDepotStore();
        ResetConfig();
    }
    void TearDown() override { ResetDepotStore(); }

    // The program directory of a run of the built program: a copy of the program, the
    // configuration, the holdings (their Depot field says where) and the depots 1
    // "Standard" and 2 "Zwei". The store in memory is left empty again.
    void WriteTwoDepotProgramDir(const std::string& config, const std::vector<TAktie>& holdings) {
        std::filesystem::copy_file(MARDUN_BINARY, dir_.Path("mardun"));
        dir_.Write("Mardun.Cfg", config);
        Holdings = holdings;
        CurrentDepot = 0;
        SaveDepot();
        DepotName(1) = "Standard";
        DepotName(2) = "Zwei";
        WriteDepotNames();
        ResetDepotStore();
    }

    TempProgramDir dir_;
};

}  // namespace mardun::testing

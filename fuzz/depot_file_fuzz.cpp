// "Depot.Dat", import files and "Depot.kq" from arbitrary bytes: every whole record
// loads, a record survives a save and a reload with all its fields, and a depot-name
// file of any shape gives nine names of at most 40 characters with depot 1 named.
#include <cstddef>
#include <cstdint>

#include "core/aktie.h"
#include "core/depot_store.h"
#include "fuzz_support.h"
#include "platform/files.h"

using namespace mardun;

namespace {

bool SameReal(const Real48& a, const Real48& b) {
    return a.value() == b.value();
}

// Every field the file carries; Markiert is transient and LfdNr is renumbered by a load.
bool SameHolding(const TAktie& a, const TAktie& b) {
    return a.WKN == b.WKN && a.Symbol == b.Symbol && a.Name == b.Name && a.Boerse == b.Boerse &&
           SameReal(a.Stueckpreis, b.Stueckpreis) && a.Waehrung == b.Waehrung &&
           SameReal(a.Faktor, b.Faktor) && a.Stueckzahl == b.Stueckzahl &&
           a.Kaufdatum == b.Kaufdatum && SameReal(a.Gebuehr1, b.Gebuehr1) &&
           SameReal(a.Gebuehr2, b.Gebuehr2) && SameReal(a.Gebuehr3, b.Gebuehr3) &&
           SameReal(a.Hoechstkurs, b.Hoechstkurs) && SameReal(a.Tiefstkurs, b.Tiefstkurs) &&
           SameReal(a.TagesHoch, b.TagesHoch) && SameReal(a.TagesTief, b.TagesTief) &&
           a.HoechstDatum == b.HoechstDatum && a.TiefstDatum == b.TiefstDatum &&
           SameReal(a.Kurs, b.Kurs) && SameReal(a.Vortag, b.Vortag) &&
           SameReal(a.Dividende, b.Dividende) && a.Kursdatum == b.Kursdatum &&
           a.Handelsvol == b.Handelsvol && a.Beobachten == b.Beobachten && a.Status == b.Status &&
           a.Millionstel == b.Millionstel && a.Depot == b.Depot;
}

bool TextsWithinLimits(const TAktie& a) {
    return a.WKN.size() <= 10 && a.Symbol.size() <= 10 && a.Name.size() <= 60 &&
           a.Boerse.size() <= 3 && a.Waehrung.size() <= 3;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::AsText(data, size);
    const std::size_t whole = size / kAktieSize;
    fuzz::ProgramDirOnce();
    fuzz::ForgetLog();
    fuzz::RemoveProgramFile(kDepotTempFile);

    // All depots: every whole record, none invented.
    ResetDepotStore();
    fuzz::WriteProgramFile(kDepotFile, bytes);
    ReadAktien(0);
    MARDUN_FUZZ_CHECK(static_cast<std::size_t>(HoldingCount()) == whole);
    const std::vector<TAktie> first = Holdings;
    for (const TAktie& a : first) {
        MARDUN_FUZZ_CHECK(TextsWithinLimits(a));
        MARDUN_FUZZ_CHECK(a.Faktor.value() != 0);
        MARDUN_FUZZ_CHECK(SameHolding(TAktie::Decode(a.Encode()), a));
    }

    // Saved and loaded again: the records not marked deleted, unchanged, in order.
    SaveDepot();
    MARDUN_FUZZ_CHECK(!FileExists(fuzz::ProgramFile(kDepotTempFile)));
    ReadAktien(0);
    std::size_t k = 0;
    for (const TAktie& a : first) {
        if (a.Status & (1u << kStatusDeleted)) continue;
        MARDUN_FUZZ_CHECK(k < Holdings.size() && SameHolding(Holdings[k], a));
        ++k;
    }
    MARDUN_FUZZ_CHECK(k == Holdings.size());

    // One depot: only its records; a save of it keeps every other depot's records.
    const int depot = size > 0 ? 1 + data[0] % 9 : 1;
    ReadAktien(depot);
    for (const TAktie& a : Holdings) MARDUN_FUZZ_CHECK(a.Depot == depot);
    const std::size_t others = k - Holdings.size();
    SaveDepot();
    ReadAktien(0);
    MARDUN_FUZZ_CHECK(static_cast<std::size_t>(HoldingCount()) == k);
    std::size_t others_after = 0;
    for (const TAktie& a : Holdings) others_after += a.Depot != depot;
    MARDUN_FUZZ_CHECK(others_after == others);

    // The same bytes as an import file: appended, all assigned to the target depot.
    ResetDepotStore();
    fuzz::RemoveProgramFile("fuzz.Import");
    ImportDepotFile(depot, fuzz::ProgramFile("fuzz.Import"));  // missing: nothing
    MARDUN_FUZZ_CHECK(HoldingCount() == 0);
    fuzz::WriteProgramFile("fuzz.Import", bytes);
    ImportDepotFile(depot, fuzz::ProgramFile("fuzz.Import"));
    MARDUN_FUZZ_CHECK(static_cast<std::size_t>(HoldingCount()) == whole);
    for (const TAktie& a : Holdings) {
        MARDUN_FUZZ_CHECK(a.Depot == depot && a.Faktor.value() != 0 && TextsWithinLimits(a));
    }

    // The same bytes as the depot-name file.
    ResetDepotStore();
    fuzz::WriteProgramFile(kDepotNamesFile, bytes);
    ReadDepotNames();
    MARDUN_FUZZ_CHECK(DepotExists(1));
    for (int d = 1; d <= kDepotCount; ++d) MARDUN_FUZZ_CHECK(DepotName(d).size() <= 40);
    WriteDepotNames();
    MARDUN_FUZZ_CHECK(fuzz::ReadProgramFile(kDepotNamesFile).size() == 9 * 41);
    return 0;
}

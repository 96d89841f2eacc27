#pragma once
// The depot store: the holdings in memory, "Depot.Dat" (all depots' records) and
// "Depot.kq" (the nine depot names). Positions are 1-based, as every caller counts.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/aktie.h"

namespace mardun {

inline constexpr int kDepotCount = 9;

// The holdings are TAktie records (see aktie.h); the English code calls each one a
// holding. The list grows as needed: there is no fixed capacity to run into.
extern std::vector<TAktie> Holdings;
// 0 while the list holds all depots, else 1..9.
extern int CurrentDepot;

inline int HoldingCount() {
    return static_cast<int>(Holdings.size());
}
inline TAktie& Holding(int pos) {
    return Holdings[static_cast<std::size_t>(pos - 1)];
}
// Appends a record at HoldingCount() + 1 and returns its position.
int AppendHolding(const TAktie& holding);
// Removes the holding at pos; the ones behind it move one place forward.
void EraseHolding(int pos);

// Name of depot d (1..9); empty means the depot does not exist.
std::string& DepotName(int d);
bool DepotExists(int d);

// ReadAktien ("read the holdings"): replaces the list by the holdings of depot d
// (0: all depots) and makes d current.
void ReadAktien(int depot);
// The holdings of depot d as ReadAktien would load them, read from "Depot.Dat"
// without touching the list in memory or CurrentDepot.
std::vector<TAktie> ReadDepotRecords(int depot);
// The list of all depots in memory cut down to depot d, which becomes the current one:
// what a load of d would give when the file cannot take the list as it is.
void KeepOnlyDepot(int depot);
// ReadAktien(d) without reading the file when the list is all depots as the last save
// wrote them (and nothing changed a holding since): the list is cut down to depot d
// and every holding goes through its record image, so it is what the file gives.
void ReadAktienFromSave(int depot);
// The list cut down to depot d as a save of the list and a load of d would give it
// (no deleted holdings, every holding through its record image).
void KeepOnlyDepotAsSaved(int depot);
// For a screen drawn before the list of all depots is saved: the list becomes depot d
// as KeepOnlyDepotAsSaved gives it, and the list of all depots is returned, to be put
// back with PutBackAllDepots (CurrentDepot 0 again).
std::vector<TAktie> SetAsideForDepot(int depot);
void PutBackAllDepots(std::vector<TAktie> all);
// Writes the list into "Depot.Dat", replacing the current depot's records there (all
// records when CurrentDepot is 0). Holdings with the deleted bit are left out.
// Returns 0, or the system error of the write that failed (ENOSPC, EIO, EROFS,
// EACCES, ...): "Depot.Dat" then is the old file and the list stays as it is. It
// throws only when "Depot.Dat" exists but cannot be read.
int TrySaveDepot();
// TrySaveDepot, and on a failure the handler set below: it is asked whether to try
// again. Without a handler (before the screen, the command line) a failure throws
// FatalError. True when saved; false when the handler gave up, and the list in
// memory is then all there is of the changes: a caller must not reload it.
bool SaveDepot();
// TryWriteDepotNames/WriteDepotNames: the same for "Depot.kq".
int TryWriteDepotNames();
bool WriteDepotNames();

// Asked after a failed save with the file and the system error; true means "try
// again". The screen sets one for its run (the retry window).
using SaveFailureHandler = bool (*)(const std::string& file, int error_number);
void SetSaveFailureHandler(SaveFailureHandler handler);
// True while a change is in memory that the last save of it could not write (the
// depot list or the depot names); cleared by the next successful save.
bool UnsavedChanges();

// Full path of "Depot.Dat" and "Depot.kq" in the program directory.
std::string DepotFilePath();
std::string DepotNamesFilePath();
// Appends every record of the file to the list, assigned to depot d.
void ImportDepotFile(int depot, const std::string& path);
// The whole records of the bytes of a depot file, in file order; a shorter tail is
// left out.
std::vector<TAktie> DecodeRecords(std::string_view bytes);

// Loads the nine names; a missing "Depot.kq" is created unless create is false (a
// command-line export beside a running session writes nothing).
void ReadDepotNames(bool create = true);

void SetStatus(int pos, int bit, bool on);
bool HasStatus(int pos, int bit);

// At start: a "Depot.$$$" without "Depot.Dat" is the complete file of a save that was
// interrupted between erase and rename (older versions erased first) and becomes
// "Depot.Dat"; one beside "Depot.Dat" is a leftover and is removed.
void RecoverInterruptedSave();

// Empty list, no names, CurrentDepot 1 (tests).
void ResetDepotStore();

inline constexpr const char* kDepotFile = "Depot.Dat";
inline constexpr const char* kDepotTempFile = "Depot.$$$";
inline constexpr const char* kDepotNamesFile = "Depot.kq";

}  // namespace mardun

#pragma once
// The quote update run: everything a download left in the program directory is read
// into the holdings in memory, inside the "[Kurse einlesen]" progress window.
namespace mardun {

// Reads what every source of the chain left: for the CSV source "Quotes.GER", then
// "Quotes.USA", then the page of every fund holding; for the others their answers
// under "Kurse/" (ReadChainAnswers). Leaves the holdings in WKN/exchange order when a
// quote file was read; the callers save and reload. Always true.
bool ReadQuotes();

// The CSV source's part of ReadQuotes, without its window.
void ReadListQuotes();

}  // namespace mardun

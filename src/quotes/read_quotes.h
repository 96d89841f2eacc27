#pragma once
// The quote update run: everything a download left in the program directory is read
// into the holdings in memory, inside the "[Kurse einlesen]" progress window.
namespace mardun {

// Reads "Quotes.GER", then "Quotes.USA", then the page of every fund holding. Leaves
// the holdings in WKN/exchange order when a quote file was read; the callers save and
// reload. Always true.
bool ReadQuotes();

}  // namespace mardun

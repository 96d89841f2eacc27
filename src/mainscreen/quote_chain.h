#pragma once
// The online run without its screen: every source of the chain in turn downloads for
// the holdings still without a new price, its answers are read at once, and the next
// source gets only what is left. Key W and the command line's /w both run it.
#include <map>
#include <string>
#include <vector>

namespace mardun {

// What one source of the chain did in a run.
struct SourceTally {
    std::string name;
    int asked = 0;                      // requests sent
    int priced = 0;                     // holdings that took its price
    int unknown = 0;                    // requests for a security the service does not know
    int bad = 0;                        // answers that were no usable quote (the log says why)
    bool refused = false;               // refused us: asked no further in this run
    std::map<std::string, int> failed;  // downloads that failed, by the word for why
};

struct ChainOutcome {
    bool ran = false;   // false: nothing was downloaded; error says why
    std::string error;  // in the program's code page
    int signal = 0;     // a quit signal ended the run (the answers complete are kept)
    std::vector<SourceTally> sources;
    int renewed = 0;                // holdings with a new price
    std::vector<std::string> kept;  // holdings left without one, by name
    int requests = 0;               // downloads asked for, all sources together
};

// Runs the chain for the holdings in memory (all depots: CurrentDepot 0), applies
// the answers to them and saves the table of securities when it learned something.
// The caller saves the depot. Holdings keep their order.
ChainOutcome RunQuoteChain();

// The account of a run as lines (code page 850): the counts, a line per source, the
// holdings left without a price (at most max_names of them, the rest counted).
std::vector<std::string> OutcomeLines(const ChainOutcome& outcome, std::size_t max_names);

// Writes the outcome to the log: the counts and every holding left without a price.
void LogOutcome(const ChainOutcome& outcome);

}  // namespace mardun

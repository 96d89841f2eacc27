#pragma once
// The download command file "WGet.Cmd": a /bin/sh script with one wget call per
// request (German quotes, other quotes, one exchange rate per currency, one page per
// fund). The program never goes on the network itself; key W runs this file.
#include <string>
#include <string_view>
#include <vector>

#include "core/quote_sources.h"
#include "core/source_requests.h"

namespace mardun {

// Set by the command-line option /nowget: the command file is then never written.
extern bool NoWGet;

// Program directory + "WGet.Cmd": the one name the file is written and run under.
std::string WGetCmdPath();

// Writes the command file for the holdings in memory, inside its progress window.
// Saves the depot first and leaves the holdings in the order they had.
// Does nothing while NoWGet is set.
void WriteWGetCmd();

// The file half of WriteWGetCmd, without a window: false when the file could not be
// created (logged; nothing saved, nothing sorted).
bool WriteWGetCmdFile();

// The text of the command file for the holdings in memory and every source of the
// chain, which it leaves in the order of the currencies. Lines end with LF: /bin/sh
// reads a CR as part of the last word, which would end up in the address and in the
// name of the file to delete. A source that asks per security gets one request per
// key and holding that has one, into "Kurse/<source>/<key>.json"; a paced source a
// pause between two requests.
std::string WGetCmdText();

// The address of one request of a source: the row's address with key percent-encoded
// in place of "{}", and the exchange asked for where there is one. The one place
// where a request's address is made; KURSSERVER is applied when the line is written.
std::string SourceRequestUrl(const QuoteSource& source, std::string_view key,
                             std::string_view exchange);
// The same for a request of the chain; the chart service is asked for the long range
// while the history of one of the request's holdings is missing or has a gap.
std::string SourceRequestUrl(const QuoteSource& source, const SourceRequest& request);

// The lines of the CSV source into dir; run: a run's stage (below). Leaves the
// holdings sorted by currency.
std::string ListSourceLines(const std::string& dir, bool run);

// The scripts of an online run's stages, writing into the run's own download
// directory dir (ending with "/") and noting wget's exit status of every download as
// a line "<status> <file>" in dir + "wget.status":
// - the CSV source's lines (the holdings keep their order);
// - the requests of a source that asks per security, into dir + "<source>/<file>",
//   paced, with the error answers' bodies kept; a refusal ends the script;
// - the reference rates, into dir + "ecb.xml".
std::string ListStageScript(const std::string& dir);
std::string SourceStageScript(const std::string& dir, const QuoteSource& source,
                              const std::vector<SourceRequest>& requests);
std::string RatesStageScript(const std::string& dir);

// Runs the command file with /bin/sh and waits for its end. The exit status of the
// shell, or -1 when the shell could not be started.
int RunWGetCmd();

}  // namespace mardun

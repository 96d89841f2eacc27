#pragma once
// Fund pages: the result page of the fund data service's search, one file per fund
// ("<WKN>.DFK" in the program directory), read by position: lines and tag ends are
// counted from the top and the text between them taken. No HTML parsing.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/aktie.h"

namespace mardun {

// Current position in a page held in memory; the end of the page is the end mark.
// Every primitive stays inside the page, whatever bytes it holds.
struct PageScanner {
    std::string_view page;
    std::size_t pos = 0;

    // n times: just past the next LF. False when fewer than n are left.
    bool SkipLines(int n);
    // n times: just past the next ">". False when fewer than n are left.
    bool SkipTags(int n);
    // The text up to the next "<", "&" or the end; the position stays on that character.
    std::string ReadCellText();
};

// The page held in memory applied to a holding: the fields of the layout, then the
// high/low bookkeeping. True when the page reached the end of the layout. file_name is
// for the log line of a time that cannot be read.
bool ApplyFundPage(TAktie& a, std::string_view page, const std::string& file_name);

// ReadKursDB (the quote from the fund company's page): reads the fund page of holding
// pos; true when the page was read to its end. With
// KURSELOESCHEN a page read to its end, or an empty one, is deleted.
bool ReadKursDB(int pos);

}  // namespace mardun

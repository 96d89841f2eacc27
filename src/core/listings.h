#pragma once
// The once-per-listing test of the writers (command file, link files, exports): each
// listing, a Symbol with its Waehrung (currency), is downloaded, linked or exported
// once however many holdings carry it. The marks live in the records' Markiert field.
namespace mardun {

// True when an earlier holding with the same Symbol and Waehrung has been seen since
// the last ClearMarks; the first test of a listing marks all its holdings.
bool IsDuplicateQuote(int pos);
// Every record's mark set to value; a listing pass starts here.
void ClearMarks(bool value);
// The holdings list was loaded or cut anew: the index of listings is built again at
// the next test. The depot store calls it; a pass that reorders the list is noticed by
// the test itself.
void ForgetListings();

}  // namespace mardun

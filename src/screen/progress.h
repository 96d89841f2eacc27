#pragma once
// The progress windows of the file readers and writers: centred, in COLORWARN, closed
// again on every way out of the operation that opened them (a fatal file error
// included). They are drawn into the cells at once and shown on the terminal by the
// next flush; the progress of a long run flushes from 100 ms on.
#include <chrono>
#include <string>
#include <string_view>

namespace mardun {

class ProgressWindow {
  public:
    // A centred window of width × height cells with the title on its frame; text, when
    // given, goes to column 2 of row 1 in COLORWARN.
    ProgressWindow(int width, int height, std::string_view title, std::string_view text = {});
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;
};

// Paces the redraws of a progress window to what a person can read: Due() is true for
// the first step and then at most every 50 ms, so a long file is not slowed down by
// the terminal. Skipped() says whether the last step went undrawn, so the caller can
// draw the final state.
class ProgressPacer {
  public:
    bool Due();
    bool Skipped() const { return skipped_; }

  private:
    std::chrono::steady_clock::time_point last_{};
    bool drawn_ = false;
    bool skipped_ = false;
};

// US quote file: the file name and the line's key in the first row (COLORWARNHI),
// "Zeile n" in the second (COLORWARN) of the open progress window.
void ShowCsvProgress(const std::string& file_name, const std::string& key, int line_no);

}  // namespace mardun

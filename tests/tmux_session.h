#pragma once
// End-to-end tests in a real terminal: a program runs in a detached tmux session on a
// tmux server of its own (its own socket, so parallel tests never meet), keys are
// typed with send-keys and the screen is read back with capture-pane.
//
//   TmuxSession s({MARDUN_BINARY}, {.dir = tmp});
//   ASSERT_TRUE(s.WaitForText("Depot"));
//   s.SendKeys({"F1"});
//   ASSERT_TRUE(s.WaitForText("[Tastaturbelegung]"));
//   ...
//   s.SendKeys({"M-x"});
//   EXPECT_EQ(s.WaitForExit(), 0);
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mardun::testing {

struct TmuxOptions {
    int cols = 80;
    int rows = 25;
    std::string dir;                         // working directory; empty: the current one
    std::map<std::string, std::string> env;  // extra environment of the program
    std::string term = "tmux-256color";      // TERM inside the pane
};

class TmuxSession {
  public:
    // Starts argv[0] with its arguments in a fresh session (the arguments are passed
    // as they are, never as shell text).
    explicit TmuxSession(const std::vector<std::string>& argv, const TmuxOptions& options = {});
    ~TmuxSession();  // ends the server and everything in it
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool Started() const { return started_; }
    const std::string& SocketName() const { return socket_; }

    // Key names as tmux spells them ("Enter", "F1", "C-t", "M-x", "S-IC", "BTab",
    // "Escape"), typed in one run as fast as the terminal takes them: for the places
    // that read every key typed ahead (the line editor, dialog fields). Then wait for
    // the screen the keys lead to. A lone Escape is the one exception: the program
    // takes an Esc with a key right behind it for an Alt key, so whatever is typed
    // after an Escape waits until the program's Esc delay has passed.
    void SendKeys(const std::vector<std::string>& keys);
    // Text typed literally (UTF-8), at once, like SendKeys.
    void SendText(std::string_view text);
    // The keys one at a time, each once the screen (below its top line, where the
    // clock ticks) has changed after the one before: for the main screen and the
    // dialogs that throw away what was typed ahead of a command. False when a key
    // showed no change within the timeout.
    bool PressEach(const std::vector<std::string>& keys, int timeout_ms = 5000);
    // The key that closes a window waiting for any key, once it shows. Such a window
    // empties the input before it waits, and an error window beeps first (60 ms) with
    // every key typed meanwhile thrown away: the key goes after a pause covering both.
    void AnswerWindow(const std::string& key);

    // The pane as text, one line per row (trailing blanks removed by tmux).
    std::string Capture() const;
    // The same with colour and attribute escape sequences.
    std::string CaptureWithEscapes() const;
    // One row (1-based) of Capture().
    std::string Row(int row) const;
    // Waits until the pane shows the text; false after the timeout.
    bool WaitForText(std::string_view text, int timeout_ms = 5000) const;
    // Waits until the pane no longer shows the text.
    bool WaitForTextGone(std::string_view text, int timeout_ms = 5000) const;

    // A tmux format of the pane, e.g. "#{cursor_x},#{cursor_y}" or "#{alternate_on}".
    std::string Format(const std::string& format) const;

    // Changes the terminal's size.
    void Resize(int cols, int rows);

    // The program's exit code once it has ended (a signal gives 128 + its number);
    // nothing when it still runs after the timeout.
    std::optional<int> WaitForExit(int timeout_ms = 5000) const;

    // Runs tmux with these arguments against this server; its standard output.
    std::string Tmux(const std::vector<std::string>& args, int* exit_code = nullptr) const;

  private:
    std::string socket_;
    std::string config_;
    std::string status_;  // where the exit code is written
    bool started_ = false;
    // When the last thing typed was a lone Escape: the next keys wait until the Esc
    // delay has passed.
    std::optional<std::chrono::steady_clock::time_point> escape_sent_;

    void Send(std::vector<std::string> args);
    // The pane with colours, without its top line.
    std::string CaptureBelowTopLine() const;
};

}  // namespace mardun::testing

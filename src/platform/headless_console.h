#pragma once
// The console without a terminal: the cells live in memory and keys come from a
// script. Tests drive every screen through it; a run whose output is not a terminal
// (exports from scripts and cron) uses it too and never reads a key.
//
// Keys arrive the way a person types them: one scripted entry becomes available
// each time the program waits (a key read with nothing waiting, or a pause). So a
// "discard everything typed ahead" loop does not eat the keys meant for later;
// PushTypeAhead scripts keys that are all waiting at once.
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace mardun {

class HeadlessConsole : public Console {
  public:
    HeadlessConsole(int cols, int rows);

    // Each key arrives on its own.
    void PushKey(Key key);
    void PushKeys(std::initializer_list<Key> keys);
    // Key codes as a program reads them: a character, or 0 followed by a scan code
    // ({0, kKeyUp, 'a', kKeyEnter} are three keys), each arriving on its own.
    void PushCodes(std::initializer_list<int> codes);
    // Characters of a code page 850 text, one key each.
    void PushText(std::string_view cp850);
    // Bytes as a terminal sends them, through the key decoder, one key each.
    void PushBytes(std::string_view terminal_bytes);
    // Several keys that are already waiting together.
    void PushTypeAhead(std::vector<Key> keys);
    // Scripted entries not yet arrived, and keys arrived but not yet read.
    std::size_t ScriptLeft() const { return script_.size() + arrived_.size(); }

    // The screen as UTF-8 text, one line per row, each ended by "\n".
    std::string DumpText() const;
    // The attributes, two hex digits per cell, one line per row.
    std::string DumpAttrs() const;
    // One row's code page 850 characters (row 1-based).
    std::string RowText(int row) const;
    // The characters of count cells from (col, row), absolute, running on like a write.
    std::string TextAt(int col, int row, int count) const;

    // Pauses take no real time here; they let the next scripted key arrive.
    void Delay(int milliseconds) override;
    long PausedMilliseconds() const { return paused_ms_; }
    // Sleeps take no real time either, and no scripted key arrives during one.
    void Sleep(int milliseconds) override;
    long SleptMilliseconds() const { return slept_ms_; }

  protected:
    bool KeyWaiting() override;
    Key NextKey() override;

  private:
    bool ArriveNext();

    struct Arrival {
        std::vector<Key> keys;
        bool typed_ahead = false;  // waiting already, without a pause first
    };
    std::deque<Arrival> script_;
    std::deque<Key> arrived_;
    long paused_ms_ = 0;
    long idle_ms_ = 0;  // paused with no key left to come
    long slept_ms_ = 0;
};

}  // namespace mardun

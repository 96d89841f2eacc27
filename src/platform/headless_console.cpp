/*
 * Feeds scripted keys to the program and renders the cells as text. The Push methods queue entries
 * in script_, ArriveNext moves one entry at a time to arrived_, and NextKey reads from there.
 * Waiting drives the script: a key read with nothing arrived or a Delay brings the next entry,
 * while a Sleep does not.
 */
#include "platform/headless_console.h"

#include <cstdio>

#include "platform/utf8.h"

namespace mardun {
namespace {

// A program that waits this long for a key that no script will deliver is stuck.
constexpr long kIdleLimitMs = 10 * 60 * 1000;

}  // namespace

HeadlessConsole::HeadlessConsole(int cols, int rows) : Console(cols, rows) {}

void HeadlessConsole::PushKey(Key key) {
    script_.push_back(Arrival{{key}, false});
}

void HeadlessConsole::PushKeys(std::initializer_list<Key> keys) {
    for (const Key& k : keys) PushKey(k);
}

void HeadlessConsole::PushCodes(std::initializer_list<int> codes) {
    for (auto it = codes.begin(); it != codes.end(); ++it) {
        // A 0 in last place has no scan code after it and is pushed as a character.
        if (*it == 0 && it + 1 != codes.end()) {
            ++it;
            PushKey(ScanKey(*it));
        } else {
            PushKey(CharKey(*it));
        }
    }
}

void HeadlessConsole::PushText(std::string_view cp850) {
    for (char c : cp850) PushKey(CharKey(static_cast<std::uint8_t>(c)));
}

void HeadlessConsole::PushBytes(std::string_view terminal_bytes) {
    for (const Key& k : DecodeKeys(terminal_bytes)) PushKey(k);
}

void HeadlessConsole::PushTypeAhead(std::vector<Key> keys) {
    // An empty entry must not get into the script: ArriveNext would report success without
    // delivering a key, and NextKey would then take the front of an empty queue.
    if (!keys.empty()) script_.push_back(Arrival{std::move(keys), true});
}

bool HeadlessConsole::ArriveNext() {
    if (script_.empty()) return false;
    for (const Key& k : script_.front().keys) arrived_.push_back(k);
    script_.pop_front();
    return true;
}

bool HeadlessConsole::KeyWaiting() {
    // Asking brings in only a type-ahead entry. Other entries stay in the script, so a loop that
    // discards waiting keys stops before them.
    if (arrived_.empty() && !script_.empty() && script_.front().typed_ahead) ArriveNext();
    return !arrived_.empty();
}

Key HeadlessConsole::NextKey() {
    if (arrived_.empty() && !ArriveNext()) throw NoKeyboardError();
    const Key key = arrived_.front();
    arrived_.pop_front();
    idle_ms_ = 0;
    return key;
}

void HeadlessConsole::Delay(int milliseconds) {
    Flush();
    if (milliseconds < 0) milliseconds = 0;
    paused_ms_ += milliseconds;
    // While keys are unread the script is held back, and the pause does not count as idle.
    if (!arrived_.empty()) return;
    if (ArriveNext()) return;
    // Idle time adds up over successive pauses until a key is read. With Delay(100), 6000 calls
    // reach the limit of 600000 exactly and the next one throws.
    idle_ms_ += milliseconds;
    if (idle_ms_ > kIdleLimitMs) throw NoKeyboardError();
}

void HeadlessConsole::Sleep(int milliseconds) {
    Flush();
    if (milliseconds > 0) slept_ms_ += milliseconds;
}

std::string HeadlessConsole::DumpText() const {
    std::string out;
    for (int r = 1; r <= Rows(); ++r) {
        for (const Cell& c : ReadRun(1, r, Cols())) AppendUtf8(out, CellGlyph(c));
        out += '\n';
    }
    return out;
}

std::string HeadlessConsole::DumpAttrs() const {
    std::string out;
    // Room for two digits and the terminating null.
    char hex[3];
    for (int r = 1; r <= Rows(); ++r) {
        for (const Cell& c : ReadRun(1, r, Cols())) {
            std::snprintf(hex, sizeof hex, "%02X", c.attr);
            out += hex;
        }
        out += '\n';
    }
    return out;
}

std::string HeadlessConsole::RowText(int row) const {
    return TextAt(1, row, Cols());
}

std::string HeadlessConsole::TextAt(int col, int row, int count) const {
    std::string out;
    for (const Cell& c : ReadRun(col, row, count)) out += static_cast<char>(c.ch);
    return out;
}

}  // namespace mardun

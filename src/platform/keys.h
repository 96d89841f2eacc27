#pragma once
// Key codes as the program reads them: a key with a character gives that code; a
// function, cursor or Alt key gives 0 and then its PC scan code. The terminal sends
// escape sequences and UTF-8 instead; KeyDecoder turns those into these codes.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace mardun {

// Character codes.
inline constexpr int kKeyExtended = 0;  // first code of a key that has only a scan code
inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyTab = 9;
inline constexpr int kKeyCtrlEnter = 10;
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyCtrlT = 20;
inline constexpr int kKeyEsc = 27;
inline constexpr int kKeySpace = 32;
inline constexpr int kKeyCtrlInsDel = 0xE0;  // Ctrl-Ins and Ctrl-Del of the cursor block

// Scan codes (second code after 0).
inline constexpr int kKeyAltBackspace = 0x0E;
inline constexpr int kKeyShiftTab = 0x0F;
inline constexpr int kKeyAltQ = 0x10;
inline constexpr int kKeyAltW = 0x11;
inline constexpr int kKeyAltE = 0x12;
inline constexpr int kKeyAltR = 0x13;
inline constexpr int kKeyAltT = 0x14;
inline constexpr int kKeyAltY = 0x15;
inline constexpr int kKeyAltU = 0x16;
inline constexpr int kKeyAltI = 0x17;
inline constexpr int kKeyAltO = 0x18;
inline constexpr int kKeyAltP = 0x19;
inline constexpr int kKeyAltA = 0x1E;
inline constexpr int kKeyAltS = 0x1F;
inline constexpr int kKeyAltD = 0x20;
inline constexpr int kKeyAltF = 0x21;
inline constexpr int kKeyAltG = 0x22;
inline constexpr int kKeyAltH = 0x23;
inline constexpr int kKeyAltJ = 0x24;
inline constexpr int kKeyAltK = 0x25;
inline constexpr int kKeyAltL = 0x26;
inline constexpr int kKeyAltZ = 0x2C;
inline constexpr int kKeyAltX = 0x2D;
inline constexpr int kKeyAltC = 0x2E;
inline constexpr int kKeyAltV = 0x2F;
inline constexpr int kKeyAltB = 0x30;
inline constexpr int kKeyAltN = 0x31;
inline constexpr int kKeyAltM = 0x32;
inline constexpr int kKeyF1 = 0x3B;
inline constexpr int kKeyF2 = 0x3C;
inline constexpr int kKeyF3 = 0x3D;
inline constexpr int kKeyF4 = 0x3E;
inline constexpr int kKeyF5 = 0x3F;
inline constexpr int kKeyF6 = 0x40;
inline constexpr int kKeyF7 = 0x41;
inline constexpr int kKeyF8 = 0x42;
inline constexpr int kKeyF9 = 0x43;
inline constexpr int kKeyF10 = 0x44;
inline constexpr int kKeyHome = 0x47;  // "Pos1"
inline constexpr int kKeyUp = 0x48;
inline constexpr int kKeyPageUp = 0x49;
inline constexpr int kKeyLeft = 0x4B;
inline constexpr int kKeyRight = 0x4D;
inline constexpr int kKeyEnd = 0x4F;  // "Ende"
inline constexpr int kKeyDown = 0x50;
inline constexpr int kKeyPageDown = 0x51;
inline constexpr int kKeyIns = 0x52;  // "Einfg"; Shift-Ins is Ins with ShiftPressed
inline constexpr int kKeyDel = 0x53;  // "Entf"
inline constexpr int kKeyCtrlLeft = 0x73;
inline constexpr int kKeyCtrlRight = 0x74;
inline constexpr int kKeyCtrlEnd = 0x75;
inline constexpr int kKeyCtrlPageDown = 0x76;
inline constexpr int kKeyCtrlHome = 0x77;
inline constexpr int kKeyCtrlPageUp = 0x84;
inline constexpr int kKeyCtrlUp = 0x8D;
inline constexpr int kKeyCtrlDown = 0x91;

// One key press: ch is the first code; when it is 0, scan is the second.
// shift is the Shift state that came with the key (a terminal tells it only
// for keys whose sequence carries it, such as Shift-Ins).
struct Key {
    std::uint8_t ch = 0;
    std::uint8_t scan = 0;
    bool shift = false;

    // The character key character (not 0), with Shift or without.
    constexpr bool Is(int character) const { return character != 0 && ch == character; }
    // The extended key with this scan code, with Shift or without.
    constexpr bool IsScan(int code) const { return ch == 0 && scan == code; }
    // The same key as other, with Shift or without.
    constexpr bool SameKey(const Key& other) const { return ch == other.ch && scan == other.scan; }

    friend bool operator==(const Key&, const Key&) = default;
};

constexpr Key CharKey(int ch) {
    return Key{static_cast<std::uint8_t>(ch), 0, false};
}
constexpr Key ScanKey(int scan, bool shift = false) {
    return Key{0, static_cast<std::uint8_t>(scan), shift};
}

// Scan code of Alt with a letter (either case), or 0 for anything else.
int AltLetterScan(char letter);

// A terminal that was not told to send Alt as an Escape prefix (or ignores being
// told) sets the eighth bit instead: Alt-x comes as "ø" (U+00F8). For the keys of a
// place that takes no text, such a character is the Alt key of its letter; anything
// else comes back unchanged.
Key EightBitAltKey(const Key& key);

// Turns the bytes a terminal sends (xterm, tmux, the Linux console) into keys.
// Feed bytes as they arrive; complete keys come out of Next(). An Esc byte may begin
// a sequence, so a lone Esc stays pending until Flush() says no more bytes came in
// time. UTF-8 characters come out as their code page 850 byte; characters the code
// page lacks, unknown sequences and stray bytes are dropped.
class KeyDecoder {
  public:
    void Feed(std::string_view bytes);
    bool HasKey() const { return !keys_.empty(); }
    Key Next();
    // True while bytes are held back that may still grow into a longer sequence.
    bool Pending() const { return !buffer_.empty(); }
    // The input paused: whatever is held back is decoded as it stands (a lone Esc
    // becomes Esc, Esc with a letter Alt-letter, a cut-off sequence is dropped).
    void Flush();
    void Reset();

  private:
    void Decode(bool final);
    std::string buffer_;
    std::deque<Key> keys_;
};

// Decodes a whole byte string at once, with the pause at its end (tests, scripts).
std::deque<Key> DecodeKeys(std::string_view bytes);

}  // namespace mardun

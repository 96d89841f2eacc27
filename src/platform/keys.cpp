#include "platform/keys.h"

#include <charconv>
#include <unordered_map>
#include <vector>

#include "platform/cp850.h"
#include "platform/utf8.h"

namespace mardun {
namespace {

constexpr char kEsc = '\x1B';

// Alt-letter scan codes, by the letter's place in the alphabet.
constexpr std::uint8_t kAltLetters[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // A..M
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // N..Z
};

struct SequenceEntry {
    const char* sequence;  // without the leading Esc
    Key key;
};

constexpr Key Scan(int scan) {
    return ScanKey(scan);
}
constexpr Key ShiftScan(int scan) {
    return ScanKey(scan, true);
}

// What xterm, tmux and the Linux console send for the keys the program knows.
// Variants of one key sit together; Shift variants carry the Shift state along.
const SequenceEntry kSequences[] = {
    // Cursor keys: normal and application mode, Shift, Ctrl, and the rxvt forms.
    {"[A", Scan(kKeyUp)},
    {"OA", Scan(kKeyUp)},
    {"[1;2A", ShiftScan(kKeyUp)},
    {"[1;5A", Scan(kKeyCtrlUp)},
    {"Oa", Scan(kKeyCtrlUp)},
    {"[B", Scan(kKeyDown)},
    {"OB", Scan(kKeyDown)},
    {"[1;2B", ShiftScan(kKeyDown)},
    {"[1;5B", Scan(kKeyCtrlDown)},
    {"Ob", Scan(kKeyCtrlDown)},
    {"[C", Scan(kKeyRight)},
    {"OC", Scan(kKeyRight)},
    {"[1;2C", ShiftScan(kKeyRight)},
    {"[1;5C", Scan(kKeyCtrlRight)},
    {"[5C", Scan(kKeyCtrlRight)},
    {"O5C", Scan(kKeyCtrlRight)},
    {"Oc", Scan(kKeyCtrlRight)},
    {"[D", Scan(kKeyLeft)},
    {"OD", Scan(kKeyLeft)},
    {"[1;2D", ShiftScan(kKeyLeft)},
    {"[1;5D", Scan(kKeyCtrlLeft)},
    {"[5D", Scan(kKeyCtrlLeft)},
    {"O5D", Scan(kKeyCtrlLeft)},
    {"Od", Scan(kKeyCtrlLeft)},
    // Home and End: xterm (CSI and SS3), VT220/tmux/Linux console (1~ 4~), rxvt (7~ 8~).
    {"[H", Scan(kKeyHome)},
    {"OH", Scan(kKeyHome)},
    {"[1~", Scan(kKeyHome)},
    {"[7~", Scan(kKeyHome)},
    {"[1;2H", ShiftScan(kKeyHome)},
    {"[1;5H", Scan(kKeyCtrlHome)},
    {"[1;5~", Scan(kKeyCtrlHome)},
    {"[7^", Scan(kKeyCtrlHome)},
    {"[F", Scan(kKeyEnd)},
    {"OF", Scan(kKeyEnd)},
    {"[4~", Scan(kKeyEnd)},
    {"[8~", Scan(kKeyEnd)},
    {"[1;2F", ShiftScan(kKeyEnd)},
    {"[1;5F", Scan(kKeyCtrlEnd)},
    {"[4;5~", Scan(kKeyCtrlEnd)},
    {"[8^", Scan(kKeyCtrlEnd)},
    // Ins and Del; Shift-Ins is Ins with the Shift state; Ctrl-Ins and Ctrl-Del are
    // the cursor-block keys without a keypad twin.
    {"[2~", Scan(kKeyIns)},
    {"[2;2~", ShiftScan(kKeyIns)},
    {"[2$", ShiftScan(kKeyIns)},
    {"[2;5~", CharKey(kKeyCtrlInsDel)},
    {"[2^", CharKey(kKeyCtrlInsDel)},
    {"[3~", Scan(kKeyDel)},
    {"[3;2~", ShiftScan(kKeyDel)},
    {"[3$", ShiftScan(kKeyDel)},
    {"[3;5~", CharKey(kKeyCtrlInsDel)},
    {"[3^", CharKey(kKeyCtrlInsDel)},
    // Page keys.
    {"[5~", Scan(kKeyPageUp)},
    {"[5;5~", Scan(kKeyCtrlPageUp)},
    {"[5^", Scan(kKeyCtrlPageUp)},
    {"[6~", Scan(kKeyPageDown)},
    {"[6;5~", Scan(kKeyCtrlPageDown)},
    {"[6^", Scan(kKeyCtrlPageDown)},
    // Function keys: xterm SS3, VT220 (11~..), Linux console ([[A..).
    {"OP", Scan(kKeyF1)},
    {"[11~", Scan(kKeyF1)},
    {"[[A", Scan(kKeyF1)},
    {"OQ", Scan(kKeyF2)},
    {"[12~", Scan(kKeyF2)},
    {"[[B", Scan(kKeyF2)},
    {"OR", Scan(kKeyF3)},
    {"[13~", Scan(kKeyF3)},
    {"[[C", Scan(kKeyF3)},
    {"OS", Scan(kKeyF4)},
    {"[14~", Scan(kKeyF4)},
    {"[[D", Scan(kKeyF4)},
    {"[15~", Scan(kKeyF5)},
    {"[[E", Scan(kKeyF5)},
    {"[17~", Scan(kKeyF6)},
    {"[18~", Scan(kKeyF7)},
    {"[19~", Scan(kKeyF8)},
    {"[20~", Scan(kKeyF9)},
    {"[21~", Scan(kKeyF10)},
    // Shift-Tab.
    {"[Z", ShiftScan(kKeyShiftTab)},
    // Keypad Enter in application mode.
    {"OM", CharKey(kKeyEnter)},
};

const std::unordered_map<std::string, Key>& SequenceTable() {
    static const auto table = [] {
        std::unordered_map<std::string, Key> t;
        for (const auto& e : kSequences) t.emplace(e.sequence, e.key);
        return t;
    }();
    return table;
}

// Alt-digit scan codes: 1..9 then 0.
int AltDigitScan(char digit) {
    return digit == '0' ? 0x81 : 0x78 + (digit - '1');
}

// Keys with modifiers in the "CSI code;mod u" form (fixterms, kitty) and in xterm's
// modifyOtherKeys form "CSI 27;mod;code ~". Bit 1 of mod − 1 is Shift, 2 Alt, 4 Ctrl.
bool ModifiedKey(long code, long mod, Key& key) {
    const long bits = mod > 0 ? mod - 1 : 0;
    const bool shift = bits & 1;
    const bool alt = bits & 2;
    const bool ctrl = bits & 4;
    const bool letter = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
    if (code == 13) {
        key = CharKey(ctrl ? kKeyCtrlEnter : kKeyEnter);
    } else if (code == 9) {
        key = shift ? ScanKey(kKeyShiftTab, true) : CharKey(kKeyTab);
    } else if (code == 127 || code == 8) {
        key = alt ? ScanKey(kKeyAltBackspace) : CharKey(kKeyBackspace);
    } else if (code == 27) {
        key = CharKey(kKeyEsc);
    } else if (letter && alt) {
        key = ScanKey(AltLetterScan(static_cast<char>(code)), shift);
    } else if (letter && ctrl) {
        key = CharKey(code & 0x1F);
    } else if (code >= 0x20 && code < 0x7F) {
        key = CharKey(static_cast<int>(code));
        key.shift = shift;
    } else {
        const int b = code > 0x7F ? UnicodeToCp850(static_cast<char32_t>(code)) : -1;
        if (b < 0x80 || b == kKeyCtrlInsDel) return false;
        key = CharKey(b);
    }
    return true;
}

// Numeric parameters of a CSI sequence body such as "27;5;13".
std::vector<long> Params(std::string_view body) {
    std::vector<long> out;
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find(';', start);
        if (end == std::string_view::npos) end = body.size();
        long v = 0;
        auto [p, ec] = std::from_chars(body.data() + start, body.data() + end, v);
        if (ec != std::errc() || p != body.data() + end) return {};
        out.push_back(v);
        start = end + 1;
    }
    return out;
}

// A complete CSI or SS3 sequence (without Esc): its key, if the program knows it.
bool LookUp(const std::string& seq, Key& key) {
    const auto& table = SequenceTable();
    if (auto it = table.find(seq); it != table.end()) {
        key = it->second;
        return true;
    }
    if (seq.size() < 3 || seq[0] != '[') return false;
    const char final = seq.back();
    const std::vector<long> p = Params(std::string_view(seq).substr(1, seq.size() - 2));
    if (final == 'u' && (p.size() == 1 || p.size() == 2)) {
        return ModifiedKey(p[0], p.size() == 2 ? p[1] : 1, key);
    }
    if (final == '~' && p.size() == 3 && p[0] == 27) return ModifiedKey(p[2], p[1], key);
    return false;
}

// Bytes below 0x80 that are not part of a sequence.
bool PlainByteKey(unsigned char b, Key& key) {
    switch (b) {
        case 0x7F:
        case 0x08:
            key = CharKey(kKeyBackspace);
            return true;
        case 0x00:  // Ctrl-Space: no code of the program, and a 0 would start a scan code
            return false;
        default:
            key = CharKey(b);
            return true;
    }
}

}  // namespace

Key EightBitAltKey(const Key& key) {
    if (key.ch < 0x80) return key;
    // The code page byte back to the Latin-1 character the terminal sent.
    const char32_t cp = Cp850ToUnicode(key.ch);
    if (cp < 0xC0 || cp > 0xFF) return key;
    const int scan = AltLetterScan(static_cast<char>(cp & 0x7F));
    return scan != 0 ? ScanKey(scan, key.shift) : key;
}

int AltLetterScan(char letter) {
    if (letter >= 'a' && letter <= 'z') return kAltLetters[letter - 'a'];
    if (letter >= 'A' && letter <= 'Z') return kAltLetters[letter - 'A'];
    return 0;
}

void KeyDecoder::Feed(std::string_view bytes) {
    buffer_.append(bytes);
    Decode(false);
}

void KeyDecoder::Flush() {
    Decode(true);
}

void KeyDecoder::Reset() {
    buffer_.clear();
    keys_.clear();
}

Key KeyDecoder::Next() {
    Key k = keys_.front();
    keys_.pop_front();
    return k;
}

// Decodes from the front of the buffer as far as the bytes allow. With final set
// nothing more is coming for now: what is held back is decided as it stands.
void KeyDecoder::Decode(bool final) {
    while (!buffer_.empty()) {
        const auto b = static_cast<unsigned char>(buffer_[0]);
        if (b == kEsc) {
            if (buffer_.size() == 1) {
                if (!final) return;
                keys_.push_back(CharKey(kKeyEsc));
                buffer_.erase(0, 1);
                continue;
            }
            const char b1 = buffer_[1];
            if (b1 == '[' || b1 == 'O') {
                // CSI: parameters and intermediates, then a final byte; the Linux
                // console's function keys add one letter after "[[". SS3: one byte,
                // or a modifier digit and a byte.
                std::size_t i = 2;
                bool complete = false;
                bool broken = false;
                if (b1 == 'O') {
                    if (i < buffer_.size() && buffer_[i] >= '0' && buffer_[i] <= '9') ++i;
                    complete = i < buffer_.size();
                } else if (i < buffer_.size() && buffer_[i] == '[') {
                    ++i;
                    complete = i < buffer_.size();
                } else {
                    for (; i < buffer_.size(); ++i) {
                        const auto c = static_cast<unsigned char>(buffer_[i]);
                        // rxvt ends its Shift forms with '$', a byte that would
                        // otherwise be an intermediate.
                        if (c == '$' || (c >= 0x40 && c <= 0x7E)) {
                            complete = true;
                        } else if (c < 0x20 || c > 0x3F) {
                            broken = true;
                        } else {
                            continue;
                        }
                        break;
                    }
                }
                if (broken) {
                    buffer_.erase(0, i);  // a sequence cut by a foreign byte: dropped
                    continue;
                }
                if (!complete) {
                    if (!final) return;
                    // Esc and "O" and then a pause: Alt-O. Anything else cut off is dropped.
                    if (buffer_.size() == 2 && b1 == 'O') keys_.push_back(ScanKey(kKeyAltO));
                    buffer_.clear();
                    return;
                }
                const std::string seq = buffer_.substr(1, i);
                buffer_.erase(0, i + 1);
                Key key;
                if (LookUp(seq, key)) keys_.push_back(key);
                continue;
            }
            if (b1 == kEsc) {
                // Esc pressed twice: the first is a key of its own.
                keys_.push_back(CharKey(kKeyEsc));
                buffer_.erase(0, 1);
                continue;
            }
            const auto u1 = static_cast<unsigned char>(b1);
            if (u1 == 0x7F || u1 == 0x08) {
                keys_.push_back(ScanKey(kKeyAltBackspace));
            } else if (AltLetterScan(b1) != 0) {
                keys_.push_back(ScanKey(AltLetterScan(b1)));
            } else if (b1 >= '0' && b1 <= '9') {
                keys_.push_back(ScanKey(AltDigitScan(b1)));
            } else {
                // Esc followed by a key that has no Alt form: both keys as they are.
                keys_.push_back(CharKey(kKeyEsc));
                buffer_.erase(0, 1);
                continue;
            }
            buffer_.erase(0, 2);
            continue;
        }
        if (b < 0x80) {
            Key key;
            if (PlainByteKey(b, key)) keys_.push_back(key);
            buffer_.erase(0, 1);
            continue;
        }
        const Utf8Char u = DecodeUtf8(buffer_);
        if (u.status == Utf8Status::kIncomplete) {
            if (!final) return;
            buffer_.clear();
            return;
        }
        if (u.status == Utf8Status::kInvalid) {
            buffer_.erase(0, 1);  // not a UTF-8 lead byte, or a broken sequence
            continue;
        }
        buffer_.erase(0, u.length);
        const char32_t cp = u.cp;
        // Only characters above ASCII come this way; one that maps onto a control cell
        // (an arrow glyph) or onto the Ctrl-Ins code is not a typed letter.
        const int cp850 = UnicodeToCp850(cp);
        if (cp850 >= 0x80 && cp850 != kKeyCtrlInsDel) keys_.push_back(CharKey(cp850));
    }
}

std::deque<Key> DecodeKeys(std::string_view bytes) {
    KeyDecoder d;
    d.Feed(bytes);
    d.Flush();
    std::deque<Key> out;
    while (d.HasKey()) out.push_back(d.Next());
    return out;
}

}  // namespace mardun

// The key decoder: what xterm, tmux and the Linux console send, into the program's
// key codes. One row per key of the program's key table, with the sequences of the
// terminals that send it differently.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp850.h"
#include "platform/headless_console.h"
#include "platform/keys.h"

namespace mardun {
namespace {

struct KeyRow {
    const char* name;
    std::vector<std::string> sequences;  // every one of them gives the key
    Key key;
};

std::string Codes(const std::deque<Key>& keys) {
    std::string out;
    for (const Key& k : keys) {
        out += std::to_string(k.ch);
        if (k.ch == 0) out += "/" + std::to_string(k.scan);
        if (k.shift) out += "+shift";
        out += " ";
    }
    return out;
}

const KeyRow kKeyTable[] = {
    {"Backspace", {"\x7f", "\x08"}, CharKey(8)},
    {"Tab", {"\t"}, CharKey(9)},
    {"Ctrl-Enter", {"\n", "\x1b[13;5u", "\x1b[27;5;13~"}, CharKey(10)},
    {"Enter", {"\r", "\x1bOM"}, CharKey(13)},
    {"Ctrl-T", {"\x14", "\x1b[116;5u", "\x1b[27;5;116~"}, CharKey(20)},
    {"Esc", {"\x1b"}, CharKey(27)},
    {"Space", {" "}, CharKey(' ')},
    {"digit", {"7"}, CharKey('7')},
    {"letter", {"j"}, CharKey('j')},
    {"umlaut", {"\xc3\xa4"}, CharKey(0x84)},
    {"Ctrl-Ins", {"\x1b[2;5~", "\x1b[2^"}, CharKey(0xE0)},
    {"Ctrl-Del", {"\x1b[3;5~", "\x1b[3^"}, CharKey(0xE0)},
    {"Alt-Backspace", {"\x1b\x7f", "\x1b\x08", "\x1b[127;3u"}, ScanKey(0x0E)},
    {"Shift-Tab", {"\x1b[Z", "\x1b[9;2u", "\x1b[27;2;9~"}, ScanKey(0x0F, true)},
    {"Alt-Y", {"\x1by", "\x1bY", "\x1b[121;3u"}, ScanKey(0x15)},
    {"Alt-P", {"\x1bp"}, ScanKey(0x19)},
    {"Alt-S", {"\x1bs", "\x1b[27;3;115~"}, ScanKey(0x1F)},
    {"Alt-X", {"\x1bx", "\x1bX"}, ScanKey(0x2D)},
    {"Alt-C",
     {"\x1b"
      "c"},
     ScanKey(0x2E)},
    {"F1", {"\x1bOP", "\x1b[11~", "\x1b[[A"}, ScanKey(0x3B)},
    {"Home", {"\x1b[H", "\x1bOH", "\x1b[1~", "\x1b[7~"}, ScanKey(0x47)},
    {"Up", {"\x1b[A", "\x1bOA"}, ScanKey(0x48)},
    {"Left", {"\x1b[D", "\x1bOD"}, ScanKey(0x4B)},
    {"Right", {"\x1b[C", "\x1bOC"}, ScanKey(0x4D)},
    {"End", {"\x1b[F", "\x1bOF", "\x1b[4~", "\x1b[8~"}, ScanKey(0x4F)},
    {"Down", {"\x1b[B", "\x1bOB"}, ScanKey(0x50)},
    {"Ins", {"\x1b[2~"}, ScanKey(0x52)},
    {"Shift-Ins", {"\x1b[2;2~", "\x1b[2$"}, ScanKey(0x52, true)},
    {"Del", {"\x1b[3~"}, ScanKey(0x53)},
    {"Ctrl-Left", {"\x1b[1;5D", "\x1b[5D", "\x1bO5D", "\x1bOd"}, ScanKey(0x73)},
    {"Ctrl-Right", {"\x1b[1;5C", "\x1b[5C", "\x1bO5C", "\x1bOc"}, ScanKey(0x74)},
};

class PlatformKeyTable : public ::testing::TestWithParam<KeyRow> {};

TEST_P(PlatformKeyTable, EverySequenceGivesTheKey) {
    const KeyRow& row = GetParam();
    const std::string want = Codes({row.key});
    for (const std::string& seq : row.sequences) {
        EXPECT_EQ(Codes(DecodeKeys(seq)), want) << "sequence of " << seq.size() << " bytes";
        // The same sequence between two letters: nothing is lost or left over. (An
        // Esc alone is told apart only by the pause after it.)
        if (seq != "\x1b") {
            EXPECT_EQ(Codes(DecodeKeys("a" + seq + "b")), "97 " + want + "98 ");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, PlatformKeyTable, ::testing::ValuesIn(kKeyTable),
                         [](const ::testing::TestParamInfo<KeyRow>& row) {
                             std::string name;
                             for (const char* p = row.param.name; *p; ++p) {
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             }
                             return name;
                         });

TEST(PlatformKeys, UtfEightLettersArriveAsCodePage850) {
    EXPECT_EQ(Codes(DecodeKeys("\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\xc3\xa9\xc3\x84")),
              "132 148 129 225 130 142 ");
    // The euro sign has no place in code page 850; an arrow character is no letter;
    // "Ó" (code 0xE0) would read as Ctrl-Ins; broken UTF-8 is dropped.
    EXPECT_EQ(Codes(DecodeKeys("\xe2\x82\xac"
                               "\xe2\x86\x91"
                               "\xc3\x93"
                               "\xc3"
                               "x"
                               "\x9f")),
              "120 ");
}

// xterm without metaSendsEscape sends Alt-x as "ø" (U+00F8): the main screen takes
// such characters as the Alt key of their letter, and leaves everything else alone.
TEST(PlatformKeys, EightBitAltCharactersBecomeAltKeys) {
    struct Case {
        const char* utf8;
        Key want;
    };
    const Case cases[] = {
        {"\xc3\xb8", ScanKey(kKeyAltX)},  // ø: Alt-x
        {"\xc3\x98", ScanKey(kKeyAltX)},  // Ø: Alt-X
        {"\xc3\xb3", ScanKey(kKeyAltS)},  // ó: Alt-s
        {"\xc3\xa4", ScanKey(kKeyAltD)},  // ä: Alt-d
        {"x", CharKey('x')},
        {"\xc2\xb1", CharKey(0xF1)},      // ±: no letter behind it
        {"\xc3\xb7", ScanKey(kKeyAltW)},  // ÷ is "w" with the eighth bit, no letter though
    };
    for (const Case& c : cases) {
        const std::deque<Key> keys = DecodeKeys(c.utf8);
        ASSERT_EQ(keys.size(), 1u) << c.utf8;
        EXPECT_EQ(EightBitAltKey(keys.front()), c.want) << c.utf8;
    }
    EXPECT_EQ(EightBitAltKey(ScanKey(kKeyF1)), ScanKey(kKeyF1));
}

TEST(PlatformKeys, AnEscStaysPendingUntilThePause) {
    KeyDecoder d;
    d.Feed("\x1b");
    EXPECT_FALSE(d.HasKey());
    EXPECT_TRUE(d.Pending());
    d.Feed("[");
    EXPECT_FALSE(d.HasKey());
    d.Feed("1;5");
    EXPECT_FALSE(d.HasKey());
    d.Feed("D\x1b");
    ASSERT_TRUE(d.HasKey());
    EXPECT_EQ(d.Next(), ScanKey(kKeyCtrlLeft));
    EXPECT_FALSE(d.HasKey());
    d.Flush();  // no more bytes in time: the Esc was pressed alone
    ASSERT_TRUE(d.HasKey());
    EXPECT_EQ(d.Next(), CharKey(kKeyEsc));
    EXPECT_FALSE(d.Pending());

    // A UTF-8 letter split over two reads.
    d.Feed("\xc3");
    EXPECT_FALSE(d.HasKey());
    d.Feed("\xbc");
    ASSERT_TRUE(d.HasKey());
    EXPECT_EQ(d.Next(), CharKey(0x81));
}

TEST(PlatformKeys, EscCombinationsAndUnknownSequences) {
    EXPECT_EQ(Codes(DecodeKeys("\x1b\x1b")), "27 27 ");
    EXPECT_EQ(Codes(DecodeKeys("\x1b\x1b[A")), "27 0/72 ");
    EXPECT_EQ(Codes(DecodeKeys("\x1b"
                               "1")),
              "0/120 ");  // Alt-1
    EXPECT_EQ(Codes(DecodeKeys("\x1b"
                               ",")),
              "27 44 ");                             // no Alt form: both keys
    EXPECT_EQ(Codes(DecodeKeys("\x1bO")), "0/24 ");  // Esc, O and a pause: Alt-O
    // Unknown sequences (F12, mouse reports, focus events) vanish whole.
    EXPECT_EQ(Codes(DecodeKeys("\x1b[24~x\x1b[Iy\x1b[<0;3;4Mz")), "120 121 122 ");
    // A sequence cut by a foreign byte and a sequence cut off at the end.
    EXPECT_EQ(Codes(DecodeKeys("\x1b[1\x01q")), "1 113 ");
    EXPECT_EQ(Codes(DecodeKeys("q\x1b[1;5")), "113 ");
    EXPECT_EQ(Codes(DecodeKeys(std::string("\0a", 2))), "97 ");  // Ctrl-Space has no code
}

TEST(PlatformKeys, HeadlessConsoleReadsDecodedBytesWithTheShiftState) {
    HeadlessConsole console(80, 25);
    console.PushBytes("\x1b[2;2~\x1b[2~\xc3\xb6");
    EXPECT_EQ(console.ReadKey(), 0);
    EXPECT_EQ(console.ReadKey(), kKeyIns);
    EXPECT_TRUE(console.ShiftPressed());
    EXPECT_EQ(console.ReadKey(), 0);
    EXPECT_EQ(console.ReadKey(), kKeyIns);
    EXPECT_FALSE(console.ShiftPressed());
    EXPECT_EQ(console.ReadKey(), 0x94);
}

}  // namespace
}  // namespace mardun

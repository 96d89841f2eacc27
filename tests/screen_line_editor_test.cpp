// The line editor, key by key on the headless console: the field's cells, the
// cursor, the text it returns and the key that ended editing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp850.h"
#include "screen/clipboard.h"
#include "screen/line_editor.h"
#include "screen_test_util.h"

namespace mardun {

void PrintTo(const EditResult& r, std::ostream* os) {
    *os << '"' << r.text << "\" outcome " << static_cast<int>(r.outcome);
}

namespace testing {
namespace {

constexpr std::uint8_t kField = 0x0F;

// A field left with Enter.
EditResult Entered(const std::string& text) {
    return EditResult{text, EditOutcome::kEnter};
}

Key C(char c) {
    return CharKey(static_cast<std::uint8_t>(c));
}
Key S(int scan) {
    return ScanKey(scan);
}

class ScreenLineEditor : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ResetLineEditor();
        ResetClipboard();
        OpenWindow(5, 3, 70, 12, Config.ColorKaufen, "[Test]");
    }
    void TearDown() override {
        ResetClipboard();
        ScreenTest::TearDown();
    }

    // Puts the initial text into the field at window (3, 2), scripts the keys and
    // edits. The result is what EditField returned.
    EditResult Edit(const std::string& initial, int width, const std::vector<Key>& keys,
                    bool help = false, EditStart start = EditStart::kPlain) {
        WriteXY(3, 2, initial + std::string(static_cast<std::size_t>(width) - initial.size(), ' '),
                Config.ColorKaufen);
        for (const Key& k : keys) console_->PushKey(k);
        const EditResult result = EditField(3, 2, kField, width, help, {}, start);
        EXPECT_EQ(console_->ScriptLeft(), 0u) << "keys left over";
        width_ = width;
        return result;
    }

    std::string Field() const { return ReadScreenText(3, 2, width_); }
    // The cursor's cell in the field, 0-based.
    int CursorCell() const { return WhereX() - 3; }

    int width_ = 0;
};

TEST_F(ScreenLineEditor, TheFirstTypedKeyReplacesTheText) {
    EXPECT_EQ(Edit("1234", 8, {C('9'), C('\r')}), Entered("9"));
    EXPECT_EQ(Field(), "9       ");
    for (int c = 0; c < 8; ++c) EXPECT_EQ(console_->CellAt(8 + c, 5).attr, kField);
}

// A text a form refused comes back selected: marked like the selection bar, the cursor
// behind it. Whatever types, deletes or pastes replaces all of it ("1.000" then "2,5"
// is "2,5"); a cursor key only ends the selection; copying and Ins keep it.
TEST_F(ScreenLineEditor, ASelectedTextGoesWholeUnderTheFirstKeyThatChangesIt) {
    FieldClipboard = "77";
    struct Case {
        const char* name;
        std::vector<Key> keys;
        const char* field;
        int cursor;
    };
    const Case cases[] = {
        {"typed", {C('2'), C(','), C('5')}, "2,5     ", 3},
        {"Backspace", {C(8)}, "        ", 0},
        {"Del", {S(kKeyDel)}, "        ", 0},
        {"Alt-P", {S(kKeyAltP)}, "77      ", 0},
        {"End, typed", {S(kKeyEnd), C('0')}, "1.0000  ", 6},
        {"Left, typed", {S(kKeyLeft), C('x')}, "1.00x0  ", 5},
        {"Home, typed", {S(kKeyHome), C('x')}, "x1.000  ", 1},
        {"Left, Backspace", {S(kKeyLeft), C(8)}, "1.00    ", 3},
        {"Alt-C, Ins, typed", {S(kKeyAltC), S(kKeyIns), C('9')}, "9       ", 1},
        // The rules looked up first: typing still replaces the text.
        {"F1, typed", {S(kKeyF1), C('x'), C('2')}, "2       ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InsertMode = true;
        std::vector<Key> keys = c.keys;
        keys.push_back(C('\r'));
        const EditResult result = Edit("1.000", 8, keys, true, EditStart::kSelected);
        EXPECT_EQ(Field(), c.field);
        EXPECT_EQ(result.text, FieldText(StartEdit(c.field)));
        EXPECT_EQ(CursorCell(), c.cursor);
        for (int x = 0; x < 8; ++x) EXPECT_EQ(console_->CellAt(8 + x, 5).attr, kField) << x;
    }
    InsertMode = true;
    EXPECT_EQ(Edit("1.000", 8, {C('\t')}, false, EditStart::kSelected),
              (EditResult{"1.000", EditOutcome::kNext}))
        << "leaving the field keeps the text";

    // While it waits for the first key: the text marked, its blanks not, the cursor
    // behind the text. An empty field has nothing to select.
    WriteXY(3, 2, "1.000   ", Config.ColorKaufen);
    EXPECT_THROW(EditField(3, 2, kField, 8, false, {}, EditStart::kSelected), NoKeyboardError);
    const auto selected = static_cast<std::uint8_t>(kField ^ Config.ColorInvers);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(console_->CellAt(8 + x, 5).attr, x < 5 ? selected : kField) << x;
    }
    EXPECT_EQ(WhereX() - 3, 5);
    WriteXY(3, 2, "        ", Config.ColorKaufen);
    EXPECT_THROW(EditField(3, 2, kField, 8, false, {}, EditStart::kSelected), NoKeyboardError);
    EXPECT_EQ(console_->CellAt(8, 5).attr, kField);
    EXPECT_EQ(WhereX() - 3, 0);
}

TEST_F(ScreenLineEditor, AMovedCursorKeepsTheText) {
    InsertMode = false;
    EXPECT_EQ(Edit("1234", 8, {S(kKeyRight), C('9'), C('\r')}), Entered("1934"));
    InsertMode = true;
    EXPECT_EQ(Edit("1234", 8, {S(kKeyRight), C('9'), C('\r')}), Entered("19234"));
    EXPECT_EQ(CursorCell(), 2);
}

TEST_F(ScreenLineEditor, TypingIntoTheLastCell) {
    // Three characters fill a field of three; the cursor stays on the last cell and
    // a fourth is ignored; Backspace first blanks the last character, then moves.
    Edit("", 3, {C('a'), C('b'), C('c'), C('d'), C('\r')});
    EXPECT_EQ(Field(), "abc");
    EXPECT_EQ(CursorCell(), 2);
    Edit("abc", 3, {S(kKeyEnd), C('x'), C(8), C('\r')});
    EXPECT_EQ(Field(), "ab ");
    EXPECT_EQ(CursorCell(), 2);
    Edit("abc", 3, {S(kKeyEnd), C(8), C(8), C('\r')});
    EXPECT_EQ(Field(), "a  ") << "then an ordinary Backspace from the last cell";
    EXPECT_EQ(CursorCell(), 1);
    // A blank typed into the last cell: Backspace just moves left.
    Edit("ab", 3, {S(kKeyEnd), C(' '), C(8), C('x'), C('\r')});
    EXPECT_EQ(Field(), "axb");
}

TEST_F(ScreenLineEditor, InsertingIntoAFullFieldPushesTheLastCharacterOut) {
    Edit("abcd", 4, {S(kKeyHome), C('x'), C('\r')});
    EXPECT_EQ(Field(), "xabc") << "Home was the first key, so x is inserted";
    Edit("abcd", 4, {S(kKeyRight), C('x'), C('\r')});
    EXPECT_EQ(Field(), "axbc");
    EXPECT_EQ(CursorCell(), 2);
}

TEST_F(ScreenLineEditor, EndAndHome) {
    Edit("ab", 8, {S(kKeyEnd), C('\r')});
    EXPECT_EQ(CursorCell(), 2);
    Edit("abcdefgh", 8, {S(kKeyEnd), C('\r')});
    EXPECT_EQ(CursorCell(), 7);
    Edit("abcdefgh", 8, {S(kKeyEnd), C('x'), C('\r')});
    EXPECT_EQ(Field(), "abcdefgh") << "full after End: typing does nothing";
    Edit("", 8, {S(kKeyEnd), C('\r')});
    EXPECT_EQ(CursorCell(), 0);
    Edit("abc", 8, {S(kKeyEnd), S(kKeyHome), C('\r')});
    EXPECT_EQ(CursorCell(), 0);
}

TEST_F(ScreenLineEditor, CtrlTDeletesTheWordRight) {
    Edit("aa bb cc", 10, {S(kKeyRight), S(kKeyRight), S(kKeyRight), C(20), C('\r')});
    EXPECT_EQ(Field(), "aa cc     ");
    EXPECT_EQ(CursorCell(), 3);
    Edit("aa bb cc", 10, {S(kKeyRight), S(kKeyRight), C(20), C('\r')});
    EXPECT_EQ(Field(), "aacc      ");
    EXPECT_EQ(CursorCell(), 2);
}

TEST_F(ScreenLineEditor, AltBackspaceRestoresTheInitialText) {
    InsertMode = false;
    const EditResult result =
        Edit("ab", 6, {C('x'), C('y'), C('z'), S(kKeyLeft), C(8), S(kKeyAltBackspace), C('\r')});
    EXPECT_EQ(result, Entered("ab"));
    EXPECT_EQ(Field(), "ab    ");
    EXPECT_EQ(CursorCell(), 1) << "the cursor stays";
}

TEST_F(ScreenLineEditor, CopyToTheEditorsClipboardAndToTheDesktop) {
    UseMemoryClipboardForTesting("vorher");
    Edit("  x  ", 5, {S(kKeyAltC), C('\r')});
    EXPECT_EQ(FieldClipboard, "  x");
    Edit("  x  ", 5, {C(static_cast<char>(0xE0)), C('\r')});
    EXPECT_EQ(ClipboardGet(), "x");
    EXPECT_EQ(Field(), "  x  ") << "copying changes nothing";
}

TEST_F(ScreenLineEditor, PasteFromTheEditorsClipboard) {
    FieldClipboard = "xyz";
    InsertMode = false;
    EXPECT_EQ(Edit("abc", 8, {S(kKeyRight), S(kKeyAltP), C('\r')}), Entered("axyz"));
    EXPECT_EQ(CursorCell(), 1);
    InsertMode = true;
    EXPECT_EQ(Edit("abc", 8, {S(kKeyRight), S(kKeyAltP), C('\r')}), Entered("axyzbc"));
    // The cursor beyond the text: insert pastes right after it, overwrite leaves
    // blanks between.
    EXPECT_EQ(Edit("ab", 8, {S(kKeyRight), S(kKeyRight), S(kKeyRight), S(kKeyAltP), C('\r')}),
              Entered("abxyz"));
    InsertMode = false;
    EXPECT_EQ(Edit("ab", 8, {S(kKeyRight), S(kKeyRight), S(kKeyRight), S(kKeyAltP), C('\r')}),
              Entered("ab xyz"));
    // Cut to the field's width.
    InsertMode = true;
    EXPECT_EQ(Edit("abcdef", 8, {S(kKeyRight), S(kKeyAltP), C('\r')}), Entered("axyzbcde"));
}

TEST_F(ScreenLineEditor, ShiftInsPastesTheDesktopClipboardOverTheField) {
    UseMemoryClipboardForTesting("ab\r\ncd");
    InsertMode = true;  // pasting overwrites whatever the mode
    EXPECT_EQ(Edit("123456", 8, {S(kKeyRight), ScanKey(kKeyIns, true), C('\r')}),
              Entered("1abcd6"));
    EXPECT_EQ(CursorCell(), 5);
    EXPECT_TRUE(InsertMode) << "Shift-Ins does not toggle the mode";
    UseMemoryClipboardForTesting("klmnopqrstuvwxyz");
    Edit("", 8, {S(kKeyRight), ScanKey(kKeyIns, true), C('\r')});
    EXPECT_EQ(Field(), " klmnopq");
    EXPECT_EQ(CursorCell(), 7) << "back on the last cell";
}

TEST_F(ScreenLineEditor, WithoutADesktopClipboardShiftInsAndCtrlInsDoNothing) {
    ResetClipboard();
    WriteXY(3, 2, "abc   ", kField);
    const std::vector<Cell> before = console_->ReadRun(1, 1, 80 * 25);
    console_->PushKeys({ScanKey(kKeyIns, true), C(static_cast<char>(0xE0)), C('\r')});
    EXPECT_EQ(EditField(3, 2, kField, 6, false), Entered("abc"));
    EXPECT_EQ(console_->ReadRun(1, 1, 80 * 25), before);
    EXPECT_EQ(WhereX(), 3) << "the cursor did not move";
}

TEST_F(ScreenLineEditor, KeysThatEndEditing) {
    struct Case {
        Key key;
        EditOutcome outcome;
        bool leave;
        bool save;
    };
    const Case cases[] = {
        {C('\r'), EditOutcome::kEnter, false, false},
        {C(27), EditOutcome::kEsc, true, false},
        {C('\t'), EditOutcome::kNext, false, false},
        {S(kKeyDown), EditOutcome::kNext, false, false},
        {S(kKeyShiftTab), EditOutcome::kPrevious, false, false},
        {S(kKeyUp), EditOutcome::kPrevious, false, false},
        {S(kKeyAltS), EditOutcome::kSave, true, true},
        {C('\n'), EditOutcome::kSave, true, true},
    };
    for (const Case& c : cases) {
        // The text as edited comes back, not the initial one.
        const EditResult result = Edit("alt", 6, {S(kKeyEnd), C('!'), c.key});
        EXPECT_EQ(result, (EditResult{"alt!", c.outcome}))
            << int(c.key.ch) << "/" << int(c.key.scan);
        EXPECT_EQ(LeavesForm(result.outcome), c.leave) << int(c.key.ch) << "/" << int(c.key.scan);
        EXPECT_EQ(SavesForm(result.outcome), c.save) << int(c.key.ch) << "/" << int(c.key.scan);
    }
    EXPECT_EQ(Edit("  lead  ", 8, {C('\r')}), Entered("  lead")) << "leading blanks stay";
}

TEST_F(ScreenLineEditor, CursorMovesByCellAndByWord) {
    struct Case {
        std::vector<Key> keys;
        int cell;
    };
    const std::string text = "eins zwei  drei";
    const Case cases[] = {
        {{S(kKeyCtrlRight)}, 5},
        {{S(kKeyCtrlRight), S(kKeyCtrlRight)}, 11},
        {{S(kKeyCtrlRight), S(kKeyCtrlRight), S(kKeyCtrlRight)}, 19},  // end: the last cell
        {{S(kKeyEnd), S(kKeyCtrlLeft)}, 11},
        {{S(kKeyEnd), S(kKeyCtrlLeft), S(kKeyCtrlLeft)}, 5},
        {{S(kKeyRight), S(kKeyRight), S(kKeyCtrlLeft)}, 0},
        {{S(kKeyLeft)}, 0},
        {{S(kKeyRight), S(kKeyRight), S(kKeyLeft)}, 1},
    };
    for (const Case& c : cases) {
        std::vector<Key> keys = c.keys;
        keys.push_back(C('\r'));
        Edit(text, 20, keys);
        EXPECT_EQ(CursorCell(), c.cell) << c.keys.size() << " keys";
    }
    // Right stops at the last cell.
    std::vector<Key> many(12, S(kKeyRight));
    many.push_back(C('\r'));
    Edit("", 10, many);
    EXPECT_EQ(CursorCell(), 9);
}

TEST_F(ScreenLineEditor, DelAltYAndBackspace) {
    Edit("abcdef", 8, {S(kKeyRight), S(kKeyDel), C('\r')});
    EXPECT_EQ(Field(), "acdef   ");
    EXPECT_EQ(CursorCell(), 1);
    Edit("abcdef", 8, {S(kKeyRight), S(kKeyRight), C(8), C('\r')});
    EXPECT_EQ(Field(), "acdef   ");
    EXPECT_EQ(CursorCell(), 1);
    Edit("abcdefgh", 8, {S(kKeyEnd), S(kKeyDel), C('\r')});
    EXPECT_EQ(Field(), "abcdefg ");
    EXPECT_EQ(CursorCell(), 7);
    Edit("abcdef", 8, {S(kKeyEnd), S(kKeyAltY), C('\r')});
    EXPECT_EQ(Field(), "        ");
    EXPECT_EQ(CursorCell(), 0);
    Edit("abc", 8, {C(8), C(1), C(0x1F), S(kKeyF2), S(kKeyF1), C('\r')});
    EXPECT_EQ(Field(), "abc     ") << "Backspace at the start, other keys, F1 without help";
}

TEST_F(ScreenLineEditor, InsToggelsTheModeAndTheCursorShowsIt) {
    ASSERT_TRUE(InsertMode);
    Edit("abc", 6, {S(kKeyIns), C('\r')});
    EXPECT_FALSE(InsertMode);
    EXPECT_FALSE(console_->GetCursorShape().visible) << "hidden when the call returns";
    // The shape while the editor waits: seen from a key read through the script.
    console_->PushKey(C('\r'));
    WriteXY(3, 2, "abc", 0x1F);
    CursorOn();
    SetEditCursor();
    EXPECT_EQ(console_->GetCursorShape(), (CursorShape{1, 12, true}));
    InsertMode = true;
    SetEditCursor();
    EXPECT_EQ(console_->GetCursorShape(), (CursorShape{12, 13, true}));
    EditField(3, 2, kField, 6, false);
}

TEST_F(ScreenLineEditor, F1ShowsTheHelpAndPutsEverythingBack) {
    // F1, then the key that closes the help, then Enter.
    EXPECT_EQ(Edit("abc", 6, {S(kKeyRight), S(kKeyF1), C('x'), C('\r')}, true), Entered("abc"));
    EXPECT_EQ(CursorCell(), 1) << "the cursor is back on its cell";
    EXPECT_EQ(WindowStack().size(), 1u);
    const std::vector<Cell> before = console_->ReadRun(1, 1, 80 * 25);

    // The help window itself: open it with no key to close it, and look.
    console_->PushKey(S(kKeyF1));
    try {
        EditField(3, 2, kField, 6, true);
        FAIL() << "the script ran out inside the help window";
    } catch (const NoKeyboardError&) {
    }
    ASSERT_EQ(WindowStack().size(), 2u);
    EXPECT_EQ(Text(37, 4, 6), "[Help]");
    // Its height follows from the fourteen lines: a blank row above and below them.
    EXPECT_EQ(WindowStack().back().bottom, 21);
    const char* const expected[] = {
        "Ctrl-→:        Wort rechtst",         "Ctrl-←:        Wort links",
        "Ctrl-T:        Wort rechts löschen",  "↑, Shift TAB:  letztes Feld",
        "↓, TAB, Enter: Nächstes Feld",        "Pos1:          Erste Spalte",
        "Ende:          Letze Spalte",         "Alt-S,Ctrl-Ret:Sichern und Ende",
        "Esc:           Bennden ohne sichern", "Alt-Y:         Feld löschen",
        "Alt-C:         Kopieren (Clipboard)", "Alt-P:         Einfügen (Clipboard)",
        "Einfg:         Einfügen an/aus",      "Alt-BackSpace: Undo",
    };
    for (int i = 0; i < 14; ++i) {
        // Window (16, 4, 64, 21): help row 2 is screen row 6, window column 2 is 18.
        const std::string want = Cp(expected[i]);
        EXPECT_EQ(ToUtf8(Text(18, 6 + i, static_cast<int>(want.size()))), expected[i]);
        EXPECT_EQ(Text(17, 6 + i, 1), " ");
    }
    EXPECT_EQ(console_->CellAt(18, 6).attr, Config.ColorKaufen);
    CloseWindow();
    EXPECT_EQ(console_->ReadRun(1, 1, 80 * 25), before);
}

TEST_F(ScreenLineEditor, HelpWithNotesScrollsOnTheLowestScreen) {
    console_ = &UseHeadlessConsole(80, 18);
    InitWindows();
    OpenWindow(5, 3, 70, 12, Config.ColorKaufen, "[Test]");
    const std::vector<std::string> notes = {"Note eins", "Note zwei", "Note drei"};
    // F1, then End, and the script ends inside the help window: look at it there.
    console_->PushKeys({S(kKeyF1), S(kKeyEnd)});
    try {
        EditField(3, 2, kField, 6, true, notes);
        FAIL() << "the script ran out inside the help window";
    } catch (const NoKeyboardError&) {
    }
    ASSERT_EQ(WindowStack().size(), 2u);
    const int top = WindowStack().back().top;
    const int bottom = WindowStack().back().bottom;
    EXPECT_GE(top, 2);  // below the clock's row
    EXPECT_LE(bottom, 18);
    // The last note on the last line row, the first key line scrolled away, a marker
    // above saying so.
    EXPECT_EQ(Text(18, bottom - 2, 9), "Note drei");
    EXPECT_NE(Text(18, top + 2, 27), Cp("Ctrl-→:        Wort rechtst"));
    EXPECT_EQ(ToUtf8(Text(16 + 46, top + 1, 1)), "▲");
    CloseWindow();
}

TEST_F(ScreenLineEditor, KeyTableNamesEachKeyOnce) {
    // A key listed twice would never reach its second row; Ins and Shift-Ins are two
    // keys. Keys that end editing do nothing else; the others never end it.
    const auto table = EditKeyTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (std::size_t j = i + 1; j < table.size(); ++j) {
            EXPECT_FALSE(table[i].key == table[j].key) << i << " and " << j;
        }
        const bool ends = table[i].outcome != EditOutcome::kContinue;
        EXPECT_NE(ends, table[i].action != nullptr) << i;
    }
}

TEST(ScreenEditState, WidthOneDoesNotRunBelowTheFirstCell) {
    ResetLineEditor();
    EditState s = StartEdit(" ");
    EditKey(s, CharKey('a'), false);
    EXPECT_EQ(s.pos, 1);
    EXPECT_EQ(s.CursorCell(), 0);
    EditKey(s, CharKey(8), false);
    EXPECT_EQ(s.cells, " ");
    EditKey(s, CharKey(8), false);
    EXPECT_EQ(s.pos, 0);
    EditKey(s, CharKey('b'), false);
    EditKey(s, ScanKey(kKeyLeft), false);
    EXPECT_EQ(s.pos, 0);
}

}  // namespace
}  // namespace testing
}  // namespace mardun

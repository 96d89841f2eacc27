#include "screen/line_editor.h"

#include <algorithm>
#include <array>

#include "core/config.h"
#include "platform/cp850.h"
#include "screen/clipboard.h"
#include "screen/windows.h"

namespace mardun {

bool InsertMode = true;
std::string FieldClipboard;
bool EditLeave = false;
bool EditSave = false;

namespace {

constexpr std::size_t kMaxFieldText = 80;

bool IsTypedCharacter(const Key& key) {
    return key.ch >= 32 && key.ch != kKeyCtrlInsDel;
}

std::string TrimRightBlanks(std::string_view s) {
    const std::size_t end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

std::string TrimBlanks(std::string_view s) {
    const std::size_t start = s.find_first_not_of(' ');
    if (start == std::string_view::npos) return {};
    return TrimRightBlanks(s.substr(start));
}

// The text put back into the field's cells: cut to the width, blanks behind it.
void SetCells(EditState& s, std::string text) {
    text.resize(static_cast<std::size_t>(s.Width()), ' ');
    s.cells = std::move(text);
}

void TypeCharacter(EditState& s, char ch) {
    const int width = s.Width();
    if (s.pos >= width) return;  // full: typing does nothing until the cursor moves
    if (s.keys == 1) s.cells.assign(s.cells.size(), ' ');  // the first key replaces the text
    if (InsertMode) {
        s.cells.insert(s.cells.begin() + s.pos, ch);
        s.cells.pop_back();  // the last character is pushed out
    } else {
        s.cells[static_cast<std::size_t>(s.pos)] = ch;
    }
    ++s.pos;  // from the last cell this is the full state
}

void Backspace(EditState& s) {
    const int width = s.Width();
    if (s.pos <= 0) return;
    if (s.pos >= width) {
        // Full: a blank in the last cell means the text ends before it.
        if (s.cells.back() == ' ') {
            s.pos = std::max(width - 2, 0);
        } else {
            s.cells.back() = ' ';
            s.pos = width - 1;
        }
        return;
    }
    s.cells.erase(static_cast<std::size_t>(s.pos - 1), 1);
    s.cells.push_back(' ');
    --s.pos;
}

void DeleteAtCursor(EditState& s) {
    const int width = s.Width();
    if (s.pos >= width) {
        s.cells.back() = ' ';
        s.pos = width - 1;
        return;
    }
    s.cells.erase(static_cast<std::size_t>(s.pos), 1);
    s.cells.push_back(' ');
}

// Ctrl-T: from the cursor, the blanks there, the word after them and the blanks
// after the word go.
void DeleteWordRight(EditState& s) {
    const auto from = static_cast<std::size_t>(s.pos);
    if (from >= s.cells.size()) return;
    std::size_t end = from;
    while (end < s.cells.size() && s.cells[end] == ' ') ++end;
    while (end < s.cells.size() && s.cells[end] != ' ') ++end;
    while (end < s.cells.size() && s.cells[end] == ' ') ++end;
    std::string text = s.cells;
    text.erase(from, end - from);
    SetCells(s, std::move(text));
}

void CursorEnd(EditState& s) {
    const int width = s.Width();
    const std::size_t last = s.cells.find_last_not_of(' ');
    const int trailing = last == std::string::npos ? width : width - 1 - static_cast<int>(last);
    s.pos = width - trailing;  // no trailing blank: width, the full state
}

void CursorWordLeft(EditState& s) {
    auto cell = [&s](int i) { return s.cells[static_cast<std::size_t>(i)]; };
    while (s.pos > 0 && cell(s.pos - 1) == ' ') --s.pos;
    while (s.pos > 0 && cell(s.pos - 1) != ' ') --s.pos;
}

void CursorWordRight(EditState& s) {
    const int width = s.Width();
    if (s.pos >= width) return;
    auto cell = [&s](int i) { return s.cells[static_cast<std::size_t>(i)]; };
    ++s.pos;
    while (cell(s.pos - 1) != ' ' && s.pos < width - 1) ++s.pos;
    while (cell(s.pos - 1) == ' ' && s.pos < width) ++s.pos;
    --s.pos;
}

// Alt-P: the editor's clipboard into the text at the cursor.
void PasteFieldClipboard(EditState& s) {
    std::string text = TrimRightBlanks(s.cells);
    const auto pos = static_cast<std::size_t>(s.pos);
    if (InsertMode) {
        text.insert(std::min(pos, text.size()), FieldClipboard);
    } else {
        if (text.size() < pos) text.resize(pos, ' ');
        text.replace(pos, std::min(FieldClipboard.size(), text.size() - pos), FieldClipboard);
    }
    SetCells(s, std::move(text));
}

// Shift-Ins: the desktop clipboard's text over the field from the cursor on.
void PasteDesktopClipboard(EditState& s) {
    const int width = s.Width();
    std::string text = ClipboardGet();
    if (text.size() > kMaxFieldText) text.resize(kMaxFieldText);
    for (char c : text) {
        if (s.pos >= width) break;
        if (static_cast<unsigned char>(c) < 32) continue;  // line breaks join the lines
        s.cells[static_cast<std::size_t>(s.pos)] = c;
        ++s.pos;
    }
    if (s.pos >= width) s.pos = width - 1;
}

// The key help of the editor: rows 2 to 15 of the help window.
std::array<std::string, 14> HelpLines() {
    return {
        Cp("Ctrl-") + '\x1A' + Cp(":        Wort rechtst"),
        Cp("Ctrl-") + '\x1B' + Cp(":        Wort links"),
        Cp("Ctrl-T:        Wort rechts löschen"),
        std::string(1, '\x18') + Cp(", Shift TAB:  letztes Feld"),
        std::string(1, '\x19') + Cp(", TAB, Enter: Nächstes Feld"),
        Cp("Pos1:          Erste Spalte"),
        Cp("Ende:          Letze Spalte"),
        Cp("Alt-S,Ctrl-Ret:Sichern und Ende"),
        Cp("Esc:           Bennden ohne sichern"),
        Cp("Alt-Y:         Feld löschen"),
        Cp("Alt-C:         Kopieren (Clipboard)"),
        Cp("Alt-P:         Einfügen (Clipboard)"),
        Cp("Einfg:         Einfügen an/aus"),
        Cp("Alt-BackSpace: Undo"),
    };
}

}  // namespace

EditState StartEdit(std::string_view field_text) {
    EditState s;
    s.cells = std::string(field_text);
    s.initial = s.cells;
    return s;
}

std::string FieldText(const EditState& state) {
    return TrimRightBlanks(state.cells);
}

EditOutcome EditKey(EditState& s, Key key, bool help_allowed) {
    ++s.keys;
    const int width = s.Width();
    if (key.ch != 0) {
        switch (key.ch) {
            case kKeyEnter:
                return EditOutcome::kEnter;
            case kKeyEsc:
                return EditOutcome::kEsc;
            case kKeyTab:
                return EditOutcome::kNext;
            case kKeyCtrlEnter:
                return EditOutcome::kSave;
            case kKeyBackspace:
                Backspace(s);
                return EditOutcome::kContinue;
            case kKeyCtrlT:
                DeleteWordRight(s);
                return EditOutcome::kContinue;
            case kKeyCtrlInsDel:
                if (s.pos < width) {
                    std::string text = TrimBlanks(s.cells);
                    if (text.size() > kMaxFieldText) text.resize(kMaxFieldText);
                    ClipboardPut(text);  // no clipboard: nothing happens, nothing is said
                }
                return EditOutcome::kContinue;
            default:
                if (IsTypedCharacter(key)) TypeCharacter(s, static_cast<char>(key.ch));
                return EditOutcome::kContinue;  // other control characters do nothing
        }
    }
    switch (key.scan) {
        case kKeyDown:
            return EditOutcome::kNext;
        case kKeyShiftTab:
        case kKeyUp:
            return EditOutcome::kPrevious;
        case kKeyAltS:
            return EditOutcome::kSave;
        case kKeyF1:
            return help_allowed ? EditOutcome::kHelp : EditOutcome::kContinue;
        case kKeyDel:
            DeleteAtCursor(s);
            break;
        case kKeyAltY:
            s.cells.assign(s.cells.size(), ' ');
            s.pos = 0;
            break;
        case kKeyAltBackspace:
            s.cells = s.initial;
            break;
        case kKeyIns:
            if (key.shift) {
                PasteDesktopClipboard(s);
            } else {
                InsertMode = !InsertMode;
                SetEditCursor();
            }
            break;
        case kKeyLeft:
            if (s.pos > 0) s.pos = s.pos >= width ? std::max(width - 2, 0) : s.pos - 1;
            break;
        case kKeyRight:
            if (s.pos < width - 1) ++s.pos;
            break;
        case kKeyHome:
            s.pos = 0;
            break;
        case kKeyEnd:
            CursorEnd(s);
            break;
        case kKeyCtrlLeft:
            CursorWordLeft(s);
            break;
        case kKeyCtrlRight:
            CursorWordRight(s);
            break;
        case kKeyAltC:
            FieldClipboard = TrimRightBlanks(s.cells).substr(0, kMaxFieldText);
            break;
        case kKeyAltP:
            PasteFieldClipboard(s);
            break;
        default:
            break;
    }
    return EditOutcome::kContinue;
}

void SetEditCursor() {
    if (InsertMode) {
        SetCursorShape(12, 13);
    } else {
        SetCursorShape(1, 12);
    }
}

void ShowEditHelp() {
    const int x = WhereX();
    const int y = WhereY();
    OpenWindow(16, 4, 64, 21, Config.ColorKaufen, "[Help]");
    const auto lines = HelpLines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        WriteXY(2, static_cast<int>(i) + 2, lines[i], Config.ColorKaufen);
    }
    WaitForKey();
    CloseWindow();
    GotoXY(x, y);
}

std::string EditField(int x, int y, std::uint8_t attr, int width, bool help_allowed) {
    EditLeave = false;
    EditSave = false;
    width = std::clamp(width, 1, 79);
    GotoXY(x, y);
    EditState s = StartEdit(ReadScreenText(x, y, width));
    s.cells.resize(static_cast<std::size_t>(width), ' ');  // cells off the screen read as blanks
    s.initial = s.cells;
    WriteXY(x, y, s.cells, attr);
    SetCurrentAttr(attr);

    for (;;) {
        SetCurrentAttr(attr);
        SetEditCursor();
        Key key;
        key.ch = static_cast<std::uint8_t>(ReadKey());
        if (key.ch == 0) key.scan = static_cast<std::uint8_t>(ReadKey());
        key.shift = ShiftPressed();
        CursorOff();
        const EditOutcome outcome = EditKey(s, key, help_allowed);
        WriteXY(x, y, s.cells, attr);
        GotoXY(x + s.CursorCell(), y);

        char last = 0;
        switch (outcome) {
            case EditOutcome::kContinue:
                continue;
            case EditOutcome::kHelp:
                ShowEditHelp();
                continue;
            case EditOutcome::kEnter:
                last = kEditEnter;
                break;
            case EditOutcome::kEsc:
                last = kEditEsc;
                EditLeave = true;
                break;
            case EditOutcome::kNext:
                last = kEditNext;
                break;
            case EditOutcome::kPrevious:
                last = kEditPrevious;
                break;
            case EditOutcome::kSave:
                last = kEditSave;
                EditLeave = true;
                EditSave = true;
                break;
        }
        return FieldText(s).substr(0, kMaxFieldText) + last;
    }
}

void ResetLineEditor() {
    InsertMode = true;
    FieldClipboard.clear();
    EditLeave = false;
    EditSave = false;
}

}  // namespace mardun

#include "screen/line_editor.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/config.h"
#include "platform/cp850.h"
#include "screen/clipboard.h"
#include "screen/key_reader.h"
#include "screen/windows.h"

namespace mardun {

bool InsertMode = true;
std::string FieldClipboard;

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

void CursorHome(EditState& s) {
    s.pos = 0;
}

void CursorLeft(EditState& s) {
    const int width = s.Width();
    if (s.pos > 0) s.pos = s.pos >= width ? std::max(width - 2, 0) : s.pos - 1;
}

void CursorRight(EditState& s) {
    if (s.pos < s.Width() - 1) ++s.pos;
}

// Alt-Y.
void ClearField(EditState& s) {
    s.cells.assign(s.cells.size(), ' ');
    s.pos = 0;
}

// Alt-Backspace.
void Undo(EditState& s) {
    s.cells = s.initial;
}

void ToggleInsertMode(EditState& /*s*/) {
    InsertMode = !InsertMode;
    SetEditCursor();
}

// Alt-C: the text into the editor's clipboard.
void CopyToFieldClipboard(EditState& s) {
    FieldClipboard = TrimRightBlanks(s.cells).substr(0, kMaxFieldText);
}

// Ctrl-Ins, Ctrl-Del: the text without its blanks to the desktop clipboard, unless
// the field is full.
void CopyToDesktopClipboard(EditState& s) {
    if (s.pos >= s.Width()) return;
    std::string text = TrimBlanks(s.cells);
    if (text.size() > kMaxFieldText) text.resize(kMaxFieldText);
    ClipboardPut(text);  // no clipboard: nothing happens, nothing is said
}

constexpr EditOutcome kGoOn = EditOutcome::kContinue;

// The key help lists the lines in this order, from row 2 of its window.
constexpr std::array kBindings = std::to_array<EditBinding>({
    {ScanKey(kKeyCtrlRight), "Ctrl-→:        Wort rechtst", kGoOn, CursorWordRight},
    {ScanKey(kKeyCtrlLeft), "Ctrl-←:        Wort links", kGoOn, CursorWordLeft},
    {CharKey(kKeyCtrlT), "Ctrl-T:        Wort rechts löschen", kGoOn, DeleteWordRight},
    {ScanKey(kKeyUp), "↑, Shift TAB:  letztes Feld", EditOutcome::kPrevious, nullptr},
    {ScanKey(kKeyShiftTab), nullptr, EditOutcome::kPrevious, nullptr},
    {ScanKey(kKeyDown), "↓, TAB, Enter: Nächstes Feld", EditOutcome::kNext, nullptr},
    {CharKey(kKeyTab), nullptr, EditOutcome::kNext, nullptr},
    {CharKey(kKeyEnter), nullptr, EditOutcome::kEnter, nullptr},
    {ScanKey(kKeyHome), "Pos1:          Erste Spalte", kGoOn, CursorHome},
    {ScanKey(kKeyEnd), "Ende:          Letze Spalte", kGoOn, CursorEnd},
    {ScanKey(kKeyAltS), "Alt-S,Ctrl-Ret:Sichern und Ende", EditOutcome::kSave, nullptr},
    {CharKey(kKeyCtrlEnter), nullptr, EditOutcome::kSave, nullptr},
    {CharKey(kKeyEsc), "Esc:           Bennden ohne sichern", EditOutcome::kEsc, nullptr},
    {ScanKey(kKeyAltY), "Alt-Y:         Feld löschen", kGoOn, ClearField},
    {ScanKey(kKeyAltC), "Alt-C:         Kopieren (Clipboard)", kGoOn, CopyToFieldClipboard},
    {ScanKey(kKeyAltP), "Alt-P:         Einfügen (Clipboard)", kGoOn, PasteFieldClipboard},
    {ScanKey(kKeyIns), "Einfg:         Einfügen an/aus", kGoOn, ToggleInsertMode},
    {ScanKey(kKeyAltBackspace), "Alt-BackSpace: Undo", kGoOn, Undo},
    {ScanKey(kKeyIns, true), nullptr, kGoOn, PasteDesktopClipboard},
    {ScanKey(kKeyLeft), nullptr, kGoOn, CursorLeft},
    {ScanKey(kKeyRight), nullptr, kGoOn, CursorRight},
    {CharKey(kKeyBackspace), nullptr, kGoOn, Backspace},
    {ScanKey(kKeyDel), nullptr, kGoOn, DeleteAtCursor},
    {CharKey(kKeyCtrlInsDel), nullptr, kGoOn, CopyToDesktopClipboard},
    {ScanKey(kKeyF1), nullptr, EditOutcome::kHelp, nullptr},
});

// The row of key: one for exactly this key first (Shift-Ins is not Ins), else one
// for the key with Shift or without.
const EditBinding* FindBinding(const Key& key) {
    for (const EditBinding& b : kBindings) {
        if (b.key == key) return &b;
    }
    for (const EditBinding& b : kBindings) {
        if (b.key.SameKey(key)) return &b;
    }
    return nullptr;
}

// The first key on a selected text: one that types, deletes or pastes takes the place
// of the whole text; one that neither moves the cursor nor changes the text (the help,
// copying, Ins) leaves the selection as it is; any other key ends it and does what it
// always does.
void EndSelection(EditState& s, const EditBinding* b, const Key& key) {
    const EditAction action = b != nullptr ? b->action : nullptr;
    bool replaces = false;
    bool keeps = false;
    if (b == nullptr) {
        replaces = IsTypedCharacter(key);
        keeps = !replaces;  // a key the editor does nothing with
    } else {
        replaces = action == Backspace || action == DeleteAtCursor || action == ClearField ||
                   action == PasteFieldClipboard || action == PasteDesktopClipboard;
        keeps = b->outcome == EditOutcome::kHelp || action == ToggleInsertMode ||
                action == CopyToFieldClipboard || action == CopyToDesktopClipboard;
    }
    if (keeps) return;
    s.selected = false;
    if (replaces) {
        s.cells.assign(s.cells.size(), ' ');
        s.pos = 0;
    }
}

// The field's cells, a selected text marked as the selection bar marks a row.
void ShowCells(int x, int y, const EditState& s, std::uint8_t attr) {
    WriteXY(x, y, s.cells, attr);
    if (s.selected) {
        WriteXY(x, y, FieldText(s), static_cast<std::uint8_t>(attr ^ Config.ColorInvers));
    }
}

}  // namespace

EditState StartEdit(std::string_view field_text, EditStart start) {
    EditState s;
    s.cells = std::string(field_text);
    s.initial = s.cells;
    // Nothing to select in an empty field.
    s.selected = start == EditStart::kSelected && !FieldText(s).empty();
    if (s.selected) CursorEnd(s);
    return s;
}

std::string FieldText(const EditState& state) {
    return TrimRightBlanks(state.cells);
}

std::span<const EditBinding> EditKeyTable() {
    return kBindings;
}

EditOutcome EditKey(EditState& s, Key key, bool help_allowed) {
    ++s.keys;
    const EditBinding* binding = FindBinding(key);
    if (s.selected) EndSelection(s, binding, key);
    if (binding == nullptr) {
        // Other control characters and extended keys do nothing.
        if (IsTypedCharacter(key)) TypeCharacter(s, static_cast<char>(key.ch));
        return EditOutcome::kContinue;
    }
    if (binding->action != nullptr) binding->action(s);
    if (binding->outcome == EditOutcome::kHelp && !help_allowed) return EditOutcome::kContinue;
    return binding->outcome;
}

void SetEditCursor() {
    if (InsertMode) {
        SetCursorShape(12, 13);
    } else {
        SetCursorShape(1, 12);
    }
}

void ShowEditHelp(const std::vector<std::string>& help_notes) {
    const int x = WhereX();
    const int y = WhereY();
    std::vector<std::string> lines;
    for (const EditBinding& b : kBindings) {
        if (b.help != nullptr) lines.push_back(Cp(b.help));
    }
    if (!help_notes.empty()) {
        lines.emplace_back();
        lines.insert(lines.end(), help_notes.begin(), help_notes.end());
    }
    // A blank row above the lines and one below them; row 4 unless the notes make the
    // window too tall for that, then as high as the screen lets it start. On a screen
    // too low for all of it the lines scroll with the arrow keys.
    const int count = static_cast<int>(lines.size());
    const int shown = std::min(count, ScreenRows() - 5);
    const int height = shown + 4;
    const int top = std::max(2, std::min(4, ScreenRows() - height + 1));
    OpenWindow(16, top, 64, top + height - 1, Config.ColorKaufen, "[Help]");
    constexpr int kInner = 64 - 16 - 1;
    int first = 0;
    for (;;) {
        for (int r = 0; r < shown; ++r) {
            WriteXY(2, r + 2, std::string(kInner - 1, ' '), Config.ColorKaufen);
            WriteXY(2, r + 2, lines[static_cast<std::size_t>(first + r)], Config.ColorKaufen);
        }
        if (shown == count) {
            WaitForKey();
            break;
        }
        // The markers stand in the blank rows above and below the lines, which may fill
        // the window's whole width.
        WriteXY(kInner - 1, 1, first > 0 ? Cp("▲") : " ", Config.ColorKaufen);
        WriteXY(kInner - 1, shown + 2, first + shown < count ? Cp("▼") : " ", Config.ColorKaufen);
        const Key key = ReadKeyPress(Letters::kAsTyped, TypeAhead::kKeep);
        if (key.IsScan(kKeyUp) || key.IsScan(kKeyPageUp) || key.IsScan(kKeyHome)) {
            first =
                key.IsScan(kKeyHome) ? 0 : std::max(0, first - (key.IsScan(kKeyUp) ? 1 : shown));
        } else if (key.IsScan(kKeyDown) || key.IsScan(kKeyPageDown) || key.IsScan(kKeyEnd)) {
            first = key.IsScan(kKeyEnd)
                        ? count - shown
                        : std::min(count - shown, first + (key.IsScan(kKeyDown) ? 1 : shown));
        } else {
            break;  // any other key closes it, as on a screen that shows it whole
        }
    }
    CloseWindow();
    GotoXY(x, y);
}

EditResult EditField(int x, int y, std::uint8_t attr, int width, bool help_allowed,
                     const std::vector<std::string>& help_notes, EditStart start) {
    width = std::clamp(width, 1, 79);
    GotoXY(x, y);
    std::string cells = ReadScreenText(x, y, width);
    cells.resize(static_cast<std::size_t>(width), ' ');  // cells off the screen read as blanks
    EditState s = StartEdit(cells, start);
    ShowCells(x, y, s, attr);
    GotoXY(x + s.CursorCell(), y);
    SetCurrentAttr(attr);

    for (;;) {
        SetCurrentAttr(attr);
        SetEditCursor();
        const Key key = ReadKeyPress(Letters::kAsTyped, TypeAhead::kKeep);
        CursorOff();
        const EditOutcome outcome = EditKey(s, key, help_allowed);
        ShowCells(x, y, s, attr);
        GotoXY(x + s.CursorCell(), y);

        if (outcome == EditOutcome::kContinue) continue;
        if (outcome == EditOutcome::kHelp) {
            ShowEditHelp(help_notes);
            continue;
        }
        return EditResult{FieldText(s).substr(0, kMaxFieldText), outcome};
    }
}

void ResetLineEditor() {
    InsertMode = true;
    FieldClipboard.clear();
}

}  // namespace mardun

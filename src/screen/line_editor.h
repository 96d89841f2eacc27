#pragma once
// The line editor: one single-line input field of a dialog. The field's text is what
// its cells show; the editor reads it from the screen at the start, works on it key
// by key and writes it back after every key. The key handling is a state machine of
// its own (EditKey), so it can be tested without drawing.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace mardun {

// Insert (true) or overwrite; kept from one field and one dialog to the next.
extern bool InsertMode;
// The editor's own clipboard for Alt-C and Alt-P (at most 80 characters).
extern std::string FieldClipboard;

// What one key asks of the editor (EditKey), and the key that ended editing
// (EditField: kEnter, kEsc, kNext, kPrevious or kSave).
enum class EditOutcome {
    kContinue,  // go on reading keys
    kHelp,      // show the key help, then go on
    kEnter,
    kEsc,       // leave the form without saving
    kNext,      // Tab, Down
    kPrevious,  // Shift-Tab, Up
    kSave,      // Alt-S, Ctrl-Enter: leave the form and save
};

// The form is left: Esc, Alt-S or Ctrl-Enter.
constexpr bool LeavesForm(EditOutcome outcome) {
    return outcome == EditOutcome::kEsc || outcome == EditOutcome::kSave;
}
// The form is left and its changes kept: Alt-S or Ctrl-Enter.
constexpr bool SavesForm(EditOutcome outcome) {
    return outcome == EditOutcome::kSave;
}

// How the field's text stands when editing starts.
enum class EditStart {
    // The cursor on the first cell; the first character typed replaces the text.
    kPlain,
    // The text selected as a whole and shown so, the cursor behind it: what a form
    // gives back after refusing the text. The first key that types, deletes or pastes
    // replaces the whole text; a key that moves the cursor ends the selection.
    kSelected,
};

struct EditResult {
    std::string text;  // the field's text without trailing blanks, at most 80 characters
    EditOutcome outcome = EditOutcome::kEnter;

    friend bool operator==(const EditResult&, const EditResult&) = default;
};

// Edits the field of width cells at (x, y) of the output window in attr.
// help_allowed: F1 shows the key help, and below it the form's own help_notes (code
// page 850 lines, such as the rules its fields check). A selected text shows in attr
// with the selection bar's colour over it.
EditResult EditField(int x, int y, std::uint8_t attr, int width, bool help_allowed,
                     const std::vector<std::string>& help_notes = {},
                     EditStart start = EditStart::kPlain);

// The cursor of the current mode: a line at the bottom for insert, a block for
// overwrite.
void SetEditCursor();

// InsertMode on, the editor's clipboard empty (tests).
void ResetLineEditor();

// --- The state machine behind EditField.

struct EditState {
    std::string cells;      // the field's characters, exactly width of them
    std::string initial;    // the characters at the start, for undo
    int pos = 0;            // 0..width; width is "full": the cursor stays on the last cell
    int keys = 0;           // keys read in this call
    bool selected = false;  // the whole text is selected (EditStart::kSelected)

    int Width() const { return static_cast<int>(cells.size()); }
    // The cell the cursor is on.
    int CursorCell() const { return pos < Width() ? pos : Width() - 1; }
};

EditState StartEdit(std::string_view field_text, EditStart start = EditStart::kPlain);
// Acts on one key (the key counter counts it). Clipboard keys use FieldClipboard
// and the desktop clipboard; Ins toggles InsertMode.
EditOutcome EditKey(EditState& state, Key key, bool help_allowed);
// The field's text as a caller sees it: trailing blanks removed.
std::string FieldText(const EditState& state);

// One row of the editor's key table: the key, its line in the help window, and what
// it does. Keys that end editing have an outcome and no action.
using EditAction = void (*)(EditState& state);
struct EditBinding {
    Key key;
    // The whole line in the help window (UTF-8); nullptr for keys without a line of
    // their own (the further keys of a line that names several, and keys not listed).
    const char* help;
    EditOutcome outcome;
    EditAction action;
};

// The editor's keys, those with a help line in its order first. Other characters
// from the blank on are typed; other keys do nothing.
std::span<const EditBinding> EditKeyTable();

// The help window of F1, drawn from the key table.
void ShowEditHelp(const std::vector<std::string>& help_notes = {});

}  // namespace mardun

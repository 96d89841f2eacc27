#pragma once
// The line editor: one single-line input field of a dialog. The field's text is what
// its cells show; the editor reads it from the screen at the start, works on it key
// by key and writes it back after every key. The key handling is a state machine of
// its own (EditKey), so it can be tested without drawing.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/keys.h"

namespace mardun {

// Insert (true) or overwrite; kept from one field and one dialog to the next.
extern bool InsertMode;
// The editor's own clipboard for Alt-C and Alt-P (at most 80 characters).
extern std::string FieldClipboard;
// Set by the key that ended the last EditField: leave the form (Esc, Alt-S,
// Ctrl-Enter), and save when leaving (Alt-S, Ctrl-Enter).
extern bool EditLeave;
extern bool EditSave;

// The result's last character: which key ended editing.
inline constexpr char kEditEnter = 13;
inline constexpr char kEditEsc = 27;
inline constexpr char kEditNext = 9;       // Tab, Down
inline constexpr char kEditPrevious = 15;  // Shift-Tab, Up
inline constexpr char kEditSave = 0;       // Alt-S, Ctrl-Enter

// Edits the field of width cells at (x, y) of the output window in attr. Returns the
// field's text without trailing blanks, followed by one of the characters above.
// help_allowed: F1 shows the key help.
std::string EditField(int x, int y, std::uint8_t attr, int width, bool help_allowed);

// The cursor of the current mode: a line at the bottom for insert, a block for
// overwrite.
void SetEditCursor();

// InsertMode on, the editor's clipboard empty, both flags clear (tests).
void ResetLineEditor();

// --- The state machine behind EditField.

struct EditState {
    std::string cells;    // the field's characters, exactly width of them
    std::string initial;  // the characters at the start, for undo
    int pos = 0;          // 0..width; width is "full": the cursor stays on the last cell
    int keys = 0;         // keys read in this call

    int Width() const { return static_cast<int>(cells.size()); }
    // The cell the cursor is on.
    int CursorCell() const { return pos < Width() ? pos : Width() - 1; }
};

enum class EditOutcome {
    kContinue,  // go on reading keys
    kHelp,      // show the key help, then go on
    kEnter,
    kEsc,
    kNext,
    kPrevious,
    kSave,
};

EditState StartEdit(std::string_view field_text);
// Acts on one key (the key counter counts it). Clipboard keys use FieldClipboard
// and the desktop clipboard; Ins toggles InsertMode.
EditOutcome EditKey(EditState& state, Key key, bool help_allowed);
// The field's text as a caller sees it: trailing blanks removed.
std::string FieldText(const EditState& state);

// The help window of F1.
void ShowEditHelp();

}  // namespace mardun

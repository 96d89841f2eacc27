#pragma once
// The bridge to the desktop's clipboard for the line editor (Ctrl-Ins copies a field,
// Shift-Ins pastes). A terminal program reaches the clipboard through helper
// programs: the tmux buffer when running inside tmux, wl-copy/wl-paste under
// Wayland, xclip under X. Without any of them the bridge stays off: get gives an
// empty text, put fails, and the editor goes on without a word.
#include <cstddef>
#include <string>
#include <string_view>

namespace mardun {

// Texts longer than this are cut.
inline constexpr std::size_t kClipboardMaxText = 255;

enum class ClipboardKind { kNone, kTmux, kWayland, kX11, kMemory };

// Chooses the clipboard once, at start.
void ClipboardInit();
// Whether ClipboardInit found a clipboard.
bool ClipboardAvailable();
ClipboardKind ClipboardBackend();

// The clipboard's text in code page 850, at most 255 characters; empty when there is
// no clipboard, the helper fails or the clipboard holds no text.
std::string ClipboardGet();
// Replaces the clipboard's content by the text (at most 255 characters are used).
// False when there is no clipboard or the helper failed.
bool ClipboardPut(std::string_view cp850);

// The choice ClipboardInit makes, from the environment variables TMUX,
// WAYLAND_DISPLAY and DISPLAY and the helper programs on PATH.
ClipboardKind ChooseClipboard();

// Tests: a clipboard in memory that is always there, and back to none.
void UseMemoryClipboardForTesting(std::string_view initial = {});
void ResetClipboard();

}  // namespace mardun

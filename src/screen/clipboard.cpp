#include "screen/clipboard.h"

#include <cstdlib>
#include <vector>

#include "platform/clipboard_tools.h"
#include "platform/cp850.h"

namespace mardun {
namespace {

// A helper that does not answer in this time (an X server that does not reply, a
// clipboard owner that hangs) is given up.
constexpr int kHelperTimeoutMs = 2000;
// UTF-8 takes up to four bytes a character; what lies beyond is never shown.
constexpr std::size_t kMaxHelperOutput = 64 * 1024;

struct ClipboardState {
    ClipboardKind kind = ClipboardKind::kNone;
    std::string memory;  // the test clipboard
};

ClipboardState& State() {
    static ClipboardState state;
    return state;
}

bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

struct Helpers {
    std::vector<std::string> get;
    std::vector<std::string> put;
};

Helpers HelpersFor(ClipboardKind kind) {
    switch (kind) {
        case ClipboardKind::kTmux:
            return {{"tmux", "save-buffer", "-"}, {"tmux", "load-buffer", "-"}};
        case ClipboardKind::kWayland:
            return {{"wl-paste", "--no-newline", "--type", "text"},
                    {"wl-copy", "--type", "text/plain;charset=utf-8"}};
        case ClipboardKind::kX11:
            return {{"xclip", "-selection", "clipboard", "-out", "-target", "UTF8_STRING"},
                    {"xclip", "-selection", "clipboard", "-in"}};
        case ClipboardKind::kNone:
        case ClipboardKind::kMemory:
            break;
    }
    return {};
}

std::string Cut(std::string text) {
    if (text.size() > kClipboardMaxText) text.resize(kClipboardMaxText);
    return text;
}

}  // namespace

ClipboardKind ChooseClipboard() {
    if (EnvSet("TMUX") && ProgramOnPath("tmux")) return ClipboardKind::kTmux;
    if (EnvSet("WAYLAND_DISPLAY") && ProgramOnPath("wl-copy") && ProgramOnPath("wl-paste")) {
        return ClipboardKind::kWayland;
    }
    if (EnvSet("DISPLAY") && ProgramOnPath("xclip")) return ClipboardKind::kX11;
    return ClipboardKind::kNone;
}

void ClipboardInit() {
    State().kind = ChooseClipboard();
}

bool ClipboardAvailable() {
    return State().kind != ClipboardKind::kNone;
}

ClipboardKind ClipboardBackend() {
    return State().kind;
}

std::string ClipboardGet() {
    ClipboardState& s = State();
    if (s.kind == ClipboardKind::kNone) return {};
    if (s.kind == ClipboardKind::kMemory) return Cut(s.memory);
    const ToolResult r =
        RunTool(HelpersFor(s.kind).get, {}, true, kMaxHelperOutput, kHelperTimeoutMs);
    if (!r.ran || r.exit_code != 0) return {};
    // The desktop speaks UTF-8; characters that code page 850 lacks are dropped.
    return Cut(FromUtf8(r.output));
}

bool ClipboardPut(std::string_view cp850) {
    ClipboardState& s = State();
    const std::string text = Cut(std::string(cp850));
    if (s.kind == ClipboardKind::kNone) return false;
    if (s.kind == ClipboardKind::kMemory) {
        s.memory = text;
        return true;
    }
    // A tmux buffer cannot be empty: tmux takes empty input without complaint and
    // keeps the old buffer, so the put is reported as failed instead.
    if (s.kind == ClipboardKind::kTmux && text.empty()) return false;
    const ToolResult r = RunTool(HelpersFor(s.kind).put, ToUtf8(text), false, 0, kHelperTimeoutMs);
    return r.ran && r.exit_code == 0;
}

void UseMemoryClipboardForTesting(std::string_view initial) {
    State().kind = ClipboardKind::kMemory;
    State().memory = std::string(initial);
}

void ResetClipboard() {
    State() = ClipboardState{};
}

}  // namespace mardun

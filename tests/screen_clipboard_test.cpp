// The clipboard bridge: which helper it picks, and what get and put do with the real
// tmux and with stand-in helper programs that misbehave on purpose.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "platform/cp850.h"
#include "screen/clipboard.h"
#include "tmux_session.h"

namespace mardun::testing {
namespace {

namespace fs = std::filesystem;

// Keeps the variables the bridge looks at, and PATH, and puts them back.
class ScreenClipboard : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"TMUX", "WAYLAND_DISPLAY", "DISPLAY", "PATH"}) {
            const char* v = std::getenv(name);
            saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
        }
        std::string tmpl = (fs::temp_directory_path() / "mardun-clip-XXXXXX").string();
        dir_ = ::mkdtemp(tmpl.data());
        ResetClipboard();
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        ResetClipboard();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void Env(const char* name, const char* value) {
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }

    // A stand-in helper program in the test's own PATH directory.
    void Helper(const std::string& name, const std::string& script) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
        ::chmod(path.c_str(), 0755);
    }

    std::string ReadFile(const std::string& name) const {
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::map<std::string, std::optional<std::string>> saved_;
    std::string dir_;
};

TEST_F(ScreenClipboard, ChoosesByEnvironmentAndHelpers) {
    struct Case {
        const char* tmux;
        const char* wayland;
        const char* display;
        std::vector<std::string> programs;
        ClipboardKind kind;
    };
    const std::vector<std::string> all = {"tmux", "wl-copy", "wl-paste", "xclip"};
    const Case cases[] = {
        {"/tmp/t,1,0", "wayland-0", ":0", all, ClipboardKind::kTmux},
        {nullptr, "wayland-0", ":0", all, ClipboardKind::kWayland},
        {nullptr, nullptr, ":0", all, ClipboardKind::kX11},
        {nullptr, nullptr, nullptr, all, ClipboardKind::kNone},
        {"", "", "", all, ClipboardKind::kNone},  // set but empty counts as not set
        {"/tmp/t,1,0", nullptr, ":0", {"xclip"}, ClipboardKind::kX11},
        {nullptr, "wayland-0", nullptr, {"wl-copy"}, ClipboardKind::kNone},  // needs both
        {nullptr, nullptr, ":0", {}, ClipboardKind::kNone},
    };
    for (const Case& c : cases) {
        for (const std::string& p : all) fs::remove(dir_ + "/" + p);
        for (const std::string& p : c.programs) Helper(p, "exit 0");
        Env("PATH", dir_.c_str());
        Env("TMUX", c.tmux);
        Env("WAYLAND_DISPLAY", c.wayland);
        Env("DISPLAY", c.display);
        EXPECT_EQ(ChooseClipboard(), c.kind) << (c.tmux ? "TMUX " : "") << (c.wayland ? "WL " : "")
                                             << (c.display ? "X " : "") << c.programs.size();
        ClipboardInit();
        EXPECT_EQ(ClipboardAvailable(), c.kind != ClipboardKind::kNone);
    }
}

TEST_F(ScreenClipboard, WithoutADesktopGetIsEmptyAndPutFails) {
    Env("TMUX", nullptr);
    Env("WAYLAND_DISPLAY", nullptr);
    Env("DISPLAY", nullptr);
    ClipboardInit();
    EXPECT_FALSE(ClipboardAvailable());
    EXPECT_EQ(ClipboardGet(), "");
    EXPECT_FALSE(ClipboardPut("abc"));
}

TEST_F(ScreenClipboard, HelpersGetAnArgumentVectorAndTheTextOnTheirInput) {
    // The stand-in xclip writes its arguments one per line and its input into files.
    Helper("xclip",
           "d=$(dirname \"$0\")\n"
           "printf '%s\\n' \"$@\" > \"$d/args\"\n"
           "case \"$*\" in *-in*) cat > \"$d/input\" ;; *) printf 'Gr\\303\\274\\303\\237e "
           "\\342\\202\\254!' ;; esac");
    Env("PATH", (dir_ + ":/usr/bin:/bin").c_str());
    Env("TMUX", nullptr);
    Env("WAYLAND_DISPLAY", nullptr);
    Env("DISPLAY", ":0");
    ClipboardInit();
    ASSERT_EQ(ClipboardBackend(), ClipboardKind::kX11);

    const std::string nasty = Cp("\"$(touch pwned)\" `x` ; Börse");
    EXPECT_TRUE(ClipboardPut(nasty));
    EXPECT_EQ(ReadFile("input"), "\"$(touch pwned)\" `x` ; B\xc3\xb6rse");
    EXPECT_EQ(ReadFile("args"), "-selection\nclipboard\n-in\n");
    EXPECT_FALSE(fs::exists(dir_ + "/pwned"));

    // UTF-8 from the desktop becomes code page 850; the euro sign has no place there.
    EXPECT_EQ(ClipboardGet(), Cp("Grüße !"));
    EXPECT_EQ(ReadFile("args"), "-selection\nclipboard\n-out\n-target\nUTF8_STRING\n");
}

TEST_F(ScreenClipboard, FailingHangingAndFloodingHelpers) {
    Env("PATH", (dir_ + ":/usr/bin:/bin").c_str());
    Env("TMUX", nullptr);
    Env("DISPLAY", nullptr);
    Env("WAYLAND_DISPLAY", "wayland-0");
    Helper("wl-copy", "exit 1");
    // wl-paste refuses when the clipboard holds no text (only a picture).
    Helper("wl-paste", "echo 'No suitable type of content copied' >&2; exit 1");
    ClipboardInit();
    ASSERT_EQ(ClipboardBackend(), ClipboardKind::kWayland);
    EXPECT_EQ(ClipboardGet(), "");
    EXPECT_FALSE(ClipboardPut("x"));

    Helper("wl-paste", "exec sleep 20");  // a clipboard owner that never answers
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ClipboardGet(), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    Helper("wl-paste", "exec yes abcdefghij");  // endless text
    const std::string flood = ClipboardGet();
    EXPECT_EQ(flood.size(), 255u);
    EXPECT_EQ(flood.substr(0, 11), "abcdefghij\n");
}

// The real tmux: a server of the test's own, reached the way a program inside a tmux
// pane reaches it, through the TMUX variable.
TEST_F(ScreenClipboard, TmuxBuffer) {
    TmuxSession session({"sleep", "60"});
    ASSERT_TRUE(session.Started());
    const std::string socket = session.Format("#{socket_path}");
    ASSERT_FALSE(socket.empty());
    Env("TMUX", (socket + ",1,0").c_str());
    ClipboardInit();
    ASSERT_EQ(ClipboardBackend(), ClipboardKind::kTmux);

    EXPECT_TRUE(ClipboardPut(Cp("Grüße aus Köln")));
    EXPECT_EQ(session.Tmux({"show-buffer"}),
              "Gr\xc3\xbc\xc3\x9f"
              "e aus K\xc3\xb6ln");
    EXPECT_EQ(ClipboardGet(), Cp("Grüße aus Köln"));

    std::string long_text;
    for (int i = 0; i < 300; ++i) long_text += static_cast<char>('a' + i % 26);
    session.Tmux({"set-buffer", long_text});
    EXPECT_EQ(ClipboardGet(), long_text.substr(0, 255));

    // tmux has no empty buffer: putting an empty text fails and changes nothing.
    EXPECT_FALSE(ClipboardPut(""));
    EXPECT_EQ(ClipboardGet(), long_text.substr(0, 255));

    // No buffer at all: empty.
    session.Tmux({"delete-buffer"});
    while (!session.Tmux({"list-buffers"}).empty()) session.Tmux({"delete-buffer"});
    EXPECT_EQ(ClipboardGet(), "");
}

}  // namespace
}  // namespace mardun::testing

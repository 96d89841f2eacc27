#pragma once
// What the fuzz targets share. The readers under test take their files from the
// program directory, so each fuzzer process makes one temporary program directory
// (in memory where /dev/shm exists: the writers flush to disk) and removes it at exit.
// A target writes its input there as the file the reader expects.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "core/program_dir.h"
#include "platform/console.h"
#include "screen/windows.h"

namespace mardun::fuzz {

inline const std::string& ProgramDirOnce() {
    static const std::string dir = [] {
        struct stat st {};
        const bool shm =
            ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0;
        std::string tmpl =
            (shm ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path()) /
            "mardun-fuzz-XXXXXX";
        if (::mkdtemp(tmpl.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::string d = tmpl + "/";
        SetProgramDirForTesting(d);
        static const std::string to_remove = tmpl;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(to_remove, ec);
        });
        return d;
    }();
    return dir;
}

inline std::string ProgramFile(std::string_view name) {
    return ProgramDirOnce() + std::string(name);
}

inline void WriteProgramFile(std::string_view name, std::string_view bytes) {
    std::ofstream out(ProgramFile(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadProgramFile(std::string_view name) {
    std::ifstream in(ProgramFile(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void RemoveProgramFile(std::string_view name) {
    ::unlink(ProgramFile(name).c_str());
}

// The readers log what they cannot read; one log over millions of runs would fill
// the disk, so each run starts without one.
inline void ForgetLog() {
    RemoveProgramFile("Mardun.Log");
}

// Progress windows of the readers need a screen: the headless one, made once.
inline void HeadlessScreenOnce() {
    static const bool done = [] {
        UseHeadlessConsole(80, 25);
        InitWindows();
        return true;
    }();
    (void)done;
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A broken promise of the code under test: reported like a sanitizer finding, so the
// fuzzer keeps the input as a crash.
[[noreturn]] inline void Broken(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

#define MARDUN_FUZZ_CHECK(cond)                     \
    do {                                            \
        if (!(cond)) ::mardun::fuzz::Broken(#cond); \
    } while (0)

}  // namespace mardun::fuzz

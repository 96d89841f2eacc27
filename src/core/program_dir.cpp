#include "core/program_dir.h"

#include "platform/files.h"

namespace mardun {
namespace {

std::string& ProgramDirOverride() {
    static std::string dir;
    return dir;
}

}  // namespace

std::string ProgramDir() {
    if (!ProgramDirOverride().empty()) return ProgramDirOverride();
    static const std::string dir = [] {
        const std::string path = ExecutablePath();
        if (path.empty()) return std::string("./");
        return path.substr(0, path.rfind('/') + 1);
    }();
    return dir;
}

void SetProgramDirForTesting(const std::string& dir) {
    std::string d = dir;
    if (!d.empty() && d.back() != '/') d += '/';
    ProgramDirOverride() = d;
}

}  // namespace mardun

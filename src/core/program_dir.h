#pragma once
// The program directory: where every file of the program lives.
#include <string>

namespace mardun {

// Directory of the running executable (from /proc/self/exe), ending with "/".
std::string ProgramDir();
// Tests run the program's file code in a temporary directory; an empty text returns
// to the executable's directory.
void SetProgramDirForTesting(const std::string& dir);

}  // namespace mardun

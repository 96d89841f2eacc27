#pragma once
// The program directory: where every file of the program lives.
#include <string>

namespace mardun {

// The program directory, ending with "/": $MARDUN_HOME when it is set; else the
// directory of the running executable (from /proc/self/exe) when the program may
// write there, as in a build tree or a copy in the user's own directory, and it is
// none of the system's (/usr/, /bin/, /sbin/, /opt/); else $XDG_DATA_HOME/mardun, by
// default ~/.local/share/mardun, for an installed binary.
std::string ProgramDir();
// The same choice from given values (empty: not set), for the tests.
std::string ChooseProgramDir(const std::string& mardun_home, const std::string& exe_dir,
                             bool exe_dir_writable, const std::string& xdg_data_home,
                             const std::string& home);
// A program directory of the user's own (MARDUN_HOME or the XDG one) is made on first
// use, private to the user, with a default "Mardun.Cfg" when it has none. The
// executable's directory is left as it is: there a missing configuration is the
// error it always was. Returns false when the directory cannot be made.
bool PrepareProgramDir();
// The "Mardun.Cfg" written into a new program directory.
const char* DefaultConfigText();
// Tests run the program's file code in a temporary directory; an empty text returns
// to the executable's directory.
void SetProgramDirForTesting(const std::string& dir);

}  // namespace mardun

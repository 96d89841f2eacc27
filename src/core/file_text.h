#pragma once
// Text that leaves the program for other programs to read: the exports, the log, the
// URL and command files, and the names of files made from depot names. Inside, every
// text is code page 850; outside, this platform reads UTF-8. The binary data files
// ("Depot.Dat", "Depot.kq", the ".Import" records) never pass through here.
#include <string>
#include <string_view>

namespace mardun {

// True unless the configuration asks for code page 850 (ZEICHENSATZ 850), for whoever
// feeds the files to an old reader.
bool TextFilesInUtf8();

// The contents of a text file: code page 850 text as UTF-8, or unchanged with
// ZEICHENSATZ 850.
std::string FileText(std::string_view cp850);

// A file name made from a depot name: always UTF-8, whatever the contents are in, so
// that `ls` and the file dialogs of this system show the name the user typed.
std::string FileNameText(std::string_view cp850);

// A file name as the file system holds it (UTF-8), as code page 850 for the screen.
std::string ShownFileName(std::string_view path);

}  // namespace mardun

#pragma once
// The "Mardun" folder in the web browser's bookmark file (an HTML list of <DL> and
// <DT> lines): the quote pages of the URL file and a chart page per listing. The
// browser's file is only ever replaced by a complete new version, after a backup.
#include <string>

namespace mardun {

// Replaces (or appends) the folder in the BOOKMARKS file, inside its progress window.
// Nothing at all while the browser's marker file "Netscape.!!!" exists.
void WriteBookmark();

// Result of the file half.
enum class BookmarkResult {
    kDone,        // folder written (a failed copy is logged and reported)
    kMarkerFile,  // "Netscape.!!!" present, nothing touched
    kOpenFailed,  // the bookmark file could not be read: logged, error_number set
    kTempFailed,  // "Bookmarks.Temp" could not be written: logged, nothing replaced
};

// The file half of WriteBookmark. error_number receives the system error of a failed
// open of the bookmark file.
BookmarkResult WriteBookmarkFile(int& error_number);

// The new version of a bookmark file's text: its lines without empty ones, the folder
// in place of the old one (or at the end). Reads and deletes the URL file. Lines end
// with CR LF.
std::string BookmarkText(const std::string& old_text);

// What a copy does with a target that is a symbolic link: the browser's bookmark file
// kept as a link stays one and its file gets the text (kFollow); a file of our own,
// such as the backup, never writes through a link planted at its name (kReplace).
enum class LinkAtTarget { kFollow, kReplace };

// Copies source over target, replacing it. Returns 0, or the system error; on failure
// the log line "FileCopy failed <source> -> <target>".
int FileCopy(const std::string& source, const std::string& target,
             LinkAtTarget link = LinkAtTarget::kFollow);

}  // namespace mardun

#pragma once
// Replacing a file's content as a whole: readers and a crash in the middle see either the old content
// or the new one, never an empty or partial file.

#include <wx/string.h>

#include <string>

// Writes the bytes to a temporary file in the same folder, flushes it to disk and renames it over the
// path. With a newFileMode (0 or more) the result always has exactly that mode and belongs to this
// process's user, whatever mode and owner the file it replaces had: a file holding a secret must not
// inherit a mode or an owner that someone else chose. With a negative newFileMode an existing file
// keeps its permission bits (and its owner where this process may give it) and a new one gets 0666
// less the umask. The temporary file is never wider than the final mode. Temporary
// files of earlier saves of the same path that are older than kStaleTemporarySeconds (left by a
// crash) are removed first. A symbolic link is followed and its target replaced. False, with the old
// file untouched, when anything fails.
bool WriteFileAtomically(const wxString& path, const std::string& bytes, int newFileMode = -1);

// Creates a new file beside target (".name.XXXXXXXX.tmp" in its folder) with O_EXCL and the given
// mode (the umask may narrow it); the open descriptor, or -1 with errno set. `temporary` receives
// its path.
int CreateTemporaryBeside(const std::string& target, unsigned mode, std::string& temporary);

// A save takes a moment; a temporary file this old belongs to no save still under way.
constexpr int kStaleTemporarySeconds = 60;

// Removes the temporary files of saves of folder/base (folder ending in '/', or "." ) that are our
// own regular files and at least minimumAgeSeconds old; returns how many.
int RemoveStaleTemporaries(const std::string& folder, const std::string& base, int minimumAgeSeconds);

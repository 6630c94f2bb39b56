#pragma once
// Replacing a file's content as a whole: readers and a crash in the middle see either the old content
// or the new one, never an empty or partial file.

#include <wx/string.h>

#include <string>

// Writes the bytes to a temporary file in the same folder, flushes it to disk and renames it over the
// path. An existing file keeps its permission bits; a new one gets newFileMode, or 0666 less the
// umask when newFileMode is negative. A symbolic link is followed and its target replaced. False,
// with the old file untouched, when anything fails.
bool WriteFileAtomically(const wxString& path, const std::string& bytes, int newFileMode = -1);

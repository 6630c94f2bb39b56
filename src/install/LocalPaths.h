#pragma once
// Local paths of an Install as the file system takes them: one set of bytes (the file-name encoding)
// for creating, flushing, renaming and removing a file and for the libraries that open it, and paths
// checked against the file system's limits instead of cut.

#include <wx/string.h>

#include <string>

enum class PathFit { kFits, kTooLong, kNotRepresentable };

// The bytes the file system knows a path by (wxConvFileName); empty when that encoding cannot name
// it, so that no caller falls back to other bytes and names another file.
std::string FileSystemName(const wxString& path);

// Whether the path can be used as it is: representable in the file-name encoding, each component at
// most NAME_MAX bytes and the whole below PATH_MAX.
PathFit FitLocalPath(const wxString& path);

// Creates an empty file ".stem.XXXXXXXX.tmp" in `folder` for a new file to be written under and
// renamed into place. The name is short whatever the final name is, so it fits wherever that fits.
// Empty when the file cannot be made.
wxString CreateTemporaryIn(const wxString& folder, const char* stem);

// Renames `from` over `to`, then flushes the folder so that the new entry survives a crash (its
// failure no longer matters: the file is in place). False, with both untouched, when the rename fails.
bool RenameIntoPlace(const wxString& from, const wxString& to);

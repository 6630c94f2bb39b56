#pragma once
// File operations of one Install: the profile copy, the comparison with an earlier copy, and a
// private folder for the file sent to a remote server. All paths are wide; each is opened by its
// file-system name.

#include <wx/string.h>

// Copies `from` to `to` through a temporary file beside `to`, flushed and renamed into place: a
// failure leaves no file at `to` and no temporary behind. Refuses to replace an existing `to`.
bool CopyFileAtomically(const wxString& from, const wxString& to);

// Flushes a file's bytes to disk; false when that fails.
bool SyncFile(const wxString& path);

// True when both name regular files with the same bytes.
bool SameFileContents(const wxString& a, const wxString& b);

// Removes a file; true when it is gone afterwards.
bool RemoveFileQuietly(const wxString& path);

// A folder of mode 0700 in the system's temporary folder that only this user can enter, so that no
// other user can claim or read a file placed in it. Removed with its files when destroyed, and by
// RemoveLiveFolders from a handler of a signal that ends the process. A new one first removes the
// folders that runs killed outright (SIGKILL, a power cut) left behind: those named like it (the
// prefix up to its first digit, then as many characters as its own name has), owned by this user,
// of mode 0700, holding regular files only, and unchanged for a minute. Links are never followed.
class PrivateTempFolder {
 public:
  explicit PrivateTempFolder(const wxString& prefix);
  ~PrivateTempFolder();
  PrivateTempFolder(const PrivateTempFolder&) = delete;
  PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

  bool IsOk() const { return !m_path.empty(); }
  // Without a trailing separator; empty when the folder could not be made.
  const wxString& GetPath() const { return m_path; }

  // Removes the regular files and the folder of every PrivateTempFolder alive now. Async-signal-safe:
  // it works from the folder's path and an open descriptor kept in static storage.
  static void RemoveLiveFolders();

 private:
  wxString m_path;
  int m_slot = -1;  // in the static table RemoveLiveFolders reads; -1 when it was full
};

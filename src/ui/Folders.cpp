/*
 * Creates a folder, and optionally its immediate parent and a subfolder, with one Mkdir each.
 * Success is judged only by whether the last folder exists and is writable afterwards.
 */
#include "Folders.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/string.h>

namespace ui {
namespace {

bool MakeOneLevel(const wxString& folder) {
  if (wxFileName::DirExists(folder)) return true;
  wxLogNull quiet;  // a failure is reported through the result, never as a box
  return wxFileName::Mkdir(folder, 0777);
}

}  // namespace

bool EnsureFolder(const wxString& folder, bool createParent, const wxString& subfolder) {
  wxString path = folder;
  // The trailing separator makes DirName read the whole text as a folder; relative paths are
  // refused below.
  if (!path.empty() && !wxFileName::IsPathSeparator(path.Last())) path += wxFileName::GetPathSeparator();
  if (path.empty()) return false;
  wxFileName name = wxFileName::DirName(path);
  if (!name.IsOk() || !name.IsAbsolute()) return false;

  if (createParent && name.GetDirCount() > 0) {
    wxFileName parent = name;
    parent.RemoveLastDir();
    // Its result is ignored, because a failed parent shows up as the folder's own failure.
    MakeOneLevel(parent.GetPath());
  }
  MakeOneLevel(name.GetPath());
  bool exists = wxFileName::DirExists(name.GetPath());
  bool writable = exists && wxFileName::IsDirWritable(name.GetPath());

  if (!subfolder.empty()) {
    name.AppendDir(subfolder);
    MakeOneLevel(name.GetPath());
    exists = wxFileName::DirExists(name.GetPath());
    writable = exists && wxFileName::IsDirWritable(name.GetPath());
  }
  return exists && writable;
}

}  // namespace ui

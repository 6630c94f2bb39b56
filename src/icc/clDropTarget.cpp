/*
 * Hands the first dropped file name to the stored callback after yielding; otherwise it only
 * accepts the drop.
 */
#include "clDropTarget.h"

#include <wx/app.h>

#include <utility>

clDropTarget::clDropTarget(FileCallback onFile) : m_onFile(std::move(onFile)) {}

bool clDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& filenames) {
  wxYieldIfNeeded();
  if (filenames.IsEmpty() || !m_onFile) return true;
  m_onFile(filenames[0]);
  return true;
}

/*
 * Enforces one running program per user through a wxSingleInstanceChecker lock named from the
 * translated program name and the user id. RefuseSecondInstance creates the checker, tries to take
 * the lock, and tells the user about the outcome with a message box. A lock that cannot be created
 * lets start-up continue after a warning. Finding another instance makes it return true so that
 * the caller ends.
 */
#include "InstanceCheck.h"

#include <wx/defs.h>
#include <wx/log.h>
#include <wx/snglinst.h>
#include <wx/string.h>
#include <wx/utils.h>

#include "DialogSeam.h"
#include "Translate.h"

// The user id is part of the name, so different users on one machine hold different locks and
// never block each other.
wxString InstanceName() { return Translate(wxS("Trellis")) + wxS("-") + wxGetUserId(); }

bool RefuseSecondInstance(wxSingleInstanceChecker*& checker) {
  // The checker is allocated before Create is tried, so the caller receives it, and must delete
  // it, even when the lock fails.
  checker = new wxSingleInstanceChecker();
  bool created = false;
  {
    wxLogNull quiet;  // the toolkit's own error box would name neither the folder nor the way on
    // An empty path leaves the lock file's folder to wxWidgets, which on Unix is the home folder
    // named in the warning below.
    created = checker->Create(InstanceName(), wxString());
  }
  if (!created) {
    ui::ShowMessageBox(Translate(wxS("The instance lock cannot be created in the home folder:")) + wxS("\n") +
                           wxGetHomeDir() + wxS("\n") +
                           Translate(wxS("A second running instance will not be detected.")),
                       Translate(wxS("Trellis")), wxOK | wxICON_WARNING, nullptr);
    // Returning false here means "no second instance found", so start-up goes on without instance
    // detection.
    return false;
  }
  if (!checker->IsAnotherRunning()) return false;
  ui::ShowMessageBox(Translate(wxS("Another program instance is already running, aborting.")),
                     Translate(wxS("Trellis")), wxOK | wxICON_INFORMATION, nullptr);
  return true;
}

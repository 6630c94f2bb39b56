#include "InstanceCheck.h"

#include <wx/defs.h>
#include <wx/snglinst.h>
#include <wx/string.h>
#include <wx/utils.h>

#include "DialogSeam.h"
#include "Translate.h"

wxString InstanceName() { return Translate(wxS("Trellis")) + wxS("-") + wxGetUserId(); }

bool RefuseSecondInstance(wxSingleInstanceChecker*& checker) {
  checker = new wxSingleInstanceChecker(InstanceName(), wxString());
  if (!checker->IsAnotherRunning()) return false;
  ui::ShowMessageBox(Translate(wxS("Another program instance is already running, aborting.")),
                     Translate(wxS("Trellis")), wxOK | wxICON_INFORMATION, nullptr);
  return true;
}

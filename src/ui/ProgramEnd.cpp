/*
 * Force-closes the top window; without an application or a top window nothing happens.
 */
#include "ProgramEnd.h"

#include <wx/app.h>
#include <wx/window.h>

namespace ui {

void EndProgram() {
  if (!wxTheApp) return;
  if (wxWindow* top = wxTheApp->GetTopWindow()) top->Close(true);
}

}  // namespace ui

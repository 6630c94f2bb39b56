// GUI test binary: the shared GUI start-up with a private home, the toolkit's log collected in
// CapturedLog(), every message box or file dialog that a test does not answer itself failing it, and
// progress dialogs answered without showing.

#include "ConnectorTestSupport.h"

#include "DialogSeam.h"
#include "GuiTestMain.h"
#include "Reveal.h"

#include <gtest/gtest.h>

std::vector<wxString>& CapturedLog() {
  static std::vector<wxString> lines;
  return lines;
}

std::vector<wxString>& RevealedPaths() {
  static std::vector<wxString> paths;
  return paths;
}

void InstallFailingDialogHandlers() {
  ui::SetRevealHandler([](const wxString& path) { RevealedPaths().push_back(path); });
  // No test may leave a box waiting for a user; a box that a test did not expect fails it.
  ui::SetMessageBoxHandler([](const wxString& message, const wxString& caption, long) {
    ADD_FAILURE() << "unexpected message box: " << caption.utf8_str() << ": " << message.utf8_str();
    return wxOK;
  });
  ui::SetFileDialogHandler([](const ui::FileRequest&, wxString&) {
    ADD_FAILURE() << "unexpected file dialog";
    return false;
  });
  // A slow transfer in a test that does not watch its progress goes on without a dialog.
  ui::SetProgressDialogHandler([](int, const wxString&) { return true; });
}

int main(int argc, char** argv) {
  trellis::test::GuiTestOptions options;
  options.privateHome = true;
  options.onLog = [](const wxString& text) { CapturedLog().push_back(text); };
  options.beforeTests = InstallFailingDialogHandlers;
  return trellis::test::RunGuiTests(argc, argv, options);
}

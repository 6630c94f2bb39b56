// GUI test binary: a wx application without a main loop, failed wx assertions fail the running test,
// wx log messages are captured instead of opening boxes, and the program's own dialog seam answers
// every message box.

#include "ConnectorTestSupport.h"

#include "DialogSeam.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

class CapturingLog : public wxLog {
 protected:
  void DoLogTextAtLevel(wxLogLevel, const wxString& text) override { CapturedLog().push_back(text); }
};

std::string MakeTempHome() {
  char pattern[] = "/tmp/trellis-connector-home-XXXXXX";
  const char* made = mkdtemp(pattern);
  return made ? std::string(made) : std::string("/tmp");
}

}  // namespace

std::vector<wxString>& CapturedLog() {
  static std::vector<wxString> lines;
  return lines;
}

void InstallFailingDialogHandlers() {
  // No test may leave a box waiting for a user; a box that a test did not expect fails it.
  ui::SetMessageBoxHandler([](const wxString& message, const wxString& caption, long) {
    ADD_FAILURE() << "unexpected message box: " << caption.utf8_str() << ": " << message.utf8_str();
    return wxOK;
  });
  ui::SetFileDialogHandler([](const ui::FileRequest&, wxString&) {
    ADD_FAILURE() << "unexpected file dialog";
    return false;
  });
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::string home = MakeTempHome();
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  setenv("TRELLIS_DATA_DIR", (home + "/data").c_str(), 1);
  wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                        const wxString& msg) {
    ADD_FAILURE() << "wx assert " << file.utf8_str() << ":" << line << " " << func.utf8_str() << " "
                  << cond.utf8_str() << " " << msg.utf8_str();
  });
  wxApp::SetInstance(new wxApp);
  wxInitializer init(argc, argv);
  if (!init.IsOk()) return 2;
  delete wxLog::SetActiveTarget(new CapturingLog);
  InstallFailingDialogHandlers();
  const int result = RUN_ALL_TESTS();
  const std::string cleanup = "rm -rf '" + home + "'";
  if (std::system(cleanup.c_str()) != 0) return result == 0 ? 1 : result;
  return result;
}

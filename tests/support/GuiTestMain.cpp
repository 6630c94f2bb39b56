#include "GuiTestMain.h"

#include "TempFolder.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace trellis {
namespace test {
namespace {

class CapturingLog : public wxLog {
 public:
  explicit CapturingLog(std::function<void(const wxString&)> sink) : sink_(std::move(sink)) {}

 protected:
  void DoLogTextAtLevel(wxLogLevel, const wxString& text) override {
    if (sink_) {
      sink_(text);
    } else {
      std::fprintf(stderr, "wx log: %s\n", static_cast<const char*>(text.utf8_str()));
    }
  }

 private:
  std::function<void(const wxString&)> sink_;
};

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  ADD_FAILURE() << "wx assert " << file.utf8_str() << ":" << line << " " << func.utf8_str() << " "
                << cond.utf8_str() << " " << msg.utf8_str();
}

}  // namespace

int RunGuiTests(int argc, char** argv, const GuiTestOptions& options) {
  ::testing::InitGoogleTest(&argc, argv);
  // Set before wx starts: GTK and wx read them at initialisation.
  std::unique_ptr<TempFolder> home;
  if (options.privateHome) {
    home.reset(new TempFolder("gui-home"));
    setenv("HOME", home->Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", home->File("config").c_str(), 1);
    setenv("TRELLIS_DATA_DIR", home->File("data").c_str(), 1);
  }
  wxSetAssertHandler(FailOnAssert);
  wxApp::SetInstance(new wxApp);
  int result = 2;
  {
    wxInitializer init(argc, argv);
    if (!init.IsOk()) return 2;
    delete wxLog::SetActiveTarget(new CapturingLog(options.onLog));
    if (options.beforeTests) options.beforeTests();
    result = RUN_ALL_TESTS();
    // The log target would otherwise outlive the sink's owner in static destruction order.
    delete wxLog::SetActiveTarget(nullptr);
  }
  return result;
}

}  // namespace test
}  // namespace trellis

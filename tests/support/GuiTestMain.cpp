/*
 * Sets up a GUI test binary and drives the toolkit between test steps. RunGuiTests prepares the
 * environment, routes wx assertions and log lines into the test run, and runs every test inside
 * one wxInitializer scope. PumpEvents, RunIdle and DestroyTopLevelWindows are called from tests
 * while that scope is alive. RunIdle and DestroyTopLevelWindows use wxTheApp without checking it,
 * so an application instance must exist.
 */
#include "GuiTestMain.h"

#include "TempFolder.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/toplevel.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <chrono>

namespace trellis {
namespace test {
namespace {

class CapturingLog : public wxLog {
 public:
  explicit CapturingLog(std::function<void(const wxString&)> sink) : sink_(std::move(sink)) {}

 protected:
  // Each logged line goes to the sink when one was given, otherwise to stderr with a "wx log:"
  // prefix; the level is ignored.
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
  // ADD_FAILURE is non-fatal, so the test goes on after a wx assertion and is marked failed at the
  // end.
  ADD_FAILURE() << "wx assert " << file.utf8_str() << ":" << line << " " << func.utf8_str() << " "
                << cond.utf8_str() << " " << msg.utf8_str();
}

}  // namespace

void PumpEvents(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  std::unique_ptr<wxEventLoop> own;
  if (!loop) {
    own.reset(new wxEventLoop);
    wxEventLoopBase::SetActive(own.get());
    loop = own.get();
  }
  // A do-while, so one round runs even for ms of zero or less; each round also sleeps 5 ms, so 50
  // ms gives at most about ten rounds.
  do {
    while (loop->Pending()) loop->Dispatch();
    if (wxTheApp) wxTheApp->ProcessPendingEvents();
    loop->YieldFor(wxEVT_CATEGORY_ALL);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < end);
  // The temporary loop is made inactive here, before own deletes it at the end of the scope.
  if (own) wxEventLoopBase::SetActive(nullptr);
}

void RunIdle() {
  for (int i = 0; i < 5; ++i) {
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }
}

void DestroyTopLevelWindows() {
  // Destroy only schedules deletion and RunIdle lets it happen; the loop repeats for as long as
  // any top-level window is still listed.
  while (!wxTopLevelWindows.empty()) {
    for (wxWindow* w : wxTopLevelWindows) w->Destroy();
    RunIdle();
  }
}

// InitGoogleTest removes gtest's own flags from argc and argv before wxInitializer sees them.
int RunGuiTests(int argc, char** argv, const GuiTestOptions& options) {
  ::testing::InitGoogleTest(&argc, argv);
  // Set before wx starts: GTK and wx read them at initialisation.
  std::unique_ptr<TempFolder> home;
  // home is declared outside the wx scope, so its folder is removed only after wx has shut down.
  if (options.privateHome) {
    home.reset(new TempFolder("gui-home"));
    setenv("HOME", home->Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", home->File("config").c_str(), 1);
    setenv("TRELLIS_DATA_DIR", home->File("data").c_str(), 1);
  }
  wxSetAssertHandler(FailOnAssert);
  // The instance must exist before wxInitializer runs, so initialisation uses this plain wxApp.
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

#pragma once
// The start-up shared by every GUI test binary's main():
//
//   int main(int argc, char** argv) {
//     trellis::test::GuiTestOptions options;
//     options.privateHome = true;
//     return trellis::test::RunGuiTests(argc, argv, options);
//   }
//
// A failed wx assertion fails the running test instead of opening a dialog; a wxApp instance exists
// (without a main loop) for as long as the tests run; the toolkit's log goes to a capturing target, so
// that no logged error becomes a modal box.

#include <functional>

class wxString;

namespace trellis {
namespace test {

struct GuiTestOptions {
  // HOME, XDG_CONFIG_HOME (HOME/config) and TRELLIS_DATA_DIR (HOME/data) point into a temporary
  // folder for the whole run, removed afterwards: the single-instance lock, the preferences and the
  // debug log stay out of the user's own.
  bool privateHome = false;
  // Receives every line the toolkit logs; without one the lines go to stderr.
  std::function<void(const wxString&)> onLog;
  // Runs once wx is initialised, before the first test (e.g. to install dialog handlers).
  std::function<void()> beforeTests;
};

// Runs the toolkit's events, timers and pending calls for about ms milliseconds, with an event loop
// of its own when none is active.
void PumpEvents(int ms);

// A few rounds of the toolkit's events (the X server's too), pending calls and idle handlers.
void RunIdle();

// Destroys every top-level window and runs the toolkit until all of them are gone.
void DestroyTopLevelWindows();

// Returns RUN_ALL_TESTS()'s result, 2 when wx cannot be initialised.
int RunGuiTests(int argc, char** argv, const GuiTestOptions& options = GuiTestOptions());

}  // namespace test
}  // namespace trellis

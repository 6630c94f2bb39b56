#pragma once
// What a keyboard user meets in a window: the Tab order as GTK moves the focus, and where each
// control sits on the screen. GTK's own focus movement ("move-focus", what Tab and Shift+Tab do) runs
// without a window manager, so no key has to reach an active window.

#include <vector>

class wxRect;
class wxTopLevelWindow;
class wxWindow;

namespace trellis {
namespace test {

// The window of `top` that holds GTK's focus (the control whose widget or inner widget has it), or
// null.
wxWindow* GtkFocusedWindow(wxTopLevelWindow* top);

// Runs the toolkit until every shown control of `top` is on screen with a size (GTK's focus skips
// controls that are not yet) and the Tab order is handed to GTK; false when that does not come
// within a few hundred rounds.
bool WaitUntilDrawn(wxTopLevelWindow* top);

// Moves the focus as Tab (forward) or Shift+Tab does and returns the window that has it then.
wxWindow* PressTab(wxTopLevelWindow* top, bool forward = true);

// Where the window's widget is drawn inside its top-level window, as GTK placed it (wxWidgets
// reports positions of a right-to-left window in its own mirrored coordinates).
wxRect DrawnRect(wxWindow* window);

// The round of windows Tab visits (at most `limit` steps), starting with `from` when it is one of
// them; a step that lands on no window of `top` is a null entry.
std::vector<wxWindow*> TabCycle(wxTopLevelWindow* top, wxWindow* from, int limit = 40);

}  // namespace test
}  // namespace trellis

/*
 * Reads GTK's own focus and geometry behind wx windows, so tests can walk the Tab order as GTK
 * sees it. Each wx window is mapped to its GtkWidget through its handle. Holder maps GTK's focused
 * widget back to the innermost wx window, PressTab emits "move-focus" on the top-level widget and
 * reads the focus back, and TabCycle repeats that until the focus returns to where it started.
 * WaitUntilDrawn should succeed first.
 */
#include "KeyboardWalk.h"

#include "GuiTestMain.h"

#include <wx/gdicmn.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <gtk/gtk.h>

#include <algorithm>

namespace trellis {
namespace test {
namespace {

GtkWidget* Widget(wxWindow* window) { return static_cast<GtkWidget*>(window->GetHandle()); }

// The innermost window whose widget is, or holds, the focused widget.
wxWindow* Holder(wxWindow* window, GtkWidget* focused) {
  // Children are searched before the window itself, so the deepest match wins; top-level children
  // belong to other GTK windows and are skipped.
  for (wxWindow* child : window->GetChildren()) {
    if (child->IsTopLevel()) continue;
    if (wxWindow* found = Holder(child, focused)) return found;
  }
  GtkWidget* widget = Widget(window);
  if (widget && (widget == focused || gtk_widget_is_ancestor(focused, widget))) return window;
  return nullptr;
}

bool AllDrawn(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    // Hidden children are ignored; every shown child must itself be drawn.
    if (child->IsTopLevel() || !child->IsShown()) continue;
    if (!AllDrawn(child)) return false;
  }
  GtkWidget* widget = Widget(window);
  if (!widget || !gtk_widget_is_drawable(widget)) return false;
  GtkAllocation allocation;
  gtk_widget_get_allocation(widget, &allocation);
  // A widget counts as placed only with a width of at least 2 and a height of at least 1.
  return allocation.width > 1 && allocation.height > 0;
}

}  // namespace

// wxWidgets hands GTK the Tab order at idle time, so one round runs in any case.
bool WaitUntilDrawn(wxTopLevelWindow* top) {
  // Each round is RunIdle's five passes, so up to 1500 passes run before giving up.
  for (int round = 0; round < 300; ++round) {
    RunIdle();
    if (AllDrawn(top)) return true;
  }
  return false;
}

wxWindow* GtkFocusedWindow(wxTopLevelWindow* top) {
  GtkWidget* focused = gtk_window_get_focus(GTK_WINDOW(Widget(top)));
  if (!focused) return nullptr;
  wxWindow* holder = Holder(top, focused);
  // Focus resting on the top-level widget itself, or on no wx window inside it, yields null.
  return holder == top ? nullptr : holder;
}

wxWindow* PressTab(wxTopLevelWindow* top, bool forward) {
  // The focus move is read back from GTK afterwards, not predicted.
  g_signal_emit_by_name(Widget(top), "move-focus", forward ? GTK_DIR_TAB_FORWARD : GTK_DIR_TAB_BACKWARD);
  return GtkFocusedWindow(top);
}

wxRect DrawnRect(wxWindow* window) {
  GtkWidget* widget = Widget(window);
  GtkWidget* top = Widget(wxGetTopLevelParent(window));
  int x = 0, y = 0;
  // An empty rect comes back when either widget is missing or GTK cannot translate between them.
  if (!widget || !top || !gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y)) return wxRect();
  GtkAllocation allocation;
  gtk_widget_get_allocation(widget, &allocation);
  return wxRect(x, y, allocation.width, allocation.height);
}

std::vector<wxWindow*> TabCycle(wxTopLevelWindow* top, wxWindow* from, int limit) {
  std::vector<wxWindow*> cycle;
  // The first step starts from wherever the focus is now; if it lands on no window, the cycle is
  // empty.
  wxWindow* first = PressTab(top, true);
  if (!first) return cycle;
  cycle.push_back(first);
  for (int i = 1; i < limit; ++i) {
    wxWindow* now = PressTab(top, true);
    // Stops once the focus comes back to the first window, or after limit steps when it never
    // does.
    if (now == first) break;
    cycle.push_back(now);
  }
  const auto start = std::find(cycle.begin(), cycle.end(), from);
  // Rotation puts from first and keeps the order: a cycle B, C, A with from A becomes A, B, C.
  // When from is absent, the order stays as visited.
  if (start != cycle.end()) std::rotate(cycle.begin(), start, cycle.end());
  return cycle;
}

}  // namespace test
}  // namespace trellis

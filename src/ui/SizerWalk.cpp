/*
 * Finds the sizer that directly holds a given sizer or window, and removes whole sizer rows
 * together with their windows. FindHolder is the shared depth-first search, and the two Find
 * functions only supply the test for a matching item. RemoveSizerGroup finds a group's holder
 * through the parent of the group's first window, so that lookup has to happen before Clear
 * destroys those windows. RemoveRowOfWindowId puts the two together: it finds the row holding the
 * window with an id, then removes that row as a group.
 */
#include "SizerWalk.h"

#include <wx/sizer.h>
#include <wx/window.h>

#include <vector>

namespace ui {
namespace {

// Explicit stack: sizer trees built from untrusted layouts must not exhaust the call stack.
template <typename Match>
wxSizer* FindHolder(wxSizer* root, Match match) {
  if (!root) return nullptr;
  std::vector<wxSizer*> stack{root};
  while (!stack.empty()) {
    wxSizer* sizer = stack.back();
    stack.pop_back();
    const wxSizerItemList& items = sizer->GetChildren();
    for (wxSizerItem* item : items) {
      // A sizer's own items are all tested before any of its child sizers is entered, so the
      // holder nearest the top of a branch wins.
      if (match(item)) return sizer;
    }
    // Pushed in reverse so that child sizers are popped, and searched, in their list order.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      if ((*it)->IsSizer()) stack.push_back((*it)->GetSizer());
    }
  }
  return nullptr;
}

// Direct windows come first, then windows one level down in child sizers; a group holding only
// deeper sizers gives null.
wxWindow* FirstWindowOfGroup(wxSizer* group) {
  for (wxSizerItem* item : group->GetChildren()) {
    if (item->IsWindow()) return item->GetWindow();
  }
  for (wxSizerItem* item : group->GetChildren()) {
    if (!item->IsSizer()) continue;
    for (wxSizerItem* inner : item->GetSizer()->GetChildren()) {
      if (inner->IsWindow()) return inner->GetWindow();
    }
  }
  return nullptr;
}

}  // namespace

wxSizer* FindSizerHoldingSizer(wxSizer* root, wxSizer* target) {
  return FindHolder(root, [target](wxSizerItem* item) {
    return item->IsSizer() && item->GetSizer() == target;
  });
}

wxSizer* FindSizerHoldingWindow(wxSizer* root, wxWindow* window) {
  return FindHolder(root, [window](wxSizerItem* item) {
    return item->IsWindow() && item->GetWindow() == window;
  });
}

bool RemoveSizerGroup(wxSizer*& group) {
  if (!group) return false;
  wxSizer* holder = nullptr;
  // The holder is looked up now because Clear(true) below destroys the very windows that lead to
  // the parent.
  if (wxWindow* window = FirstWindowOfGroup(group)) {
    if (wxWindow* parent = window->GetParent()) {
      holder = FindSizerHoldingSizer(parent->GetSizer(), group);
    }
  }
  // Skipped on an empty group, and then no first window was found either, so holder stays null.
  if (!group->GetChildren().IsEmpty()) group->Clear(true);
  bool result = false;
  if (holder) {
    result = holder->Detach(group);
    // Detaching hands the group back to us; nothing else owns it any more.
    if (result) delete group;
  }
  // The caller's pointer is nulled even when no holder was found or Detach failed; the result is
  // false in those cases.
  group = nullptr;
  return result;
}

bool RemoveRowOfWindowId(wxWindow* parent, int id) {
  if (!parent) return false;
  wxWindow* window = parent->FindWindow(id);
  // A window without a parent has no parent sizer to search.
  if (!window || !window->GetParent()) return false;
  // Searched from the window's own parent, which may lie below `parent`, since FindWindow also
  // looks through descendants.
  wxSizer* row = FindSizerHoldingWindow(window->GetParent()->GetSizer(), window);
  if (!row) return false;
  return RemoveSizerGroup(row);
}

}  // namespace ui

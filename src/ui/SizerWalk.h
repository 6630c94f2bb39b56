#pragma once
// Searches and removals in sizer trees, shared by the main window and the property controls.

class wxSizer;
class wxWindow;

namespace ui {

// Depth-first: the sizer that directly holds `target` as an item, or null.
wxSizer* FindSizerHoldingSizer(wxSizer* root, wxSizer* target);
// Depth-first: the sizer that directly holds `window` as an item, or null.
wxSizer* FindSizerHoldingWindow(wxSizer* root, wxWindow* window);
// Clears the group (destroying its windows), detaches it from its holder and nulls the pointer.
bool RemoveSizerGroup(wxSizer*& group);
// Removes the sizer row that directly holds the window with `id` below `parent`.
bool RemoveRowOfWindowId(wxWindow* parent, int id);

}  // namespace ui

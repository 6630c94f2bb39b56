#pragma once
// Showing an installed file to the user in the desktop's file manager, with a seam for tests.

#include <functional>

class wxString;

namespace ui {

// An existing folder is shown; an existing file is shown selected in its folder; any other path is
// ignored. Asynchronous: the file manager's start is not waited for, and its failure is not the
// caller's.
void RevealInExplorer(const wxString& path);

// Test seam: while set, the handler receives the path instead of the file manager.
using RevealHandler = std::function<void(const wxString& path)>;
void SetRevealHandler(RevealHandler handler);

}  // namespace ui

#pragma once

class wxString;

namespace ui {

// Makes sure `folder` (and, when given, `folder/subfolder`) exists; creates at most the missing parent
// when `createParent` is set, then the folder, then the subfolder, one level each. True when the last
// folder exists and is writable.
bool EnsureFolder(const wxString& folder, bool createParent, const wxString& subfolder);

}  // namespace ui

#pragma once
// Every modal box and file dialog of the program goes through here, so that tests can answer them
// without a dialog ever blocking.

#include <functional>

class wxDialog;
class wxString;
class wxWindow;

namespace ui {

// Shows a message box (wxMessageBox semantics and return value).
int ShowMessageBox(const wxString& message, const wxString& caption, long style,
                   wxWindow* parent = nullptr);

struct FileRequest {
  wxWindow* parent;
  const wxString* message;
  const wxString* defaultFolder;
  const wxString* wildcard;
  long style;
};

// Runs an open-file dialog; true with the chosen path, false when cancelled.
bool ChooseFile(const FileRequest& request, wxString& path);

// Shows a dialog modally and returns its result (wxDialog::ShowModal).
int ShowModalDialog(wxDialog& dialog);

// Test seams: while set, the handler answers instead of a real dialog.
using MessageBoxHandler =
    std::function<int(const wxString& message, const wxString& caption, long style)>;
using FileDialogHandler = std::function<bool(const FileRequest& request, wxString& path)>;
// The modal-dialog handler gets the dialog built and filled but never shown, and returns its result.
using ModalDialogHandler = std::function<int(wxDialog& dialog)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
void SetModalDialogHandler(ModalDialogHandler handler);
void SetFileDialogHandler(FileDialogHandler handler);

}  // namespace ui

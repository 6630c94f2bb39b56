#pragma once
// Every modal box, file dialog and progress dialog of the program goes through here, so that tests
// can answer them without a dialog ever blocking.

#include <functional>

class wxDialog;
class wxProgressDialog;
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

// A cancellable, application-modal progress dialog (wxProgressDialog) that the caller advances while
// it works on the GUI thread; made at the first Update and gone with the object.
class ProgressDialog {
 public:
  explicit ProgressDialog(wxWindow* parent) : m_parent(parent) {}
  ~ProgressDialog();
  ProgressDialog(const ProgressDialog&) = delete;
  ProgressDialog& operator=(const ProgressDialog&) = delete;

  // percent: 0 to 100; false once the user cancelled. Lets the dialog's own events through, so that
  // its Cancel button is heard.
  bool Update(int percent, const wxString& caption, const wxString& message);

 private:
  wxWindow* m_parent;
  wxProgressDialog* m_dialog = nullptr;
  bool m_cancelled = false;
};

// Test seams: while set, the handler answers instead of a real dialog.
using MessageBoxHandler =
    std::function<int(const wxString& message, const wxString& caption, long style)>;
using FileDialogHandler = std::function<bool(const FileRequest& request, wxString& path)>;
// The modal-dialog handler gets the dialog built and filled but never shown, and returns its result.
using ModalDialogHandler = std::function<int(wxDialog& dialog)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
void SetModalDialogHandler(ModalDialogHandler handler);
void SetFileDialogHandler(FileDialogHandler handler);
// The progress handler gets every Update of every progress dialog (the first one is the showing);
// its result false is the user's Cancel.
using ProgressDialogHandler = std::function<bool(int percent, const wxString& message)>;
void SetProgressDialogHandler(ProgressDialogHandler handler);

}  // namespace ui

/*
 * Routes each dialog through a replaceable handler held in a function-local static. While a
 * handler is set it answers; otherwise the real wx dialog runs. Passing an empty function to a
 * setter brings the real dialog back.
 */
#include "DialogSeam.h"

#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>

#include <utility>

namespace ui {
namespace {
// Built on first use, so a handler can be set before any dialog appears.
MessageBoxHandler& MessageHandler() {
  static MessageBoxHandler handler;
  return handler;
}
FileDialogHandler& FileHandler() {
  static FileDialogHandler handler;
  return handler;
}
ModalDialogHandler& ModalHandler() {
  static ModalDialogHandler handler;
  return handler;
}
ProgressDialogHandler& ProgressHandler() {
  static ProgressDialogHandler handler;
  return handler;
}
}  // namespace

int ShowModalDialog(wxDialog& dialog) {
  if (ModalHandler()) return ModalHandler()(dialog);
  return dialog.ShowModal();
}

int ShowMessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent) {
  if (MessageHandler()) return MessageHandler()(message, caption, style);
  return wxMessageBox(message, caption, style, parent);
}

bool ChooseFile(const FileRequest& request, wxString& path) {
  if (FileHandler()) return FileHandler()(request, path);
  // Without a handler the request's three string pointers are dereferenced, so they must not be
  // null.
  wxFileDialog dialog(request.parent, *request.message, *request.defaultFolder, wxString(),
                      *request.wildcard, request.style);
  if (dialog.ShowModal() != wxID_OK) return false;
  path = dialog.GetPath();
  return true;
}

ProgressDialog::~ProgressDialog() {
  if (m_dialog) m_dialog->Destroy();
}

bool ProgressDialog::Update(int percent, const wxString& caption, const wxString& message) {
  // After a cancel, neither the handler nor the dialog is asked again.
  if (m_cancelled) return false;
  // Clamps the value, e.g. 150 to 100 and -5 to 0.
  const int value = percent < 0 ? 0 : percent > 100 ? 100 : percent;
  if (ProgressHandler()) {
    m_cancelled = !ProgressHandler()(value, message);
    return !m_cancelled;
  }
  if (!m_dialog) {
    // Built on the first call, so later captions are not used, and the range is fixed at 100.
    m_dialog = new wxProgressDialog(caption, message, 100, m_parent,
                                    wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_ELAPSED_TIME | wxPD_REMAINING_TIME);
  }
  // At the maximum the dialog would end itself; its owner ends it.
  m_cancelled = !m_dialog->Update(value > 99 ? 99 : value);
  return !m_cancelled;
}

void SetMessageBoxHandler(MessageBoxHandler handler) { MessageHandler() = std::move(handler); }
void SetFileDialogHandler(FileDialogHandler handler) { FileHandler() = std::move(handler); }
void SetModalDialogHandler(ModalDialogHandler handler) { ModalHandler() = std::move(handler); }
void SetProgressDialogHandler(ProgressDialogHandler handler) { ProgressHandler() = std::move(handler); }

}  // namespace ui

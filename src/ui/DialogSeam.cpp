#include "DialogSeam.h"

#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <utility>

namespace ui {
namespace {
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
  wxFileDialog dialog(request.parent, *request.message, *request.defaultFolder, wxString(),
                      *request.wildcard, request.style);
  if (dialog.ShowModal() != wxID_OK) return false;
  path = dialog.GetPath();
  return true;
}

void SetMessageBoxHandler(MessageBoxHandler handler) { MessageHandler() = std::move(handler); }
void SetFileDialogHandler(FileDialogHandler handler) { FileHandler() = std::move(handler); }
void SetModalDialogHandler(ModalDialogHandler handler) { ModalHandler() = std::move(handler); }

}  // namespace ui

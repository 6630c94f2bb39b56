#pragma once
// File drop target for every window of the main window. Only the first dropped file counts: it is
// handed to the callback given at construction; the program passes one that forwards the path to
// MainFrame::OnFileDropped, e.g.
//
//   window->SetDropTarget(new clDropTarget([frame](const wxString& path) {
//     frame->OnFileDropped(path);
//   }));
//
// A target without a callback (no main window to hand the file to) accepts drops and does nothing.
// GTK does not pass a drop on a child window to its parent, so every window needs its own target.

#include <wx/dnd.h>

#include <functional>

class clDropTarget : public wxFileDropTarget {
 public:
  using FileCallback = std::function<void(const wxString& path)>;

  explicit clDropTarget(FileCallback onFile = FileCallback());

  // Lets pending events run, then hands the first name to the callback. Always true.
  bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& filenames) override;

 private:
  FileCallback m_onFile;
};

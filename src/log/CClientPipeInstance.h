#pragma once
// File target of the debug log: appends one text per call to the file at its path.

#include <wx/string.h>

class CClientPipeInstance {
 public:
  CClientPipeInstance() = default;
  virtual ~CClientPipeInstance();

  // A null path leaves the target unchanged; any other text, the empty one included, becomes the path.
  void SetPath(const wxChar* path);
  const wxString& GetPath() const { return m_path; }

  // False when the text is empty or the path is empty; characters the locale cannot represent are
  // written as "?". A file that cannot be opened loses the text and still counts as written.
  bool WriteText(const wxString& text);

 private:
  wxString m_path;
};

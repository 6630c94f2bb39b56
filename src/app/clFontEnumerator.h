#pragma once
// Collects every installed face name; the main window picks its face from this list.

#include <wx/arrstr.h>
#include <wx/fontenum.h>

class clFontEnumerator : public wxFontEnumerator {
 public:
  bool OnFacename(const wxString& facename) override;
  const wxArrayString& GetFacenames() const { return m_facenames; }

 private:
  wxArrayString m_facenames;
};

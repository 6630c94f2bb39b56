#include "clFontEnumerator.h"

bool clFontEnumerator::OnFacename(const wxString& facename) {
  m_facenames.Add(facename);
  // Always go on: the face we look for may come last.
  return true;
}

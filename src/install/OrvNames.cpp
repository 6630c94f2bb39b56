#include "OrvNames.h"

#include <wx/datetime.h>

namespace {

wxString SlashesToUnderscores(wxString text) {
  text.Replace(wxS("/"), wxS("_"));
  return text;
}

}  // namespace

wxString OrvTimeStamp(const wxDateTime& time) {
  const wxDateTime::Tm tm = time.GetTm(wxDateTime::Local);
  return wxString::Format(L"_%02d%02d%02d_%02d%02d%02d", tm.mday, static_cast<int>(tm.mon) + 1,
                          tm.year % 100, tm.hour, tm.min, tm.sec);
}

wxString OrvBaseName(const wxString& printerShortName, const wxString& resolutionText,
                     const wxString& mediaName, const wxString& timeStamp) {
  wxString resolution = SlashesToUnderscores(resolutionText);
  resolution.Replace(wxS(" "), wxString());
  resolution.Replace(wxS("dpi"), wxString());
  return SlashesToUnderscores(printerShortName) + wxS("_") + resolution + wxS("_") +
         SlashesToUnderscores(mediaName) + timeStamp;
}

wxString OrvPrinterFolderName(const wxString& printerName) {
  const wxString name = SlashesToUnderscores(printerName);
  if (name.empty() || name == wxS(".") || name == wxS("..")) return wxString();
  return name;
}

/*
 * Builds the names an install gives its files from the printer, resolution, medium and local time.
 * The server's texts pass through ServerNamePart, so their control characters and slashes become
 * underscores, while the media name only has its slashes turned.
 */
#include "OrvNames.h"

#include "ControlChars.h"

#include <wx/datetime.h>

#include <string>

namespace {

wxString SlashesToUnderscores(wxString text) {
  text.Replace(wxS("/"), wxS("_"));
  return text;
}

// A server's text as part of a file name: no control character reaches the file system.
wxString ServerNamePart(const wxString& text) {
  // The text goes through UTF-8 so that the replacement works on bytes, and it is decoded back
  // from that same encoding.
  const wxScopedCharBuffer utf8 = text.utf8_str();
  const std::string replaced = text::ReplaceControlCharacters(std::string(utf8.data(), utf8.length()));
  return SlashesToUnderscores(wxString::FromUTF8(replaced.data(), replaced.size()));
}

}  // namespace

wxString OrvTimeStamp(const wxDateTime& time) {
  const wxDateTime::Tm tm = time.GetTm(wxDateTime::Local);
  // Tm counts months from zero, hence the + 1, and the year keeps two digits: month index 2 prints
  // 03 and year 2024 prints 24.
  return wxString::Format(L"_%02d%02d%02d_%02d%02d%02d", tm.mday, static_cast<int>(tm.mon) + 1,
                          tm.year % 100, tm.hour, tm.min, tm.sec);
}

wxString OrvBaseName(const wxString& printerShortName, const wxString& resolutionText,
                     const wxString& mediaName, const wxString& timeStamp) {
  wxString resolution = ServerNamePart(resolutionText);
  resolution.Replace(wxS(" "), wxString());
  resolution.Replace(wxS("dpi"), wxString());
  return ServerNamePart(printerShortName) + wxS("_") + resolution + wxS("_") +
         SlashesToUnderscores(mediaName) + timeStamp;
}

wxString OrvPrinterFolderName(const wxString& printerName) {
  const wxString name = ServerNamePart(printerName);
  // Checked after the replacement: "." would name the same folder, ".." the parent, and an empty
  // name the parent itself.
  if (name.empty() || name == wxS(".") || name == wxS("..")) return wxString();
  return name;
}

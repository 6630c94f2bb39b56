#include "IccChooser.h"

#include "DialogSeam.h"
#include "IccProfile.h"
#include "Translate.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/string.h>
#include <wx/strconv.h>

#include <string>

namespace {

void Refuse(const wxString& caption, const wxString& reason) {
  ui::ShowMessageBox(reason + wxS("\n") + Translate(wxS("Please select an ICC RGB profile.")),
                     caption, wxOK | wxICON_ERROR, nullptr);
}

// The local code page may not be the encoding the file system names files in (a C or Latin-1 locale
// with UTF-8 names): then its bytes name no file and a valid profile would be refused. The file
// system's own encoding of the same path gets a second chance.
int ReadIccInfo(const wxString& path, uint32_t& colorSpace, uint32_t& deviceClass) {
  const std::string narrow = ToNarrowPath(path);
  int result = GetIccInfo(narrow.c_str(), colorSpace, deviceClass);
  if (result != kIccCannotOpen) return result;
  wxCharBuffer fileName = path.fn_str();
  if (fileName.data() == nullptr || fileName.length() == 0) return result;
  if (std::string(fileName.data(), fileName.length()) == narrow) return result;
  return GetIccInfo(fileName.data(), colorSpace, deviceClass);
}

}  // namespace

wxString ValidateIccProfile(const wxString& path, bool rgbRequired) {
  if (path.empty()) return path;
  uint32_t colorSpace = 0;
  uint32_t deviceClass = 0;
  if (ReadIccInfo(path, colorSpace, deviceClass) != kIccOk) {
    Refuse(Translate(wxS("Wrong file type")),
           Translate(wxS("The file you have selected is not an ICC profile.")));
    return wxString();
  }
  if (rgbRequired && colorSpace != kIccColorSpaceRgb) {
    Refuse(Translate(wxS("Wrong kind of ICC file")),
           Translate(wxS("The ICC profile you have selected does not contain a RGB colorspace.")));
    return wxString();
  }
  return path;
}

wxString ChooseIccProfile(wxWindow* parent, bool rgbRequired, const wxString& paperProfilesFolder,
                          const wxString& currentProfileText) {
  // GTK's file chooser opens a folder, not a file: a current profile makes its folder the start.
  wxString start = paperProfilesFolder;
  if (!currentProfileText.empty() && wxFileName::FileExists(currentProfileText))
    start = wxFileName(currentProfileText).GetPath();

  const wxString message = Translate(wxS("Choose a RGB ICC profile"));
  const wxString wildcard = Translate(wxS("ICC files")) + wxS(" (*.icc *.icm)|*.icc;*.icm");
  ui::FileRequest request{parent, &message, &start, &wildcard, wxFD_OPEN};
  wxString chosen;
  if (!ui::ChooseFile(request, chosen)) return wxString();
  return ValidateIccProfile(chosen, rgbRequired);
}

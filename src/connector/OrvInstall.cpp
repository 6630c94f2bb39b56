// Install: the profile link for the chosen printing condition, written by the profile-link library
// and placed with a copy of the profile in the server's paper-profile folder, on this computer or
// sent to a remote server. Every failure leaves nothing half-written behind.

#include "clPropertyConnector.h"

#include "ComGUIManager.h"
#include "CreateOrv.h"
#include "DialogSeam.h"
#include "InstallFiles.h"
#include "OrvNames.h"
#include "Reveal.h"
#include "Folders.h"
#include "Translate.h"
#include "platform.h"

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include <memory>

namespace {

const char kKeyPaperProfiles[] = "System/Folders/PaperProfiles";
const char kKeyManufacturerId[] = "Output/Prn/Info/Manufacturer/ManufacturerID";
const char kKeyManufacturerName[] = "Output/Prn/Info/Manufacturer/ManufacturerName";
constexpr int kSystemObject = 0;
constexpr int kCapabilityObject = 5;

wxString Tr(const char* english) { return Translate(wxString::FromUTF8(english)); }

wxString Separator() { return wxString(static_cast<wxChar>(platform::PathSeparator())); }

// A folder path without separators at its end; the root stays itself.
wxString WithoutTrailingSeparators(wxString path) {
  while (path.length() > 1 && wxFileName::IsPathSeparator(path.Last())) path.RemoveLast();
  return path;
}

}  // namespace

int clPropertyConnector::CreateAndInstallORV() {
  const wxString caption = Tr("Trellis");
  const wxString log = wxS("clPropertyConnector::CreateAndInstallORV(): ");

  if (m_mediaName.empty()) {
    ui::ShowMessageBox(Tr("Media name is empty."), caption, wxOK | wxICON_EXCLAMATION, m_pParentWindow);
    return kErrorMediaNameEmpty;
  }
  if (m_iccProfilePath.empty() || !wxFileName::FileExists(m_iccProfilePath)) {
    Log(wxString::Format(wxS("File %s is not accessible."), m_iccProfilePath));
    ui::ShowMessageBox(Tr("ICC Profile is not accessible"), caption, wxOK | wxICON_EXCLAMATION,
                       m_pParentWindow);
    return kErrorProfileMissing;
  }

  // Names from the server are data: none of them may lead out of the paper-profile folder.
  const wxString printerFolder = OrvPrinterFolderName(m_printerName);
  if (printerFolder.empty()) {
    Log(log + wxString::Format(wxS("printer name '%s' cannot name a folder"), m_printerName));
    return kErrorUnsafePrinterName;
  }

  const wxString paperProfiles =
      WithoutTrailingSeparators(TicketString(kSystemObject, 0, kKeyPaperProfiles, wxString()));
  // An empty or relative folder would put the files wherever the program happens to run, or make
  // folders at the file-system root.
  if (paperProfiles.empty() || !wxFileName(paperProfiles).IsAbsolute()) {
    Log(log + wxString::Format(wxS("Cannot create destination folders in '%s'"), paperProfiles));
    return kErrorDestinationFolder;
  }
  wxString folder = (paperProfiles == Separator() ? wxString() : paperProfiles) + Separator() + wxS("My Profiles");
  if (m_serverIsLocal) folder += Separator() + printerFolder;

  const wxString stamp = OrvTimeStamp(wxDateTime::Now());
  const wxString base = OrvBaseName(m_printerShortName, m_resolutionText, m_mediaName, stamp);
  const wxString orvPath = folder + Separator() + base + wxS(".orv");
  const wxString iccCopyPath = folder + Separator() + base + wxS(".icc");

  // The file for a remote server is written in a folder only this user can enter, and removed with
  // it on every path.
  std::unique_ptr<PrivateTempFolder> temporary;
  wxString temporaryName;
  if (!m_serverIsLocal) {
    temporary = std::make_unique<PrivateTempFolder>(wxS("ORV") + stamp + wxS("_"));
    if (!temporary->IsOk()) {
      Log(log + wxS("Cannot create a private temporary folder"));
      return kErrorTemporaryFolder;
    }
    temporaryName = temporary->GetPath() + Separator() + base + wxS(".orv");
  }

  if (m_halftoneVersions.empty()) {
    Log(log + wxString::Format(wxS("printer %d reports no halftone version"), m_printerId));
    return kErrorNoHalftoneVersion;
  }
  OrvRequest request;
  request.printerId = m_printerId;
  request.printerName = m_printerName;
  request.manufacturerId = TicketInt(kCapabilityObject, m_printerId, kKeyManufacturerId, 0);
  request.manufacturerName = TicketString(kCapabilityObject, m_printerId, kKeyManufacturerName, wxString());
  request.iccFileName = wxFileName(iccCopyPath).GetFullName();
  request.mediaTypeId = m_resolvedMediaTypeId;
  request.mediaTypeName = m_mediaTypeName;
  request.mediaName = m_mediaName;
  request.resolutionX = static_cast<int32_t>(m_resolutionX);
  request.resolutionY = static_cast<int32_t>(m_resolutionY);
  request.inkValue = m_inkValue;
  request.inkName = m_inkName;
  request.printModeValue = m_printModeValue;
  request.printModeName = m_printModeName;
  request.printDirectionValue = m_printDirectionValue;
  request.halftoneVersion = m_halftoneVersions.front();
  request.donorId = m_donorId;
  request.uniqueId = m_uniqueId;

  if (m_serverIsLocal && !ui::EnsureFolder(folder, true, wxString())) {
    Log(log + wxString::Format(wxS("Cannot create destination folders in '%s'"), folder));
    return kErrorDestinationFolder;
  }

  const wxString library = m_programFolder + wxS("ORV.dll");
  if (!wxFileName::FileExists(library)) {
    Log(log + wxString::Format(wxS("ORV.dll not found in '%s'"), library));
    ui::ShowMessageBox(Tr("File was not found:") + wxS(" '") + library + wxS("'"), caption,
                       wxOK | wxICON_ERROR, m_pParentWindow);
    return kErrorOrvLibraryMissing;
  }

  // Two installs in one second share their names. The second ORV overwrites the first; an earlier
  // profile copy of that name stays only when it is the same profile, or the link would name the
  // wrong one.
  const bool copyExists = m_serverIsLocal && wxFileName::FileExists(iccCopyPath);
  if (copyExists && !SameFileContents(m_iccProfilePath, iccCopyPath)) {
    Log(log + wxString::Format(wxS("'%s' exists with other contents"), iccCopyPath));
    return kErrorProfileCopyDiffers;
  }

  const wxString destination = m_serverIsLocal ? orvPath : temporaryName;
  const bool orvExisted = m_serverIsLocal && wxFileName::Exists(orvPath);
  std::string loadError;
  const int created = CreateORV(std::string(library.utf8_str()), std::string(destination.utf8_str()),
                                request, &loadError);
  if (created != 0) {
    Log(log + wxString::Format(wxS("CreateORV returned error %d"), created));
    if (!loadError.empty()) Log(log + wxString::FromUTF8(loadError));
    if (m_serverIsLocal && !orvExisted) RemoveFileQuietly(orvPath);
    return created;
  }

  if (m_serverIsLocal) {
    // The link is kept here, so it must be on disk before success is reported.
    if (!SyncFile(orvPath)) {
      Log(log + wxString::Format(wxS("Cannot flush '%s' to disk"), orvPath));
      if (!orvExisted) RemoveFileQuietly(orvPath);
      return kErrorNotFlushed;
    }
    if (!copyExists && !CopyFileAtomically(m_iccProfilePath, iccCopyPath)) {
      Log(log + wxString::Format(wxS("Cannot copy '%s' to '%s'"), m_iccProfilePath, iccCopyPath));
      if (!orvExisted) RemoveFileQuietly(orvPath);
      return kErrorProfileCopy;
    }
    ui::RevealInExplorer(orvPath);
    return 0;
  }

  ComGUIManager* manager = GetTicketSource();
  if (!manager) return ComGUIManager::kErrorSlot;
  // Both files are sent; the first failure is the outcome, so that a profile that arrives never
  // hides a link that did not.
  int result = 0;
  const struct {
    const wxString* local;
    const wxString* remote;
  } transfers[] = {{&temporaryName, &orvPath}, {&m_iccProfilePath, &iccCopyPath}};
  for (const auto& t : transfers) {
    const int sent = manager->SendTextPair(*t.local, *t.remote, false);
    if (sent != 0) {
      Log(log + wxString::Format(wxS("SendTextPair('%s') returned error %d"), *t.remote, sent));
      if (result == 0) result = sent;
    }
  }
  return result;
}

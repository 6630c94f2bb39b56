#include "OrvInstaller.h"

#include "CLogger.h"
#include "CapabilityModel.h"
#include "ComGUIManager.h"
#include "CreateOrv.h"
#include "Folders.h"
#include "InstallFiles.h"
#include "OrvNames.h"
#include "platform.h"

#include <wx/datetime.h>
#include <wx/filename.h>

#include <memory>

namespace {

wxString Separator() { return wxString(static_cast<wxChar>(platform::PathSeparator())); }

// A folder path without separators at its end; the root stays itself.
wxString WithoutTrailingSeparators(wxString path) {
  while (path.length() > 1 && wxFileName::IsPathSeparator(path.Last())) path.RemoveLast();
  return path;
}

}  // namespace

InstallResult InstallOrv(const InstallCondition& c, const InstallTarget& target,
                         capability::CapabilityModel& model, const wxDateTime& now) {
  const wxString log = wxS("clPropertyConnector::CreateAndInstallORV(): ");
  auto Log = [&target](const wxString& message) {
    if (target.logger) target.logger->Log(message);
  };
  InstallResult result;
  auto Fail = [&result](int code) {
    result.code = code;
    return result;
  };

  if (c.mediaName.empty()) return Fail(kInstallMediaNameEmpty);
  if (c.iccProfilePath.empty() || !wxFileName::FileExists(c.iccProfilePath)) {
    Log(wxString::Format(wxS("File %s is not accessible."), c.iccProfilePath));
    return Fail(kInstallProfileMissing);
  }

  // Names from the server are data: none of them may lead out of the paper-profile folder.
  const wxString printerFolder = OrvPrinterFolderName(c.printerName);
  if (printerFolder.empty()) {
    Log(log + wxString::Format(wxS("printer name '%s' cannot name a folder"), c.printerName));
    return Fail(kInstallUnsafePrinterName);
  }

  const wxString paperProfiles = WithoutTrailingSeparators(model.PaperProfilesFolder());
  // An empty or relative folder would put the files wherever the program happens to run, or make
  // folders at the file-system root.
  if (paperProfiles.empty() || !wxFileName(paperProfiles).IsAbsolute()) {
    Log(log + wxString::Format(wxS("Cannot create destination folders in '%s'"), paperProfiles));
    return Fail(kInstallDestinationFolder);
  }
  wxString folder = (paperProfiles == Separator() ? wxString() : paperProfiles) + Separator() + wxS("My Profiles");
  if (target.serverIsLocal) folder += Separator() + printerFolder;

  const wxString stamp = OrvTimeStamp(now);
  const wxString base = OrvBaseName(c.printerShortName, c.resolutionText, c.mediaName, stamp);
  const wxString orvPath = folder + Separator() + base + wxS(".orv");
  const wxString iccCopyPath = folder + Separator() + base + wxS(".icc");
  result.orvPath = orvPath;
  result.iccCopyPath = iccCopyPath;

  // The file for a remote server is written in a folder only this user can enter, and removed with
  // it on every path.
  std::unique_ptr<PrivateTempFolder> temporary;
  wxString temporaryName;
  if (!target.serverIsLocal) {
    temporary = std::make_unique<PrivateTempFolder>(wxS("ORV") + stamp + wxS("_"));
    if (!temporary->IsOk()) {
      Log(log + wxS("Cannot create a private temporary folder"));
      return Fail(kInstallTemporaryFolder);
    }
    temporaryName = temporary->GetPath() + Separator() + base + wxS(".orv");
  }

  if (c.halftoneVersions.empty()) {
    Log(log + wxString::Format(wxS("printer %d reports no halftone version"), c.printerId));
    return Fail(kInstallNoHalftoneVersion);
  }
  OrvRequest request;
  request.printerId = c.printerId;
  request.printerName = c.printerName;
  request.manufacturerId = model.ManufacturerId(c.printerId);
  request.manufacturerName = model.ManufacturerName(c.printerId);
  request.iccFileName = wxFileName(iccCopyPath).GetFullName();
  request.mediaTypeId = c.mediaTypeId;
  request.mediaTypeName = c.mediaTypeName;
  request.mediaName = c.mediaName;
  request.resolutionX = static_cast<int32_t>(c.resolutionX);
  request.resolutionY = static_cast<int32_t>(c.resolutionY);
  request.inkValue = c.inkValue;
  request.inkName = c.inkName;
  request.printModeValue = c.printModeValue;
  request.printModeName = c.printModeName;
  request.printDirectionValue = c.printDirectionValue;
  request.halftoneVersion = c.halftoneVersions.front();
  request.donorId = c.donorId;
  request.uniqueId = c.uniqueId;

  if (target.serverIsLocal && !ui::EnsureFolder(folder, true, wxString())) {
    Log(log + wxString::Format(wxS("Cannot create destination folders in '%s'"), folder));
    return Fail(kInstallDestinationFolder);
  }

  const wxString library = target.programFolder + wxS("ORV.dll");
  if (!wxFileName::FileExists(library)) {
    Log(log + wxString::Format(wxS("ORV.dll not found in '%s'"), library));
    result.libraryPath = library;
    return Fail(kInstallOrvLibraryMissing);
  }

  // Two installs in one second share their names. The second ORV overwrites the first; an earlier
  // profile copy of that name stays only when it is the same profile, or the link would name the
  // wrong one.
  const bool copyExists = target.serverIsLocal && wxFileName::FileExists(iccCopyPath);
  if (copyExists && !SameFileContents(c.iccProfilePath, iccCopyPath)) {
    Log(log + wxString::Format(wxS("'%s' exists with other contents"), iccCopyPath));
    return Fail(kInstallProfileCopyDiffers);
  }

  const wxString destination = target.serverIsLocal ? orvPath : temporaryName;
  const bool orvExisted = target.serverIsLocal && wxFileName::Exists(orvPath);
  std::string loadError;
  const int created = CreateORV(std::string(library.utf8_str()), std::string(destination.utf8_str()),
                                request, &loadError);
  if (created != 0) {
    Log(log + wxString::Format(wxS("CreateORV returned error %d"), created));
    if (!loadError.empty()) Log(log + wxString::FromUTF8(loadError));
    if (target.serverIsLocal && !orvExisted) RemoveFileQuietly(orvPath);
    return Fail(created);
  }

  if (target.serverIsLocal) {
    // The link is kept here, so it must be on disk before success is reported.
    if (!SyncFile(orvPath)) {
      Log(log + wxString::Format(wxS("Cannot flush '%s' to disk"), orvPath));
      if (!orvExisted) RemoveFileQuietly(orvPath);
      return Fail(kInstallNotFlushed);
    }
    if (!copyExists && !CopyFileAtomically(c.iccProfilePath, iccCopyPath)) {
      Log(log + wxString::Format(wxS("Cannot copy '%s' to '%s'"), c.iccProfilePath, iccCopyPath));
      if (!orvExisted) RemoveFileQuietly(orvPath);
      return Fail(kInstallProfileCopy);
    }
    return Fail(0);
  }

  if (!target.session) return Fail(ComGUIManager::kErrorSlot);
  // Both files are sent; the first failure is the outcome, so that a profile that arrives never
  // hides a link that did not.
  int code = 0;
  const struct {
    const wxString* local;
    const wxString* remote;
  } transfers[] = {{&temporaryName, &orvPath}, {&c.iccProfilePath, &iccCopyPath}};
  for (const auto& t : transfers) {
    const int sent = target.session->SendTextPair(*t.local, *t.remote, false);
    if (sent != 0) {
      Log(log + wxString::Format(wxS("SendTextPair('%s') returned error %d"), *t.remote, sent));
      if (code == 0) code = sent;
    }
  }
  return Fail(code);
}

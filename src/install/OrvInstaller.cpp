#include "OrvInstaller.h"

#include "CLogger.h"
#include "CapabilityModel.h"
#include "ComGUIManager.h"
#include "CreateOrv.h"
#include "Folders.h"
#include "ControlChars.h"
#include "InstallFiles.h"
#include "LocalPaths.h"
#include "OrvNames.h"
#include "SafeFile.h"
#include "platform.h"

#include <wx/datetime.h>
#include <wx/filename.h>

#include <climits>
#include <initializer_list>
#include <memory>
#include <string>

namespace {

wxString Separator() { return wxString(static_cast<wxChar>(platform::PathSeparator())); }

bool IsSeparator(wxUniChar c) { return c == wxS('/') || c == wxS('\\'); }

// A folder path without separators at its end; the root stays itself.
wxString WithoutTrailingSeparators(wxString path) {
  while (path.length() > 1 && IsSeparator(path.Last())) path.RemoveLast();
  return path;
}

std::string Utf8(const wxString& text) {
  const wxScopedCharBuffer bytes = text.utf8_str();
  return std::string(bytes.data(), bytes.length());
}

bool HasControls(const wxString& text) { return text::HasControlCharacters(Utf8(text)); }

// A remote server names its folders in its own style: backslashes when its folder is written with
// them ("C:\Server\PaperProfiles"), slashes otherwise. Relative folders are its own to resolve.
wxUniChar ServerSeparator(const wxString& folder) {
  return folder.Find(wxS('\\')) != wxNOT_FOUND && folder.Find(wxS('/')) == wxNOT_FOUND ? wxS('\\') : wxS('/');
}

// A path on a remote server fits the transfer's field (1023 bytes of UTF-8) and a file-system
// component (NAME_MAX bytes) in every part.
bool FitsServer(const wxString& path) {
  const std::string bytes = Utf8(path);
  if (bytes.size() > 1023) return false;
  size_t start = 0;
  while (start <= bytes.size()) {
    size_t end = bytes.find_first_of("/\\", start);
    if (end == std::string::npos) end = bytes.size();
    if (end - start > NAME_MAX) return false;
    start = end + 1;
  }
  return true;
}

// Which local path does not fit, as an install result; 0 when all do.
int FitLocal(std::initializer_list<const wxString*> paths) {
  for (const wxString* path : paths) {
    switch (FitLocalPath(*path)) {
      case PathFit::kFits: break;
      case PathFit::kTooLong: return ComGUIManager::kErrorPathTooLong;
      case PathFit::kNotRepresentable: return kInstallNameNotRepresentable;
    }
  }
  return 0;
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
  // The user's own texts are refused, not changed: the medium would carry another name than typed.
  // A control character in a path would name another file, or cut it at a NUL.
  if (HasControls(c.mediaName)) {
    Log(log + wxS("the media name holds a control character"));
    return Fail(ComGUIManager::kErrorControlCharacter);
  }
  if (HasControls(c.iccProfilePath)) {
    Log(log + wxS("the ICC profile path holds a control character"));
    return Fail(ComGUIManager::kErrorControlCharacter);
  }
  if (c.iccProfilePath.empty() || !wxFileName::FileExists(c.iccProfilePath)) {
    Log(wxString::Format(wxS("File %s is not accessible."), c.iccProfilePath));
    return Fail(kInstallProfileMissing);
  }

  // Names from the server are data: none of them may lead out of the paper-profile folder, and
  // their control characters are replaced (OrvNames) since the user cannot change them.
  const wxString printerFolder = OrvPrinterFolderName(c.printerName);
  if (printerFolder.empty()) {
    Log(log + wxString::Format(wxS("printer name '%s' cannot name a folder"),
                               wxString::FromUTF8(text::EscapeForDisplay(Utf8(c.printerName)))));
    return Fail(kInstallUnsafePrinterName);
  }

  const wxString serverFolder = model.PaperProfilesFolder();
  // The folder is a place, not a name: changing a character in it would put the files elsewhere.
  if (HasControls(serverFolder)) {
    Log(log + wxS("the paper-profile folder holds a control character"));
    return Fail(ComGUIManager::kErrorControlCharacter);
  }
  const wxString paperProfiles = WithoutTrailingSeparators(serverFolder);
  // Locally, an empty or relative folder would put the files wherever the program happens to run,
  // or make folders at the file-system root. A remote server resolves its own folder.
  if (paperProfiles.empty() || (target.serverIsLocal && !wxFileName(paperProfiles).IsAbsolute())) {
    Log(log + wxString::Format(wxS("Cannot create destination folders in '%s'"), paperProfiles));
    return Fail(kInstallDestinationFolder);
  }
  const wxString separator = target.serverIsLocal ? Separator() : wxString(ServerSeparator(paperProfiles));
  wxString folder = (paperProfiles.length() == 1 && IsSeparator(paperProfiles[0]) ? wxString() : paperProfiles) +
                    separator + wxS("My Profiles");
  if (target.serverIsLocal) folder += separator + printerFolder;

  const wxString stamp = OrvTimeStamp(now);
  wxString base = OrvBaseName(c.printerShortName, c.resolutionText, c.mediaName, stamp);
  // On a server that separates with backslashes, one in a name would make a folder of its own.
  if (separator == wxS("\\")) base.Replace(wxS("\\"), wxS("_"));
  const wxString orvPath = folder + separator + base + wxS(".orv");
  const wxString iccCopyPath = folder + separator + base + wxS(".icc");
  result.orvPath = orvPath;
  result.iccCopyPath = iccCopyPath;

  // Paths are refused whole, never cut: a cut name would lose its suffix or its time stamp.
  if (target.serverIsLocal) {
    if (const int refused = FitLocal({&orvPath, &iccCopyPath})) {
      Log(log + wxString::Format(wxS("'%s' does not fit the file system (%d)"), orvPath, refused));
      return Fail(refused);
    }
  } else {
    if (!FitsServer(orvPath) || !FitsServer(iccCopyPath)) {
      Log(log + wxString::Format(wxS("'%s' does not fit a path on the server"), orvPath));
      return Fail(ComGUIManager::kErrorPathTooLong);
    }
    if (const int refused = FitLocal({&c.iccProfilePath})) return Fail(refused);
    if (Utf8(c.iccProfilePath).size() > 1023 || FileSystemName(c.iccProfilePath).size() > 1023) {
      return Fail(ComGUIManager::kErrorPathTooLong);
    }
  }

  // The file for a remote server is written in a folder only this user can enter, and removed with
  // it on every path. Its name is fixed and short: the server learns the real one.
  std::unique_ptr<PrivateTempFolder> temporary;
  wxString temporaryName;
  if (!target.serverIsLocal) {
    temporary = std::make_unique<PrivateTempFolder>(wxS("ORV") + stamp + wxS("_"));
    if (!temporary->IsOk()) {
      Log(log + wxS("Cannot create a private temporary folder"));
      return Fail(kInstallTemporaryFolder);
    }
    temporaryName = temporary->GetPath() + Separator() + wxS("link.orv");
    if (const int refused = FitLocal({&temporaryName})) return Fail(refused);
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
  request.iccFileName = base + wxS(".icc");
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

  // Two installs in one second share their names. The second ORV replaces the first; an earlier
  // profile copy of that name stays only when it is the same profile, or the link would name the
  // wrong one.
  const bool copyExists = target.serverIsLocal && wxFileName::FileExists(iccCopyPath);
  if (copyExists && !SameFileContents(c.iccProfilePath, iccCopyPath)) {
    Log(log + wxString::Format(wxS("'%s' exists with other contents"), iccCopyPath));
    return Fail(kInstallProfileCopyDiffers);
  }

  // Locally the library writes under a temporary name beside the link, renamed over it only once
  // everything else succeeded: a failure never touches an ORV of the same name.
  wxString destination = temporaryName;
  if (target.serverIsLocal) {
    const std::string folderBytes = FileSystemName(folder) + "/";
    RemoveStaleTemporaries(folderBytes, "orv", kStaleTemporarySeconds);
    RemoveStaleTemporaries(folderBytes, "icc", kStaleTemporarySeconds);
    destination = CreateTemporaryIn(folder, "orv");
    if (destination.empty()) {
      Log(log + wxString::Format(wxS("Cannot create a file in '%s'"), folder));
      return Fail(kInstallDestinationFolder);
    }
  }
  std::string loadError;
  const int created = CreateORV(FileSystemName(library), FileSystemName(destination), request, &loadError);
  if (created != 0) {
    Log(log + wxString::Format(wxS("CreateORV returned error %d"), created));
    if (!loadError.empty()) Log(log + wxString::FromUTF8(loadError));
    if (target.serverIsLocal) RemoveFileQuietly(destination);
    return Fail(created);
  }

  if (target.serverIsLocal) {
    // The link is kept here, so it must be on disk before success is reported; its profile is in
    // place before it, so that no reader finds a link without its profile.
    if (!SyncFile(destination)) {
      Log(log + wxString::Format(wxS("Cannot flush '%s' to disk"), destination));
      RemoveFileQuietly(destination);
      return Fail(kInstallNotFlushed);
    }
    if (!copyExists && !CopyFileAtomically(c.iccProfilePath, iccCopyPath)) {
      Log(log + wxString::Format(wxS("Cannot copy '%s' to '%s'"), c.iccProfilePath, iccCopyPath));
      RemoveFileQuietly(destination);
      return Fail(kInstallProfileCopy);
    }
    if (!RenameIntoPlace(destination, orvPath)) {
      Log(log + wxString::Format(wxS("Cannot rename '%s' to '%s'"), destination, orvPath));
      RemoveFileQuietly(destination);
      if (!copyExists) RemoveFileQuietly(iccCopyPath);
      return Fail(kInstallNotFlushed);
    }
    return Fail(0);
  }

  if (!target.session) return Fail(ComGUIManager::kErrorSlot);
  // The profile goes first and the link last: a server never holds a link whose profile it lacks.
  // Where the library sends both as one transfer, the server stores both or neither, and every piece
  // goes out without waiting for the one before. Else they go one after the other, nothing after a
  // failure, and a failed link leaves the profile there (that transfer has no way to take it back).
  struct ProgressScope {
    ComGUIManager* session;
    ~ProgressScope() { session->SetTransferProgress({}); }
  } progressScope{target.session};
  target.session->SetTransferProgress(target.progress);
  if (target.session->CanSendFiles()) {
    const int sent = target.session->SendFiles({{c.iccProfilePath, iccCopyPath}, {temporaryName, orvPath}});
    if (sent != 0) {
      Log(log + wxString::Format(wxS("SendFiles('%s', '%s') returned error %d"), iccCopyPath, orvPath, sent));
      return Fail(sent);
    }
    return Fail(0);
  }
  const struct {
    const wxString* local;
    const wxString* remote;
  } transfers[] = {{&c.iccProfilePath, &iccCopyPath}, {&temporaryName, &orvPath}};
  for (const auto& t : transfers) {
    const int sent = target.session->SendTextPair(*t.local, *t.remote, false);
    if (sent != 0) {
      Log(log + wxString::Format(wxS("SendTextPair('%s') returned error %d"), *t.remote, sent));
      return Fail(sent);
    }
  }
  return Fail(0);
}

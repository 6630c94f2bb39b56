#pragma once
// One Install without any window: the profile link for a printing condition, written by the
// profile-link library and placed with a copy of the profile in the server's paper-profile folder,
// on this computer or sent to a remote server. The caller tells the user; the result says what to
// tell. A local failure leaves nothing behind. Remotely the profile goes first and the link last:
// sent as one transfer where the server library can (both stored or neither, in one round trip),
// else one after the other, where a failed link leaves the profile copy on the server.

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <vector>

class CLogger;
class ComGUIManager;
class wxDateTime;

namespace capability {
class CapabilityModel;
}

// Results beside 0 and the profile-link library's and the transfer's own codes.
enum InstallError : int {
  kInstallMediaNameEmpty = -20,
  kInstallProfileMissing = -21,
  kInstallDestinationFolder = -22,   // missing, relative, not creatable or not writable
  kInstallUnsafePrinterName = -23,   // the printer name cannot name a folder
  kInstallProfileCopy = -24,         // the profile could not be copied beside the link
  kInstallOrvLibraryMissing = -25,
  kInstallProfileCopyDiffers = -26,  // a copy of that name holds another profile
  kInstallTemporaryFolder = -27,     // no private folder for the file sent to a remote server
  kInstallNoHalftoneVersion = -28,   // the printer reports no halftone version
  kInstallNotFlushed = -29,          // the new link could not be flushed to disk or put in place
  kInstallNameNotRepresentable = -36,  // a local path the file-name encoding cannot name
};
// Beside these: ComGUIManager::kErrorPathTooLong (-2016) for a path that does not fit the file
// system or the transfer, kErrorControlCharacter (-2017) for a control character in the media name,
// the profile's path or the server's paper-profile folder. Both are refused before anything is
// written.

// The chosen printing condition, as the lists hold it once the media identity is resolved.
struct InstallCondition {
  int printerId = -1;
  wxString printerName;
  wxString printerShortName;
  std::vector<int> halftoneVersions;
  int inkValue = -1;
  wxString inkName;
  int mediaTypeId = -1;  // the resolved id the link carries
  wxString mediaTypeName;
  wxString donorId;
  wxString uniqueId;
  wxString mediaName;
  double resolutionX = -1.0;
  double resolutionY = -1.0;
  wxString resolutionText;
  int printModeValue = -1;
  wxString printModeName;
  int printDirectionValue = -1;
  wxString iccProfilePath;
};

struct InstallTarget {
  wxString programFolder;  // with its trailing separator; ORV.dll is looked for there
  bool serverIsLocal = true;
  ComGUIManager* session = nullptr;  // for a remote server's transfers
  CLogger* logger = nullptr;
  // A remote server's transfers report here: bytes the server has taken of the total. Returning
  // false cancels the install; the server library then removes what was sent, and the result is
  // its cancel code (-114 with the stand-in).
  std::function<bool(uint64_t done, uint64_t total)> progress;
};

struct InstallResult {
  int code = 0;
  // Where the link and the profile copy went (on the server, for a remote one); set once the
  // names are known.
  wxString orvPath;
  wxString iccCopyPath;
  // The library path looked for, when it was missing.
  wxString libraryPath;
};

// The install sequence; `now` names the files. Reads the paper-profile folder and the manufacturer
// through `model`, logs what fails through target.logger as the window always has.
InstallResult InstallOrv(const InstallCondition& condition, const InstallTarget& target,
                         capability::CapabilityModel& model, const wxDateTime& now);

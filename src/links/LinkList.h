#pragma once
// The links a server holds: each ORV file of its "My Profiles" folder paired with its profile copy
// by base name, read through the profile-link library, and judged by today's printing-condition
// lists. No windows: the links window and trellis-cli both list through here.

#include "Chromaticity.h"
#include "ProfileFacts.h"

#include <string>
#include <vector>

class OrvLibrary;

namespace capability {
class CapabilityModel;
}

namespace links {

class LinkFolderSource;

enum class LinkState {
  kInUse,              // the server offers its whole printing condition today
  kNotOffered,         // its printer, ink, media type, resolution, print mode or direction is gone
  kProfileMissing,     // the link without its profile copy
  kProfileWithoutLink, // a profile copy without its link
  kUnreadable,         // the library does not read the link (damaged, cut, foreign)
};

// "in use", "no longer offered", "profile missing", "profile without link", "unreadable link".
const char* StateName(LinkState state);

// Result of a listing when the profile-link library has no reader (OrvLibrary's kOrvReaderMissing).
constexpr int kLinksNoReader = -34;

// The largest file read: the library's own ORV limit is far below, and no profile copy is larger.
constexpr uint64_t kMaxLinkFileBytes = 64ull * 1024 * 1024;

struct Link {
  std::string name;       // folder path of the pair without extension, e.g. "Jet/J_720x720_M_051217_143005"
  std::string folder;     // the printer's sub-folder; empty for a remote install
  std::string orvPath;    // relative paths; empty when that file is missing
  std::string iccPath;
  std::string installTime;  // "2017-12-05 14:30:05" from the name's stamp; empty without one
  LinkState state = LinkState::kInUse;
  int readResult = 0;     // the library's result on the link
  int notOfferedLevel = 0;  // the first capability level not in today's lists; 0 when all are
  int printerId = -1;
  // Names as today's lists give them, else as the link holds them; UTF-8.
  std::string printer, ink, mediaType, mediaName, resolution, printMode, printDirection;
  IccFacts facts;
  Chromaticity chromaticity;
};

class LinkLister {
 public:
  LinkLister(LinkFolderSource& folder, const OrvLibrary& library, capability::CapabilityModel& model)
      : m_folder(folder), m_library(library), m_model(model) {}

  // Every link, sorted by name; with `printer` only that printer's (by its name, or its folder for
  // a profile without link). 0, a LinkFolderResult or kLinksNoReader.
  int List(std::vector<Link>& links, const std::string* printer = nullptr);

  // Removes the link's files, the link first, so that an interrupted removal shows as a profile
  // without link. 0 or the first failure.
  int Remove(const Link& link);

 private:
  LinkFolderSource& m_folder;
  const OrvLibrary& m_library;
  capability::CapabilityModel& m_model;
};

// The server's "My Profiles" folder as an install on this computer writes into it, in file-system
// bytes; empty when the server names no paper-profile folder or one the file system cannot name.
std::string LocalProfilesFolder(capability::CapabilityModel& model);

// A text of a link's parameter block (the locale's narrow encoding) as UTF-8.
std::string LinkTextToUtf8(const std::string& narrow);

// "_DDMMYY_HHMMSS" at the end of a base name as "20YY-MM-DD hh:mm:ss"; empty when there is none.
std::string StampTime(const std::string& baseName);

}  // namespace links

#pragma once
// What is told about a profile file: the window's verdict on it (the same header test the profile
// field applies) and the facts lcms2 reads from it. trellis-cli's check and the link views share it.

#include <string>

namespace links {

enum class IccVerdict { kAccepted, kWrongFileType, kWrongKind };

// The window's message-box caption for a refusal, or "accepted".
const char* VerdictText(IccVerdict verdict);

struct IccFacts {
  IccVerdict verdict = IccVerdict::kWrongFileType;
  bool read = false;          // lcms2 opened the profile; the fields below are set
  std::string description;    // the profile description (English, as lcms2 gives it), UTF-8
  std::string deviceClass;    // four-character signature, e.g. "mntr"
  std::string colorSpace;     // e.g. "RGB "
  std::string version;        // major.minor, and .bugfix when not 0: "2.1", "4.3", "2.0.2"
  std::string creator;        // four-character signature; empty when zero
  std::string date;           // "YYYY-MM-DD hh:mm:ss"; empty when the header holds none
};

// `path` in file-system bytes.
IccFacts ReadIccFacts(const std::string& path);
// The same from a whole profile's bytes (a profile copy read from a server's folder).
IccFacts ReadIccFactsFromMemory(const std::string& bytes);

}  // namespace links

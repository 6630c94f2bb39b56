/*
 * Decides whether an uploaded ORV file is accepted. The bytes are decoded by a profile-link
 * library that is loaded once per process from beside the executable or from the installed library
 * folder. The printer id the file links is then checked against the type-5 objects of the
 * description. The report tells either the decoded printing condition or why the file was refused.
 * IsOrvPath separately tests a stored name for the extension.
 */
#include "OrvCheck.h"

#include "Description.h"
#include "OrvInterface.h"
#include "OrvLibrary.h"
#include "OrvParameterBlock.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <mutex>

namespace emu {
namespace {

constexpr int32_t kCapabilityObject = 5;

// Returns the folder of the running executable, read through /proc/self/exe; readlink adds no
// terminating NUL, so only n bytes are used. "/opt/emu/bin/emu" gives "/opt/emu/bin", and "." is
// returned when the link cannot be read.
std::string OwnFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  const std::string self(path, static_cast<size_t>(n));
  return self.substr(0, self.rfind('/'));
}

// The program's profile-link library reads the files, so that its format has one decoder: beside
// the emulator in a build, in the program folder of the installed packages.
const OrvLibrary& Library() {
  // call_once makes the first caller load the library and any concurrent callers wait for it. A
  // failed load is not tried again. The candidates are tried in order, and the first readable one
  // that loads is kept.
  static OrvLibrary library;
  static std::once_flag once;
  std::call_once(once, [] {
    const std::string folder = OwnFolder();
    for (const std::string& candidate : {folder + "/" ORV_LIBRARY_NAME, folder + "/../lib/trellis/" ORV_LIBRARY_NAME}) {
      if (access(candidate.c_str(), R_OK) == 0 && library.Load(candidate) == OrvLibrary::Loaded) return;
    }
  });
  return library;
}

// Turns a nonzero read result into the text of the report; codes it does not know get a generic
// text.
const char* ReadResultText(int result) {
  switch (result) {
    case kOrvReadNotOrv: return "not an ORV file";
    case kOrvReadTruncated: return "truncated";
    case kOrvReadDamaged: return "damaged (hash mismatch)";
    case kOrvReadMalformed: return "malformed field";
    case kOrvReadBadVersion: return "unknown format version";
    case kOrvReadTooLarge: return "too large";
    case kOrvReaderMissing: return "not readable here (no profile-link library with a reader)";
    default: return "unknown result";
  }
}

}  // namespace

bool IsOrvPath(const std::string& name) {
  // A name shorter than four characters cannot hold ".orv"; the last four are lower-cased, so
  // "A.ORV" matches.
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == ".orv";
}

// A read result of 0 means the file decoded. Acceptance then also requires the linked printer id
// to be an object of the description, the block's first printer id to equal it, and a printer name
// to be present.
bool CheckOrvFile(const std::string& bytes, const Description& description, std::string& report) {
  OrvParameterBlock b;
  int32_t printerId = 0;
  const int result = Library().ReadFile(bytes, b, printerId);
  if (result != 0) {
    report = ReadResultText(result);
    return false;
  }
  // Type 5 is the printer capability object, the type GenerateLargeDescription writes for each
  // printer.
  const std::vector<int32_t> printers = description.ObjectIds(kCapabilityObject);
  if (std::find(printers.begin(), printers.end(), printerId) == printers.end() || b.printerIds.empty() ||
      b.printerIds.front() != printerId || b.printerNames.empty()) {
    report = "links printer " + std::to_string(printerId) + ", which this server does not have";
    return false;
  }
  // On acceptance the report carries the decoded printer, ink, media, resolution, print mode,
  // direction and ICC profile name.
  report = "printer " + std::to_string(printerId) + " '" + b.printerNames.front() + "', ink " +
           std::to_string(b.inkValue) + " '" + b.inkName + "', media type " +
           std::to_string(b.mediaTypeId) + " '" + b.mediaTypeName + "', medium '" +
           b.mediaName + "', " + std::to_string(b.resolutionX) + "x" +
           std::to_string(b.resolutionY) + " dpi, print mode " + std::to_string(b.printModeValue) + " '" +
           b.printModeName + "', direction " + std::to_string(b.printDirection) +
           ", profile '" + b.iccFileName + "'";
  return true;
}

}  // namespace emu

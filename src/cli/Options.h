#pragma once
// The command line of trellis-cli: the command, its options and its operands, read without
// touching anything else. A password is never taken from here.

#include <map>
#include <string>
#include <vector>

namespace cli {

// Exit statuses, documented in the README and in --help.
enum ExitStatus : int {
  kExitOk = 0,
  kExitDiscoveryFailed = 1,  // discover: the reply port is in use or the request could not be sent
  kExitUsage = 2,            // wrong command line, unreadable batch file, no password to be had
  kExitConnection = 3,       // the server library is missing, the server does not answer, login refused
  kExitNotAdmitted = 4,      // a name the lists do not admit (the admitted ones are named)
  kExitProfileRefused = 5,   // check or install: a file the window would refuse
  kExitInstallFailed = 6,    // install: the install sequence returned an error code
  kExitBatchPartial = 7,     // install --batch: at least one record failed; the others are installed
  kExitCannotList = 8,       // links, show, remove: this server cannot list its profile links
  kExitLinkNotFound = 9,     // show, remove: no such link, or a link file that cannot be read
  kExitRemoveFailed = 10,    // remove: a file could not be removed
  kExitNoLinkReader = 11,    // links, show, remove: the profile-link library is missing or cannot read links
  kExitFileNotWritten = 12,  // --svg: the diagram could not be written
};

struct Options {
  std::string command;
  // Options given, by name without the dashes; flags hold "".
  std::map<std::string, std::string> values;
  std::vector<std::string> operands;
  bool Has(const std::string& name) const { return values.count(name) != 0; }
  std::string Get(const std::string& name, const std::string& fallback = std::string()) const;
};

// Parses argv (after the program name). false with `error` set for an unknown option, a missing
// value, a value holding a control character, or a password option.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);

// The usage text of --help.
const char* UsageText();

}  // namespace cli

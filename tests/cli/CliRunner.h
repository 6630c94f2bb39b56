#pragma once
// Runs build/bin/trellis-cli as a child process with the arguments and environment a test gives,
// and collects its exit status, standard output and standard error.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct CliRun {
  int status = -1;  // exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
  // Lines of standard error.
  std::vector<std::string> ErrorLines() const;
};

struct CliEnvironment {
  std::string dataFolder;  // TRELLIS_DATA_DIR, holding KOV/KOV Harbour/Log
  std::vector<std::pair<std::string, std::string>> extra;  // set in the child
  bool withPassword = true;                                 // TRELLIS_PASSWORD=qorbe unless given in extra
};

// `whileRunning` (optional) is called with the child's pid once it has started.
CliRun RunCli(const std::vector<std::string>& args, const CliEnvironment& environment,
              const std::function<void(pid_t)>& whileRunning = nullptr);

// A data folder with the log folders in place; the log file's path.
std::string PrepareDataFolder(const std::string& folder);

/*
 * Builds the data folder the session tests log into, once per process, and returns the log path.
 */
#include "session_fixture.h"

#include <cstdlib>

namespace sessiontest {

std::string PrepareLogFolder() {
  static std::string logFile;
  // Only the first call creates folders and sets the variable; later calls return the cached path.
  if (logFile.empty()) {
    static TempFolder data("session-data");
    const std::string folder = data.Path() + "/KOV/KOV Harbour/Log";
    std::system(("mkdir -p '" + folder + "' '" + data.Path() + "/KOV/KOV Harbour/Temp'").c_str());
    setenv("TRELLIS_DATA_DIR", data.Path().c_str(), 1);
    logFile = folder + "/Trellis.log";
  }
  return logFile;
}

}  // namespace sessiontest

#include "session_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sessiontest {

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string PrepareLogFolder() {
  static std::string logFile;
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

#include "session_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sessiontest {

TempFolder::TempFolder() {
  char pattern[] = "/tmp/trellis-session-XXXXXX";
  path_ = mkdtemp(pattern) ? pattern : "";
}

TempFolder::~TempFolder() {
  if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
}

int ClosedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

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
    static TempFolder data;
    const std::string folder = data.Path() + "/KOV/KOV Harbour/Log";
    std::system(("mkdir -p '" + folder + "' '" + data.Path() + "/KOV/KOV Harbour/Temp'").c_str());
    setenv("TRELLIS_DATA_DIR", data.Path().c_str(), 1);
    logFile = folder + "/Trellis.log";
  }
  return logFile;
}

}  // namespace sessiontest

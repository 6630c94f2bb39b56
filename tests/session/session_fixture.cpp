#include "session_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

bool Emulator::Start(const std::string& descriptionPath, const std::string& rootFolder) {
  Stop();
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  const std::string program = std::string(TRELLIS_BIN_DIR) + "/trellis-emulator";
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], 1);
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, 2);
    // Nothing of the test process may stay open in the server: a pipe held there would keep a
    // waiting reader (such as a death test's parent) from ever seeing its end.
    close_range(3, ~0U, 0);
    execl(program.c_str(), program.c_str(), "--description", descriptionPath.c_str(), "--root",
          rootFolder.c_str(), "--port", "0", "--bind", "127.0.0.1", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  if (pid_ < 0) {
    close(out[0]);
    return false;
  }
  std::string text;
  char buffer[256];
  // At most ten seconds for the start-up line.
  for (int waited = 0; waited < 100 && text.find('\n') == std::string::npos; ++waited) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  if (std::sscanf(text.c_str(), "listening on %d", &port_) != 1 || port_ <= 0) {
    Kill();
    return false;
  }
  return true;
}

void Emulator::End(int sig) {
  if (pid_ <= 0) return;
  kill(pid_, sig);
  int status;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

void Emulator::Stop() { End(SIGTERM); }
void Emulator::Kill() { End(SIGKILL); }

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

#include "TempFolder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace trellis {
namespace test {
namespace {

void Run(const std::vector<const char*>& argv) {
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[0], const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  if (pid > 0) waitpid(pid, nullptr, 0);
}

}  // namespace

TempFolder::TempFolder(const std::string& tag) {
  std::string pattern = "/tmp/trellis-" + tag + "-XXXXXX";
  if (!mkdtemp(&pattern[0])) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = pattern;
}

TempFolder::~TempFolder() { RemoveTree(path_); }

void RemoveTree(const std::string& path) {
  if (path.empty() || path == "/") return;
  Run({"chmod", "-R", "u+rwx", "--", path.c_str(), nullptr});
  Run({"rm", "-rf", "--", path.c_str(), nullptr});
}

}  // namespace test
}  // namespace trellis

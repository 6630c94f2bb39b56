#pragma once
// Shared helpers of the XML tests: temporary folders, whole-file reads, tree walks.

#include "KovXmlNode.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace xmltest {

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/trellis-xml-XXXXXX";
    if (mkdtemp(pattern)) path_ = pattern;
  }
  ~TempFolder() {
    if (path_.empty()) return;
    std::string cmd = "chmod -R u+rwx '" + path_ + "' && rm -rf '" + path_ + "'";
    if (system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << path_;
  }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline wxString W(const char* utf8) { return wxString::FromUTF8(utf8); }
inline std::string U(const wxString& text) { return text.utf8_string(); }

inline std::vector<const KovXmlNode*> Children(const KovXmlNode* node) {
  std::vector<const KovXmlNode*> list;
  for (const KovXmlNode* c = node->GetChildren(); c; c = c->GetNext()) list.push_back(c);
  return list;
}

// Runs the body as an unprivileged user when we are root, so that folder permissions apply.
// Returns the body's result.
inline bool RunUnprivileged(const std::function<bool()>& body) {
  if (geteuid() != 0) return body();
  pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs the body on a thread with a small stack, where unbounded recursion over a deep tree would
// crash. Returns the body's result.
inline bool RunOnSmallStack(const std::function<bool()>& body, size_t stackBytes = 256 * 1024) {
  struct Call {
    const std::function<bool()>* body;
    bool result;
  } call{&body, false};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stackBytes);
  pthread_t thread;
  auto run = [](void* data) -> void* {
    Call* c = static_cast<Call*>(data);
    c->result = (*c->body)();
    return nullptr;
  };
  if (pthread_create(&thread, &attr, run, &call) != 0) return false;
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  return call.result;
}

}  // namespace xmltest

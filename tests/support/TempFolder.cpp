/*
 * Creates and removes scratch folders and reads and writes whole files for tests. TempFolder makes
 * a unique folder with mkdtemp and hands it to RemoveTree when destroyed. RemoveTree runs chmod
 * and rm directly through fork and exec. FilesBelow walks a folder with lstat and ReadFile into a
 * map sorted by relative path.
 */
#include "TempFolder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace trellis {
namespace test {
namespace {

void Run(const std::vector<const char*>& argv) {
  const pid_t pid = fork();
  if (pid == 0) {
    // argv must end with nullptr; a child whose exec fails exits with 127, and the parent ignores
    // that status and a failed fork.
    execvp(argv[0], const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  if (pid > 0) waitpid(pid, nullptr, 0);
}

}  // namespace

TempFolder::TempFolder(const std::string& tag) {
  // mkdtemp replaces the six Xs in place, so tag "log" yields /tmp/trellis-log- followed by six
  // generated characters.
  std::string pattern = "/tmp/trellis-" + tag + "-XXXXXX";
  if (!mkdtemp(&pattern[0])) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = pattern;
}

TempFolder::~TempFolder() { RemoveTree(path_); }

void RemoveTree(const std::string& path) {
  // An empty path and the root itself are never removed.
  if (path.empty() || path == "/") return;
  // "--" keeps a path that begins with '-' from being read as an option.
  Run({"chmod", "-R", "u+rwx", "--", path.c_str(), nullptr});
  Run({"rm", "-rf", "--", path.c_str(), nullptr});
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::error_code ignored;
  // Errors here are ignored; a folder that could not be made shows up as the write failure below.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

namespace {

void CollectFiles(const std::string& root, const std::string& relative,
                  std::map<std::string, std::string>& out) {
  DIR* dir = opendir((root + relative).c_str());
  if (!dir) return;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // Keys start with "/" because the top call passes an empty relative path.
    const std::string path = relative + "/" + name;
    struct stat st {};
    // lstat does not follow links, so a link to a folder is not descended into; entries that
    // cannot be examined are skipped.
    if (lstat((root + path).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      CollectFiles(root, path, out);
    } else {
      out[path] = ReadFile(root + path);
    }
  }
  closedir(dir);
}

}  // namespace

std::map<std::string, std::string> FilesBelow(const std::string& root) {
  std::map<std::string, std::string> out;
  CollectFiles(root, "", out);
  return out;
}

}  // namespace test
}  // namespace trellis

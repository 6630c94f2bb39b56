#pragma once
// A fresh folder under /tmp for one test, removed with everything in it when the object goes.
//
//   trellis::test::TempFolder temp("log");   // /tmp/trellis-log-XXXXXX
//   WriteSomething(temp.File("a.xml"));
//
// Removal first gives the owner back every permission inside, so tests that take rights away from
// files or folders leave nothing behind.

#include <map>
#include <string>

namespace trellis {
namespace test {

class TempFolder {
 public:
  // Throws std::runtime_error when no folder can be made.
  explicit TempFolder(const std::string& tag = "test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  // Path + "/" + relative.
  std::string File(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

// chmod -R u+rwx, then rm -rf, without a shell, so that no quoting can go wrong.
void RemoveTree(const std::string& path);

// The whole file as bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Replaces the file with the bytes, creating the folders above it; throws std::runtime_error on failure.
void WriteFile(const std::string& path, const std::string& bytes);
// Every file below a folder with its bytes, keyed by its path relative to the folder ("/a/b.icc");
// symbolic links are not followed. Empty when the folder cannot be read.
std::map<std::string, std::string> FilesBelow(const std::string& root);

}  // namespace test
}  // namespace trellis

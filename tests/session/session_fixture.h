#pragma once
// Shared pieces of the session tests and benchmark: a temporary folder, a closed loopback port, and
// the debug log in a temporary data folder.

#include <string>

namespace sessiontest {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A loopback port with nothing listening on it.
int ClosedPort();

void WriteFile(const std::string& path, const std::string& text);
std::string ReadFile(const std::string& path);

// Points TRELLIS_DATA_DIR at a fresh folder holding KOV/KOV Harbour/Log/ once per process; returns the
// log file that a CLogger initialised with the name "Trellis" writes.
std::string PrepareLogFolder();

}  // namespace sessiontest

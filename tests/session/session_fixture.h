#pragma once
// Shared pieces of the session tests: a temporary folder, the emulator process on a loopback port,
// and the debug log in a temporary data folder.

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

// The real emulator (bin/trellis-emulator) serving a description on 127.0.0.1, on a free port.
class Emulator {
 public:
  Emulator() = default;
  ~Emulator() { Stop(); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // False when the process did not report its port within a few seconds.
  bool Start(const std::string& descriptionPath, const std::string& rootFolder);
  // SIGTERM and wait; Kill: SIGKILL and wait, as a crash would.
  void Stop();
  void Kill();
  int Port() const { return port_; }
  bool Running() const { return pid_ > 0; }

 private:
  void End(int signal);
  int pid_ = -1;
  int port_ = 0;
};

// A loopback port with nothing listening on it.
int ClosedPort();

void WriteFile(const std::string& path, const std::string& text);
std::string ReadFile(const std::string& path);

// Points TRELLIS_DATA_DIR at a fresh folder holding KOV/KOV Harbour/Log/ once per process; returns the
// log file that a CLogger initialised with the name "Trellis" writes.
std::string PrepareLogFolder();

}  // namespace sessiontest

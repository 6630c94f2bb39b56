#pragma once
// Runs the colour-server emulator (trellis-emulator) as a child process for a test.
//
//   trellis::test::EmulatorProcess emu;
//   emu.SetDescriptionXml("<emulator-description>...</emulator-description>");
//   ASSERT_TRUE(emu.Start()) << emu.Error();
//   ... log in to 127.0.0.1:emu.Port() as admin / qorbe ...
//   emu.Stop();   // also done by the destructor
//
// Start() writes the description to a private temporary folder, creates the server's root folder
// there (unless SetRoot named one), starts the emulator on a free loopback port and waits until it
// prints "listening on PORT". The emulator's stderr goes to a file in that folder (StderrText()).

#include <sys/types.h>

#include <string>
#include <vector>

namespace trellis {
namespace test {

class EmulatorProcess {
 public:
  EmulatorProcess();
  ~EmulatorProcess();
  EmulatorProcess(const EmulatorProcess&) = delete;
  EmulatorProcess& operator=(const EmulatorProcess&) = delete;

  // The description: inline XML, or a file (e.g. TRELLIS_SOURCE_DIR "/data/sample-server.xml").
  void SetDescriptionXml(const std::string& xml);
  void SetDescriptionFile(const std::string& path);
  // The server's own folder; by default "root" inside the private temporary folder.
  void SetRoot(const std::string& path);
  // "corvo" (default) or "vq".
  void SetKind(const std::string& kind);
  // Further options, e.g. {"--idle-timeout-ms", "500"} or {"--discovery"}.
  void AddArguments(const std::vector<std::string>& args);
  // Runs the emulator through `ip netns exec NAME`; it then listens inside that namespace.
  void SetNetworkNamespace(const std::string& name);

  // Starts and waits (at most timeoutMs) for "listening on PORT". False with Error() on failure.
  bool Start(int timeoutMs = 10000);
  // SIGTERM, then waits; SIGKILL after timeoutMs. Returns the wait status (-1 when not running).
  // The default leaves room for a sanitizer's checks at exit on a loaded machine.
  int Stop(int timeoutMs = 15000);
  // SIGKILL at once, as a crash would end it, and reaps the process.
  void Kill();
  // SIGSTOP: the server keeps its connections and its port but answers nothing until Resume
  // (SIGCONT). Stop resumes it first, so a test that fails while it is suspended leaves nothing behind.
  void Suspend();
  void Resume();
  bool Running() const { return pid_ > 0; }

  int Port() const { return port_; }
  pid_t Pid() const { return pid_; }
  const std::string& Root() const { return root_; }
  const std::string& TempFolder() const { return temp_; }
  const std::string& Error() const { return error_; }
  std::string StderrText() const;
  // Requests the server has answered so far (it reports them on SIGUSR1); -1 when it does not say
  // so within two seconds.
  long AnsweredRequests();
  // The same report whole: requests answered, round trips (requests that reached a connection when
  // the server owed it nothing) and reply bytes sent; -1 where it does not say.
  struct Counts {
    long requests = -1;
    long roundTrips = -1;
    long bytesSent = -1;
  };
  Counts ServerCounts();

  // Full path of the emulator executable and of the ComGUI.Dll built beside it.
  static std::string EmulatorPath();
  static std::string ComGuiPath();

 private:
  std::string descriptionXml_;
  std::string descriptionFile_;
  std::string root_;
  std::string kind_ = "corvo";
  std::string netns_;
  std::vector<std::string> extra_;
  std::string temp_;
  std::string error_;
  pid_t pid_ = -1;
  int port_ = 0;
  int reports_ = 0;
  bool suspended_ = false;
};

}  // namespace test
}  // namespace trellis

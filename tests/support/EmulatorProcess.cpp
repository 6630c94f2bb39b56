/*
 * Runs the emulator as a child process for a test and reads what it reports. The setters only
 * record the description, root, kind, network namespace and extra arguments; Start turns them into
 * a command line, writes an inline description into a private temporary folder when no file was
 * given, forks and execs, sends the child's stderr to emulator.log in that folder and reads its
 * stdout until the "listening on" line gives the port. ServerCounts signals the running child for
 * a report and parses it from that log. Stop or Kill end the child, and the destructor stops it
 * before deleting the folder.
 */
#include "EmulatorProcess.h"

#include "TempFolder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace trellis {
namespace test {
namespace {

// Steady clock, so deadlines are not moved by changes to the wall clock.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Waits for the child, at most timeoutMs; true when it has been reaped.
bool WaitExit(pid_t pid, int timeoutMs, int& status) {
  // Polls every 10 ms with WNOHANG; a waitpid error other than EINTR (ECHILD when the child is
  // already reaped, for example) also ends the wait, so callers never loop on a pid that cannot be
  // waited for.
  int64_t end = NowMs() + timeoutMs;
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) return true;
    if (NowMs() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

EmulatorProcess::EmulatorProcess() {
  // mkdtemp replaces the XXXXXX in place; on failure temp_ stays empty and Start refuses with "no
  // temporary folder".
  char templ[] = "/tmp/trellis-emutest-XXXXXX";
  if (mkdtemp(templ)) temp_ = templ;
}

EmulatorProcess::~EmulatorProcess() {
  // Stop first, so the folder holding the log and the description is removed only after the child
  // has ended.
  Stop();
  RemoveTree(temp_);
}

void EmulatorProcess::SetDescriptionXml(const std::string& xml) {
  // A description is either inline text or a file, never both: each setter clears the other, so
  // the last call wins.
  descriptionXml_ = xml;
  descriptionFile_.clear();
}

void EmulatorProcess::SetDescriptionFile(const std::string& path) {
  descriptionFile_ = path;
  descriptionXml_.clear();
}

void EmulatorProcess::SetRoot(const std::string& path) { root_ = path; }
void EmulatorProcess::SetKind(const std::string& kind) { kind_ = kind; }
void EmulatorProcess::SetNetworkNamespace(const std::string& name) { netns_ = name; }

void EmulatorProcess::AddArguments(const std::vector<std::string>& args) {
  // Repeated calls accumulate; Start places these after its own arguments.
  extra_.insert(extra_.end(), args.begin(), args.end());
}

// TRELLIS_EMULATOR_DIR runs the tests against another build of the emulator (a sanitizer build).
std::string EmulatorProcess::EmulatorPath() {
  const char* dir = std::getenv("TRELLIS_EMULATOR_DIR");
  return std::string(dir && *dir ? dir : TRELLIS_BIN_DIR) + "/trellis-emulator";
}
std::string EmulatorProcess::ComGuiPath() { return std::string(TRELLIS_BIN_DIR) + "/ComGUI.Dll"; }

std::string EmulatorProcess::StderrText() const {
  // Reads the whole log on every call; a missing log gives an empty string.
  std::ifstream in(temp_ + "/emulator.log");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool EmulatorProcess::Start(int timeoutMs) {
  error_.clear();
  if (pid_ > 0) {
    error_ = "already running";
    return false;
  }
  if (temp_.empty()) {
    error_ = "no temporary folder";
    return false;
  }
  std::string description = descriptionFile_;
  // With no file set, the inline text is written out, even when it is empty.
  if (description.empty()) {
    description = temp_ + "/description.xml";
    std::ofstream out(description, std::ios::binary);
    out << descriptionXml_;
    if (!out.good()) {
      error_ = "cannot write " + description;
      return false;
    }
  }
  // The default root is stored in root_, so a second Start reuses it.
  if (root_.empty()) root_ = temp_ + "/root";

  std::vector<std::string> args;
  // With a namespace set, the emulator runs under "ip netns exec", and execvp finds ip through
  // PATH.
  if (!netns_.empty()) args = {"ip", "netns", "exec", netns_};
  // Port 0 leaves the choice to the emulator; the real port is read back from its stdout below.
  std::vector<std::string> own = {EmulatorPath(), "--description", description, "--root", root_,
                                  "--kind", kind_, "--port", "0"};
  args.insert(args.end(), own.begin(), own.end());
  args.insert(args.end(), extra_.begin(), extra_.end());

  int out[2];
  // Close-on-exec keeps both pipe ends out of the exec'd program except the copy dup2 makes as
  // stdout, which does not inherit the flag.
  if (pipe2(out, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return false;
  }
  std::string logPath = temp_ + "/emulator.log";
  pid_t pid = fork();
  if (pid < 0) {
    close(out[0]);
    close(out[1]);
    error_ = "fork failed";
    return false;
  }
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    // Opened for append, so stderr of an earlier run in the same folder stays in front of the new
    // output.
    int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (log >= 0) dup2(log, STDERR_FILENO);
    std::vector<char*> argv;
    // execvp needs writable char pointers; args lives in the child's copy of this frame until exec
    // replaces it.
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // _exit skips the exit handlers and buffered output the forked child shares with the test
    // process.
    _exit(127);
  }
  // Closing the parent's write end makes read return 0 once the child exits, which ends the loop
  // with "emulator ended before listening".
  close(out[1]);
  pid_ = pid;
  reports_ = 0;

  std::string seen;
  int64_t end = NowMs() + timeoutMs;
  while (port_ == 0) {
    int left = static_cast<int>(end - NowMs());
    if (left <= 0) {
      error_ = "no \"listening on\" line in time";
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check at the top.
    if (poll(&p, 1, left) <= 0) continue;
    char buf[256];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) {
      error_ = "emulator ended before listening";
      break;
    }
    seen.append(buf, static_cast<size_t>(n));
    size_t at = seen.find("listening on ");
    // Waits for the newline so a number split across reads is not parsed early; 13 is the length
    // of "listening on ", so "listening on 41234\n" gives 41234.
    if (at != std::string::npos && seen.find('\n', at) != std::string::npos) {
      port_ = std::atoi(seen.c_str() + at + 13);
    }
  }
  close(out[0]);
  // atoi gives 0 for text that is not a number, which fails here like a missing line; the log is
  // appended to the error.
  if (port_ <= 0) {
    port_ = 0;
    Kill();
    error_ += ": " + StderrText();
    return false;
  }
  return true;
}

int EmulatorProcess::Stop(int timeoutMs) {
  if (pid_ <= 0) return -1;
  int status = -1;
  // SIGCONT only to a suspended server, and before SIGTERM: sent to a server that is already
  // exiting it can discard the SIGSTOP a leak checker's tracer uses to halt the process at exit,
  // and the tracer then waits for that stop for ever.
  if (suspended_) kill(pid_, SIGCONT);
  suspended_ = false;
  // SIGTERM first; only a child still alive after timeoutMs gets SIGKILL and a further 5 s wait.
  // The raw waitpid status is returned, -1 when nothing was running.
  kill(pid_, SIGTERM);
  if (!WaitExit(pid_, timeoutMs, status)) {
    kill(pid_, SIGKILL);
    WaitExit(pid_, 5000, status);
  }
  pid_ = -1;
  port_ = 0;
  return status;
}

void EmulatorProcess::Kill() {
  if (pid_ <= 0) return;
  int status = 0;
  kill(pid_, SIGKILL);
  WaitExit(pid_, 5000, status);
  pid_ = -1;
  port_ = 0;
  suspended_ = false;
}

EmulatorProcess::Counts EmulatorProcess::ServerCounts() {
  Counts counts;
  if (pid_ <= 0) return counts;
  const std::string marker = "requests answered: ";
  kill(pid_, SIGUSR1);
  // reports_ numbers the reports asked for since Start, so an earlier report already in the log is
  // not read again as the answer.
  ++reports_;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // Polls the log every 2 ms for up to 2 s; on timeout, or with no child, the counts come back as
  // default-constructed.
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string log = StderrText();
    // The report asked for now is the reports_-th one in the log.
    int seen = 0;
    for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) {
      if (++seen != reports_) continue;
      const size_t end = log.find('\n', at);
      const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
      // Parses the number right after the marker; a field absent from the line keeps its prior
      // value.
      counts.requests = std::strtol(line.c_str() + marker.size(), nullptr, 10);
      for (const auto& field : {std::make_pair(std::string("round trips: "), &counts.roundTrips),
                                std::make_pair(std::string("bytes sent: "), &counts.bytesSent)}) {
        const size_t f = line.find(field.first);
        if (f != std::string::npos) *field.second = std::strtol(line.c_str() + f + field.first.size(), nullptr, 10);
      }
      return counts;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return counts;
}

// Each call sends one more report request and so advances reports_.
long EmulatorProcess::AnsweredRequests() { return ServerCounts().requests; }

void EmulatorProcess::Suspend() {
  if (pid_ <= 0) return;
  kill(pid_, SIGSTOP);
  // Recorded so that Stop sends SIGCONT only to a stopped child.
  suspended_ = true;
}

void EmulatorProcess::Resume() {
  if (pid_ <= 0) return;
  kill(pid_, SIGCONT);
  suspended_ = false;
}

}  // namespace test
}  // namespace trellis

/*
 * Starts the command-line program on a pseudo-terminal as the foreground job of a new session, the
 * way a shell would. Tests can then read its output, watch the terminal's echo flag and the
 * process state, and learn which signal ended it. A leader process owns the session and forks the
 * job into its own process group. The leader then sends the job's pid, and later its wait status,
 * through a pipe. The constructor reads the pid and WaitForEndingSignal reads the status; m_ended
 * records that the status was read.
 */
#include "TerminalJob.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

constexpr auto kPatience = std::chrono::seconds(20);

// Reads exactly size bytes, with one 20-second deadline for the whole read. It returns false on
// timeout, end of file or error, so a partial read never counts as success.
bool ReadAll(int fd, void* data, size_t size) {
  auto* bytes = static_cast<char*>(data);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (size > 0) {
    pollfd p{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    const ssize_t n = ::read(fd, bytes, size);
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

TerminalJob::TerminalJob(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
  if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0) return;
  int report[2];
  // Close-on-exec, so the job's exec drops the write end and only the leader holds it.
  if (::pipe2(report, O_CLOEXEC) != 0) return;
  // Everything the children use is made before the fork: after it, only async-signal-safe calls.
  const std::string program = std::string(TRELLIS_BIN_DIR) + "/trellis-cli";
  std::vector<std::string> argText{program};
  argText.insert(argText.end(), args.begin(), args.end());
  std::vector<std::string> envText = environment;
  std::vector<char*> argv, envp;
  for (std::string& a : argText) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  for (std::string& e : envText) envp.push_back(&e[0]);
  envp.push_back(nullptr);
  const int slave = m_slave;
  const int master = m_master;

  m_leader = ::fork();
  if (m_leader == 0) {
    ::close(report[0]);
    ::close(master);
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    const pid_t job = ::fork();
    if (job == 0) {
      ::setpgid(0, 0);
      // As a shell does: the job takes the terminal's foreground before it runs.
      ::signal(SIGTTOU, SIG_IGN);
      ::tcsetpgrp(slave, ::getpid());
      ::signal(SIGTTOU, SIG_DFL);
      ::dup2(slave, 0);
      ::dup2(slave, 1);
      ::dup2(slave, 2);
      // Skipped when the slave is one of descriptors 0 to 2, since closing it would undo the dup2
      // just done.
      if (slave > 2) ::close(slave);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::setpgid(job, job);
    // The pid is written first and the status after the job ends, matching the order in which the
    // constructor and WaitForEndingSignal read them.
    ssize_t ignored = ::write(report[1], &job, sizeof job);
    int status = 0;
    while (::waitpid(job, &status, 0) < 0) {
    }
    ignored = ::write(report[1], &status, sizeof status);
    (void)ignored;
    ::_exit(0);
  }
  ::close(report[1]);
  m_report = report[0];
  // m_pid is -1 when fork fails or the pid does not arrive within 20 seconds.
  if (m_leader < 0 || !ReadAll(m_report, &m_pid, sizeof m_pid)) m_pid = -1;
}

TerminalJob::~TerminalJob() {
  if (m_pid > 0 && !m_ended) {
    ::kill(m_pid, SIGKILL);
    ::kill(m_pid, SIGCONT);
    // Reading the status here lets the leader finish, so the waitpid below returns.
    WaitForEndingSignal();
  }
  if (m_leader > 0) ::waitpid(m_leader, nullptr, 0);
  for (int fd : {m_master, m_slave, m_report}) {
    if (fd >= 0) ::close(fd);
  }
}

bool TerminalJob::WaitForOutput(const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // m_output keeps everything read so far, so text that arrived during an earlier call is found at
  // once.
  while (m_output.find(text) == std::string::npos) {
    pollfd p{m_master, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[256];
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);
    if (n <= 0) return false;
    m_output.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

bool TerminalJob::Echoes() const {
  termios t{};
  return ::tcgetattr(m_slave, &t) == 0 && (t.c_lflag & ECHO) != 0;
}

// Polls every 10 ms until the flag matches; false after 20 seconds.
bool TerminalJob::WaitForEcho(bool on) const {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (Echoes() != on) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

char TerminalJob::State() const {
  std::ifstream in("/proc/" + std::to_string(m_pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  // The state letter follows the command name in parentheses, and the last ')' is used because the
  // name itself may contain one. For example, "1234 (trellis-cli) T 1" gives 'T'. An unreadable or
  // short line gives 0.
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

int TerminalJob::WaitForEndingSignal() {
  int status = 0;
  // Returns -1 if the status was already read or does not arrive within 20 seconds, 0 for a normal
  // exit, and otherwise the signal number.
  if (m_ended || !ReadAll(m_report, &status, sizeof status)) return -1;
  m_ended = true;
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

#pragma once
// Runs build/bin/trellis-cli on a pseudo-terminal the way a shell runs a foreground job: a session
// leader owns the terminal and the command runs in a process group of its own in the foreground.
// A job-control stop (SIGTSTP) then stops it; in an orphaned group, as a plain setsid child would be,
// the system would discard the stop.

#include <sys/types.h>

#include <string>
#include <vector>

class TerminalJob {
 public:
  // `environment` replaces the test's own ("NAME=value" each).
  TerminalJob(const std::vector<std::string>& args, const std::vector<std::string>& environment);
  ~TerminalJob();
  TerminalJob(const TerminalJob&) = delete;
  TerminalJob& operator=(const TerminalJob&) = delete;

  bool Started() const { return m_pid > 0; }
  pid_t Pid() const { return m_pid; }
  // Reads the terminal until its output so far holds `text`; false after 20 s without it.
  bool WaitForOutput(const std::string& text);
  // What the terminal showed so far, as its bytes.
  const std::string& Output() const { return m_output; }
  // Whether the terminal echoes what is typed now.
  bool Echoes() const;
  // Waits (at most 20 s) until the terminal's echo is `on`.
  bool WaitForEcho(bool on) const;
  // The command's state letter from /proc (R, S, T ...); 0 once it is gone.
  char State() const;
  // Waits (at most 20 s) for the command to end: the signal that ended it, 0 when it exited, -1 when
  // it did not end.
  int WaitForEndingSignal();

 private:
  int m_master = -1;
  int m_slave = -1;
  int m_report = -1;  // the session leader writes the command's pid, then its wait status
  pid_t m_leader = -1;
  pid_t m_pid = -1;
  bool m_ended = false;
  std::string m_output;
};

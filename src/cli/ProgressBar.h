#pragma once
// The progress bar of a remote install on a terminal: one line on standard error, redrawn in place,
// shown once the transfer takes longer than a moment and cleared at the end. Nothing at all when
// standard error is not a terminal (piped, redirected, in scripts).

#include <cstdint>

class ProgressBar {
 public:
  static constexpr int kShowAfterMs = 400;

  // fd: where to draw (standard error); ignored when it is not a terminal.
  explicit ProgressBar(int fd = 2);
  ~ProgressBar() { Finish(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Bytes the server has taken of the total; always true (a terminal cancels with Ctrl+C).
  bool Update(uint64_t done, uint64_t total);
  // Clears the line when it was drawn.
  void Finish();

 private:
  int m_fd;
  bool m_terminal;
  bool m_drawn = false;
  int m_lastPercent = -1;
  long long m_startMs;
};

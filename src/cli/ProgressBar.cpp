/*
 * Draws a transfer bar on a terminal descriptor: Update redraws one line in place, starting with a
 * carriage return, but only once kShowAfterMs have passed since construction and only when the
 * whole percentage changes. m_drawn records whether the line is on screen, so Finish, which the
 * destructor also calls, erases it at most once.
 */
#include "ProgressBar.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    // A failed or zero-byte write drops the rest of the line; the bar is only shown, never read
    // back.
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

ProgressBar::ProgressBar(int fd) : m_fd(fd), m_terminal(isatty(fd) == 1), m_startMs(NowMs()) {}

bool ProgressBar::Update(uint64_t done, uint64_t total) {
  if (!m_terminal) return true;
  if (!m_drawn && NowMs() - m_startMs < kShowAfterMs) return true;
  // Example: 3 MiB done of 12 MiB gives 25 percent and 7 of the 30 cells filled (25 * 30 / 100,
  // rounded down); a total of 0 shows 0 percent.
  const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
  if (percent == m_lastPercent) return true;
  m_lastPercent = percent;
  constexpr int kWidth = 30;
  const int filled = percent * kWidth / 100;
  char line[160];
  std::snprintf(line, sizeof line, "\r[%s%s] %3d%%  %.1f of %.1f MiB sent", std::string(filled, '#').c_str(),
                std::string(kWidth - filled, '-').c_str(), percent, done / 1048576.0, total / 1048576.0);
  WriteAll(m_fd, line);
  m_drawn = true;
  return true;
}

void ProgressBar::Finish() {
  if (!m_drawn) return;
  // Back to the start of an empty line, so that what the command prints next stands alone.
  WriteAll(m_fd, "\r\033[K");
  m_drawn = false;
}

#pragma once
// The window's progress for a remote install that takes longer than a moment: the program's
// cancellable progress dialog (ui::ProgressDialog, which tests answer through the dialog seam),
// shown once the transfer has run for kShowAfterMs and gone when the install ends.

#include "DialogSeam.h"

#include <cstdint>

class InstallProgress {
 public:
  static constexpr int kShowAfterMs = 400;

  explicit InstallProgress(wxWindow* parent) : m_dialog(parent) {}

  // Bytes the server has taken of the total; false once the user cancelled. The moment counts from
  // the first call, the transfer's start, so that making the link does not count.
  bool Update(uint64_t done, uint64_t total);
  // Whether the dialog was shown.
  bool Shown() const { return m_shown; }

 private:
  ui::ProgressDialog m_dialog;
  long long m_startMs = -1;
  bool m_shown = false;
  bool m_cancelled = false;
};

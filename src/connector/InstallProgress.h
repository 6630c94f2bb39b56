#pragma once
// The window's progress for a remote install that takes longer than a moment: a native progress
// dialog (wxProgressDialog), cancellable, shown once the transfer has run for kShowAfterMs and
// gone when the install ends. Tests answer it through SetInstallProgressHandler instead, so that no
// dialog ever appears or waits.

#include <cstdint>
#include <functional>

class wxProgressDialog;
class wxString;
class wxWindow;

class InstallProgress {
 public:
  static constexpr int kShowAfterMs = 400;

  explicit InstallProgress(wxWindow* parent);
  ~InstallProgress();
  InstallProgress(const InstallProgress&) = delete;
  InstallProgress& operator=(const InstallProgress&) = delete;

  // Bytes the server has taken of the total; false once the user cancelled.
  bool Update(uint64_t done, uint64_t total);
  // Whether the dialog (or the test handler) was shown.
  bool Shown() const { return m_shown; }

 private:
  wxWindow* m_parent;
  wxProgressDialog* m_dialog = nullptr;
  long long m_startMs;
  bool m_shown = false;
  bool m_cancelled = false;
};

// Test seam: while set, called instead of the dialog with the percentage and the translated message
// (the first call is the dialog's showing); its result false cancels. An empty handler restores
// the dialog.
using InstallProgressHandler = std::function<bool(int percent, const wxString& message)>;
void SetInstallProgressHandler(InstallProgressHandler handler);

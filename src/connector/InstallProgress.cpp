/*
 * Shows the dialog only after kShowAfterMs from the first Update, and latches cancellation so that
 * every later call returns false at once.
 */
#include "InstallProgress.h"

#include "Translate.h"

#include <wx/time.h>

bool InstallProgress::Update(uint64_t done, uint64_t total) {
  if (m_cancelled) return false;
  const long long now = wxGetLocalTimeMillis().GetValue();
  if (m_startMs < 0) m_startMs = now;
  if (!m_shown && now - m_startMs < kShowAfterMs) return true;
  m_shown = true;
  // A total of 0 shows 0%; 300 of 1200 bytes gives 25.
  const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
  m_cancelled = !m_dialog.Update(percent, Translate(wxS("Trellis")), Translate(wxS("Sending the profile to the server")));
  return !m_cancelled;
}

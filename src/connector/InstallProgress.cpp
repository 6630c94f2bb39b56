#include "InstallProgress.h"

#include "Translate.h"

#include <wx/progdlg.h>
#include <wx/time.h>

namespace {

InstallProgressHandler& Handler() {
  static InstallProgressHandler handler;
  return handler;
}

}  // namespace

void SetInstallProgressHandler(InstallProgressHandler handler) { Handler() = std::move(handler); }

InstallProgress::InstallProgress(wxWindow* parent) : m_parent(parent), m_startMs(wxGetLocalTimeMillis().GetValue()) {}

InstallProgress::~InstallProgress() {
  if (m_dialog) m_dialog->Destroy();
}

bool InstallProgress::Update(uint64_t done, uint64_t total) {
  if (m_cancelled) return false;
  if (!m_shown && wxGetLocalTimeMillis().GetValue() - m_startMs < kShowAfterMs) return true;
  const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
  const wxString message = Translate(wxS("Sending the profile to the server"));
  if (Handler()) {
    m_shown = true;
    m_cancelled = !Handler()(percent, message);
    return !m_cancelled;
  }
  if (!m_dialog) {
    m_dialog = new wxProgressDialog(Translate(wxS("Trellis")), message, 100, m_parent,
                                    wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_ELAPSED_TIME | wxPD_REMAINING_TIME);
    m_shown = true;
  }
  // Update lets the dialog's own events through, so that its Cancel button is heard.
  m_cancelled = !m_dialog->Update(percent > 99 ? 99 : percent);
  return !m_cancelled;
}

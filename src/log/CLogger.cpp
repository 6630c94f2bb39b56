/*
 * Writes the debug log. Init derives the log folder and file from the user state folder and the
 * log name, then points the file target there. Write drops records above the threshold, then
 * builds a comma-separated line from the time, sequence number, level, thread, application and
 * computer name, followed by the message. It tries to write the line up to ten times, notifying a
 * watcher after each failure, and turns logging off once every attempt has failed.
 */
#include "CLogger.h"

#include "platform.h"

#include <wx/datetime.h>
#include <wx/thread.h>

namespace {

const int kAttemptsPerRecord = 10;
const unsigned kNotifyPauseMs = 20;

}  // namespace

CLogger::CLogger() = default;

CLogger::~CLogger() = default;

void CLogger::Init(uint32_t threshold, const char* applicationName, const char* logName) {
  // Logging is enabled even when no state folder is known; the path is then only the log name plus
  // ".log".
  m_enabled = true;

  const std::string root = platform::UserStateFolder();
  m_logFolder.clear();
  if (!root.empty()) {
    const wxString sep(platform::PathSeparator());
    m_logFolder = wxString::FromUTF8(root.c_str()) + sep + wxS("KOV") + sep + wxS("KOV Harbour") +
                  sep + wxS("Log") + sep;
  }

  const wxString logNameText = wxString::FromUTF8(logName ? logName : "");
  m_logPath = m_logFolder + logNameText + wxS(".log");
  m_applicationName = wxString::FromUTF8(applicationName ? applicationName : "");
  m_threshold = threshold;

  // "." stands for the computer when its name cannot be had.
  m_computerName = wxS(".");
  std::string host;
  if (platform::ComputerName(host)) m_computerName = wxString::FromUTF8(host.c_str());

  m_logName = logNameText;
  m_target.SetPath(m_logPath.wc_str());
  Notify();
}

wxString CLogger::GetNotificationPath() const {
  return m_logFolder + wxS("Temp") + wxString(platform::PathSeparator()) + wxS("KovHarbourDbg.log");
}

// Tells a watching tool that the log (re)started or a record failed; whether that arrives is not
// checked.
void CLogger::Notify() {
  CClientPipeInstance notification;
  const wxString path = GetNotificationPath();
  notification.SetPath(path.wc_str());
  notification.WriteText(wxS("createlog,") + m_logName);
  platform::SleepMs(kNotifyPauseMs);
}

void CLogger::Log(const wxString& message) { Write(0, message); }

void CLogger::Write(uint32_t level, const wxString& message) {
  if (!m_enabled) return;
  // Example: with threshold 1, level 2500 gives 2 and is dropped, while level 1999 gives 1 and is
  // written.
  if (level / 1000 > m_threshold) return;
  platform::SleepMs(1);

  const wxDateTime now = wxDateTime::UNow();
  const wxDateTime::Tm tm = now.GetTm(wxDateTime::Local);
  const wxString time = wxString::Format(wxS("%02d/%02d/%04d %02d:%02d:%02d.%03d"), tm.mday,
                                         static_cast<int>(tm.mon) + 1, tm.year, tm.hour, tm.min,
                                         tm.sec, tm.msec);

  // The number is taken before the write, so a record that is never written still uses one.
  const uint32_t sequence = m_sequenceNumber++;
  const unsigned long long threadId = static_cast<unsigned long long>(wxThread::GetCurrentId());

  // The message goes in as it stands: it must not pass through a format string.
  wxString record = wxString::Format(wxS("%s,%u,%u,%llu,%s,%s,"), time, sequence, level, threadId,
                                     m_applicationName, m_computerName);
  record += message;
  record += wxS("\r\n");

  // WriteText counts a file that cannot be opened as written, so the loop repeats only when the
  // path is empty or the text cannot be narrowed. In that case ten Notify calls, each with its 20
  // ms pause, come before logging is disabled.
  m_attemptsLeft = kAttemptsPerRecord;
  while (m_attemptsLeft != 0) {
    if (m_target.WriteText(record)) {
      m_attemptsLeft = kAttemptsPerRecord;
      break;
    }
    --m_attemptsLeft;
    Notify();
  }
  if (m_attemptsLeft == 0) m_enabled = false;
}

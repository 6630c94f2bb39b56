#pragma once
// The program's debug log: one synchronous, append-only record per call, never reporting errors to its
// callers. Holders keep a possibly null pointer and log only when it is set.

#include "CClientPipeInstance.h"

#include <wx/string.h>

#include <cstdint>

class CLogger {
 public:
  CLogger();
  virtual ~CLogger();

  // Never fails. Both names are UTF-8. The log folder is not created here: without it records are lost.
  void Init(uint32_t threshold, const char* applicationName, const char* logName);

  // Records whose level / 1000 exceeds the threshold are dropped without taking a sequence number.
  void Write(uint32_t level, const wxString& message);
  void Log(const wxString& message);

  const wxString& GetLogPath() const { return m_logPath; }
  const wxString& GetLogFolder() const { return m_logFolder; }
  wxString GetNotificationPath() const;
  uint32_t GetSequenceNumber() const { return m_sequenceNumber; }
  bool IsEnabled() const { return m_enabled; }
  const wxString& GetMachineName() const { return m_computerName; }

 private:
  void Notify();

  uint32_t m_sequenceNumber = 0;
  uint32_t m_threshold = 0;
  int32_t m_attemptsLeft = 0;
  bool m_enabled = false;
  wxString m_logFolder;
  wxString m_applicationName;
  wxString m_computerName;
  wxString m_logName;
  wxString m_logPath;
  CClientPipeInstance m_target;
};

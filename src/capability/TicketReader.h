#pragma once
// The server-ticket reads the capability rules are made of, behind one interface so that the window
// and the command count and route them their own way. Each read falls back like the session's read
// does: to the default, false, 0 or an empty list.

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

class ComGUIManager;

namespace capability {

class TicketReader {
 public:
  virtual ~TicketReader() = default;
  virtual int Int(int type, int id, const std::string& key, int defaultValue) = 0;
  virtual wxString String(int type, int id, const std::string& key, const wxString& defaultValue) = 0;
  virtual int ValueCount(int type, int id, const std::string& key) = 0;
  virtual bool HasKey(int type, int id, const std::string& key, int index) = 0;
  virtual bool IntArray(int type, int id, const std::string& key, std::vector<int>& out) = 0;
  // Appends, like the session's read.
  virtual bool DoubleArray(int type, int id, const std::string& key, std::vector<double>& out) = 0;
  virtual bool StringArray(int type, int id, const std::string& key, wxArrayString& out) = 0;
  virtual int ObjectIds(int type, std::vector<int>& out) = 0;
};

// Reads through a logged-in session, counting the library calls they make: one per single value,
// one count read plus one batch read per list (only the count when the list is empty).
class SessionTicketReader : public TicketReader {
 public:
  explicit SessionTicketReader(ComGUIManager* manager) : m_manager(manager) {}
  int Int(int type, int id, const std::string& key, int defaultValue) override;
  wxString String(int type, int id, const std::string& key, const wxString& defaultValue) override;
  int ValueCount(int type, int id, const std::string& key) override;
  bool HasKey(int type, int id, const std::string& key, int index) override;
  bool IntArray(int type, int id, const std::string& key, std::vector<int>& out) override;
  bool DoubleArray(int type, int id, const std::string& key, std::vector<double>& out) override;
  bool StringArray(int type, int id, const std::string& key, wxArrayString& out) override;
  int ObjectIds(int type, std::vector<int>& out) override;

  ComGUIManager* Manager() const { return m_manager; }
  uint64_t CallCount() const { return m_calls; }

 private:
  ComGUIManager* m_manager;
  uint64_t m_calls = 0;
};

}  // namespace capability

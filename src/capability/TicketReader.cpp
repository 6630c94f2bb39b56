/*
 * Forwards each ticket read to the session manager and counts the calls it makes. Without a
 * manager, a read returns its fallback and counts nothing. A single value counts one call. An
 * array read counts two when found, for the count and the batch, and one when not found.
 */
#include "TicketReader.h"

#include "ComGUIManager.h"

namespace capability {

int SessionTicketReader::Int(int type, int id, const std::string& key, int defaultValue) {
  if (!m_manager) return defaultValue;
  ++m_calls;
  return m_manager->GetTicketInt(type, id, key, defaultValue);
}

wxString SessionTicketReader::String(int type, int id, const std::string& key, const wxString& defaultValue) {
  if (!m_manager) return defaultValue;
  ++m_calls;
  return m_manager->GetTicketString(type, id, key, defaultValue);
}

int SessionTicketReader::ValueCount(int type, int id, const std::string& key) {
  if (!m_manager) return 0;
  ++m_calls;
  return m_manager->GetTicketValueCount(type, id, key);
}

bool SessionTicketReader::HasKey(int type, int id, const std::string& key, int index) {
  if (!m_manager) return false;
  ++m_calls;
  return m_manager->HasTicketKey(type, id, key, index);
}

bool SessionTicketReader::IntArray(int type, int id, const std::string& key, std::vector<int>& out) {
  if (!m_manager) return false;
  const bool found = m_manager->GetTicketIntArray(type, id, key, out);
  // A missing or empty list costs only the count read, so it adds 1.
  m_calls += found ? 2 : 1;
  return found;
}

bool SessionTicketReader::DoubleArray(int type, int id, const std::string& key, std::vector<double>& out) {
  if (!m_manager) return false;
  const bool found = m_manager->GetTicketDoubleArray(type, id, key, out);
  m_calls += found ? 2 : 1;
  return found;
}

bool SessionTicketReader::StringArray(int type, int id, const std::string& key, wxArrayString& out) {
  if (!m_manager) return false;
  const bool found = m_manager->GetTicketStringArray(type, id, key, out);
  m_calls += found ? 2 : 1;
  return found;
}

// Unlike the other reads, it reports the manager's no-session code and leaves `out` empty rather
// than returning a quiet fallback.
int SessionTicketReader::ObjectIds(int type, std::vector<int>& out) {
  if (!m_manager) {
    out.clear();
    return ComGUIManager::kErrorNoSession;
  }
  ++m_calls;
  return m_manager->GetTicketObjectIds(type, out);
}

}  // namespace capability

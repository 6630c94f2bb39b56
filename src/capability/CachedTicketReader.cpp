#include "CachedTicketReader.h"

namespace capability {

namespace {
enum Kind : int { kInt, kString, kCount, kHas, kInts, kDoubles, kTexts, kIds };
}

CachedTicketReader::CachedTicketReader(TicketReader& below) : m_below(below) {}
CachedTicketReader::~CachedTicketReader() = default;

CachedTicketReader::Entry* CachedTicketReader::Lookup(const Key& key) {
  const auto it = m_entries.find(key);
  return it == m_entries.end() ? nullptr : &it->second;
}

CachedTicketReader::Entry& CachedTicketReader::Insert(const Key& key) {
  ++m_distinct;
  return m_entries[key];
}

int CachedTicketReader::Int(int type, int id, const std::string& key, int defaultValue) {
  const Key k{kInt, type, id, key, std::to_string(defaultValue)};
  if (Entry* e = Lookup(k)) return e->number;
  Entry& e = Insert(k);
  e.number = m_below.Int(type, id, key, defaultValue);
  return e.number;
}

wxString CachedTicketReader::String(int type, int id, const std::string& key, const wxString& defaultValue) {
  const Key k{kString, type, id, key, std::string(defaultValue.utf8_str())};
  if (Entry* e = Lookup(k)) return e->text;
  Entry& e = Insert(k);
  e.text = m_below.String(type, id, key, defaultValue);
  return e.text;
}

int CachedTicketReader::ValueCount(int type, int id, const std::string& key) {
  const Key k{kCount, type, id, key, std::string()};
  if (Entry* e = Lookup(k)) return e->number;
  Entry& e = Insert(k);
  e.number = m_below.ValueCount(type, id, key);
  return e.number;
}

bool CachedTicketReader::HasKey(int type, int id, const std::string& key, int index) {
  const Key k{kHas, type, id, key, std::to_string(index)};
  if (Entry* e = Lookup(k)) return e->found;
  Entry& e = Insert(k);
  e.found = m_below.HasKey(type, id, key, index);
  return e.found;
}

// The list reads keep the session's contract on `out`: replaced when values arrived, untouched
// otherwise (appended to, for doubles).
bool CachedTicketReader::IntArray(int type, int id, const std::string& key, std::vector<int>& out) {
  const Key k{kInts, type, id, key, std::string()};
  Entry* e = Lookup(k);
  if (!e) {
    e = &Insert(k);
    e->found = m_below.IntArray(type, id, key, e->ints);
  }
  if (e->found) out = e->ints;
  return e->found;
}

bool CachedTicketReader::DoubleArray(int type, int id, const std::string& key, std::vector<double>& out) {
  const Key k{kDoubles, type, id, key, std::string()};
  Entry* e = Lookup(k);
  if (!e) {
    e = &Insert(k);
    e->found = m_below.DoubleArray(type, id, key, e->doubles);
  }
  if (e->found) out.insert(out.end(), e->doubles.begin(), e->doubles.end());
  return e->found;
}

bool CachedTicketReader::StringArray(int type, int id, const std::string& key, wxArrayString& out) {
  const Key k{kTexts, type, id, key, std::string()};
  Entry* e = Lookup(k);
  if (!e) {
    e = &Insert(k);
    e->found = m_below.StringArray(type, id, key, e->texts);
  }
  if (e->found) out = e->texts;
  return e->found;
}

int CachedTicketReader::ObjectIds(int type, std::vector<int>& out) {
  const Key k{kIds, type, 0, std::string(), std::string()};
  Entry* e = Lookup(k);
  if (!e) {
    e = &Insert(k);
    e->number = m_below.ObjectIds(type, e->ints);
  }
  out = e->ints;
  return e->number;
}

}  // namespace capability

/*
 * Answers each TicketReader read from a map whose key is a text built from the read's kind and
 * arguments. On a miss the entry is created, counted and filled from the reader below; on a hit
 * the stored answer is returned with no call below. Entries are never dropped, so a failing or
 * defaulted answer is kept as well.
 */
#include "CachedTicketReader.h"

namespace capability {

namespace {
// Each read method has its own prefix, so an Int and a String read of one key keep separate
// entries.
enum Kind : int { kInt, kString, kCount, kHas, kInts, kDoubles, kTexts, kIds };
}

// E.g. Int(5, 7, "A/B", -1) gives "0|5|7|2|-1|A/B".
CachedTicketReader::Key CachedTicketReader::MakeKey(int kind, int type, int id, const std::string& extra,
                                                    const std::string& key) {
  Key k;
  k.reserve(key.size() + extra.size() + 24);
  k += std::to_string(kind);
  k += '|';
  k += std::to_string(type);
  k += '|';
  k += std::to_string(id);
  k += '|';
  // The default's text may hold '|': its length keeps it apart from the key path.
  k += std::to_string(extra.size());
  k += '|';
  k += extra;
  k += '|';
  k += key;
  return k;
}

CachedTicketReader::CachedTicketReader(TicketReader& below) : m_below(below) {}
CachedTicketReader::~CachedTicketReader() = default;

// Elements of an unordered_map keep their address through later inserts, so the list reads may
// hold this pointer.
CachedTicketReader::Entry* CachedTicketReader::Lookup(const Key& key) {
  const auto it = m_entries.find(key);
  return it == m_entries.end() ? nullptr : &it->second;
}

// Called only after Lookup missed, so m_distinct counts each key once.
CachedTicketReader::Entry& CachedTicketReader::Insert(const Key& key) {
  ++m_distinct;
  return m_entries[key];
}

int CachedTicketReader::Int(int type, int id, const std::string& key, int defaultValue) {
  // The default is part of the key: the same key asked with another default is a separate read.
  const Key k = MakeKey(kInt, type, id, std::to_string(defaultValue), key);
  if (Entry* e = Lookup(k)) return e->number;
  Entry& e = Insert(k);
  e.number = m_below.Int(type, id, key, defaultValue);
  return e.number;
}

wxString CachedTicketReader::String(int type, int id, const std::string& key, const wxString& defaultValue) {
  const Key k = MakeKey(kString, type, id, std::string(defaultValue.utf8_str()), key);
  if (Entry* e = Lookup(k)) return e->text;
  Entry& e = Insert(k);
  e.text = m_below.String(type, id, key, defaultValue);
  return e.text;
}

int CachedTicketReader::ValueCount(int type, int id, const std::string& key) {
  const Key k = MakeKey(kCount, type, id, std::string(), key);
  if (Entry* e = Lookup(k)) return e->number;
  Entry& e = Insert(k);
  e.number = m_below.ValueCount(type, id, key);
  return e.number;
}

bool CachedTicketReader::HasKey(int type, int id, const std::string& key, int index) {
  const Key k = MakeKey(kHas, type, id, std::to_string(index), key);
  if (Entry* e = Lookup(k)) return e->found;
  Entry& e = Insert(k);
  e.found = m_below.HasKey(type, id, key, index);
  return e.found;
}

// The list reads keep the session's contract on `out`: replaced when values arrived, untouched
// otherwise (appended to, for doubles).
bool CachedTicketReader::IntArray(int type, int id, const std::string& key, std::vector<int>& out) {
  const Key k = MakeKey(kInts, type, id, std::string(), key);
  Entry* e = Lookup(k);
  if (!e) {
    e = &Insert(k);
    // The reader below fills the entry's own empty vector, not out, so out stays as it was when
    // the read fails.
    e->found = m_below.IntArray(type, id, key, e->ints);
  }
  if (e->found) out = e->ints;
  return e->found;
}

bool CachedTicketReader::DoubleArray(int type, int id, const std::string& key, std::vector<double>& out) {
  const Key k = MakeKey(kDoubles, type, id, std::string(), key);
  Entry* e = Lookup(k);
  if (!e) {
    e = &Insert(k);
    e->found = m_below.DoubleArray(type, id, key, e->doubles);
  }
  // E.g. out {1} and a stored {2, 3} give {1, 2, 3}.
  if (e->found) out.insert(out.end(), e->doubles.begin(), e->doubles.end());
  return e->found;
}

bool CachedTicketReader::StringArray(int type, int id, const std::string& key, wxArrayString& out) {
  const Key k = MakeKey(kTexts, type, id, std::string(), key);
  Entry* e = Lookup(k);
  if (!e) {
    e = &Insert(k);
    e->found = m_below.StringArray(type, id, key, e->texts);
  }
  if (e->found) out = e->texts;
  return e->found;
}

int CachedTicketReader::ObjectIds(int type, std::vector<int>& out) {
  const Key k = MakeKey(kIds, type, 0, std::string(), std::string());
  Entry* e = Lookup(k);
  if (!e) {
    e = &Insert(k);
    e->number = m_below.ObjectIds(type, e->ints);
  }
  // out is replaced with the stored ids whatever count the reader below returned.
  out = e->ints;
  return e->number;
}

}  // namespace capability

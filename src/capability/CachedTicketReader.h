#pragma once
// A TicketReader that asks the one below it once per distinct read and answers repeats from memory.
// For one pass over a server's lists (the command's listings), where the window's rules ask the
// same key again for every pick below it. Not for a session that outlives a change on the server.

#include "TicketReader.h"

#include <string>
#include <unordered_map>

namespace capability {

class CachedTicketReader : public TicketReader {
 public:
  explicit CachedTicketReader(TicketReader& below);
  ~CachedTicketReader() override;
  int Int(int type, int id, const std::string& key, int defaultValue) override;
  wxString String(int type, int id, const std::string& key, const wxString& defaultValue) override;
  int ValueCount(int type, int id, const std::string& key) override;
  bool HasKey(int type, int id, const std::string& key, int index) override;
  bool IntArray(int type, int id, const std::string& key, std::vector<int>& out) override;
  bool DoubleArray(int type, int id, const std::string& key, std::vector<double>& out) override;
  bool StringArray(int type, int id, const std::string& key, wxArrayString& out) override;
  int ObjectIds(int type, std::vector<int>& out) override;

  // Distinct reads passed below so far.
  size_t DistinctReads() const { return m_distinct; }

 private:
  // Read kind, object type, object id, the index or the default's text, and the key path, joined
  // so that no two reads share a text (the key path comes last and may hold anything).
  using Key = std::string;
  static Key MakeKey(int kind, int type, int id, const std::string& extra, const std::string& key);
  struct Entry {
    bool found = false;
    int number = 0;
    wxString text;
    std::vector<int> ints;
    std::vector<double> doubles;
    wxArrayString texts;
  };
  Entry* Lookup(const Key& key);
  Entry& Insert(const Key& key);

  TicketReader& m_below;
  std::unordered_map<Key, Entry> m_entries;
  size_t m_distinct = 0;
};

}  // namespace capability

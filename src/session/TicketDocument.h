#pragma once
// A local ticket file: an XML document whose root element is "ticket" and whose values are elements on
// slash-separated key paths, each carrying type="string" or type="int". Reads follow direct children
// only; writes create what is missing.

#include <wx/string.h>

#include <string>

class CLogger;
class KovXmlDocument;
class KovXmlNode;
class wxArrayString;

class TicketDocument {
 public:
  // The logger, possibly null, receives the XML parser's complaints; the ticket itself logs nothing.
  explicit TicketDocument(CLogger* logger = nullptr);
  ~TicketDocument();
  TicketDocument(const TicketDocument&) = delete;
  TicketDocument& operator=(const TicketDocument&) = delete;

  // False for a missing or unparsable file, which leaves an empty document for later writes.
  bool Load(const wxString& path);
  // The same from a file's bytes held in memory.
  bool LoadFromBytes(const std::string& bytes);
  bool IsLoaded() const { return m_loaded; }
  // False when there is nothing to write (no root) or the file could not be written; an existing file
  // is replaced only by a complete new one.
  bool Save(const wxString& path);
  // Same, the new file getting the permission bits given (e.g. 0600 for files holding credentials).
  bool Save(const wxString& path, int mode);
  // The bytes Save would write; false when there is nothing to write.
  bool SaveToBytes(std::string& bytes) const;

  bool GetString(const wxString& key, wxString& out, const wxString& defaultValue) const;
  // An empty value is never written, so an existing value cannot be cleared this way.
  void SetString(const wxString& key, const wxString& value);
  // Items of a multi-valued key ("Previous/Host"); positions without an item take the default there.
  bool GetArray(const wxString& key, wxArrayString& out, const wxArrayString& defaults) const;
  // Overwrites the first items in order and appends the rest; items beyond the values stay.
  void SetArray(const wxString& key, const wxArrayString& values);
  KovXmlNode* Find(const wxString& key) const;

  // Null before the first Load.
  KovXmlDocument* GetDocument() const { return m_document; }

 private:
  KovXmlNode* EnsureRoot();
  // Keeps the document when it has a root, else an empty one for later writes; true when kept.
  bool Adopt(KovXmlDocument* document);

  CLogger* m_pLogger;
  KovXmlDocument* m_document;
  bool m_loaded;
};

#pragma once
// An XML document held in memory as one KovXmlNode tree, read through expat and written as UTF-8 with
// two-blank indentation.

#include <wx/object.h>
#include <wx/string.h>

#include <cstddef>
#include <string>

class CLogger;
class KovXmlNode;
class wxInputStream;
class wxOutputStream;

class KovXmlDocument : public wxObject {
 public:
  // Version "1.0", encoding "utf-8", no root, no logger.
  KovXmlDocument();
  // Version and encoding start empty; a failed load leaves the document without a root, usable.
  KovXmlDocument(const wxString& fileName, CLogger* logger, const wxString& encoding);
  ~KovXmlDocument() override;
  KovXmlDocument(const KovXmlDocument&) = delete;
  KovXmlDocument& operator=(const KovXmlDocument&) = delete;

  // The encoding argument is not used: the document's own declaration decides. On failure the
  // document keeps its previous root, version and encoding, and one record goes to the logger.
  bool Load(const wxString& fileName, const wxString& encoding = wxS("UTF-8"));
  bool Load(wxInputStream& stream, const wxString& encoding);
  bool LoadFromBytes(const char* data, size_t size);

  // False without a root, and false when the bytes could not all be written. A named file is replaced
  // as a whole or left as it was.
  bool Save(const wxString& fileName) const;
  bool Save(wxOutputStream& stream) const;
  // The bytes Save writes; false without a root.
  bool SaveToBytes(std::string& bytes) const;

  KovXmlNode* GetRoot() const { return m_root; }
  // Frees the previous tree and takes ownership of the new one.
  void SetRoot(KovXmlNode* root);
  bool IsOk() const { return m_root != nullptr; }
  const wxString& GetVersion() const { return m_version; }
  const wxString& GetFileEncoding() const { return m_fileEncoding; }
  void SetLogger(CLogger* logger) { m_logger = logger; }
  CLogger* GetLogger() const { return m_logger; }

 private:
  wxString m_version;
  wxString m_fileEncoding;
  CLogger* m_logger = nullptr;
  KovXmlNode* m_root = nullptr;
};

// A document loaded from the file, or null when it cannot be loaded.
KovXmlDocument* LoadXmlFile(const wxString& path, const wxString& encoding);

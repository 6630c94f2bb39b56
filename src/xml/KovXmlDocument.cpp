#include "KovXmlDocument.h"

#include "CLogger.h"
#include "KovXmlNode.h"
#include "KovXmlUtf8.h"

#include <expat.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <cstring>
#include <string>

// Parsing state shared by the expat handlers of one Load.
class KovXmlLoader {
 public:
  KovXmlNode* current = nullptr;
  KovXmlNode* root = nullptr;
  KovXmlNode* openText = nullptr;
  // The open text node's bytes, decoded once when the node closes rather than per expat callback.
  std::string pendingText;
  wxString encoding = wxS("UTF-8");
  wxString version;
  const wxString textName = wxS("text");
  const wxString commentName = wxS("comment");
  std::wstring wide;

  // Decodes straight into the member that keeps the text.
  void Decode(const char* utf8, size_t length, wxString& target) {
    kovxml::DecodeUtf8(utf8, length, wide, target);
  }
  void Decode(const char* utf8, wxString& target) { Decode(utf8, std::strlen(utf8), target); }

  void CloseText() {
    if (!openText) return;
    Decode(pendingText.data(), pendingText.size(), openText->m_content);
    pendingText.clear();
    openText = nullptr;
  }

  static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes);
  static void XMLCALL OnEnd(void* data, const XML_Char* name);
  static void XMLCALL OnText(void* data, const XML_Char* text, int length);
  static void XMLCALL OnComment(void* data, const XML_Char* text);
  static void XMLCALL OnDefault(void* data, const XML_Char* text, int length);
  static int XMLCALL OnUnknownEncoding(void* data, const XML_Char* name, XML_Encoding* info);
};

namespace {

bool IsBlank(const char* text, int length) {
  for (int i = 0; i < length; ++i) {
    const char c = text[i];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

bool IsXmlSpace(wxUniChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The value of a pseudo-attribute of the declaration: the text after the quote that follows key and
// its "=", up to the same quote again or to the end. White space around the "=" is allowed, as XML
// allows it; otherwise a declared encoding could be missed and the file saved in another one.
void QuotedAfter(const wxString& declaration, const wxString& key, wxString& value) {
  const size_t at = declaration.find(key);
  if (at == wxString::npos) return;
  size_t pos = at + key.length();
  while (pos < declaration.length() && IsXmlSpace(declaration[pos])) ++pos;
  if (pos >= declaration.length() || declaration[pos] != '=') return;
  ++pos;
  while (pos < declaration.length() && IsXmlSpace(declaration[pos])) ++pos;
  if (pos >= declaration.length()) {
    value.clear();
    return;
  }
  const wxUniChar quote = declaration[pos];
  const size_t close = declaration.find(quote, pos + 1);
  value = declaration.substr(pos + 1, close == wxString::npos ? wxString::npos : close - pos - 1);
}

const size_t kChunkSize = 1024;

}  // namespace

void XMLCALL KovXmlLoader::OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  KovXmlLoader* self = static_cast<KovXmlLoader*>(data);
  self->CloseText();
  KovXmlNode* node = new KovXmlNode(KovXmlNode::Element, wxString());
  self->Decode(name, node->m_name);
  for (const XML_Char** a = attributes; a && a[0]; a += 2) {
    KovXmlAttribute* attribute = node->AppendAttribute();
    self->Decode(a[0], attribute->m_name);
    self->Decode(a[1], attribute->m_value);
  }
  if (!self->root) {
    self->root = node;
  } else if (self->current) {
    self->current->AddChild(node);
  } else {
    // Expat allows one root only; kept owned all the same.
    self->root->AddChild(node);
  }
  self->current = node;
}

void XMLCALL KovXmlLoader::OnEnd(void* data, const XML_Char*) {
  KovXmlLoader* self = static_cast<KovXmlLoader*>(data);
  self->CloseText();
  if (self->current) self->current = self->current->GetParent();
}

void XMLCALL KovXmlLoader::OnText(void* data, const XML_Char* text, int length) {
  KovXmlLoader* self = static_cast<KovXmlLoader*>(data);
  if (self->openText) {
    self->pendingText.append(text, static_cast<size_t>(length));
    return;
  }
  if (!self->current || IsBlank(text, length)) return;
  KovXmlNode* node = new KovXmlNode(KovXmlNode::Text, self->textName);
  self->current->AddChild(node);
  self->openText = node;
  self->pendingText.assign(text, static_cast<size_t>(length));
}

void XMLCALL KovXmlLoader::OnComment(void* data, const XML_Char* text) {
  KovXmlLoader* self = static_cast<KovXmlLoader*>(data);
  self->CloseText();
  if (!self->current) return;
  KovXmlNode* node = new KovXmlNode(KovXmlNode::Comment, self->commentName);
  self->Decode(text, node->m_content);
  self->current->AddChild(node);
}

void XMLCALL KovXmlLoader::OnDefault(void* data, const XML_Char* text, int length) {
  // The XML declaration; processing instructions such as <?xml-stylesheet ...?> are not. Any white
  // space may follow "<?xml".
  if (length < 7 || std::memcmp(text, "<?xml", 5) != 0 || !IsXmlSpace(text[5])) return;
  KovXmlLoader* self = static_cast<KovXmlLoader*>(data);
  const wxString declaration = kovxml::DecodeUtf8(text, static_cast<size_t>(length));
  QuotedAfter(declaration, wxS("encoding"), self->encoding);
  QuotedAfter(declaration, wxS("version"), self->version);
}

// Reports success without a byte map; expat then refuses the encoding itself, so such a document
// fails to load.
int XMLCALL KovXmlLoader::OnUnknownEncoding(void*, const XML_Char*, XML_Encoding*) { return 1; }

KovXmlDocument::KovXmlDocument() : m_version(wxS("1.0")), m_fileEncoding(wxS("utf-8")) {}

KovXmlDocument::KovXmlDocument(const wxString& fileName, CLogger* logger, const wxString& encoding)
    : m_logger(logger) {
  Load(fileName, encoding);
}

KovXmlDocument::~KovXmlDocument() { delete m_root; }

void KovXmlDocument::SetRoot(KovXmlNode* root) {
  if (root == m_root) return;
  delete m_root;
  m_root = root;
}

bool KovXmlDocument::Load(const wxString& fileName, const wxString& encoding) {
  // A missing file is an expected failure; without this wxWidgets would report it to the user.
  wxLogNull quiet;
  wxFileInputStream stream(fileName);
  return Load(stream, encoding);
}

bool KovXmlDocument::LoadFromBytes(const char* data, size_t size) {
  static const char kNothing[1] = {0};
  wxMemoryInputStream stream(data ? data : kNothing, data ? size : 0);
  return Load(stream, wxS("UTF-8"));
}

bool KovXmlDocument::Load(wxInputStream& stream, const wxString&) {
  XML_Parser parser = XML_ParserCreate(nullptr);
  if (!parser) {
    if (m_logger) m_logger->Log(wxS("KovXmlDocument::Load() Failed"));
    return false;
  }
  KovXmlLoader loader;
  XML_SetUserData(parser, &loader);
  XML_SetElementHandler(parser, &KovXmlLoader::OnStart, &KovXmlLoader::OnEnd);
  XML_SetCharacterDataHandler(parser, &KovXmlLoader::OnText);
  XML_SetCommentHandler(parser, &KovXmlLoader::OnComment);
  // The expanding variant keeps internal entities expanded; expat's amplification limits stay on.
  XML_SetDefaultHandlerExpand(parser, &KovXmlLoader::OnDefault);
  XML_SetUnknownEncodingHandler(parser, &KovXmlLoader::OnUnknownEncoding, nullptr);

  bool ok = true;
  char buffer[kChunkSize];
  for (;;) {
    std::memset(buffer, 0, sizeof buffer);
    // Filled up to the chunk size unless the stream ends, so that a short read is never taken for
    // the end of the document. A stream that failed to open reads as empty.
    size_t length = 0;
    while (length < kChunkSize && stream.IsOk()) {
      stream.Read(buffer + length, kChunkSize - length);
      const size_t got = stream.LastRead();
      if (got == 0) break;
      length += got;
    }
    const bool final = length < kChunkSize;
    if (XML_Parse(parser, buffer, static_cast<int>(length), final ? 1 : 0) == XML_STATUS_ERROR) {
      if (m_logger) {
        m_logger->Log(length == 0 ? wxString(wxS("KovXmlDocument::Load() Failed : len == 0"))
                                  : wxString(wxS("KovXmlDocument::Load() Failed")));
      }
      ok = false;
      break;
    }
    if (final) break;
  }

  if (ok) {
    loader.CloseText();
    m_version = loader.version;
    m_fileEncoding = loader.encoding;
    SetRoot(loader.root);
  } else {
    loader.openText = nullptr;
    delete loader.root;
  }
  XML_ParserFree(parser);
  return ok;
}

KovXmlDocument* LoadXmlFile(const wxString& path, const wxString& encoding) {
  KovXmlDocument* document = new KovXmlDocument();
  if (document->Load(path, encoding)) return document;
  delete document;
  return nullptr;
}

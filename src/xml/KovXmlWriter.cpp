// Serialisation of a KovXmlDocument in its file encoding (UTF-8 for new documents), two blanks of
// indentation per level, line feeds only.

#include "KovXmlDocument.h"
#include "KovXmlNode.h"
#include "KovXmlUtf8.h"
#include "SafeFile.h"

#include <wx/stream.h>
#include <wx/strconv.h>

#include <algorithm>
#include <exception>
#include <memory>

namespace {

enum class Escape { Markup, Text, Attribute, Comment };

// Characters XML 1.0 cannot carry, raw or as a reference. They are replaced by U+FFFD rather than
// dropped, so that the loss stays visible in the written text.
bool IsXmlChar(unsigned long c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  if (c < 0xD800) return true;
  if (c < 0xE000) return false;  // a surrogate that did not pair up
  if (c == 0xFFFE || c == 0xFFFF) return false;
  return c <= 0x10FFFF;
}

class Writer {
 public:
  Writer(std::string& out, const wxString& fileEncoding) : m_out(out), m_encoding(fileEncoding) {
    const wxString lower = fileEncoding.Lower();
    if (lower.empty()) {
      m_encoding = wxS("UTF-8");
    } else if (lower == wxS("us-ascii") || lower == wxS("ascii") || lower == wxS("ansi_x3.4-1968")) {
      // wxCSConv maps ASCII onto an 8-bit set and would let Latin-1 bytes through.
      m_asciiOnly = true;
    } else if (lower != wxS("utf-8") && lower != wxS("utf8")) {
      m_conv.reset(new wxCSConv(fileEncoding));
      // The markup must read as ASCII. An encoding wxWidgets does not know, or one that is not
      // ASCII-based (UTF-16 and the like), is written as UTF-8 and declared so.
      char probe[8];
      if (!m_conv->IsOk() || m_conv->FromWChar(probe, sizeof probe, L"<", 1) != 1 || probe[0] != '<') {
        m_conv.reset();
        m_encoding = wxS("UTF-8");
      }
    }
  }

  // The encoding the written file declares and is in.
  const wxString& Encoding() const { return m_encoding; }

  // The whole file goes through the file encoding, so that it reads back as declared.
  void Put(const wxString& text, Escape escape) { Append(text, escape, m_conv.get()); }
  void Raw(const char* text) { m_out += text; }
  void Indentation(size_t level) {
    m_out += '\n';
    m_out.append(level * 2, ' ');
  }

  void Node(const KovXmlNode* root);

 private:
  void Append(const wxString& text, Escape escape, wxMBConv* conv);
  void Element(const KovXmlNode* node, bool& descend);
  void AppendCodePoint(unsigned long c, wxMBConv* conv, Escape escape);

  std::string& m_out;
  wxString m_encoding;
  bool m_asciiOnly = false;
  std::unique_ptr<wxCSConv> m_conv;
};

void Writer::AppendCodePoint(unsigned long c, wxMBConv* conv, Escape escape) {
  if (c < 0x80 || (!conv && !m_asciiOnly)) {
    kovxml::AppendUtf8(m_out, c);
    return;
  }
  wchar_t wide[3] = {static_cast<wchar_t>(c), 0, 0};
  if (sizeof(wchar_t) == 2 && c > 0xFFFF) {
    wide[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
    wide[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  }
  char narrow[16];
  const size_t n = conv ? conv->FromWChar(narrow, sizeof narrow, wide, wide[1] ? 2 : 1) : wxCONV_FAILED;
  if (n != wxCONV_FAILED && n > 0) {
    m_out.append(narrow, n);
  } else if (escape == Escape::Comment) {
    m_out += '?';  // a comment cannot hold a character reference
  } else if (escape == Escape::Markup) {
    m_out += '_';  // nor can a name
  } else {
    // Not representable in the file encoding: a character reference keeps it exactly.
    m_out += "&#" + std::to_string(c) + ";";
  }
}

void Writer::Append(const wxString& text, Escape escape, wxMBConv* conv) {
  const wxChar* p = text.wc_str();
  const size_t length = text.length();
  for (size_t i = 0; i < length; ++i) {
    unsigned long c = static_cast<unsigned long>(p[i]);
    if (sizeof(wchar_t) == 2 && c >= 0xD800 && c < 0xDC00 && i + 1 < length &&
        static_cast<unsigned long>(p[i + 1]) >= 0xDC00 && static_cast<unsigned long>(p[i + 1]) < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<unsigned long>(p[i + 1]) - 0xDC00);
      ++i;
    }
    if (c < 0x80 && c > 0x3E) {
      m_out += static_cast<char>(c);
      continue;
    }
    if (!IsXmlChar(c)) c = 0xFFFD;
    if (escape == Escape::Text || escape == Escape::Attribute) {
      switch (c) {
        case '<': m_out += "&lt;"; continue;
        case '>': m_out += "&gt;"; continue;
        case '&': m_out += "&amp;"; continue;
        // Parsers turn a raw CR into LF; the reference survives.
        case '\r': m_out += "&#13;"; continue;
        default: break;
      }
      if (escape == Escape::Attribute) {
        // Attribute-value normalisation would turn raw white space into blanks.
        switch (c) {
          case '"': m_out += "&quot;"; continue;
          case '\t': m_out += "&#9;"; continue;
          case '\n': m_out += "&#10;"; continue;
          default: break;
        }
      }
    } else if (escape == Escape::Comment && c == '-') {
      // "--" may not occur in a comment, nor may it end in "-": a blank keeps the file loadable.
      m_out += '-';
      if (i + 1 == length || p[i + 1] == wxS('-')) m_out += ' ';
      continue;
    }
    AppendCodePoint(c, conv, escape);
  }
}

// Writes the start of an element; descend tells whether its children follow.
void Writer::Element(const KovXmlNode* node, bool& descend) {
  m_out += '<';
  Put(node->GetName(), Escape::Markup);
  for (const KovXmlAttribute* a = node->GetAttributes(); a; a = a->GetNext()) {
    m_out += ' ';
    Put(a->GetName(), Escape::Markup);
    m_out += "=\"";
    Put(a->GetValue(), Escape::Attribute);
    m_out += '"';
  }
  descend = node->GetChildren() != nullptr;
  if (descend) {
    m_out += '>';
  } else if (!node->GetContent().empty()) {
    m_out += '>';
    Put(node->GetContent(), Escape::Text);
    m_out += "</";
    Put(node->GetName(), Escape::Markup);
    m_out += '>';
  } else {
    m_out += "/>";
  }
}

// Walks the tree along parent links rather than by recursion, so that depth costs no stack.
void Writer::Node(const KovXmlNode* root) {
  const KovXmlNode* node = root;
  size_t level = 0;
  for (;;) {
    bool descend = false;
    switch (node->GetType()) {
      case KovXmlNode::Element: Element(node, descend); break;
      case KovXmlNode::Text: Put(node->GetContent(), Escape::Text); break;
      case KovXmlNode::Comment:
        m_out += "<!--";
        Put(node->GetContent(), Escape::Comment);
        m_out += "-->";
        break;
      default: break;
    }
    if (descend) {
      node = node->GetChildren();
      ++level;
      if (node->GetType() != KovXmlNode::Text) Indentation(level);
      continue;
    }
    // Close every element whose last child has just been written, then move to the next sibling.
    for (;;) {
      if (node == root) return;
      if (const KovXmlNode* next = node->GetNext()) {
        if (next->GetType() != KovXmlNode::Text) Indentation(level);
        node = next;
        break;
      }
      const bool lastWasText = node->GetType() == KovXmlNode::Text;
      node = node->GetParent();
      --level;
      if (!lastWasText) Indentation(level);
      m_out += "</";
      Put(node->GetName(), Escape::Markup);
      m_out += '>';
    }
  }
}

}  // namespace

bool KovXmlDocument::SaveToBytes(std::string& bytes) const {
  bytes.clear();
  if (!m_root) return false;
  Writer writer(bytes, m_fileEncoding);
  // A declaration with an empty version or encoding would make the file unreadable.
  writer.Raw("<?xml version=\"");
  writer.Put(m_version.empty() ? wxString(wxS("1.0")) : m_version, Escape::Attribute);
  writer.Raw("\" encoding=\"");
  writer.Put(writer.Encoding(), Escape::Attribute);
  writer.Raw("\"?>\n");
  // The indentation grows with the square of the depth, so an absurdly deep tree can outgrow memory.
  try {
    writer.Node(m_root);
  } catch (const std::exception&) {
    std::string().swap(bytes);
    return false;
  }
  writer.Raw("\n");
  return true;
}

bool KovXmlDocument::Save(wxOutputStream& stream) const {
  std::string bytes;
  if (!SaveToBytes(bytes)) return false;
  const size_t kPiece = 1 << 16;
  for (size_t at = 0; at < bytes.size(); at += kPiece) {
    const size_t n = std::min(kPiece, bytes.size() - at);
    stream.Write(bytes.data() + at, n);
    if (stream.LastWrite() != n) return false;
  }
  return stream.IsOk();
}

bool KovXmlDocument::Save(const wxString& fileName) const {
  std::string bytes;
  if (!SaveToBytes(bytes)) return false;
  return WriteFileAtomically(fileName, bytes);
}

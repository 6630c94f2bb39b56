#include "CClientPipeInstance.h"

#include <wx/strconv.h>

#include <cstdio>
#include <cstring>
#include <string>

CClientPipeInstance::~CClientPipeInstance() = default;

void CClientPipeInstance::SetPath(const wxChar* path) {
  if (path) m_path = path;
}

namespace {

// The log is a CR LF text file and Linux streams do no text-mode translation: a line feed that does
// not already follow a carriage return gets one here.
std::string ToCrLf(const char* bytes, size_t length) {
  std::string out;
  out.reserve(length + 8);
  for (size_t i = 0; i < length; ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) out += '\r';
    out += bytes[i];
  }
  return out;
}

// The record in the locale's encoding; a character the locale cannot represent becomes '?', so that
// one server name in another script does not cost the rest of the log.
wxCharBuffer ToLocale(const wxString& text, size_t& length) {
  wxCharBuffer narrow = wxConvLibc.cWC2MB(text.wc_str(), text.length(), &length);
  if (narrow.data() && length != wxCONV_FAILED) return narrow;
  std::string bytes;
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    const wxString one(*it);
    size_t oneLength = 0;
    const wxCharBuffer part = wxConvLibc.cWC2MB(one.wc_str(), one.length(), &oneLength);
    if (part.data() && oneLength != wxCONV_FAILED) {
      bytes.append(part.data(), oneLength);
    } else {
      bytes += '?';
    }
  }
  length = bytes.size();
  wxCharBuffer replaced(length);
  if (length) std::memcpy(replaced.data(), bytes.data(), length);
  return replaced;
}

}  // namespace

bool CClientPipeInstance::WriteText(const wxString& text) {
  if (text.empty()) return false;
  size_t narrowLength = 0;
  const wxCharBuffer narrow = ToLocale(text, narrowLength);
  if (!narrow.data() || narrowLength == 0 || narrowLength == wxCONV_FAILED) return false;
  if (m_path.empty()) return false;
  const wxCharBuffer path = m_path.mb_str(wxConvLibc);
  if (!path.data() || path.length() == 0) return true;

  FILE* file = std::fopen(path.data(), "ab");
  if (!file) return true;
  const std::string record = ToCrLf(narrow.data(), narrowLength);
  std::fwrite(record.data(), 1, record.size(), file);
  std::fclose(file);
  return true;
}

#pragma once
// UTF-8 <-> wxString for the XML reader and writer, without wxWidgets' generic conversion machinery.

#include <wx/string.h>

#include <cstddef>
#include <string>

namespace kovxml {

// Decodes text that is known to be valid UTF-8 (expat checks its input and hands on only valid UTF-8).
// An invalid byte becomes U+FFFD rather than stopping the decode.
wxString DecodeUtf8(const char* data, size_t length);
// The same into target, through a buffer that the caller keeps between calls: wxString has no move
// operations, so this is how the result costs a single allocation.
void DecodeUtf8(const char* data, size_t length, std::wstring& scratch, wxString& target);

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, unsigned long codePoint);

}  // namespace kovxml

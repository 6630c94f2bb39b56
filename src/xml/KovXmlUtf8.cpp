/*
 * Converts UTF-8 into wchar_t text, and code points back into UTF-8. The decoder copies ASCII runs
 * directly and builds multi-byte sequences by hand, storing each code point as one wchar_t, or as
 * a surrogate pair where wchar_t is 16 bits. A bad lead or continuation byte becomes U+FFFD, and
 * decoding resumes at the following byte. The encoder picks the one- to four-byte form from the
 * code point's range.
 */
#include "KovXmlUtf8.h"

#include <cstdint>
#include <cstring>

namespace kovxml {

namespace {

void Store(wchar_t*& out, unsigned long cp) {
  // Example: U+1F600 less 0x10000 is 0xF600, which gives the pair D83D, DE00.
  if (sizeof(wchar_t) == 2 && cp > 0xFFFF) {
    cp -= 0x10000;
    *out++ = static_cast<wchar_t>(0xD800 + (cp >> 10));
    *out++ = static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
  } else {
    *out++ = static_cast<wchar_t>(cp);
  }
}

}  // namespace

void DecodeUtf8(const char* data, size_t length, std::wstring& scratch, wxString& target) {
  if (length == 0) {
    target.clear();
    return;
  }
  const unsigned char* in = reinterpret_cast<const unsigned char*>(data);
  const unsigned char* end = in + length;
  // At most one character per byte.
  if (scratch.size() < length) scratch.resize(length);
  // The scratch buffer only grows, and a four-byte sequence yields at most two units, so output
  // never passes length.
  wchar_t* const start = &scratch[0];
  wchar_t* o = start;
  for (;;) {
    // Names, values and most text are ASCII: eight bytes are tested at once and widened in a loop the
    // compiler vectorises.
    while (end - in >= 8) {
      uint64_t word;
      std::memcpy(&word, in, sizeof word);
      // A high bit in any of the eight bytes ends the fast path; the byte loop below then finds
      // the first byte that is not ASCII.
      if (word & 0x8080808080808080ull) break;
      for (int i = 0; i < 8; ++i) o[i] = in[i];
      in += 8;
      o += 8;
    }
    while (in < end && *in < 0x80) *o++ = *in++;
    if (in >= end) break;
    const unsigned char c = *in;
    // A byte from 0x80 to 0xBF cannot start a sequence, so it gets -1.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    // Lead bytes above 0xF4 would exceed U+10FFFF; end-in <= extra means the sequence is cut
    // short, as with E2 82 at the end.
    if (extra < 0 || c > 0xF4 || end - in <= extra) {
      *o++ = 0xFFFD;
      ++in;
      continue;
    }
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07. Example: C3 A9 gives 0x03, then
    // (0x03<<6)|0x29 = 0xE9.
    unsigned long cp = c & (0x3F >> extra);
    bool good = true;
    for (int i = 1; i <= extra; ++i) {
      if ((in[i] & 0xC0) != 0x80) { good = false; break; }
      cp = (cp << 6) | (in[i] & 0x3F);
    }
    if (!good) {
      *o++ = 0xFFFD;
      // Only the lead byte is skipped; each stray continuation byte after it then becomes its own
      // U+FFFD at the check above.
      ++in;
      continue;
    }
    Store(o, cp);
    in += extra + 1;
  }
  target.assign(start, static_cast<size_t>(o - start));
}

// A fresh buffer is made on each call, for one-off decodes such as the declaration.
wxString DecodeUtf8(const char* data, size_t length) {
  std::wstring scratch;
  wxString text;
  DecodeUtf8(data, length, scratch, text);
  return text;
}

// Example: 0xE9 falls below 0x800 and becomes C3 A9.
void AppendUtf8(std::string& out, unsigned long cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace kovxml

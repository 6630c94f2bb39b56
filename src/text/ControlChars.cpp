/*
 * Decodes text one UTF-8 sequence at a time and hands each well-formed sequence, or each stray
 * byte, to a callback. The four public functions differ only in what their callbacks append and
 * whether they stop early, so all of them split a text the same way.
 */
#include "ControlChars.h"

#include <cstdint>
#include <cstdio>

namespace text {
namespace {

// Length of the well-formed UTF-8 sequence at `i` (1 to 4), with its code point; 0 when the bytes
// there are no well-formed sequence.
size_t DecodeAt(std::string_view s, size_t i, uint32_t* codePoint) {
  const auto b = [&s](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) {
    *codePoint = c;
    return 1;
  }
  size_t length;
  uint32_t cp;
  uint32_t min;
  // Lead bytes 0xC0 and 0xC1 are left out because they can only start overlong two-byte forms.
  // Bytes from 0xF5 up would go past U+10FFFF.
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2, cp = c & 0x1Fu, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3, cp = c & 0x0Fu, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4, cp = c & 0x07u, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid.
  if (s.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    // Example: C3 A9 gives cp 0x03, then (0x03 << 6) | 0x29 = 0xE9, which passes the minimum 0x80,
    // so the length is 2.
    cp = (cp << 6) | (b(i + k) & 0x3Fu);
  }
  // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800) and UTF-16 surrogates.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *codePoint = cp;
  return length;
}

bool IsControl(uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

void AppendHex(std::string& out, const char* format, unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, format, value);
  out += buffer;
}

// Calls valid(codePoint, bytes) for each well-formed sequence and invalid(byte) for each byte that
// starts none; stops early when valid returns false.
template <typename Valid, typename Invalid>
void Walk(std::string_view bytes, Valid valid, Invalid invalid) {
  for (size_t i = 0; i < bytes.size();) {
    uint32_t cp = 0;
    const size_t n = DecodeAt(bytes, i, &cp);
    if (n == 0) {
      invalid(static_cast<unsigned char>(bytes[i++]));
      continue;
    }
    if (!valid(cp, bytes.substr(i, n))) return;
    i += n;
  }
}

}  // namespace

bool HasControlCharacters(std::string_view utf8) {
  bool found = false;
  Walk(
      utf8, [&found](uint32_t cp, std::string_view) { return !(found = IsControl(cp)); }, [](unsigned char) {});
  return found;
}

std::string EscapeForDisplay(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  Walk(
      bytes,
      [&out](uint32_t cp, std::string_view piece) {
        if (cp == '\\') {
          out += "\\\\";
        } else if (cp < 0x20 || cp == 0x7F) {
          AppendHex(out, "\\x%02X", cp);
        } else if (IsControl(cp)) {
          AppendHex(out, "\\u%04X", cp);
        } else {
          out.append(piece);
        }
        return true;
      },
      [&out](unsigned char byte) { AppendHex(out, "\\x%02X", byte); });
  return out;
}

std::string ReplaceControlCharacters(std::string_view utf8, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  Walk(
      utf8,
      [&out, replacement](uint32_t cp, std::string_view piece) {
        if (IsControl(cp)) {
          out += replacement;
        } else {
          out.append(piece);
        }
        return true;
      },
      [&out](unsigned char byte) { out += static_cast<char>(byte); });
  return out;
}

std::string ToValidUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  Walk(
      bytes,
      [&out](uint32_t, std::string_view piece) {
        out.append(piece);
        return true;
      },
      [&out](unsigned char) { out += "\xEF\xBF\xBD"; });
  return out;
}

}  // namespace text

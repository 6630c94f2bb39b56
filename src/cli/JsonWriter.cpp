/*
 * Writes JSON straight to a FILE as calls arrive, keeping only a stack of per-container flags and
 * a flag for a pending key. BeforeValue uses them to place commas, so callers must balance each
 * Begin with its End and give Key before each value inside an object; the writer does not check
 * either. Quote makes every string valid UTF-8 and escapes control characters.
 */
#include "JsonWriter.h"

#include "ControlChars.h"

#include <cmath>

namespace cli {

std::string JsonWriter::Quote(const std::string& utf8) {
  // A file name or a server text may hold bytes that are no UTF-8; JSON must be UTF-8 throughout.
  const std::string valid = text::ToValidUtf8(utf8);
  std::string out = "\"";
  for (size_t i = 0; i < valid.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(valid[i]);
    // C1 controls are valid JSON as they are, but a terminal showing the output acts on them.
    if (c == 0xC2 && i + 1 < valid.size() && static_cast<unsigned char>(valid[i + 1]) <= 0x9F) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned char>(valid[++i]));
      out += buffer;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// The value after a key needs no comma. Otherwise a comma is written when the innermost container
// already holds something, and a top-level value (empty stack) never gets one.
void JsonWriter::BeforeValue() {
  if (m_afterKey) {
    m_afterKey = false;
    return;
  }
  if (!m_hasValue.empty()) {
    if (m_hasValue.back()) std::fputc(',', m_out);
    m_hasValue.back() = true;
  }
}

void JsonWriter::BeginObject() {
  BeforeValue();
  std::fputc('{', m_out);
  m_hasValue.push_back(false);
}

void JsonWriter::EndObject() {
  m_hasValue.pop_back();
  std::fputc('}', m_out);
}

void JsonWriter::BeginArray() {
  BeforeValue();
  std::fputc('[', m_out);
  m_hasValue.push_back(false);
}

void JsonWriter::EndArray() {
  m_hasValue.pop_back();
  std::fputc(']', m_out);
}

void JsonWriter::Key(const std::string& name) {
  BeforeValue();
  std::fputs(Quote(name).c_str(), m_out);
  std::fputc(':', m_out);
  // Key has already placed any comma before the name, so this flag stops the value from adding
  // another.
  m_afterKey = true;
}

void JsonWriter::String(const std::string& utf8) {
  BeforeValue();
  std::fputs(Quote(utf8).c_str(), m_out);
}

void JsonWriter::Number(long long value) {
  BeforeValue();
  std::fprintf(m_out, "%lld", value);
}

void JsonWriter::Number(double value) {
  BeforeValue();
  // %.17g keeps enough digits to read back the same double; JSON has no NaN or infinity, so those
  // become null.
  if (std::isfinite(value)) {
    std::fprintf(m_out, "%.17g", value);
  } else {
    std::fputs("null", m_out);
  }
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  std::fputs(value ? "true" : "false", m_out);
}

void JsonWriter::Null() {
  BeforeValue();
  std::fputs("null", m_out);
}

void JsonWriter::Finish() { std::fputc('\n', m_out); }

}  // namespace cli

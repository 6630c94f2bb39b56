/*
 * Writes and reads a text form of Contents: a magic line, one name=value line per field, then an
 * end line giving the byte count and 32-bit FNV-1a hash of everything before it. VisitFields walks
 * the fields in one fixed order and is run with a Writer for Encode and a Reader for Decode, so
 * both see the same names in the same order. Decode checks the frame first (magic, version, end
 * line, count, hash) and only then splits the lines and lets the Reader match them one by one. The
 * caller's Contents is replaced only when every step succeeds.
 */
#include "OrvFile.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace orvfile {
namespace {

// The full first line; kMagicPrefix, without the version, lets Decode tell a foreign file from
// another version.
constexpr char kMagic[] = "TRELLIS-ORV 1";
constexpr char kMagicPrefix[] = "TRELLIS-ORV ";

// One list of the fields in file order serves the writer and the reader.
template <class Visitor>
void VisitFields(Contents& c, Visitor& v) {
  // The order here is the file order: the Reader demands each line in exactly this sequence and
  // name, so inserting, renaming or moving a field makes files written before the change fail as
  // malformed.
  OrvParameterBlock& b = c.block;
  v("context.record-kind", c.recordKind);
  v("context.printer-id", c.printerId);
  v("size", b.size);
  v("printer-id", b.printerIds);
  v("printer-name", b.printerNames);
  v("manufacturer-id", b.manufacturerIds);
  v("manufacturer-name", b.manufacturerNames);
  v("icc-file-name", b.iccFileName);
  v("resolution-x", b.resolutionX);
  v("resolution-y", b.resolutionY);
  v("fixed-104", b.fixed104);
  v("zero-108", b.zero108);
  v("fixed-112", b.fixed112);
  v("fixed-120", b.fixed120);
  v("zero-132", b.zero132);
  v("fixed-144", b.fixed144);
  v("halftone-name", b.halftoneName);
  v("fixed-176", b.fixed176);
  v("halftone-version", b.halftoneVersion);
  v("empty-184", b.empty184);
  v("ink-value", b.inkValue);
  v("ink-name", b.inkName);
  v("fixed-248", b.fixed248);
  v("media-type-id", b.mediaTypeId);
  v("media-type-name", b.mediaTypeName);
  v("media-name", b.mediaName);
  v("zero-316", b.zero316);
  v("empty-320", b.empty320);
  v("linearisation-mode", b.linearisationMode);
  v("colour-space", b.colourSpaceName);
  v("print-direction", b.printDirection);
  v("print-mode-value", b.printModeValue);
  v("print-mode-name", b.printModeName);
  v("zero-416", b.zero416);
  v("copyright", b.copyright);
  v("program-name", b.programName);
  v("usage-note", b.usageNote);
  v("minus-one-504", b.minusOne504);
  v("empty-508", b.empty508);
  v("minus-one-536", b.minusOne536);
  v("zero-540", b.zero540);
  v("zero-544", b.zero544);
  v("empty-576", b.empty576);
  v("fixed-604", b.fixed604);
  v("unique-id", b.uniqueId);
  v("donor-id", b.donorId);
  v("zero-724", b.zero724);
  v("empty-756", b.empty756);
  v("zero-784", b.zero784);
  v("fixed-1808", b.fixed1808);
  v("zero-1840", b.zero1840);
}

// 32-bit FNV-1a with the standard offset basis and prime, one byte at a time.
uint32_t Fnv1a(const char* data, size_t size) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i) {
    hash ^= static_cast<uint8_t>(data[i]);
    hash *= 16777619u;
  }
  return hash;
}

const char kHex[] = "0123456789abcdef";

// Accepts upper case as well, though the writer emits only lower case.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

template <class T>
void AppendNumber(std::string& out, T value) {
  char buffer[64];
  // to_chars gives the shortest text that from_chars reads back to the same value, so doubles
  // round-trip exactly.
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, r.ptr);
}

struct Writer {
  std::string out;
  void Line(const char* name) {
    out += name;
    out += '=';
  }
  template <class T>
  void Numbers(const T* values, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (i) out += ' ';
      AppendNumber(out, values[i]);
    }
  }
  void Text(const std::string& text) {
    for (unsigned char ch : text) {
      // Control bytes, DEL and '%' itself become %hh, so a value never holds a line break and '%'
      // always starts an escape: a newline becomes %0a and '%' becomes %25. '=' needs no escape
      // because Decode splits each line at its first '='.
      if (ch < 0x20 || ch == 0x7f || ch == '%') {
        out += '%';
        out += kHex[ch >> 4];
        out += kHex[ch & 15];
      } else {
        out += static_cast<char>(ch);
      }
    }
  }
  void operator()(const char* name, int32_t& v) { Line(name); AppendNumber(out, v); out += '\n'; }
  void operator()(const char* name, uint32_t& v) { Line(name); AppendNumber(out, v); out += '\n'; }
  void operator()(const char* name, double& v) { Line(name); AppendNumber(out, v); out += '\n'; }
  void operator()(const char* name, std::string& v) { Line(name); Text(v); out += '\n'; }
  void operator()(const char* name, std::vector<int32_t>& v) {
    Line(name);
    Numbers(v.data(), v.size());
    out += '\n';
  }
  void operator()(const char* name, std::vector<std::string>& v) {
    Line(name);
    // Only the first string is written; an empty vector gives an empty value.
    if (!v.empty()) Text(v.front());
    out += '\n';
  }
  template <size_t N>
  void operator()(const char* name, int32_t (&v)[N]) { Line(name); Numbers(v, N); out += '\n'; }
  template <size_t N>
  void operator()(const char* name, uint16_t (&v)[N]) { Line(name); Numbers(v, N); out += '\n'; }
  template <size_t N>
  void operator()(const char* name, uint8_t (&v)[N]) {
    Line(name);
    // Each byte is two lower-case hex digits, so an N-byte array is 2N characters with no
    // separators.
    for (uint8_t byte : v) {
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
    out += '\n';
  }
};

struct Reader {
  std::vector<std::pair<std::string_view, std::string_view>> lines;
  size_t next = 0;
  bool ok = true;

  // The value of the next line when it carries this name.
  bool Take(const char* name, std::string_view& value) {
    // A missing line or a different name fails, and once ok is false every later Take fails too,
    // so the first mismatch decides the result.
    if (!ok || next >= lines.size() || lines[next].first != name) return ok = false;
    value = lines[next++].second;
    return true;
  }
  template <class T>
  bool Number(std::string_view text, T& value) {
    if (text.empty()) return false;
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one in-range number: empty text, out-of-range values and trailing
    // characters fail.
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
  }
  template <class T>
  void Numbers(std::string_view text, T* values, size_t n) {
    for (size_t i = 0; i < n && ok; ++i) {
      size_t cut = text.find(' ');
      std::string_view piece = text.substr(0, cut);
      // Values are separated by single spaces, the last of N with none after it. Example with N =
      // 3: "1 2 3" passes; "1 2" fails at the second value, which has no space after it; "1 2 3 4"
      // fails because a space follows the third; a double space yields an empty piece, which
      // fails.
      ok = Number(piece, values[i]) && (i + 1 < n ? cut != std::string_view::npos : cut == std::string_view::npos);
      if (cut != std::string_view::npos) text.remove_prefix(cut + 1);
    }
  }
  bool Text(std::string_view text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '%') {
        out += text[i];
        continue;
      }
      // A '%' needs two characters after it, so "%4" at the end fails, as does a non-hex digit.
      if (i + 2 >= text.size()) return false;
      const int hi = HexDigit(text[i + 1]);
      const int lo = HexDigit(text[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    return true;
  }
  template <class T>
  void Scalar(const char* name, T& v) {
    std::string_view text;
    if (Take(name, text)) ok = Number(text, v);
  }
  void operator()(const char* name, int32_t& v) { Scalar(name, v); }
  void operator()(const char* name, uint32_t& v) { Scalar(name, v); }
  void operator()(const char* name, double& v) { Scalar(name, v); }
  void operator()(const char* name, std::string& v) {
    std::string_view text;
    if (Take(name, text)) ok = Text(text, v);
  }
  void operator()(const char* name, std::vector<int32_t>& v) {
    // A single number, giving a one-element vector; v is reset first so a failed read never leaves
    // the old elements.
    v.assign(1, 0);
    std::string_view text;
    if (Take(name, text)) ok = Number(text, v[0]);
  }
  void operator()(const char* name, std::vector<std::string>& v) {
    v.assign(1, std::string());
    std::string_view text;
    if (Take(name, text)) ok = Text(text, v[0]);
  }
  template <size_t N>
  void operator()(const char* name, int32_t (&v)[N]) {
    std::string_view text;
    if (Take(name, text)) Numbers(text, v, N);
  }
  template <size_t N>
  void operator()(const char* name, uint16_t (&v)[N]) {
    std::string_view text;
    if (Take(name, text)) Numbers(text, v, N);
  }
  template <size_t N>
  void operator()(const char* name, uint8_t (&v)[N]) {
    std::string_view text;
    if (!Take(name, text)) return;
    // Exactly 2N characters are required, each pair one hex byte.
    if (text.size() != 2 * N) {
      ok = false;
      return;
    }
    for (size_t i = 0; i < N && ok; ++i) {
      const int hi = HexDigit(text[2 * i]);
      const int lo = HexDigit(text[2 * i + 1]);
      ok = hi >= 0 && lo >= 0;
      v[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
  }
};

}  // namespace

std::string Encode(const Contents& contents) {
  Writer w;
  w.out = kMagic;
  w.out += '\n';
  // VisitFields takes non-const references because the Reader fills the same fields, so the writer
  // works on a copy.
  Contents copy = contents;
  VisitFields(copy, w);
  const uint32_t hash = Fnv1a(w.out.data(), w.out.size());
  char end[64];
  // The count is the size of everything before this line, magic line included; the hash is written
  // as eight lower-case hex digits.
  std::snprintf(end, sizeof end, "end=%zu %08x\n", w.out.size(), static_cast<unsigned>(hash));
  w.out += end;
  return w.out;
}

int Decode(const char* data, size_t size, Contents& contents) {
  // Null data with size 0 is read as empty and ends as kNotOrv below.
  if (!data && size) return kNotOrv;
  if (size > kMaxFileBytes) return kTooLarge;
  const std::string_view all(data ? data : "", size);
  const std::string_view prefix(kMagicPrefix);
  if (all.size() < prefix.size()) {
    // Example: "TRELL" is a cut-off magic line, so kTruncated; "XYZ" or empty input is kNotOrv.
    return !all.empty() && prefix.substr(0, all.size()) == all ? kTruncated : kNotOrv;
  }
  if (all.substr(0, prefix.size()) != prefix) return kNotOrv;
  const size_t firstEnd = all.find('\n');
  if (firstEnd == std::string_view::npos) return kTruncated;
  // The right prefix followed by another version text gives kBadVersion.
  if (all.substr(0, firstEnd) != kMagic) return kBadVersion;

  // The end line is the last line; everything before it is hashed.
  if (all.back() != '\n') return kTruncated;
  // Searching back from the byte before the final newline finds the newline that ends the previous
  // line. When the magic line is the only line, nothing is found, npos + 1 wraps to 0, and the end
  // line is taken to be the magic line, which then fails the end= test.
  const size_t endStart = all.rfind('\n', all.size() - 2) + 1;
  const std::string_view endLine = all.substr(endStart, all.size() - 1 - endStart);
  if (endLine.substr(0, 4) != "end=") return kTruncated;
  const size_t blank = endLine.find(' ');
  if (blank == std::string_view::npos) return kMalformed;
  size_t counted = 0;
  uint32_t hash = 0;
  const std::string_view countText = endLine.substr(4, blank - 4);
  const std::string_view hashText = endLine.substr(blank + 1);
  auto c = std::from_chars(countText.data(), countText.data() + countText.size(), counted);
  auto h = std::from_chars(hashText.data(), hashText.data() + hashText.size(), hash, 16);
  if (c.ec != std::errc() || c.ptr != countText.data() + countText.size() || h.ec != std::errc() ||
      h.ptr != hashText.data() + hashText.size() || hashText.size() != 8) {
    return kMalformed;
  }
  // A count larger than what precedes the end line means lines are missing; a smaller one means
  // extra bytes and is treated like a hash mismatch. Example: count 500 with the end line starting
  // at byte 480 gives kTruncated.
  if (counted > endStart) return kTruncated;
  if (counted < endStart) return kDamaged;
  if (Fnv1a(all.data(), endStart) != hash) return kDamaged;

  Reader r;
  size_t pos = firstEnd + 1;
  // The byte at endStart - 1 is a newline, so each lineEnd found here stays inside the hashed
  // part.
  while (pos < endStart) {
    const size_t lineEnd = all.find('\n', pos);
    const std::string_view line = all.substr(pos, lineEnd - pos);
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return kMalformed;
    r.lines.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    pos = lineEnd + 1;
  }
  Contents decoded;
  VisitFields(decoded, r);
  // Leftover lines after the last known field fail too.
  if (!r.ok || r.next != r.lines.size()) return kMalformed;
  // The caller's contents is touched only on success.
  contents = std::move(decoded);
  return kOk;
}

// Fixed texts for each Decode result; any other number gives "unknown result".
const char* ResultText(int result) {
  switch (result) {
    case kOk: return "ok";
    case kNotOrv: return "not an ORV file";
    case kTruncated: return "truncated";
    case kDamaged: return "damaged (hash mismatch)";
    case kMalformed: return "malformed field";
    case kBadVersion: return "unknown format version";
    case kTooLarge: return "too large";
    default: return "unknown result";
  }
}

}  // namespace orvfile

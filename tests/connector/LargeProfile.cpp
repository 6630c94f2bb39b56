/*
 * Builds a larger copy of a profile by adding one padding tag. PaddedProfile checks the header and
 * tag table, copies the 128-byte header, widens the table by one 12-byte entry, appends the
 * original remainder, then appends a filler tag that reaches the requested size. Old tag offsets
 * move by 12, and the header's size, count and id are rewritten. WritePaddedProfile wraps it for
 * files.
 */
#include "LargeProfile.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

uint32_t Be32(const std::string& b, size_t at) {
  return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
         (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}

void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

struct Tag {
  uint32_t signature, offset, size;
};

}  // namespace

std::string PaddedProfile(const std::string& profile, size_t bytes) {
  // Rejects input too short for the header and count word, input with another word at byte 36, and
  // input whose stated size at byte 0 differs from its length.
  if (profile.size() < 132 || Be32(profile, 36) != 0x61637370 || Be32(profile, 0) != profile.size()) return {};
  const uint32_t count = Be32(profile, 128);
  // The cap keeps 132 + 12 * count small; e.g. 10 tags need at least 252 bytes.
  if (count > 1000 || 132 + 12 * size_t(count) > profile.size()) return {};
  std::vector<Tag> tags;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = 132 + 12 * size_t(i);
    tags.push_back({Be32(profile, at), Be32(profile, at + 4), Be32(profile, at + 8)});
    // Summed in 64 bits so offset + size cannot wrap.
    if (uint64_t(tags.back().offset) + tags.back().size > profile.size()) return {};
  }
  // One more table entry moves every tag's data 12 bytes on; the padding tag goes last.
  std::string out = profile.substr(0, 128);
  out.resize(132 + 12 * (size_t(count) + 1), '\0');
  out += profile.substr(132 + 12 * size_t(count));
  while (out.size() % 4) out += '\0';
  const size_t paddingAt = out.size();
  if (bytes < paddingAt + 12) return {};
  // E.g. paddingAt 3000 and bytes 10001: the target rounds up to 10004, so dataSize is 7004 and
  // the result is 10004 bytes.
  const size_t dataSize = ((bytes + 3) / 4) * 4 - paddingAt;
  std::string padding(dataSize, '\0');
  std::memcpy(&padding[0], "data", 4);
  Put32(padding, 8, 1);  // binary contents
  for (size_t i = 12; i < dataSize; ++i) padding[i] = static_cast<char>((i * 2654435761u) >> 13);
  out += padding;
  Put32(out, 0, static_cast<uint32_t>(out.size()));
  Put32(out, 128, count + 1);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = 132 + 12 * size_t(i);
    Put32(out, at, tags[i].signature);
    // Each old tag's data now sits 12 bytes later, behind the longer table.
    Put32(out, at + 4, tags[i].offset + 12);
    Put32(out, at + 8, tags[i].size);
  }
  const size_t last = 132 + 12 * size_t(count);
  Put32(out, last, 0x74524c70);  // 'tRLp', a private signature
  Put32(out, last + 4, static_cast<uint32_t>(paddingAt));
  Put32(out, last + 8, static_cast<uint32_t>(dataSize));
  // The profile id (an MD5 of the contents) no longer holds: zero says "not computed".
  std::memset(&out[84], 0, 16);
  return out;
}

bool WritePaddedProfile(const std::string& source, const std::string& target, size_t bytes) {
  std::ifstream in(source, std::ios::binary);
  const std::string profile((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string padded = PaddedProfile(profile, bytes);
  if (padded.empty()) return false;
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(padded.data(), static_cast<std::streamsize>(padded.size()));
  return static_cast<bool>(out.flush());
}

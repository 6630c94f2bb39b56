// Decodes arbitrary bytes as an ICC header record and checks that the decoded fields give back the
// bytes they came from.
#include "IccProfile.h"

#include <cstdlib>
#include <cstring>

namespace {

// Writes v most significant byte first. For example, 0x01020304 becomes 01 02 03 04.
void Put32(unsigned char* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// Lays the header out at fixed offsets: six words from 0, six 16-bit date fields from 24, twelve
// words from 36, the reserved bytes from 84, then the tag count at 128 and the first tag signature
// at 132.
void Encode(const IccHeader& h, unsigned char* out) {
  const uint32_t words[] = {h.size, h.preferredCmm, h.version, h.deviceClass, h.colorSpace,
                            h.connectionSpace};
  for (int i = 0; i < 6; ++i) Put32(out + 4 * i, words[i]);
  for (int i = 0; i < 6; ++i) {
    out[24 + 2 * i] = uint8_t(h.date[i] >> 8);
    out[25 + 2 * i] = uint8_t(h.date[i]);
  }
  const uint32_t rest[] = {h.signature,     h.platform,      h.flags,
                           h.manufacturer,  h.model,         h.attributes[0],
                           h.attributes[1], h.renderingIntent, uint32_t(h.illuminant[0]),
                           uint32_t(h.illuminant[1]), uint32_t(h.illuminant[2]), h.creator};
  for (int i = 0; i < 12; ++i) Put32(out + 36 + 4 * i, rest[i]);
  std::memcpy(out + 84, h.reserved, sizeof h.reserved);
  Put32(out + 128, h.tagCount);
  Put32(out + 132, h.firstTagSignature);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IccHeader header;
  // A fixed fill pattern means any field the decoder leaves unset shows up as wrong bytes in the
  // comparison below.
  std::memset(&header, 0xA5, sizeof header);
  const int result = DecodeIccHeader(data, size, header);
  if (size < kIccHeaderBytes) {
    if (result != kIccTooShort) std::abort();
    return 0;
  }
  // For full-length input the result may depend only on the signature field: acsp is accepted and
  // anything else is reported as missing.
  if (result != (header.signature == kIccSignatureAcsp ? kIccOk : kIccNoSignature)) std::abort();
  unsigned char again[kIccHeaderBytes];
  Encode(header, again);
  // Every byte of the header must be reproduced, reserved bytes included.
  if (std::memcmp(again, data, kIccHeaderBytes) != 0) std::abort();
  return 0;
}

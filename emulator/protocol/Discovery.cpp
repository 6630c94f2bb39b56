/*
 * Reads and writes the fixed 140-byte discovery datagram. Its little-endian fields are packed and
 * unpacked byte by byte, so the host's byte order does not matter, while mask and address words
 * are copied raw and stay in network order. ParseDiscoveryRecord accepts any buffer
 * BuildDiscoveryRecord produces.
 */
#include "Discovery.h"

#include <cstring>

namespace emuproto {
namespace {

// Builds the value from the lowest byte up, so bytes 01 00 00 00 give 1 on any host.
uint32_t LoadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void StoreLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

DiscoveryResult ParseDiscoveryRequest(const uint8_t* data, size_t size) {
  if (size < 8) return kDiscoveryTooShort;
  return LoadLe32(data + 4) == kDiscoveryRequestMagic ? kDiscoveryOk : kDiscoveryBadMagic;
}

DiscoveryResult ParseDiscoveryRecord(const uint8_t* data, size_t size, DiscoveryRecord& record) {
  // The magic is stored without being checked, and the length word at offset 0 is never read.
  if (size < kDiscoveryHostOffset) return kDiscoveryTooShort;
  record.magic = LoadLe32(data + 4);
  // The count is stored little-endian at offsets 72 and 73 and read as signed, so 0xFFFF becomes
  // -1 and is refused.
  int16_t count = static_cast<int16_t>(static_cast<uint16_t>(data[72] | data[73] << 8));
  if (count < 0 || count > static_cast<int16_t>(kDiscoveryMaxPairs)) return kDiscoveryBadCount;
  record.pairs.clear();
  for (int i = 0; i < count; ++i) {
    DiscoveryPair pair;
    // Pair i fills offsets 8+8i to 15+8i, so pair 7 ends just before the count at 72.
    std::memcpy(&pair.mask, data + 8 + 8 * i, 4);
    std::memcpy(&pair.address, data + 12 + 8 * i, 4);
    record.pairs.push_back(pair);
  }
  record.hostName.clear();
  // Stops at the first NUL or at the end of the datagram, so a name without a NUL takes every
  // remaining byte.
  for (size_t i = kDiscoveryHostOffset; i < size && data[i] != 0; ++i) {
    record.hostName.push_back(static_cast<char>(data[i]));
  }
  return kDiscoveryOk;
}

std::vector<uint8_t> BuildDiscoveryRecord(const DiscoveryRecord& record) {
  // The zero fill clears unused pairs and terminates the host name.
  std::vector<uint8_t> out(kDiscoverySize, 0);
  StoreLe32(out.data(), static_cast<uint32_t>(kDiscoverySize));
  StoreLe32(out.data() + 4, record.magic);
  size_t count = record.pairs.size() < kDiscoveryMaxPairs ? record.pairs.size() : kDiscoveryMaxPairs;
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(out.data() + 8 + 8 * i, &record.pairs[i].mask, 4);
    std::memcpy(out.data() + 12 + 8 * i, &record.pairs[i].address, 4);
  }
  out[72] = static_cast<uint8_t>(count);
  out[73] = 0;
  size_t hostLen = record.hostName.size();
  // At most 65 bytes are copied from offset 74, ending at 138, so byte 139 always stays NUL.
  if (hostLen > kDiscoveryHostField - 1) hostLen = kDiscoveryHostField - 1;
  std::memcpy(out.data() + kDiscoveryHostOffset, record.hostName.data(), hostLen);
  return out;
}

}  // namespace emuproto

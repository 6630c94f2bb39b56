#pragma once
// The 140-byte discovery datagram: length and magic little-endian, then eight (mask, address)
// pairs in network byte order, a little-endian int16 count and a NUL-terminated host name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace emuproto {

constexpr size_t kDiscoverySize = 140;
constexpr uint32_t kDiscoveryRequestMagic = 0x0056A561;
constexpr uint32_t kDiscoveryReplyMagic = 0x0056A562;
constexpr size_t kDiscoveryMaxPairs = 8;
constexpr size_t kDiscoveryHostOffset = 74;
constexpr size_t kDiscoveryHostField = 66;

struct DiscoveryPair {
  uint32_t mask = 0;     // network byte order
  uint32_t address = 0;  // network byte order
};

struct DiscoveryRecord {
  uint32_t magic = 0;
  std::vector<DiscoveryPair> pairs;  // at most kDiscoveryMaxPairs
  std::string hostName;              // at most kDiscoveryHostField - 1 bytes
};

enum DiscoveryResult : int {
  kDiscoveryOk = 0,
  kDiscoveryTooShort = -1,
  kDiscoveryBadMagic = -2,
  kDiscoveryBadCount = -3,
};

// A request: at least 8 bytes with the request magic at offset 4; the rest is not examined.
DiscoveryResult ParseDiscoveryRequest(const uint8_t* data, size_t size);

// A reply or request of at least 76 bytes; the host name is read up to its NUL within the
// datagram. A count outside 0..8 is refused.
DiscoveryResult ParseDiscoveryRecord(const uint8_t* data, size_t size, DiscoveryRecord& record);

// 140 bytes: length 140, the record's magic, at most eight pairs, the host name cut to 65 bytes.
std::vector<uint8_t> BuildDiscoveryRecord(const DiscoveryRecord& record);

}  // namespace emuproto

#pragma once
// The 140-byte record that is both the discovery datagram and the table of this computer's own
// addresses: length and magic little-endian, eight (mask, address) pairs in network byte order, a
// little-endian int16 count of used pairs and a NUL-terminated 8-bit host name.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace discovery {

constexpr size_t kRecordSize = 140;
constexpr uint32_t kRequestMagic = 0x0056A561;
constexpr uint32_t kReplyMagic = 0x0056A562;
constexpr int kMaxPairs = 8;
constexpr size_t kPairsOffset = 8;
constexpr size_t kCountOffset = 72;
constexpr size_t kHostOffset = 74;
constexpr size_t kHostField = 66;

struct AddressPair {
  uint32_t mask = 0;     // network byte order
  uint32_t address = 0;  // network byte order
};

struct AdapterRecord {
  uint32_t magic = 0;
  AddressPair pairs[kMaxPairs];
  int16_t count = 0;     // used pairs, 0..kMaxPairs
  std::string hostName;  // encoded cut to kHostField - 1 bytes
};

enum RecordResult : int {
  kRecordOk = 0,
  kRecordTooShort = -1,   // no room for the count or the host name's terminator
  kRecordBadMagic = -2,
  kRecordBadCount = -3,   // count outside 0..kMaxPairs
  kRecordNoHostEnd = -4,  // the host name has no zero byte within the datagram
  kRecordBadLength = -5,  // a request that is not exactly 140 bytes or whose length field says otherwise
};

// Adds one pair; false when all eight slots are used.
bool AddPair(AdapterRecord& record, uint32_t mask, uint32_t address);

// A request: exactly 140 bytes, the length field 140 and the request magic; the rest is not
// examined. Anything else goes unanswered, so that a short forged request buys no longer reply.
RecordResult ParseRequest(const uint8_t* data, size_t size);

// A reply: the reply magic, a count of 0..8 and a host name ending within the datagram. Datagrams
// longer than 140 bytes are accepted; the host name may then run past its 66-byte field.
RecordResult ParseReply(const uint8_t* data, size_t size, AdapterRecord& record);

// 140 bytes: length 140, the magic, the used pairs (the rest zero), the count and the host name
// cut to 65 bytes; every other byte is zero.
std::array<uint8_t, kRecordSize> EncodeRecord(const AdapterRecord& record);

}  // namespace discovery

/*
 * Reads and writes the discovery record. LoadLe32 and StoreLe32 handle only the length, magic and
 * size fields. The pairs are copied byte for byte, so they stay in network order. ParseRequest
 * checks only the length and the magic. ParseReply runs every check before it changes the caller's
 * record. EncodeRecord always writes a full 140-byte zero-filled image.
 */
#include "AdapterRecord.h"

#include <cstring>

namespace discovery {
namespace {

// Builds the value from single bytes, so neither the host's endianness nor alignment matters.
uint32_t LoadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void StoreLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

bool AddPair(AdapterRecord& record, uint32_t mask, uint32_t address) {
  // A negative or full count leaves the record unchanged.
  if (record.count < 0 || record.count >= kMaxPairs) return false;
  record.pairs[record.count].mask = mask;
  record.pairs[record.count].address = address;
  ++record.count;
  return true;
}

RecordResult ParseRequest(const uint8_t* data, size_t size) {
  if (size < 8) return kRecordTooShort;
  // The magic is checked before the length, so a reply passed here reports a bad magic.
  if (LoadLe32(data + 4) != kRequestMagic) return kRecordBadMagic;
  if (size != kRecordSize || LoadLe32(data) != kRecordSize) return kRecordBadLength;
  return kRecordOk;
}

RecordResult ParseReply(const uint8_t* data, size_t size, AdapterRecord& record) {
  if (size < 8) return kRecordTooShort;
  if (LoadLe32(data + 4) != kReplyMagic) return kRecordBadMagic;
  // 75 bytes cover the count at 72..73 and at least one host byte.
  if (size < kHostOffset + 1) return kRecordTooShort;
  // Read as a signed little-endian value: bytes FF FF give -1, which the next check rejects.
  const int16_t count = static_cast<int16_t>(static_cast<uint16_t>(data[kCountOffset] | data[kCountOffset + 1] << 8));
  if (count < 0 || count > kMaxPairs) return kRecordBadCount;
  // Searches to the end of the datagram, not only within the 66-byte field.
  const void* end = std::memchr(data + kHostOffset, 0, size - kHostOffset);
  if (!end) return kRecordNoHostEnd;

  // Reset only after every check has passed.
  record = AdapterRecord();
  record.magic = kReplyMagic;
  for (int i = 0; i < count; ++i) {
    uint32_t mask, address;
    // Pair reads end at offset 72 at most, within the 75 bytes already checked.
    std::memcpy(&mask, data + kPairsOffset + 8 * i, 4);
    std::memcpy(&address, data + kPairsOffset + 8 * i + 4, 4);
    AddPair(record, mask, address);
  }
  record.hostName.assign(reinterpret_cast<const char*>(data + kHostOffset),
                         static_cast<const uint8_t*>(end) - (data + kHostOffset));
  return kRecordOk;
}

std::array<uint8_t, kRecordSize> EncodeRecord(const AdapterRecord& record) {
  std::array<uint8_t, kRecordSize> out{};
  StoreLe32(out.data(), static_cast<uint32_t>(kRecordSize));
  StoreLe32(out.data() + 4, record.magic);
  // A count of 12 is written as 8.
  const int count = record.count < 0 ? 0 : record.count > kMaxPairs ? kMaxPairs : record.count;
  for (int i = 0; i < count; ++i) {
    std::memcpy(out.data() + kPairsOffset + 8 * i, &record.pairs[i].mask, 4);
    std::memcpy(out.data() + kPairsOffset + 8 * i + 4, &record.pairs[i].address, 4);
  }
  // Only the low byte is written; byte 73 stays zero, which matches a little-endian count of 0..8.
  out[kCountOffset] = static_cast<uint8_t>(count);
  // At most 65 bytes, so byte 139 stays zero as the terminator.
  const size_t hostLen = record.hostName.size() < kHostField - 1 ? record.hostName.size() : kHostField - 1;
  std::memcpy(out.data() + kHostOffset, record.hostName.data(), hostLen);
  return out;
}

}  // namespace discovery

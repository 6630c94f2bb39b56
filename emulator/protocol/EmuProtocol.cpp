/*
 * Encodes and decodes the payloads of the emulator's request and reply frames on top of
 * WireCodec.h's Frame, Writer and Reader. Each encoder opens a Frame on the output vector for one
 * opcode and sequence, then writes fields in a fixed order. The matching decoder reads them back
 * in that order, chaining reads with && so the first failure stops the rest, and returns what
 * rd.Finish() reports. A reply uses the request's opcode with kReplyBit set and carries nothing
 * after a status other than kStatusOk. Counted lists are bounded and checked against the bytes
 * left before anything is allocated.
 */
#include "EmuProtocol.h"

#include <cstring>

#include "WireCodec.h"

namespace emuproto {
namespace wire {

// kCount is written as a 32-bit integer like kInt, while kPresence and unknown types write
// nothing.
void WriteValue(Writer& w, int32_t valueType, const Value& v) {
  switch (valueType) {
    case kInt:
    case kCount:
      w.I32(v.i);
      break;
    case kDouble:
      w.F64(v.d);
      break;
    case kText:
      w.Str(v.text);
      break;
    default:
      break;
  }
}

// kPresence consumes no bytes, and any type outside the five known ones fails as kMalformed.
bool ReadValue(Reader& r, int32_t valueType, Value& v) {
  switch (valueType) {
    case kInt:
    case kCount:
      return r.I32(v.i);
    case kDouble:
      return r.F64(v.d);
    case kText:
      return r.Str(v.text, kMaxTextBytes);
    case kPresence:
      return true;
    default:
      return r.Fail(kMalformed);
  }
}

bool ReadStatus(Reader& r, int32_t& status) { return r.I32(status); }

}  // namespace wire

using wire::Frame;
using wire::Reader;
using wire::ReadStatus;
using wire::ReadValue;
using wire::WriteValue;
using wire::Writer;

bool IsKnownValueType(int32_t t) {
  return t == kPresence || t == kInt || t == kDouble || t == kText || t == kCount;
}

// The checks follow wire order. Two bytes are enough to report kBadMagic for a foreign frame
// before it is called truncated, and a wrong version is reported even when the rest of the header
// is missing.
Result DecodeHeader(const uint8_t* data, size_t size, FrameHeader& header) {
  if (size < 2) return kTruncated;
  if (data[0] != kMagic0 || data[1] != kMagic1) return kBadMagic;
  if (size < 3) return kTruncated;
  if (data[2] != kVersion) return kBadVersion;
  if (size < kHeaderSize) return kTruncated;
  // The size check above leaves room for opcode, sequence and length, so the read results are not
  // examined.
  Reader r(data + 3, kHeaderSize - 3);
  uint8_t op = 0;
  r.U8(op);
  r.U32(header.sequence);
  r.U32(header.length);
  header.opcode = op;
  if (header.length > kMaxPayload) return kTooLarge;
  return kOk;
}

// Matches what DecodeHeader reads: sequence at offset 4 and length at offset 8, each least
// significant byte first.
void EncodeHeader(const FrameHeader& header, uint8_t out[kHeaderSize]) {
  out[0] = kMagic0;
  out[1] = kMagic1;
  out[2] = kVersion;
  out[3] = header.opcode;
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(header.sequence >> (8 * i));
  for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<uint8_t>(header.length >> (8 * i));
}

// ---- requests ----

void EncodeLogin(uint32_t seq, const LoginRequest& r, std::vector<uint8_t>& out) {
  Frame f(out, kOpLogin, seq);
  Writer w = f.w();
  w.Str(r.user);
  w.Str(r.password);
  w.I32(r.requestNumber);
  w.I32(r.option);
}

void EncodeLogout(uint32_t seq, std::vector<uint8_t>& out) { Frame f(out, kOpLogout, seq); }

void EncodePing(uint32_t seq, std::vector<uint8_t>& out) { Frame f(out, kOpPing, seq); }

void EncodeRead(uint32_t seq, const ReadRequest& r, std::vector<uint8_t>& out) {
  Frame f(out, kOpRead, seq);
  Writer w = f.w();
  w.I32(r.objectType);
  w.I32(r.objectId);
  w.Str(r.key);
  w.I32(r.valueType);
  w.I32(r.index);
}

void EncodeBatchRead(uint32_t seq, const BatchRequest& r, std::vector<uint8_t>& out) {
  Frame f(out, kOpBatchRead, seq);
  Writer w = f.w();
  w.I32(r.objectType);
  w.I32(r.objectId);
  w.U32(static_cast<uint32_t>(r.items.size()));
  for (const BatchItem& it : r.items) {
    w.Str(it.key);
    w.I32(it.valueType);
    w.I32(it.index);
  }
}

void EncodeEnumerate(uint32_t seq, const EnumerateRequest& r, std::vector<uint8_t>& out) {
  Frame f(out, kOpEnumerate, seq);
  Writer w = f.w();
  w.I32(r.objectType);
}

void EncodeUpload(uint32_t seq, const UploadRequest& r, std::vector<uint8_t>& out) {
  Frame f(out, kOpUpload, seq);
  Writer w = f.w();
  w.Str(r.serverPath);
  w.U64(r.offset);
  w.U8(r.final ? 1 : 0);
  w.Bytes(r.data.data(), r.data.size());
}

// Writes a transfer frame up to and including the data length, leaving the dataSize data bytes for
// the caller to append afterwards.
void EncodeTransferPieceHead(uint32_t seq, const TransferPiece& r, size_t dataSize, std::vector<uint8_t>& out) {
  // out may already hold other frames, and start marks where this frame's header begins.
  const size_t start = out.size();
  {
    Frame f(out, kOpTransfer, seq);
    Writer w = f.w();
    w.U32(r.transfer);
    w.U32(r.file);
    w.Str(r.serverPath);
    w.U64(r.offset);
    w.U8(r.flags);
    w.U32(static_cast<uint32_t>(dataSize));
  }
  // The length covers the data that follows.
  FrameHeader h;
  h.opcode = kOpTransfer;
  h.sequence = seq;
  // The length is the bytes written after the header plus the data still to come. With 40 field
  // bytes and dataSize 1000, it is 1040. The inner block has already ended the Frame before this
  // header is rewritten.
  h.length = static_cast<uint32_t>(out.size() - start - kHeaderSize + dataSize);
  EncodeHeader(h, out.data() + start);
}

void EncodeTransferPiece(uint32_t seq, const TransferPiece& r, std::vector<uint8_t>& out) {
  EncodeTransferPieceHead(seq, r, r.data.size(), out);
  out.insert(out.end(), r.data.begin(), r.data.end());
}

void EncodeAbort(uint32_t seq, const AbortRequest& r, std::vector<uint8_t>& out) {
  Frame f(out, kOpAbort, seq);
  Writer w = f.w();
  w.U32(r.transfer);
}

Result DecodeTransferPiece(const uint8_t* p, size_t n, TransferPiece& r) {
  Reader rd(p, n);
  if (rd.U32(r.transfer) && rd.U32(r.file) && rd.Str(r.serverPath, kMaxKeyBytes) && rd.U64(r.offset) &&
      rd.U8(r.flags) && rd.Blob(r.data, kMaxUploadChunk)) {
    // After a complete read, file must be below kMaxTransferFiles and no flag may fall outside
    // kPieceLast and kPieceCommit. Commit is allowed only together with last, and the offset may
    // not exceed 2^62.
    if (r.file >= kMaxTransferFiles || r.flags > (kPieceLast | kPieceCommit) ||
        ((r.flags & kPieceCommit) && !(r.flags & kPieceLast)) || r.offset > (1ull << 62))
      rd.Fail(kMalformed);
  }
  return rd.Finish();
}

Result DecodeAbort(const uint8_t* p, size_t n, AbortRequest& r) {
  Reader rd(p, n);
  rd.U32(r.transfer);
  return rd.Finish();
}

Result DecodeLogin(const uint8_t* p, size_t n, LoginRequest& r) {
  Reader rd(p, n);
  rd.Str(r.user, kMaxKeyBytes) && rd.Str(r.password, kMaxKeyBytes) && rd.I32(r.requestNumber) &&
      rd.I32(r.option);
  return rd.Finish();
}

Result DecodeRead(const uint8_t* p, size_t n, ReadRequest& r) {
  Reader rd(p, n);
  if (rd.I32(r.objectType) && rd.I32(r.objectId) && rd.Str(r.key, kMaxKeyBytes) &&
      rd.I32(r.valueType) && rd.I32(r.index)) {
    // A single read accepts any known type, including kPresence and kCount.
    if (!IsKnownValueType(r.valueType)) rd.Fail(kMalformed);
  }
  return rd.Finish();
}

Result DecodeBatchRead(const uint8_t* p, size_t n, BatchRequest& r) {
  Reader rd(p, n);
  uint32_t count = 0;
  r.items.clear();
  if (rd.I32(r.objectType) && rd.I32(r.objectId) && rd.U32(count)) {
    // Each item needs at least 12 bytes, so a huge count in a short frame fails before allocating.
    if (count > kMaxBatchRecords) {
      rd.Fail(kTooLarge);
    } else if (static_cast<uint64_t>(count) * 12 > rd.Left()) {
      rd.Fail(kTruncated);
    } else {
      r.items.resize(count);
      for (BatchItem& it : r.items) {
        if (!(rd.Str(it.key, kMaxKeyBytes) && rd.I32(it.valueType) && rd.I32(it.index))) break;
        // Batch items allow only kInt, kDouble and kText. After a failure, the remaining items
        // keep their default values.
        if (it.valueType != kInt && it.valueType != kDouble && it.valueType != kText) {
          rd.Fail(kMalformed);
          break;
        }
      }
    }
  }
  return rd.Finish();
}

Result DecodeEnumerate(const uint8_t* p, size_t n, EnumerateRequest& r) {
  Reader rd(p, n);
  rd.I32(r.objectType);
  return rd.Finish();
}

Result DecodeUpload(const uint8_t* p, size_t n, UploadRequest& r) {
  Reader rd(p, n);
  uint8_t final = 0;
  if (rd.Str(r.serverPath, kMaxKeyBytes) && rd.U64(r.offset) && rd.U8(final) &&
      rd.Blob(r.data, kMaxUploadChunk)) {
    // The final byte is a strict boolean, so 2 or more is kMalformed rather than true.
    if (final > 1) rd.Fail(kMalformed);
    r.final = final == 1;
  }
  return rd.Finish();
}

// Used for payload-less requests, where even one byte is kTrailingBytes.
Result DecodeEmpty(const uint8_t*, size_t n) { return n == 0 ? kOk : kTrailingBytes; }

// ---- replies ----

void EncodeLoginReply(uint32_t seq, const LoginReply& r, std::vector<uint8_t>& out) {
  Frame f(out, kOpLogin | kReplyBit, seq);
  Writer w = f.w();
  w.I32(r.status);
  // A refused login carries only its status.
  if (r.status != kStatusOk) return;
  w.I32(r.sessionId);
  w.U8(r.ticketContainer ? 1 : 0);
}

void EncodeReadReply(uint32_t seq, int32_t valueType, const ReadReply& r, std::vector<uint8_t>& out) {
  Frame f(out, kOpRead | kReplyBit, seq);
  Writer w = f.w();
  w.I32(r.status);
  if (r.status != kStatusOk) return;
  w.U8(r.found ? 1 : 0);
  // The value's type is not sent, so the decoder must be given the valueType the request asked
  // for.
  if (r.found) WriteValue(w, valueType, r.value);
}

void EncodeBatchReply(uint32_t seq, const BatchReply& r, std::vector<uint8_t>& out) {
  Frame f(out, kOpBatchRead | kReplyBit, seq);
  Writer w = f.w();
  w.I32(r.status);
  if (r.status != kStatusOk) return;
  w.U32(static_cast<uint32_t>(r.items.size()));
  for (size_t i = 0; i < r.items.size(); ++i) {
    // A missing type entry falls back to kInt. Each type is sent as a single byte.
    int32_t vt = i < r.valueTypes.size() ? r.valueTypes[i] : kInt;
    w.U8(static_cast<uint8_t>(vt));
    w.U8(r.items[i].found ? 1 : 0);
    if (r.items[i].found) WriteValue(w, vt, r.items[i].value);
  }
}

void EncodeEnumerateReply(uint32_t seq, const EnumerateReply& r, std::vector<uint8_t>& out) {
  Frame f(out, kOpEnumerate | kReplyBit, seq);
  Writer w = f.w();
  w.I32(r.status);
  if (r.status != kStatusOk) return;
  w.U32(static_cast<uint32_t>(r.ids.size()));
  for (int32_t id : r.ids) w.I32(id);
}

// Builds a status-only reply for any request by setting kReplyBit on its opcode.
void EncodeStatusReply(uint32_t seq, uint8_t requestOpcode, int32_t status, std::vector<uint8_t>& out) {
  Frame f(out, static_cast<uint8_t>(requestOpcode | kReplyBit), seq);
  Writer w = f.w();
  w.I32(status);
}

Result DecodeLoginReply(const uint8_t* p, size_t n, LoginReply& r) {
  Reader rd(p, n);
  // ticketContainer starts true, so a refused or unreadable reply reports true.
  r.ticketContainer = true;
  uint8_t container = 1;
  if (ReadStatus(rd, r.status) && r.status == kStatusOk && rd.I32(r.sessionId) && rd.U8(container)) {
    if (container > 1) rd.Fail(kMalformed);
    r.ticketContainer = container == 1;
  }
  return rd.Finish();
}

Result DecodeReadReply(const uint8_t* p, size_t n, int32_t valueType, ReadReply& r) {
  Reader rd(p, n);
  // found is cleared first so a failed or refused reply never reports a stale value as found.
  r.found = false;
  if (ReadStatus(rd, r.status) && r.status == kStatusOk) {
    uint8_t found = 0;
    if (rd.U8(found)) {
      if (found > 1) {
        rd.Fail(kMalformed);
      } else {
        r.found = found == 1;
        if (r.found) ReadValue(rd, valueType, r.value);
      }
    }
  }
  return rd.Finish();
}

Result DecodeBatchReply(const uint8_t* p, size_t n, BatchReply& r) {
  Reader rd(p, n);
  r.items.clear();
  r.valueTypes.clear();
  uint32_t count = 0;
  if (ReadStatus(rd, r.status) && r.status == kStatusOk && rd.U32(count)) {
    if (count > kMaxBatchRecords) {
      rd.Fail(kTooLarge);
    } else if (static_cast<uint64_t>(count) * 2 > rd.Left()) {
      rd.Fail(kTruncated);
    } else {
      r.items.resize(count);
      r.valueTypes.resize(count);
      for (uint32_t i = 0; i < count; ++i) {
        uint8_t vt = 0, found = 0;
        if (!(rd.U8(vt) && rd.U8(found))) break;
        if ((vt != kInt && vt != kDouble && vt != kText) || found > 1) {
          rd.Fail(kMalformed);
          break;
        }
        r.valueTypes[i] = vt;
        r.items[i].found = found == 1;
        if (r.items[i].found && !ReadValue(rd, vt, r.items[i].value)) break;
      }
    }
  }
  return rd.Finish();
}

Result DecodeEnumerateReply(const uint8_t* p, size_t n, EnumerateReply& r) {
  Reader rd(p, n);
  r.ids.clear();
  uint32_t count = 0;
  if (ReadStatus(rd, r.status) && r.status == kStatusOk && rd.U32(count)) {
    // After the count*4 check, no id read can run short.
    if (count > kMaxEnumIds) {
      rd.Fail(kTooLarge);
    } else if (static_cast<uint64_t>(count) * 4 > rd.Left()) {
      rd.Fail(kTruncated);
    } else {
      r.ids.resize(count);
      for (int32_t& id : r.ids) rd.I32(id);
    }
  }
  return rd.Finish();
}

// Decodes a reply that carries only a status, such as one built by EncodeStatusReply.
Result DecodeStatusReply(const uint8_t* p, size_t n, StatusReply& r) {
  Reader rd(p, n);
  ReadStatus(rd, r.status);
  return rd.Finish();
}

}  // namespace emuproto

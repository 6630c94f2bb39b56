// The emulator's side: a byte stream cut into frames, each request payload decoded by its opcode.
// Decoded requests are encoded again and must decode to the same frame.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "EmuProtocol.h"
#include "FolderMessages.h"
#include "TicketObject.h"

using namespace emuproto;

namespace {

// Any broken property ends the process, which the fuzzer records as a failure.
void Check(bool condition) {
  if (!condition) std::abort();
}

// Decodes one payload according to its opcode. Most accepted payloads must re-encode to the
// identical bytes after the header. Enumerate requests and unknown opcodes are only decoded.
void Payload(uint8_t opcode, const uint8_t* p, size_t n) {
  std::vector<uint8_t> again;
  switch (opcode) {
    case kOpLogin: {
      LoginRequest r;
      if (DecodeLogin(p, n, r) == kOk) {
        EncodeLogin(1, r, again);
        Check(again.size() == n + kHeaderSize && std::memcmp(again.data() + kHeaderSize, p, n) == 0);
      }
      break;
    }
    case kOpRead: {
      ReadRequest r;
      if (DecodeRead(p, n, r) == kOk) {
        // A decoded read must carry a value type the library knows and a key within the size
        // limit.
        Check(IsKnownValueType(r.valueType) && r.key.size() <= kMaxKeyBytes);
        EncodeRead(1, r, again);
        Check(again.size() == n + kHeaderSize && std::memcmp(again.data() + kHeaderSize, p, n) == 0);
      }
      break;
    }
    case kOpBatchRead: {
      BatchRequest r;
      if (DecodeBatchRead(p, n, r) == kOk) {
        Check(r.items.size() <= kMaxBatchRecords);
        EncodeBatchRead(1, r, again);
        Check(again.size() == n + kHeaderSize && std::memcmp(again.data() + kHeaderSize, p, n) == 0);
      }
      break;
    }
    case kOpEnumerate: {
      EnumerateRequest r;
      DecodeEnumerate(p, n, r);
      break;
    }
    case kOpObject: {
      ObjectRequest r;
      if (DecodeObjectRequest(p, n, r) == kOk) {
        EncodeObjectRequest(1, r, again);
        Check(again.size() == n + kHeaderSize && std::memcmp(again.data() + kHeaderSize, p, n) == 0);
      }
      break;
    }
    case kOpObjects: {
      ObjectsRequest r;
      if (DecodeObjectsRequest(p, n, r) == kOk) {
        // A request for all objects may not also list ids.
        Check(r.ids.size() <= kMaxObjectsPerRequest && (!r.all || r.ids.empty()));
        EncodeObjectsRequest(1, r, again);
        Check(again.size() == n + kHeaderSize && std::memcmp(again.data() + kHeaderSize, p, n) == 0);
      }
      break;
    }
    case kOpTransfer: {
      TransferPiece r;
      if (DecodeTransferPiece(p, n, r) == kOk) {
        Check(r.file < kMaxTransferFiles && r.data.size() <= kMaxUploadChunk && r.serverPath.size() <= kMaxKeyBytes);
        // A piece may carry the commit flag only if it is also the last piece.
        Check(!(r.flags & kPieceCommit) || (r.flags & kPieceLast));
        EncodeTransferPiece(1, r, again);
        Check(again.size() == n + kHeaderSize && std::memcmp(again.data() + kHeaderSize, p, n) == 0);
      }
      break;
    }
    case kOpAbort: {
      AbortRequest r;
      if (DecodeAbort(p, n, r) == kOk) {
        EncodeAbort(1, r, again);
        Check(again.size() == n + kHeaderSize && std::memcmp(again.data() + kHeaderSize, p, n) == 0);
      }
      break;
    }
    case kOpUpload: {
      UploadRequest r;
      if (DecodeUpload(p, n, r) == kOk) {
        Check(r.data.size() <= kMaxUploadChunk);
        EncodeUpload(1, r, again);
        Check(again.size() == n + kHeaderSize && std::memcmp(again.data() + kHeaderSize, p, n) == 0);
      }
      break;
    }
    case kOpList: {
      ListRequest r;
      if (DecodeList(p, n, r) == kOk) {
        Check(r.path.size() <= kMaxKeyBytes);
        EncodeList(1, r, again);
        Check(again.size() == n + kHeaderSize && std::memcmp(again.data() + kHeaderSize, p, n) == 0);
      }
      break;
    }
    case kOpReadFiles: {
      ReadFilesRequest r;
      if (DecodeReadFiles(p, n, r) == kOk) {
        // A read of files must name at least one path and no more than the limit.
        Check(!r.paths.empty() && r.paths.size() <= kMaxReadPaths);
        EncodeReadFiles(1, r, again);
        Check(again.size() == n + kHeaderSize && std::memcmp(again.data() + kHeaderSize, p, n) == 0);
      }
      break;
    }
    case kOpRemove: {
      RemoveRequest r;
      if (DecodeRemove(p, n, r) == kOk) {
        EncodeRemove(1, r, again);
        Check(again.size() == n + kHeaderSize && std::memcmp(again.data() + kHeaderSize, p, n) == 0);
      }
      break;
    }
    default:
      // Unknown opcodes still go through the empty-payload decoder so that it sees arbitrary bytes
      // too.
      DecodeEmpty(p, n);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t pos = 0;
  // Each pass moves pos forward by a header plus its payload, so the loop ends once fewer bytes
  // than a header remain.
  while (size - pos >= kHeaderSize) {
    FrameHeader h;
    // A header that cannot be decoded ends the stream, since no later frame boundary can be found.
    if (DecodeHeader(data + pos, size - pos, h) != kOk) break;
    // A decoded header must already enforce the payload limit.
    Check(h.length <= kMaxPayload);
    size_t left = size - pos - kHeaderSize;
    size_t n = h.length < left ? h.length : left;  // a cut frame is decoded as far as it goes
    Payload(h.opcode, data + pos + kHeaderSize, n);
    // After a cut frame, pos reaches size. For example, 10 bytes left after a header that claims
    // 50 give n = 10 and end the loop.
    pos += kHeaderSize + n;
  }
  return 0;
}

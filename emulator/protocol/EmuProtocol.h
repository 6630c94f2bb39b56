#pragma once
// Wire format between the ComGUI stand-in and the colour-server emulator.
//
// Every message is one frame: a 12-byte header followed by the payload. All numbers are
// little-endian. Header: 'T' 'R', version, opcode, uint32 sequence, uint32 payload length.
// A reply carries the opcode of its request with the top bit set and the request's sequence;
// its payload starts with an int32 status (EmuStatus).
//
// Payload primitives: i32/u32 (4 bytes), u64 (8), f64 (IEEE-754 bits as u64), u8, and strings
// (u32 length + bytes, no terminator). Decoders check every length against the bytes left and
// against the caps below, and never throw.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace emuproto {

constexpr uint8_t kMagic0 = 'T';
constexpr uint8_t kMagic1 = 'R';
constexpr uint8_t kVersion = 1;
constexpr size_t kHeaderSize = 12;
constexpr uint32_t kMaxPayload = 1u << 20;     // 1 MiB per frame, either direction
constexpr uint32_t kMaxKeyBytes = 1024;        // key paths, user names, server paths
constexpr uint32_t kMaxTextBytes = 1024;       // one text value
constexpr uint32_t kMaxBatchRecords = 512;     // records per batch frame; bigger batches are split
constexpr uint32_t kMaxUploadChunk = 512 * 1024;
constexpr uint32_t kMaxEnumIds = 200000;
constexpr uint32_t kMaxObjectsPerRequest = 16384;  // ids in one multi-object request
constexpr uint32_t kMaxTransferFiles = 16;         // files in one pipelined transfer
constexpr uint8_t kReplyBit = 0x80;

enum Opcode : uint8_t {
  kOpLogin = 1,
  kOpLogout = 2,
  kOpRead = 3,
  kOpBatchRead = 4,
  kOpEnumerate = 5,
  kOpUpload = 6,
  kOpPing = 7,
  kOpObject = 8,    // whole-object fetch, TicketObject.h
  kOpObjects = 9,   // several objects, the reply streamed over frames (TicketObject.h)
  kOpTransfer = 10, // one piece of a pipelined transfer of one or more files (TransferPiece)
  kOpAbort = 11,    // takes back a transfer: its unfinished files and those it stored
  kOpList = 12,       // one folder's entries (FolderMessages.h)
  kOpReadFiles = 13,  // several files whole, bounded in size (FolderMessages.h)
  kOpRemove = 14,     // one .orv or .icc file of the paper-profile folder (FolderMessages.h)
};

// Result of a decode or encode step.
enum Result : int {
  kOk = 0,
  kTruncated = -1,      // more bytes are needed
  kBadMagic = -2,
  kBadVersion = -3,
  kTooLarge = -4,       // a length above its cap
  kBadOpcode = -5,
  kMalformed = -6,      // a field out of range
  kTrailingBytes = -7,  // payload longer than its fields
};

// Status carried by every reply.
enum EmuStatus : int32_t {
  kStatusOk = 0,
  kStatusNotLoggedIn = 1,
  kStatusBadCredentials = 2,
  kStatusMalformed = 3,
  kStatusPathRefused = 4,
  kStatusIoError = 5,
  kStatusTooLarge = 6,
  kStatusUploadOrder = 7,
  kStatusUnknownOpcode = 8,
  kStatusRejected = 9,  // the server checked the file's content and refused it
  kStatusDiscarded = 10,  // a transfer piece after an earlier failure in its transfer: not taken
  kStatusNotFound = 11,   // no such file or folder
  kStatusOverTotal = 12,  // a file not read: the reply's total was reached; ask for it again
};

// Value types as the ticket reads name them.
enum ValueType : int32_t {
  kPresence = 0,
  kInt = 2,
  kDouble = 3,
  kText = 4,
  kCount = 6,
};

bool IsKnownValueType(int32_t t);

struct FrameHeader {
  uint8_t opcode = 0;
  uint32_t sequence = 0;
  uint32_t length = 0;
};

// Decodes a header from at least kHeaderSize bytes (kTruncated when fewer are given).
Result DecodeHeader(const uint8_t* data, size_t size, FrameHeader& header);
void EncodeHeader(const FrameHeader& header, uint8_t out[kHeaderSize]);

// One decoded value; which member counts depends on the value type.
struct Value {
  int32_t i = 0;
  double d = 0.0;
  std::string text;
};

struct LoginRequest {
  std::string user;
  std::string password;
  int32_t requestNumber = 0;
  int32_t option = 0;
};

struct ReadRequest {
  int32_t objectType = 0;
  int32_t objectId = 0;
  std::string key;
  int32_t valueType = 0;
  int32_t index = -1;
};

struct BatchItem {
  std::string key;
  int32_t valueType = 0;
  int32_t index = 0;
};

struct BatchRequest {
  int32_t objectType = 0;
  int32_t objectId = 0;
  std::vector<BatchItem> items;
};

struct EnumerateRequest {
  int32_t objectType = 0;
};

// One piece of a file upload. A piece at offset 0 starts a new file; the final piece commits it.
struct UploadRequest {
  std::string serverPath;
  uint64_t offset = 0;
  bool final = false;
  std::vector<uint8_t> data;
};

// One piece of a pipelined transfer. The client numbers its transfers; a transfer sends its files
// in order (file 0, 1, ...), each in pieces from offset 0, without waiting for replies. The server
// answers every piece in order. A file's last piece has kPieceLast; the transfer's last file's last
// piece also has kPieceCommit, and only then are the files stored, in their order: until then they
// are held under temporary names, so a transfer that fails, is taken back or loses its connection
// stores nothing. After a failed piece the server discards (kStatusDiscarded) the rest of that
// transfer.
enum : uint8_t { kPieceLast = 1, kPieceCommit = 2 };

struct TransferPiece {
  uint32_t transfer = 0;
  uint32_t file = 0;  // below kMaxTransferFiles
  std::string serverPath;
  uint64_t offset = 0;
  uint8_t flags = 0;
  std::vector<uint8_t> data;
};

struct AbortRequest {
  uint32_t transfer = 0;
};

struct LoginReply {
  int32_t status = 0;
  int32_t sessionId = 0;
  // False when the server serves this login no ticket: the library then hands out no container.
  bool ticketContainer = true;
};

struct ReadReply {
  int32_t status = 0;
  bool found = false;
  Value value;
};

struct BatchReplyItem {
  bool found = false;
  Value value;
};

// Batch replies repeat each item's value type so that they decode without the request.
struct BatchReply {
  int32_t status = 0;
  std::vector<int32_t> valueTypes;
  std::vector<BatchReplyItem> items;
};

struct EnumerateReply {
  int32_t status = 0;
  std::vector<int32_t> ids;
};

struct StatusReply {
  int32_t status = 0;
};

// A whole request frame (header and payload) appended to out.
void EncodeLogin(uint32_t seq, const LoginRequest& r, std::vector<uint8_t>& out);
void EncodeLogout(uint32_t seq, std::vector<uint8_t>& out);
void EncodePing(uint32_t seq, std::vector<uint8_t>& out);
void EncodeRead(uint32_t seq, const ReadRequest& r, std::vector<uint8_t>& out);
void EncodeBatchRead(uint32_t seq, const BatchRequest& r, std::vector<uint8_t>& out);
void EncodeEnumerate(uint32_t seq, const EnumerateRequest& r, std::vector<uint8_t>& out);
void EncodeUpload(uint32_t seq, const UploadRequest& r, std::vector<uint8_t>& out);
void EncodeTransferPiece(uint32_t seq, const TransferPiece& r, std::vector<uint8_t>& out);
// The frame of a piece whose data follows separately (dataSize bytes): header and fields only,
// so that a large piece is sent from the caller's buffer without a copy.
void EncodeTransferPieceHead(uint32_t seq, const TransferPiece& r, size_t dataSize, std::vector<uint8_t>& out);
void EncodeAbort(uint32_t seq, const AbortRequest& r, std::vector<uint8_t>& out);

// Request payload decoders (server side).
Result DecodeLogin(const uint8_t* p, size_t n, LoginRequest& r);
Result DecodeRead(const uint8_t* p, size_t n, ReadRequest& r);
Result DecodeBatchRead(const uint8_t* p, size_t n, BatchRequest& r);
Result DecodeEnumerate(const uint8_t* p, size_t n, EnumerateRequest& r);
Result DecodeUpload(const uint8_t* p, size_t n, UploadRequest& r);
Result DecodeTransferPiece(const uint8_t* p, size_t n, TransferPiece& r);
Result DecodeAbort(const uint8_t* p, size_t n, AbortRequest& r);
Result DecodeEmpty(const uint8_t* p, size_t n);

// Reply frames (server side).
void EncodeLoginReply(uint32_t seq, const LoginReply& r, std::vector<uint8_t>& out);
void EncodeReadReply(uint32_t seq, int32_t valueType, const ReadReply& r, std::vector<uint8_t>& out);
void EncodeBatchReply(uint32_t seq, const BatchReply& r, std::vector<uint8_t>& out);
void EncodeEnumerateReply(uint32_t seq, const EnumerateReply& r, std::vector<uint8_t>& out);
void EncodeStatusReply(uint32_t seq, uint8_t requestOpcode, int32_t status, std::vector<uint8_t>& out);

// Reply payload decoders (library side). A reply whose status is not kStatusOk may end right
// after the status; the decoders accept that.
Result DecodeLoginReply(const uint8_t* p, size_t n, LoginReply& r);
Result DecodeReadReply(const uint8_t* p, size_t n, int32_t valueType, ReadReply& r);
Result DecodeBatchReply(const uint8_t* p, size_t n, BatchReply& r);
Result DecodeEnumerateReply(const uint8_t* p, size_t n, EnumerateReply& r);
Result DecodeStatusReply(const uint8_t* p, size_t n, StatusReply& r);

}  // namespace emuproto

/*
 * Serializes and parses the little-endian wire encoding. Writer appends fixed-width integers,
 * doubles as their raw 64-bit pattern, and u32-length-prefixed byte runs to a caller's vector.
 * Reader walks a buffer of the same layout, and every getter reports failure through a sticky
 * result. Frame brackets one message: it reserves header space when constructed and fills in the
 * payload length when destroyed, so the payload has to be written while the Frame is alive.
 */
#pragma once
// Byte-level writer, bounds-checked reader and frame builder shared by the wire codecs of this
// folder. Internal to trellis_emuproto.

#include <cstring>
#include <string>
#include <vector>

#include "EmuProtocol.h"

namespace emuproto {
namespace wire {

class Writer {
 public:
  explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
  void U8(uint8_t v) { out_.push_back(v); }
  void U32(uint32_t v) {
    // Least significant byte first, so 0x01020304 is written as 04 03 02 01; Reader::U32
    // reassembles it in the same order.
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    U64(bits);
  }
  // The u32 length prefix ahead of the raw bytes is the layout Reader::Str and Reader::Blob
  // expect.
  void Bytes(const void* p, size_t n) {
    U32(static_cast<uint32_t>(n));
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }
  void Str(const std::string& s) { Bytes(s.data(), s.size()); }

 private:
  std::vector<uint8_t>& out_;
};

class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool U8(uint8_t& v) {
    // Comparing the remaining count avoids overflowing pos_ + k, and pos_ can never pass n_
    // because it only advances after such a check.
    if (n_ - pos_ < 1) return Fail(kTruncated);
    v = p_[pos_++];
    return true;
  }
  bool U32(uint32_t& v) {
    if (n_ - pos_ < 4) return Fail(kTruncated);
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return true;
  }
  bool I32(int32_t& v) {
    uint32_t u;
    if (!U32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  bool U64(uint64_t& v) {
    if (n_ - pos_ < 8) return Fail(kTruncated);
    v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p_[pos_ + i]) << (8 * i);
    pos_ += 8;
    return true;
  }
  bool F64(double& v) {
    uint64_t bits;
    if (!U64(bits)) return false;
    std::memcpy(&v, &bits, sizeof v);
    return true;
  }
  bool Str(std::string& s, uint32_t cap) {
    uint32_t len;
    if (!U32(len)) return false;
    // The cap is checked before truncation, so a claimed 10 MB string in a 20-byte buffer with a 1
    // MB cap fails as kTooLarge.
    if (len > cap) return Fail(kTooLarge);
    if (n_ - pos_ < len) return Fail(kTruncated);
    s.assign(reinterpret_cast<const char*>(p_ + pos_), len);
    pos_ += len;
    return true;
  }
  bool Blob(std::vector<uint8_t>& b, uint32_t cap) {
    uint32_t len;
    if (!U32(len)) return false;
    if (len > cap) return Fail(kTooLarge);
    if (n_ - pos_ < len) return Fail(kTruncated);
    b.assign(p_ + pos_, p_ + pos_ + len);
    pos_ += len;
    return true;
  }
  size_t Left() const { return n_ - pos_; }
  bool AtEnd() const { return pos_ == n_; }
  // Only the first failure is kept, so a later truncation cannot hide an earlier kTooLarge. It
  // returns false so getters can return its result directly.
  bool Fail(Result r) {
    if (result_ == kOk) result_ = r;
    return false;
  }
  // A clean read must also use up every byte. A 12-byte payload read as two u32 values finishes
  // with kTrailingBytes.
  Result Finish() {
    if (result_ != kOk) return result_;
    return AtEnd() ? kOk : kTrailingBytes;
  }
  Result result() const { return result_; }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
  Result result_ = kOk;
};

// Reserves room for the header, lets the caller write the payload, then patches the length in.
class Frame {
 public:
  // The resize zero-fills the header slot. start_ marks where this frame begins, so frames can
  // follow one another in the same vector.
  Frame(std::vector<uint8_t>& out, uint8_t opcode, uint32_t seq) : out_(out), start_(out.size()) {
    out_.resize(start_ + kHeaderSize);
    header_.opcode = opcode;
    header_.sequence = seq;
  }
  ~Frame() {
    // Counts only bytes after the header. For example, a u32 followed by Str of 8 characters gives
    // 4 + 4 + 8 = 16.
    header_.length = static_cast<uint32_t>(out_.size() - start_ - kHeaderSize);
    EncodeHeader(header_, out_.data() + start_);
  }
  // The Writer appends straight to out_, so everything written through it lands in this frame's
  // payload.
  Writer w() { return Writer(out_); }

 private:
  std::vector<uint8_t>& out_;
  size_t start_;
  FrameHeader header_;
};

void WriteValue(Writer& w, int32_t valueType, const Value& v);
bool ReadValue(Reader& r, int32_t valueType, Value& v);
bool ReadStatus(Reader& r, int32_t& status);

}  // namespace wire
}  // namespace emuproto

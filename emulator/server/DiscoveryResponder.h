#pragma once
// The emulator's answer to discovery requests. It answers only what reached the interface of its bind
// address (sent to that address, or broadcast to its subnet or to everyone), only whole 140-byte
// requests, and only a few per sender and second, so that it is no reflector for forged senders.
// Bound to 0.0.0.0 it answers on every interface.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace emu {

// At most kPerSecond requests per source address within one second of its first; sources are kept
// in a table of kSources slots. While every slot holds a source of the last second, a new source is
// refused: a flood from many forged senders cannot buy answers by pushing the others out.
class SourceRateLimit {
 public:
  static constexpr int kPerSecond = 4;
  static constexpr size_t kSources = 64;
  static constexpr int64_t kWindowMs = 1000;

  bool Allow(uint32_t source, int64_t nowMs) {
    for (Slot& slot : slots_) {
      if (!slot.used || slot.source != source) continue;
      if (nowMs - slot.windowStart >= kWindowMs) {
        slot.windowStart = nowMs;
        slot.count = 0;
      }
      if (slot.count >= kPerSecond) return false;
      ++slot.count;
      return true;
    }
    for (Slot& slot : slots_) {
      if (slot.used && nowMs - slot.windowStart < kWindowMs) continue;
      slot = Slot{true, source, nowMs, 1};
      return true;
    }
    return false;
  }

 private:
  struct Slot {
    bool used = false;
    uint32_t source = 0;
    int64_t windowStart = 0;
    int count = 0;
  };
  std::array<Slot, kSources> slots_{};
};

struct ListeningInterface {
  bool any = true;       // bound to 0.0.0.0
  int index = 0;         // the interface that holds the address
  uint32_t address = 0;  // network byte order
  uint32_t mask = 0;     // network byte order
};

// Finds the interface that holds the address (loopback included). False when none does.
bool FindListeningInterface(uint32_t address, ListeningInterface& out);

// Whether a datagram that arrived on the interface `arrivalIndex` with the header destination
// `destination` (network byte order) is one to answer.
inline bool ArrivedForUs(const ListeningInterface& ours, int arrivalIndex, uint32_t destination) {
  if (ours.any) return true;
  if (arrivalIndex != ours.index) return false;
  return destination == ours.address || destination == 0xffffffffu || destination == (ours.address | ~ours.mask);
}

class DiscoveryResponder {
 public:
  DiscoveryResponder(const std::string& bindAddress, int requestPort);
  ~DiscoveryResponder();
  DiscoveryResponder(const DiscoveryResponder&) = delete;
  DiscoveryResponder& operator=(const DiscoveryResponder&) = delete;

  // Binds the request port on every address (a socket bound to one unicast address would hear no
  // broadcast) and learns the interface of the bind address. False with a reason.
  bool Open(std::string& error);
  int Fd() const { return fd_; }
  // Reads what is waiting (a bounded number of datagrams) and answers what qualifies.
  void AnswerPending();

 private:
  std::string bindAddress_;
  int requestPort_;
  int fd_ = -1;
  ListeningInterface ours_;
  SourceRateLimit limit_;
};

}  // namespace emu

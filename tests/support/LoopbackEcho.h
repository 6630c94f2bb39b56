#pragma once
// One TCP connection over loopback to an echo thread of this process, Nagle off on both ends: the
// floor under every library call that sends one small request and waits for its answer. For the
// benchmarks, which compare their calls against it.

#include <cstddef>
#include <thread>

namespace trellis {
namespace test {

class LoopbackEcho {
 public:
  // Largest request RoundTrip sends.
  static constexpr size_t kMaxBytes = 64;

  LoopbackEcho();
  ~LoopbackEcho();
  LoopbackEcho(const LoopbackEcho&) = delete;
  LoopbackEcho& operator=(const LoopbackEcho&) = delete;

  bool Ok() const { return ok_; }
  // Sends `bytes` bytes (1 to kMaxBytes) and reads them all back; false when the connection failed.
  bool RoundTrip(size_t bytes = 1);

 private:
  int listener_ = -1;
  int client_ = -1;
  bool ok_ = false;
  std::thread echo_;
};

}  // namespace test
}  // namespace trellis

#pragma once
// Socket helpers with a deadline: every wait is bounded, and a refused or reset connection fails at
// once instead of waiting out the budget.

#include <cstddef>
#include <cstdint>
#include <string>

namespace comgui {

// Milliseconds from a monotonic clock.
int64_t MonotonicMs();

class Deadline {
 public:
  explicit Deadline(int budgetMs);
  // Milliseconds left, at least 0.
  int LeftMs() const;
  bool Passed() const { return LeftMs() <= 0; }
  // Brings the end forward to at most budgetMs from now.
  void Shorten(int budgetMs);

 private:
  int64_t end_;
};

// IPv4 address of host in network byte order; numeric hosts resolve at once, names in a helper
// thread that the caller stops waiting for at the deadline. Returns 0 or a Code.
int ResolveIPv4(const std::string& host, const Deadline& deadline, uint32_t& address);

// A connected, non-blocking TCP socket, or a negative Code.
int ConnectTcp(const std::string& host, int port, const Deadline& deadline);

int SendAll(int fd, const uint8_t* data, size_t size, const Deadline& deadline);
int RecvExact(int fd, uint8_t* data, size_t size, const Deadline& deadline);

}  // namespace comgui

/*
 * Network helpers for the session, each bounded by a Deadline: a monotonic millisecond clock, a
 * deadline that counts down to a fixed end, IPv4 name resolution, non-blocking TCP connect, and
 * loops that send or receive an exact byte count. ConnectTcp passes one Deadline to both
 * resolution and connecting, so the two share a single budget. Sockets are non-blocking, and
 * whenever a call would block the helpers poll for at most the deadline's remaining time,
 * returning kErrTimeout when it runs out.
 */
#include "NetIo.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "ComGuiCodes.h"

namespace comgui {

// Uses steady_clock, so changes to the wall clock never move a deadline or an idle budget.
int64_t MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

namespace {

// Shared through shared_ptr by the caller and the detached resolver thread, so it stays alive for
// the thread even after the caller has given up waiting.
struct Lookup {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool ok = false;
  uint32_t address = 0;
};

// Returns 0 once poll reports any event, error flags included; ConnectTcp reads SO_ERROR
// afterwards to tell success from failure.
int WaitFor(int fd, short events, const Deadline& deadline) {
  for (;;) {
    // Recomputed on each EINTR retry, so a signal never extends the wait past the deadline.
    int left = deadline.LeftMs();
    if (left <= 0) return kErrTimeout;
    pollfd p{fd, events, 0};
    int r = poll(&p, 1, left);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return kErrProtocol;
    if (r == 0) return kErrTimeout;
    return 0;
  }
}

}  // namespace

Deadline::Deadline(int budgetMs) : end_(MonotonicMs() + budgetMs) {}

// Only ever moves the end earlier: with 5000 ms left, Shorten(2000) leaves 2000 ms, while
// Shorten(8000) changes nothing.
void Deadline::Shorten(int budgetMs) {
  const int64_t end = MonotonicMs() + budgetMs;
  if (end < end_) end_ = end;
}

int Deadline::LeftMs() const {
  int64_t left = end_ - MonotonicMs();
  // Clamped at 0, because poll treats a negative timeout as waiting forever.
  return left > 0 ? static_cast<int>(left) : 0;
}

int ResolveIPv4(const std::string& host, const Deadline& deadline, uint32_t& address) {
  in_addr numeric{};
  // A dotted numeric address needs no lookup and no thread.
  if (inet_pton(AF_INET, host.c_str(), &numeric) == 1) {
    address = numeric.s_addr;
    return 0;
  }
  if (host.empty()) return kErrHostUnknown;
  auto lookup = std::make_shared<Lookup>();
  // getaddrinfo takes no timeout, so it runs on a detached thread while the caller waits only
  // until the deadline.
  std::thread([lookup, host] {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    bool ok = getaddrinfo(host.c_str(), nullptr, &hints, &list) == 0 && list;
    // Only the first IPv4 result is used.
    uint32_t a = ok ? reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr.s_addr : 0;
    if (list) freeaddrinfo(list);
    std::lock_guard<std::mutex> lock(lookup->mutex);
    lookup->ok = ok;
    lookup->address = a;
    lookup->finished = true;
    lookup->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(lookup->mutex);
  // The predicate absorbs spurious wakeups; false means the deadline passed before the lookup
  // finished.
  if (!lookup->done.wait_for(lock, std::chrono::milliseconds(deadline.LeftMs()), [&] { return lookup->finished; }))
    return kErrTimeout;
  if (!lookup->ok) return kErrHostUnknown;
  address = lookup->address;
  return 0;
}

int ConnectTcp(const std::string& host, int port, const Deadline& deadline) {
  if (port <= 0 || port > 65535) return kErrArgument;
  uint32_t address = 0;
  int r = ResolveIPv4(host, deadline, address);
  if (r != 0) return r;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return kErrConnect;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = address;
  // A non-blocking connect usually reports EINPROGRESS, and the socket becoming writable marks its
  // completion.
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno != EINPROGRESS) {
      close(fd);
      return kErrConnect;
    }
    r = WaitFor(fd, POLLOUT, deadline);
    int soError = 0;
    socklen_t len = sizeof soError;
    if (r == 0 && (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError != 0)) r = kErrConnect;
    if (r != 0) {
      close(fd);
      return r;
    }
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

namespace {

// Repeats `step(offset, left)` (one send or recv of what is left) until `size` bytes have passed,
// waiting for `events` whenever the socket would block. A peer that closes counts as a protocol error.
template <typename Step>
int TransferAll(int fd, short events, size_t size, const Deadline& deadline, Step step) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = step(done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int r = WaitFor(fd, events, deadline);
      if (r != 0) return r;
      continue;
    }
    // A recv of 0 means the peer closed the connection.
    if (n <= 0) return kErrProtocol;
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

int SendAll(int fd, const uint8_t* data, size_t size, const Deadline& deadline) {
  return TransferAll(fd, POLLOUT, size, deadline, [&](size_t at, size_t left) {
    return send(fd, data + at, left, MSG_NOSIGNAL);
  });
}

int RecvExact(int fd, uint8_t* data, size_t size, const Deadline& deadline) {
  return TransferAll(fd, POLLIN, size, deadline,
                     [&](size_t at, size_t left) { return recv(fd, data + at, left, 0); });
}

}  // namespace comgui

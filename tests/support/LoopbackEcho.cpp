/*
 * Measures a bare TCP round trip inside the process. The constructor opens a loopback listener on
 * a port the kernel picks, starts a thread that accepts one connection and echoes it, and then
 * connects the client. RoundTrip writes on the client and reads the echo back, and the destructor
 * ends the thread by closing the client.
 */
#include "LoopbackEcho.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace trellis {
namespace test {
namespace {

void NoDelay(int fd) {
  const int one = 1;
  // Small writes then go out at once instead of waiting to be coalesced.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

}  // namespace

LoopbackEcho::LoopbackEcho() {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ < 0) return;
  // The zeroed port asks the kernel for a free one; getsockname writes the chosen port back into
  // address, which connect then uses.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 1) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  echo_ = std::thread([this] {
    const int peer = accept(listener_, nullptr, nullptr);
    if (peer < 0) return;
    NoDelay(peer);
    char buffer[kMaxBytes];
    for (;;) {
      const ssize_t n = recv(peer, buffer, sizeof buffer, 0);
      // The echo ends when the client closes, on an error, or when a send does not take the whole
      // chunk; MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
      if (n <= 0 || send(peer, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
    }
    close(peer);
  });
  client_ = socket(AF_INET, SOCK_STREAM, 0);
  if (client_ < 0) return;
  NoDelay(client_);
  // connect can complete before accept runs, because the listen backlog holds the connection; any
  // earlier failure leaves ok_ false.
  ok_ = connect(client_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

LoopbackEcho::~LoopbackEcho() {
  // Closing the client ends the echo loop; shutting the listener down ends an accept still waiting.
  if (client_ >= 0) close(client_);
  if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);
  // Joining before the listener is closed keeps its descriptor valid while accept may still be
  // using it.
  if (echo_.joinable()) echo_.join();
  if (listener_ >= 0) close(listener_);
}

bool LoopbackEcho::RoundTrip(size_t bytes) {
  if (!ok_ || bytes == 0 || bytes > kMaxBytes) return false;
  // The payload is "ping" padded with zeros; only its length matters.
  char buffer[kMaxBytes] = "ping";
  if (send(client_, buffer, bytes, MSG_NOSIGNAL) != static_cast<ssize_t>(bytes)) return false;
  // TCP may return the echo in pieces, so reads repeat until every byte is back.
  for (size_t got = 0; got < bytes;) {
    const ssize_t n = recv(client_, buffer + got, bytes - got, 0);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace test
}  // namespace trellis

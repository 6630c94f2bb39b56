// emu_discovery_probe PORT TIMEOUT_MS: broadcasts one 140-byte discovery request to PORT, listens on
// PORT + 1 until the first reply or the time-out, and prints the reply:
//   reply from A.B.C.D magic 0x0056a562 host NAME pairs A.B.C.D/M.M.M.M ...
// Prints "no reply" otherwise. Meant to run inside a test's own network namespace only.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "AdapterRecord.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  int port = std::atoi(argv[1]);
  int timeoutMs = std::atoi(argv[2]);
  // The port must leave room for port + 1, so 65535 is refused, and the wait is capped at ten
  // seconds. Exit code 2 means bad arguments, 1 a socket failure, and 0 both a reply and no reply.
  if (port <= 0 || port >= 65535 || timeoutMs < 0 || timeoutMs > 10000) return 2;

  int rx = socket(AF_INET, SOCK_DGRAM, 0);
  int one = 1;
  setsockopt(rx, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = htons(static_cast<uint16_t>(port + 1));
  // The reply port is bound before the request goes out, so a quick answer is not missed.
  if (bind(rx, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    std::perror("bind");
    return 1;
  }

  discovery::AdapterRecord request;
  request.magic = discovery::kRequestMagic;
  const std::array<uint8_t, discovery::kRecordSize> bytes = discovery::EncodeRecord(request);
  int tx = socket(AF_INET, SOCK_DGRAM, 0);
  // Without SO_BROADCAST the kernel refuses a sendto to the broadcast address.
  setsockopt(tx, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
  to.sin_port = htons(static_cast<uint16_t>(port));
  if (sendto(tx, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) !=
      static_cast<ssize_t>(bytes.size())) {
    std::perror("sendto");
    return 1;
  }
  close(tx);

  pollfd p{rx, POLLIN, 0};
  // Each poll gets the full timeout again. A datagram that fails ParseReply is skipped and the
  // wait starts over, so the total wait can exceed timeoutMs.
  while (poll(&p, 1, timeoutMs) > 0) {
    uint8_t buf[512];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = recvfrom(rx, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    discovery::AdapterRecord reply;
    if (n <= 0 || discovery::ParseReply(buf, static_cast<size_t>(n), reply) != discovery::kRecordOk) continue;
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    // Prints the datagram's size as well, which the discovery test matches against the 140-byte
    // record.
    std::printf("reply from %s size %zd magic 0x%08x host %s pairs", text, n, reply.magic, reply.hostName.c_str());
    for (int i = 0; i < reply.count; ++i) {
      const discovery::AddressPair& pair = reply.pairs[i];
      char a[INET_ADDRSTRLEN], m[INET_ADDRSTRLEN];
      inet_ntop(AF_INET, &pair.address, a, sizeof a);
      inet_ntop(AF_INET, &pair.mask, m, sizeof m);
      std::printf(" %s/%s", a, m);
    }
    std::printf("\n");
    // Stops at the first valid reply, so any later replies go unread.
    return 0;
  }
  std::printf("no reply\n");
  return 0;
}

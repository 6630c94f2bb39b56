/*
 * Broadcasts one UDP request and collects the replies that reach the reply port (request port + 1)
 * within the listen window. RunDiscovery binds the receiver first, reads the local adapters,
 * broadcasts through SendDiscoveryRequest, then calls ReceiveDatagram until the window ends. Each
 * reply that ParseReply accepts goes to AddReply, which checks it against the local subnets and
 * the servers already found. A socket is an int that -1 marks as closed: the helpers open it on
 * demand, and CloseSocket resets it to -1, so a caller can pass the same variable again.
 */
#include "Discovery.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "AdapterRecord.h"
#include "platform.h"

namespace discovery {
namespace {

// Sets -1 even when the socket was already closed, so a second call closes nothing and the next
// SendDatagram or OpenReceiveSocket opens a fresh socket.
void CloseSocket(int& socket) {
  if (socket >= 0) close(socket);
  socket = -1;
}

}  // namespace

const char* ServerTypeLabel(uint16_t requestPort) {
  return requestPort == kCorvoRequestPort ? "Corvo Harbour" : "KOV VQ";
}

// Multiplies in 64 bits, so a time-out above about 715 million ms cannot wrap; 2500 gives 1500,
// and 60000 gives 36000.
uint32_t ListenWindowMs(uint32_t timeoutMs) {
  return static_cast<uint32_t>(static_cast<uint64_t>(timeoutMs) * 6 / 10);
}

// Starts from an empty record and stops at the first pair that AddPair rejects, so adapters beyond
// that point are dropped.
void ReadLocalAdapters(AdapterRecord& record) {
  record = AdapterRecord();
  bool listed = true;
  for (const platform::NetworkAdapter& adapter : platform::ListNetworkAdapters(&listed)) {
    if (!AddPair(record, adapter.netmask, adapter.address)) break;
  }
  if (!listed) std::fputs("Error allocating memory needed to call GetAdaptersinfo\n", stdout);
}

int SendDiscoveryRequest(uint16_t port) {
  AdapterRecord request;
  request.magic = kRequestMagic;
  const std::array<uint8_t, kRecordSize> bytes = EncodeRecord(request);
  int socket = -1;
  const int sent = SendDatagram(socket, nullptr, port, bytes.data(), bytes.size(), true);
  CloseSocket(socket);
  return sent;
}

int SendDatagram(int& socket, const char* address, uint16_t port, const void* data, size_t length,
                 bool broadcast) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
  // An unreadable address must not turn into a broadcast.
  if (address && inet_pton(AF_INET, address, &to.sin_addr) != 1) return -1;
  // An open socket is reused as it is; SO_BROADCAST is only set on a socket created here.
  if (socket < 0) {
    socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (socket < 0) return -1;
    const int one = 1;
    if (broadcast && setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0) {
      CloseSocket(socket);
      return -1;
    }
  }
  const ssize_t sent = sendto(socket, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  // A short send counts as failure, and closing the socket makes the next call start with a new
  // one.
  if (sent < 0 || static_cast<size_t>(sent) != length) {
    CloseSocket(socket);
    return -1;
  }
  return 1;
}

bool OpenReceiveSocket(int& socket, uint16_t port) {
  if (socket >= 0) return true;
  socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (socket < 0) return false;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = htons(port);
  if (bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    CloseSocket(socket);
    return false;
  }
  return true;
}

int ReceiveDatagram(int& socket, uint32_t timeoutMs, uint16_t port, uint8_t* buffer, size_t size,
                    sockaddr_in* sender) {
  // The last buffer byte is kept for the terminating zero, so size must be at least 1 and recvfrom
  // reads at most size - 1 bytes.
  if (!buffer || size < 1 || !OpenReceiveSocket(socket, port)) return -1;
  pollfd p{socket, POLLIN, 0};
  // poll takes an int, so time-outs above INT_MAX are clamped to it.
  const int wait = timeoutMs > 0x7fffffffu ? 0x7fffffff : static_cast<int>(timeoutMs);
  if (poll(&p, 1, wait) <= 0) return -1;
  sockaddr_in from{};
  socklen_t fromSize = sizeof from;
  // poll has already reported data; MSG_DONTWAIT keeps this read from blocking past the window in
  // any case.
  const ssize_t n = recvfrom(socket, buffer, size - 1, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromSize);
  if (n < 0) return -1;
  buffer[n] = 0;
  if (sender) *sender = from;
  return static_cast<int>(n);
}

bool InLocalSubnet(const AdapterRecord& local, uint32_t address) {
  for (int j = 0; j < local.count && j < kMaxPairs; ++j) {
    const AddressPair& ours = local.pairs[j];
    if (ours.mask != 0 && ours.address != 0 && (ours.mask & ours.address) == (ours.mask & address)) return true;
  }
  return false;
}

bool AddReply(const AdapterRecord& local, const AdapterRecord& reply, uint32_t source, uint16_t requestPort,
              std::vector<DiscoveredServer>& result) {
  if (result.size() >= kMaxServers || source == 0 || !InLocalSubnet(local, source)) return false;
  bool named = false;
  // The reply must list the sender's own address with a nonzero mask; the loop stops at the first
  // such pair.
  for (int i = 0; i < reply.count && i < kMaxPairs && !named; ++i) {
    named = reply.pairs[i].mask != 0 && reply.pairs[i].address == source;
  }
  if (!named) return false;
  char text[INET_ADDRSTRLEN] = {0};
  in_addr address{};
  address.s_addr = source;
  inet_ntop(AF_INET, &address, text, sizeof text);
  // A server answering over two adapters names the address already listed in its other reply.
  for (const DiscoveredServer& known : result) {
    in_addr listed{};
    if (inet_pton(AF_INET, known.address.c_str(), &listed) != 1) continue;
    for (int i = 0; i < reply.count && i < kMaxPairs; ++i) {
      if (reply.pairs[i].address == listed.s_addr) return false;
    }
  }
  DiscoveredServer server;
  server.address = text;
  // An empty host name falls back to the dotted address.
  server.hostName = reply.hostName.empty() ? server.address : reply.hostName;
  server.typeLabel = ServerTypeLabel(requestPort);
  result.push_back(server);
  return true;
}

DiscoveryStatus RunDiscovery(uint16_t port, uint32_t timeoutMs, std::vector<DiscoveredServer>& result) {
  const uint32_t window = ListenWindowMs(timeoutMs);
  if (!platform::StartSockets()) std::fputs("Can't startup WinSocks. Abort\r\n", stdout);
  result.clear();
  AdapterRecord local;
  ReadLocalAdapters(local);

  // Bound before the request goes out, so that no early reply is lost.
  int receiver = -1;
  // Port 0xffff is refused because its reply port, port + 1, would wrap to 0 in 16 bits.
  if (port == 0xffff || !OpenReceiveSocket(receiver, static_cast<uint16_t>(port + 1))) return kDiscoveryNoReplyPort;
  // A failed send does not end the run: the window is still listened through, and the status
  // reports the failure at the end.
  const int sent = SendDiscoveryRequest(port);

  // Each wait ends with the window, so the caller is never held past it.
  const uint32_t start = platform::TickCountMs();
  // Unsigned subtraction keeps elapsed right across a wrap of the 32-bit tick value. Each wait
  // asks only for what is left of the window.
  for (uint32_t elapsed = 0; elapsed < window; elapsed = platform::TickCountMs() - start) {
    uint8_t buffer[kReceiveBufferSize] = {0};
    sockaddr_in sender{};
    const int n = ReceiveDatagram(receiver, window - elapsed, static_cast<uint16_t>(port + 1), buffer,
                                  sizeof buffer, &sender);
    AdapterRecord reply;
    // Time-outs, failures, non-IPv4 senders and unparsable records are skipped; a refusal from
    // AddReply is ignored.
    if (n > 0 && sender.sin_family == AF_INET && ParseReply(buffer, static_cast<size_t>(n), reply) == kRecordOk)
      AddReply(local, reply, sender.sin_addr.s_addr, port, result);
  }
  CloseSocket(receiver);
  return sent == 1 ? kDiscoveryOk : kDiscoverySendFailed;
}

bool DiscoverServers(uint16_t port, uint32_t timeoutMs, std::vector<DiscoveredServer>& result) {
  RunDiscovery(port, timeoutMs, result);
  return true;
}

}  // namespace discovery

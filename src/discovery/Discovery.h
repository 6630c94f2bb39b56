#pragma once
// Finding the colour servers of one kind on this computer's own subnets: one UDP broadcast request,
// then the replies that arrive within the listen window (0.6 x the time-out). Synchronous; the caller
// waits for the whole window. No wx, so the emulator and the command-line tool share it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct sockaddr_in;

namespace discovery {

struct AdapterRecord;

constexpr uint16_t kCorvoRequestPort = 20022;
constexpr uint16_t kVqRequestPort = 20020;
constexpr uint32_t kDefaultTimeoutMs = 2500;
// Forged replies could otherwise grow the list without limit; a print room has a handful of servers.
constexpr size_t kMaxServers = 128;
constexpr size_t kReceiveBufferSize = 256;

struct DiscoveredServer {
  std::string address;    // dotted IPv4 address
  std::string hostName;   // from the reply; the address when the reply names none
  std::string typeLabel;  // "Corvo Harbour" or "KOV VQ"
  uint8_t flag = 0;
};

enum DiscoveryStatus : int {
  kDiscoveryOk = 0,
  kDiscoveryNoReplyPort = -1,  // the reply port (request port + 1) could not be bound; nothing was sent
  kDiscoverySendFailed = -2,   // the request did not go out; the window was still listened through
};

// "Corvo Harbour" for the request port 20022, "KOV VQ" for any other.
const char* ServerTypeLabel(uint16_t requestPort);

// 0.6 x the time-out, cut to whole milliseconds.
uint32_t ListenWindowMs(uint32_t timeoutMs);

// This computer's adapters: the first IPv4 address and mask of each, at most eight.
void ReadLocalAdapters(AdapterRecord& record);

// One request record broadcast to 255.255.255.255 at the port on a socket of its own. 1 or -1.
int SendDiscoveryRequest(uint16_t port);

// Opens a UDP socket into `socket` when it is -1 (with SO_BROADCAST when asked) and sends the
// bytes to the address (dotted text; null for the broadcast address). 1 when every byte went out;
// otherwise -1, with the socket closed and `socket` set to -1.
int SendDatagram(int& socket, const char* address, uint16_t port, const void* data, size_t length,
                 bool broadcast);

// Opens a UDP socket into `socket` when it is -1, bound to any local address at the port. False
// (socket closed, -1) when it cannot be bound.
bool OpenReceiveSocket(int& socket, uint16_t port);

// Waits at most timeoutMs for one datagram on `socket` (opened at the port when -1) and stores at
// most size - 1 bytes of it followed by a zero byte. The byte count, or -1 on time-out or failure.
// `sender` may be null.
int ReceiveDatagram(int& socket, uint32_t timeoutMs, uint16_t port, uint8_t* buffer, size_t size,
                    sockaddr_in* sender);

// Adds the server that sent the reply from `source` (network byte order), when the reply names that
// very address and it lies in one of the local subnets by the local mask; the masks the reply
// claims count for nothing, since anyone can send one. Not when the reply names an address already
// listed (the same server over another adapter) or the result holds kMaxServers records. True when a
// record was added.
bool AddReply(const AdapterRecord& local, const AdapterRecord& reply, uint32_t source, uint16_t requestPort,
              std::vector<DiscoveredServer>& result);

// Whether the address (network byte order) lies in the subnet of one of the local pairs.
bool InLocalSubnet(const AdapterRecord& local, uint32_t address);

// One discovery: empties the result, then fills it in the order the servers answered.
DiscoveryStatus RunDiscovery(uint16_t port, uint32_t timeoutMs, std::vector<DiscoveredServer>& result);

// RunDiscovery for callers that only want the list; always true.
bool DiscoverServers(uint16_t port, uint32_t timeoutMs, std::vector<DiscoveredServer>& result);

}  // namespace discovery

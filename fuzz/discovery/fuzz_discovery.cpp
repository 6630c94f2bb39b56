// Discovery datagrams as they arrive from the network: parsed as a request and as a reply, a parsed
// reply re-encoded and read back, and matched with its sender against this computer's subnets into the
// server list.

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "AdapterRecord.h"
#include "Discovery.h"

using namespace discovery;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ParseRequest(data, size);
  AdapterRecord reply;
  if (ParseReply(data, size, reply) != kRecordOk) return 0;
  if (reply.count < 0 || reply.count > kMaxPairs) std::abort();

  const std::array<uint8_t, kRecordSize> built = EncodeRecord(reply);
  AdapterRecord back;
  if (ParseReply(built.data(), built.size(), back) != kRecordOk) std::abort();
  if (back.count != reply.count) std::abort();
  if (reply.hostName.size() < kHostField && back.hostName != reply.hostName) std::abort();

  // Local subnets 10.0.0.0/8 and 192.168.1.0/24. The sender is the datagram's last four bytes, or the
  // reply's first address, so that both forged and genuine senders are tried.
  AdapterRecord local;
  AddPair(local, 0x000000FF, 0x0302010A);
  AddPair(local, 0x00FFFFFF, 0x0501A8C0);
  uint32_t sources[2] = {0, reply.count > 0 ? reply.pairs[0].address : 0};
  std::memcpy(&sources[0], data + size - 4, 4);
  for (uint32_t source : sources) {
    std::vector<DiscoveredServer> result;
    const bool added = AddReply(local, reply, source, kCorvoRequestPort, result);
    // Two passes must not add the server twice.
    if (AddReply(local, reply, source, kVqRequestPort, result)) std::abort();
    if (result.size() != (added ? 1u : 0u)) std::abort();
    if (!added) continue;
    // Only the very sender, only inside a local subnet by the local mask, only when the reply names it.
    if (!InLocalSubnet(local, source)) std::abort();
    if ((source & 0x000000FF) != 0x0000000A && (source & 0x00FFFFFF) != 0x0001A8C0) std::abort();
    bool named = false;
    for (int i = 0; i < reply.count; ++i) named = named || (reply.pairs[i].address == source && reply.pairs[i].mask);
    if (!named) std::abort();
    in_addr address{};
    if (inet_pton(AF_INET, result[0].address.c_str(), &address) != 1 || address.s_addr != source) std::abort();
    if (result[0].hostName.empty() || result[0].typeLabel != "Corvo Harbour") std::abort();
  }
  return 0;
}

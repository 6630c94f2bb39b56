// Discovery datagrams as they arrive from the network: parsed as a request and as a reply, a parsed
// reply re-encoded and read back, and matched against this computer's subnets into the server list.

#include <cstdint>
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

  // Local subnets 10.0.0.0/8 and 192.168.1.0/24; two passes must not add the server twice.
  AdapterRecord local;
  AddPair(local, 0x000000FF, 0x0302010A);
  AddPair(local, 0x00FFFFFF, 0x0501A8C0);
  std::vector<DiscoveredServer> result;
  AddReply(local, reply, kCorvoRequestPort, result);
  if (AddReply(local, reply, kVqRequestPort, result)) std::abort();
  if (result.size() > 1) std::abort();
  if (!result.empty() && (result[0].hostName.empty() || result[0].typeLabel != "Corvo Harbour")) std::abort();
  return 0;
}

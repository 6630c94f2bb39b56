// Discovery datagrams as they arrive from the network, and the reply built from a parsed record.

#include <cstdint>
#include <cstdlib>

#include "Discovery.h"

using namespace emuproto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ParseDiscoveryRequest(data, size);
  DiscoveryRecord record;
  if (ParseDiscoveryRecord(data, size, record) == kDiscoveryOk) {
    if (record.pairs.size() > kDiscoveryMaxPairs) std::abort();
    std::vector<uint8_t> built = BuildDiscoveryRecord(record);
    if (built.size() != kDiscoverySize) std::abort();
    DiscoveryRecord back;
    if (ParseDiscoveryRecord(built.data(), built.size(), back) != kDiscoveryOk) std::abort();
    if (back.pairs.size() != record.pairs.size()) std::abort();
    if (record.hostName.size() < kDiscoveryHostField && back.hostName != record.hostName) std::abort();
  }
  return 0;
}

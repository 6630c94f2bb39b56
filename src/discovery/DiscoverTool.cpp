// trellis-discover [--kind corvo|vq] [--timeout-ms N]: one discovery, as the login dialog runs it,
// and one found server a line: address, host name and server kind, separated by tabs.
// Exit status 0 when the discovery ran (whether or not a server answered), 1 when it could not
// listen or send, 2 for a wrong command line.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Discovery.h"

namespace {

int Usage() {
  std::fputs("usage: trellis-discover [--kind corvo|vq] [--timeout-ms N]\n"
             "  --kind        corvo: Corvo Harbour (UDP 20022, the default); vq: KOV VQ (UDP 20020)\n"
             "  --timeout-ms  0 to 60000, default 2500; replies are taken for 0.6 of it\n",
             stderr);
  return 2;
}

// Host names come from the network: no control characters reach the terminal.
std::string Printable(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) c = '?';
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  uint16_t port = discovery::kCorvoRequestPort;
  uint32_t timeoutMs = discovery::kDefaultTimeoutMs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage();
      return 0;
    }
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (arg == "--kind" && (value == "corvo" || value == "vq")) {
      port = value == "corvo" ? discovery::kCorvoRequestPort : discovery::kVqRequestPort;
    } else if (arg == "--timeout-ms") {
      char* end = nullptr;
      const unsigned long n = std::strtoul(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || value[0] == '-' || n > 60000) return Usage();
      timeoutMs = static_cast<uint32_t>(n);
    } else {
      return Usage();
    }
  }

  std::vector<discovery::DiscoveredServer> servers;
  const discovery::DiscoveryStatus status = discovery::RunDiscovery(port, timeoutMs, servers);
  for (const discovery::DiscoveredServer& s : servers) {
    std::printf("%s\t%s\t%s\n", s.address.c_str(), Printable(s.hostName).c_str(), s.typeLabel.c_str());
  }
  std::fflush(stdout);
  if (status == discovery::kDiscoveryNoReplyPort) {
    std::fprintf(stderr, "trellis-discover: cannot listen on UDP port %u (in use?)\n", port + 1u);
    return 1;
  }
  if (status == discovery::kDiscoverySendFailed) {
    std::fprintf(stderr, "trellis-discover: could not broadcast the request to UDP port %u\n", port + 0u);
    return 1;
  }
  if (servers.empty()) std::fprintf(stderr, "trellis-discover: no %s server answered\n", discovery::ServerTypeLabel(port));
  return 0;
}

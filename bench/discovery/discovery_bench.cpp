// One discovery as the login dialog runs it (time-out 2500 ms), inside network namespaces of its
// own: a client and eight server namespaces on one bridge, emulators answering with --discovery.
// The floor is the listen window itself (0.6 x the time-out), measured in the same run as a wait
// on an idle socket for that long: a discovery must listen that long to hear every server. The
// ratio says how far above it the dialog stays blocked, with no server, one server and eight.
// Needs root (ip netns); without it, it says so and measures nothing.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Discovery.h"
#include "EmulatorProcess.h"
#include "NetNamespaces.h"

namespace {

using Clock = std::chrono::steady_clock;
using trellis::test::EmulatorProcess;
using trellis::test::NetNamespaces;

constexpr uint32_t kTimeoutMs = discovery::kDefaultTimeoutMs;
// Nothing listens on this port in any of the namespaces.
constexpr uint16_t kSilentPort = 20030;

// One corvo emulator in the first server namespace, a KOV VQ emulator in each of the eight.
struct Network {
  Network() : ns("dbench") {
    const std::string hub = ns.Add("hub");
    client = ns.Add("c");
    ns.Bridge(hub);
    ns.Attach(hub, client, "10.3.0.100/16");
    ns.Ip(client, "route add default via 10.3.0.1");
    for (int i = 1; i <= 8 && ns.Ok(); ++i) {
      const std::string server = ns.Add("s" + std::to_string(i));
      ns.Attach(hub, server, "10.3.0." + std::to_string(i) + "/16");
      for (const char* kind : {"corvo", "vq"}) {
        if (i > 1 && std::string(kind) == "corvo") continue;
        emulators.emplace_back(new EmulatorProcess());
        EmulatorProcess& e = *emulators.back();
        e.SetDescriptionXml("<emulator-description/>");
        e.SetKind(kind);
        e.SetNetworkNamespace(server);
        e.AddArguments({"--discovery"});
        if (!e.Start()) error = e.Error();
      }
    }
    if (!ns.Ok()) error = ns.Error();
  }
  NetNamespaces ns;
  std::string client, error;
  std::vector<std::unique_ptr<EmulatorProcess>> emulators;
};

Network* TheNetwork() {
  static Network* network = trellis::test::NamespacesUnavailable().empty() ? new Network() : nullptr;
  return network;
}

std::map<std::string, std::string>& Summary() {
  static std::map<std::string, std::string> lines;
  return lines;
}

double g_floorMs = 0;

void BM_ListenWindowFloor(benchmark::State& state) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  double total = 0;
  long runs = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, static_cast<int>(discovery::ListenWindowMs(kTimeoutMs)));
    total += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ++runs;
  }
  close(fd);
  g_floorMs = total / static_cast<double>(runs);
  state.counters["floor_ms"] = g_floorMs;
}

void RunDiscoveries(benchmark::State& state, uint16_t port, size_t servers, const char* name) {
  Network* network = TheNetwork();
  if (!network || !network->error.empty()) {
    state.SkipWithError(network ? network->error.c_str() : "needs root and ip netns");
    return;
  }
  double total = 0;
  long runs = 0;
  size_t found = 0;
  trellis::test::RunInNamespace(network->client, [&] {
    for (auto _ : state) {
      std::vector<discovery::DiscoveredServer> result;
      const auto start = Clock::now();
      discovery::DiscoverServers(port, kTimeoutMs, result);
      total += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      ++runs;
      found = result.size();
    }
  });
  if (runs == 0) return;
  const double ms = total / static_cast<double>(runs);
  if (found != servers) state.SkipWithError("a discovery found the wrong number of servers");
  state.counters["blocked_ms"] = ms;
  state.counters["servers"] = static_cast<double>(found);
  state.counters["ratio"] = g_floorMs > 0 ? ms / g_floorMs : 0;
  char line[256];
  std::snprintf(line, sizeof line, "%s: %zu found, dialog blocked %.1f ms, floor (listen window) %.1f ms, ratio %.3f\n",
                name, found, ms, g_floorMs, g_floorMs > 0 ? ms / g_floorMs : 0.0);
  Summary()[name] = line;
}

void BM_DiscoveryNoServer(benchmark::State& state) { RunDiscoveries(state, kSilentPort, 0, "no server"); }
void BM_DiscoveryOneServer(benchmark::State& state) {
  RunDiscoveries(state, discovery::kCorvoRequestPort, 1, "one server");
}
void BM_DiscoveryEightServers(benchmark::State& state) {
  RunDiscoveries(state, discovery::kVqRequestPort, 8, "eight servers");
}

}  // namespace

BENCHMARK(BM_ListenWindowFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DiscoveryNoServer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DiscoveryOneServer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DiscoveryEightServers)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  const std::string unavailable = trellis::test::NamespacesUnavailable();
  if (!unavailable.empty()) {
    std::fprintf(stderr, "discovery_bench: %s; the discoveries are skipped\n", unavailable.c_str());
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  for (const auto& entry : Summary()) std::fputs(entry.second.c_str(), stdout);
  benchmark::Shutdown();
  delete TheNetwork();
  return 0;
}

// Listing 1,000 links of a server 50 ms away (the emulator holding every reply back 50 ms), through
// the real ORV.dll, ComGUI.Dll's folder entries and the links model: the whole listing against its
// floor, one 50 ms round trip per request the listing needs at least, one after the other: the
// folder's listing, then the read of its files that depends on it (pipelined, however many requests
// their bytes take), measured as pings over a raw connection in the same run. The emulator counts
// the round trips the listing took.

#include "CachedTicketReader.h"
#include "CapabilityModel.h"
#include "ComGUIManager.h"
#include "EmuProtocol.h"
#include "LinkList.h"
#include "LinksBenchServer.h"
#include "OrvLibrary.h"
#include "RemoteLinkFolder.h"
#include "TempFolder.h"
#include "TicketReader.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <wx/datetime.h>
#include <wx/init.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLinks = 1000;
constexpr int kDelayMs = 50;

struct World {
  LinksBenchServer server;
  OrvLibrary library;
  std::string remoteFolder;
  bool ok = false;
};
World* g_world = nullptr;
double g_seconds[2] = {};  // listing, floor
size_t g_listed = 0;
long g_roundTrips = -1;
int g_floorRequests = 0;

bool SetUpWorld(World& w) {
  w.server.emulator.AddArguments({"--reply-delay-ms", std::to_string(kDelayMs)});
  if (!StartAndInstallOne(w.server, true)) return false;
  capability::CapabilityModel model(*w.server.session);
  w.remoteFolder = links::RemoteProfilesFolder(model);
  const std::string folder = w.server.emulator.Root() + "/System/Folders/PaperProfiles/My Profiles/";
  if (!CopyTheLink(folder, kLinks)) return false;
  return w.library.Load(TRELLIS_BIN_DIR "/ORV.dll") == OrvLibrary::Loaded && w.library.HasReader();
}

void BM_ListRemoteLinks(benchmark::State& state) {
  World& w = *g_world;
  if (!w.ok) return state.SkipWithError("set-up failed");
  double seconds = 0;
  long trips = 0;
  for (auto _ : state) {
    const long before = w.server.emulator.ServerCounts().roundTrips;
    const auto start = Clock::now();
    // Each listing reads the server's lists afresh, as the window's Refresh does.
    capability::CachedTicketReader cache(*w.server.session);
    capability::CapabilityModel model(cache);
    links::RemoteLinkFolder folder(*w.server.manager, w.remoteFolder);
    links::LinkLister lister(folder, w.library, model);
    std::vector<links::Link> found;
    const int listed = lister.List(found);
    if (listed != 0) {
      std::fprintf(stderr, "listing failed: %d\n", listed);
      return state.SkipWithError("listing failed");
    }
    g_listed = found.size();
    benchmark::DoNotOptimize(found.data());
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    trips = w.server.emulator.ServerCounts().roundTrips - before;
  }
  g_seconds[0] = seconds / static_cast<double>(state.iterations());
  g_roundTrips = trips;
}

// One ping at a time over a raw loopback connection: one round trip each.
void BM_FloorRoundTrips(benchmark::State& state) {
  World& w = *g_world;
  if (!w.ok) return state.SkipWithError("set-up failed");
  g_floorRequests = 2;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(w.server.emulator.Port()));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return state.SkipWithError("no connection");
  }
  double seconds = 0;
  uint32_t seq = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int i = 0; i < g_floorRequests; ++i) {
      std::vector<uint8_t> frame;
      emuproto::EncodePing(++seq, frame);
      if (send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) break;
      // Header and a four-byte status.
      uint8_t reply[emuproto::kHeaderSize + 4];
      size_t got = 0;
      while (got < sizeof reply) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        const ssize_t n = recv(fd, reply + got, sizeof reply - got, 0);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
    }
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  close(fd);
  g_seconds[1] = seconds / static_cast<double>(state.iterations());
}

BENCHMARK(BM_FloorRoundTrips)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ListRemoteLinks)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  benchmark::Initialize(&argc, argv);
  wxInitializer init(argc, argv);
  if (!init.IsOk()) return 2;
  World world;
  world.ok = SetUpWorld(world);
  if (!world.ok) std::fprintf(stderr, "bench_remote_links: set-up failed\n");
  g_world = &world;
  benchmark::RunSpecifiedBenchmarks();
  if (g_seconds[0] > 0 && g_seconds[1] > 0) {
    std::printf("listing %zu remote links %d ms away: %.1f ms in %ld round trips; floor (%d round trips) %.1f ms, "
                "ratio %.2f\n",
                g_listed, kDelayMs, g_seconds[0] * 1e3, g_roundTrips, g_floorRequests, g_seconds[1] * 1e3,
                g_seconds[0] / g_seconds[1]);
  }
  if (world.server.manager) world.server.manager->Logout(0);
  world.server.emulator.Stop();
  return world.ok ? 0 : 1;
}

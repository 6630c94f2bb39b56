// Listing 1,000 links of a server on this computer, through the real ORV.dll, ComGUI.Dll and the
// emulator on loopback: the links model's whole listing (folder, reads, the library's decoding, the
// profile's facts and diagram, the judgement by the server's lists read afresh) against the floor
// of listing the same folder and reading every file once.

#include "CachedTicketReader.h"
#include "CapabilityModel.h"
#include "ComGUIManager.h"
#include "LinkFolder.h"
#include "LinkList.h"
#include "LinksBenchServer.h"
#include "OrvLibrary.h"
#include "TempFolder.h"
#include "TicketReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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
// Links the folder holds after CopyTheLink, the installed one included.
constexpr int kLinks = 1000;

// State built once by SetUpWorld and shared by both benchmarks. root is the local profiles folder
// that the listing starts from.
struct World {
  LinksBenchServer server;
  OrvLibrary library;
  std::string root;
  bool ok = false;
};
World* g_world = nullptr;
// A slot stays 0 after a skip, and main prints only when both are positive. g_listed keeps the
// count of the last listing.
double g_seconds[2] = {};  // listing, floor
size_t g_listed = 0;

// Installs locally, then fills the printer's subfolder of root with copies. It needs ORV.dll both
// loaded and offering a reader, since the listing decodes every link through it.
bool SetUpWorld(World& w) {
  if (!StartAndInstallOne(w.server, false)) return false;
  capability::CapabilityModel model(*w.server.session);
  w.root = links::LocalProfilesFolder(model);
  // The trailing slash is needed because CopyTheLink appends file names directly.
  const std::string folder = w.root + "/Harbour Jet 2400 RGB/";
  if (!CopyTheLink(folder, kLinks)) return false;
  return w.library.Load(TRELLIS_BIN_DIR "/ORV.dll") == OrvLibrary::Loaded && w.library.HasReader();
}

// The timed span includes building the cache, model, folder and lister, so every iteration pays
// for the server reads anew.
void BM_ListLinks(benchmark::State& state) {
  World& w = *g_world;
  if (!w.ok) return state.SkipWithError("set-up failed");
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    // Each listing reads the server's lists afresh, as the window's Refresh does.
    capability::CachedTicketReader cache(*w.server.session);
    capability::CapabilityModel model(cache);
    links::LocalLinkFolder folder(w.root);
    links::LinkLister lister(folder, w.library, model);
    std::vector<links::Link> found;
    // List returns 0 on success; anything else ends the benchmark with its slot at 0.
    if (lister.List(found) != 0) return state.SkipWithError("listing failed");
    g_listed = found.size();
    benchmark::DoNotOptimize(found.data());
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  g_seconds[0] = seconds / static_cast<double>(state.iterations());
}

// Lists root and its printer subfolder and reads every entry to the end in 64 KiB chunks. openat
// works relative to the open directory, so no paths are built. Skipping names that start with '.'
// drops "." and "..". The subfolder met in root opens, but its read fails, so it adds no bytes.
void BM_FloorReadFiles(benchmark::State& state) {
  World& w = *g_world;
  if (!w.ok) return state.SkipWithError("set-up failed");
  double seconds = 0;
  std::vector<char> buffer(1 << 16);
  for (auto _ : state) {
    const auto start = Clock::now();
    size_t bytes = 0;
    for (const std::string& folder : {w.root, w.root + "/Harbour Jet 2400 RGB"}) {
      DIR* dir = opendir(folder.c_str());
      if (!dir) continue;
      while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        const int fd = openat(dirfd(dir), e->d_name, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        ssize_t n;
        while ((n = read(fd, buffer.data(), buffer.size())) > 0) bytes += static_cast<size_t>(n);
        close(fd);
      }
      closedir(dir);
    }
    // Keeps the reads from being dropped as unused.
    benchmark::DoNotOptimize(bytes);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  g_seconds[1] = seconds / static_cast<double>(state.iterations());
}

// The floor runs first, then the listing; each iterates for at least one second.
BENCHMARK(BM_FloorReadFiles)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ListLinks)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  benchmark::Initialize(&argc, argv);
  // Initialize runs first, so wxInitializer sees only the remaining arguments.
  wxInitializer init(argc, argv);
  if (!init.IsOk()) return 2;
  World world;
  world.ok = SetUpWorld(world);
  if (!world.ok) std::fprintf(stderr, "bench_links: set-up failed\n");
  g_world = &world;
  benchmark::RunSpecifiedBenchmarks();
  if (g_seconds[0] > 0 && g_seconds[1] > 0) {
    std::printf("listing %zu links: %.2f ms, floor (listing and reading their files) %.2f ms, ratio %.2f\n",
                g_listed, g_seconds[0] * 1e3, g_seconds[1] * 1e3, g_seconds[0] / g_seconds[1]);
  }
  // The manager exists only when set-up got that far, so the logout is guarded.
  if (world.server.manager) world.server.manager->Logout(0);
  world.server.emulator.Stop();
  return world.ok ? 0 : 1;
}

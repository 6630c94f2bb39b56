// The server reads of one printer pick in the connector's cascade (printer, ink, media type,
// resolution, print mode, print direction), through the real ComGUI.Dll stand-in and the emulator on
// loopback, with a large server description (40 printers, 300 media types, 24 resolutions). The floor
// is one loopback TCP round trip per library call; the ratio says how far above it a pick stays.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/arrstr.h>
#include <wx/string.h>

#include "ComGUIManager.h"
#include "EmulatorProcess.h"
#include "LoopbackEcho.h"
#include "session_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Ticket reads with a count of the library calls they make: one per single read; for an array one
// count read, plus one batch read when the key holds values (the generated description has no key
// whose count is non-zero with nothing delivered, so a non-empty result tells exactly that).
class CountingReader {
 public:
  explicit CountingReader(ComGUIManager& m) : m_(m) {}
  long calls = 0;

  wxString String(int id, const std::string& key) {
    ++calls;
    return m_.GetTicketString(5, id, key, wxString());
  }
  int Count(int id, const std::string& key) {
    ++calls;
    return m_.GetTicketValueCount(5, id, key);
  }
  bool Has(int id, const std::string& key) {
    ++calls;
    return m_.HasTicketKey(5, id, key, -1);
  }
  std::vector<int> Ints(int id, const std::string& key) {
    std::vector<int> out;
    calls += m_.GetTicketIntArray(5, id, key, out) ? 2 : 1;
    return out;
  }
  std::vector<double> Doubles(int id, const std::string& key) {
    std::vector<double> out;
    calls += m_.GetTicketDoubleArray(5, id, key, out) ? 2 : 1;
    return out;
  }
  wxArrayString Strings(int id, const std::string& key) {
    wxArrayString out;
    calls += m_.GetTicketStringArray(5, id, key, out) ? 2 : 1;
    return out;
  }

 private:
  ComGUIManager& m_;
};

const std::string kInfo = "Output/Prn/Info/";

// One printer pick with the earlier selections surviving, so that every level below is filled: the
// first ink, the first media type left by the ink filter, the first resolution left by the media test
// and the first print mode.
void PrinterPick(CountingReader& r, int prnId) {
  r.String(prnId, kInfo + "Manufacturer/PrnShortname");
  r.Ints(prnId, kInfo + "Halftone/Version");
  // Ink types.
  std::vector<int> inkValues = r.Ints(prnId, kInfo + "Ink/Value");
  wxArrayString inkNames = r.Strings(prnId, kInfo + "Ink/Name");
  const int ink = inkValues.empty() ? -1 : inkValues.front();
  // Media types, filtered by the ink when the printer has more than one.
  std::vector<int> mediaIds = r.Ints(prnId, kInfo + "Media/Spec/TypeID");
  wxArrayString mediaNames = r.Strings(prnId, kInfo + "Media/Spec/TypeName");
  size_t pairs = std::min(mediaIds.size(), mediaNames.size());
  std::vector<int> kept;
  if (std::min(r.Count(prnId, kInfo + "Ink/Value"), r.Count(prnId, kInfo + "Ink/Name")) > 1) {
    for (size_t i = pairs; i-- > 0;) {
      std::vector<int> inks = r.Ints(prnId, kInfo + "Media/Spec/TypeID" + std::to_string(mediaIds[i]) + "/InkType");
      if (inks.empty() || std::find(inks.begin(), inks.end(), ink) != inks.end()) kept.push_back(mediaIds[i]);
    }
    std::reverse(kept.begin(), kept.end());
  } else {
    kept.assign(mediaIds.begin(), mediaIds.begin() + static_cast<long>(pairs));
  }
  const int media = kept.empty() ? -1 : kept.front();
  // Resolutions kept by the media key test.
  std::vector<double> xs = r.Doubles(prnId, kInfo + "Resolution/X");
  std::vector<double> ys = r.Doubles(prnId, kInfo + "Resolution/Y");
  const size_t resolutions = std::min(xs.size(), ys.size());
  int firstKept = -1;
  for (size_t i = resolutions; i-- > 0;) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%d/%d", media, static_cast<int>(i));
    if (r.Has(prnId, kInfo + "Media/Spec/TypeID" + suffix)) firstKept = static_cast<int>(i);
  }
  const int resolutionIndex = firstKept < 0 ? 0 : firstKept;
  // Print modes: the unfiltered lists again, then the allowed list or the index list.
  r.Doubles(prnId, kInfo + "Resolution/X");
  r.Doubles(prnId, kInfo + "Resolution/Y");
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "%d/%d", media, resolutionIndex);
  std::vector<int> allowed = r.Ints(prnId, kInfo + "Media/Spec/TypeID" + suffix);
  r.Ints(prnId, kInfo + "Quality/Value");
  r.Strings(prnId, kInfo + "Quality/Name");
  if (allowed.empty()) r.Ints(prnId, kInfo + "Quality/Index");
  // Print directions.
  r.Ints(prnId, kInfo + "Option/ID");
  r.Ints(prnId, kInfo + "Option/Default");
  r.Ints(prnId, kInfo + "Option/NumOfSup");
  r.Strings(prnId, kInfo + "Option/Sup/Name");
  r.Ints(prnId, kInfo + "Option/Sup/Index");
  benchmark::DoNotOptimize(inkNames);
}

// A 16-byte request and its 16-byte answer, like the smallest frames of the library.
constexpr size_t kPingBytes = 16;

// Median of several runs of 2000 ping-pongs, in seconds per round trip.
double MeasureRoundTrip() {
  static double rtt = 0;
  if (rtt > 0) return rtt;
  trellis::test::LoopbackEcho echo;
  for (int i = 0; i < 200; ++i) echo.RoundTrip(kPingBytes);
  std::vector<double> runs;
  for (int run = 0; run < 7; ++run) {
    const auto start = Clock::now();
    for (int i = 0; i < 2000; ++i) echo.RoundTrip(kPingBytes);
    runs.push_back(std::chrono::duration<double>(Clock::now() - start).count() / 2000);
  }
  std::sort(runs.begin(), runs.end());
  rtt = runs[runs.size() / 2];
  return rtt;
}

struct Server {
  sessiontest::TempFolder folder;
  trellis::test::EmulatorProcess emulator;
  std::unique_ptr<ComGUIManager> uncached;
  std::unique_ptr<ComGUIManager> cached;
  bool ok = false;

  Server() {
    const std::string description = folder.File("large.xml");
    const std::string write = "'" + trellis::test::EmulatorProcess::EmulatorPath() +
                              "' --write-large-description '" + description +
                              "' --printers 40 --media 300 --resolutions 24";
    if (std::system(write.c_str()) != 0) return;
    emulator.SetDescriptionFile(description);
    if (!emulator.Start()) {
      std::fprintf(stderr, "%s\n", emulator.Error().c_str());
      return;
    }
    // The library reads its cache switch when a session starts.
    setenv("TRELLIS_COMGUI_NO_CACHE", "1", 1);
    uncached = LogIn(0);
    unsetenv("TRELLIS_COMGUI_NO_CACHE");
    cached = LogIn(0);
    ok = uncached && cached;
  }

  std::unique_ptr<ComGUIManager> LogIn(int slot) {
    auto m = std::make_unique<ComGUIManager>(nullptr, std::string(TRELLIS_BIN_DIR) + "/", false);
    const wxString host = wxString::FromUTF8("127.0.0.1");
    if (m->IsAlive(host, emulator.Port(), slot) != 0 ||
        m->Initialize(0, wxString::FromUTF8("admin"), wxString::FromUTF8("qorbe"), host, emulator.Port(), slot) != 0 ||
        m->Login(0, wxString::FromUTF8("admin"), wxString::FromUTF8("qorbe"), host, emulator.Port(), slot, 0) != 0)
      return nullptr;
    return m;
  }
};

Server& TheServer() {
  static Server server;
  return server;
}

std::map<std::string, std::string>& Summary() {
  static std::map<std::string, std::string> summary;
  return summary;
}

void RunPicks(benchmark::State& state, ComGUIManager& m, const char* name) {
  CountingReader reader(m);
  std::vector<int> printers;
  m.GetTicketObjectIds(5, printers);
  if (printers.empty()) {
    state.SkipWithError("no printers");
    return;
  }
  size_t next = 0;
  long picks = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    PrinterPick(reader, printers[next++ % printers.size()]);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    ++picks;
  }
  const double callsPerPick = static_cast<double>(reader.calls) / static_cast<double>(picks);
  const double rtt = MeasureRoundTrip();
  const double pick = seconds / static_cast<double>(picks);
  state.counters["calls_per_pick"] = callsPerPick;
  state.counters["floor_ms"] = callsPerPick * rtt * 1e3;
  state.counters["pick_ms"] = pick * 1e3;
  state.counters["ratio"] = pick / (callsPerPick * rtt);
  char line[256];
  std::snprintf(line, sizeof line,
                "%s: %.0f library calls per pick, pick %.3f ms, floor %.0f x %.1f us = %.3f ms, ratio %.2f\n", name,
                callsPerPick, pick * 1e3, callsPerPick, rtt * 1e6, callsPerPick * rtt * 1e3, pick / (callsPerPick * rtt));
  // The last run of a benchmark is the measured one; earlier ones only size the iteration count.
  Summary()[name] = line;
}

void BM_PrinterPickUncached(benchmark::State& state) {
  Server& s = TheServer();
  if (!s.ok) {
    state.SkipWithError("emulator or login failed");
    return;
  }
  RunPicks(state, *s.uncached, "uncached");
}

void BM_PrinterPickWarmCache(benchmark::State& state) {
  Server& s = TheServer();
  if (!s.ok) {
    state.SkipWithError("emulator or login failed");
    return;
  }
  RunPicks(state, *s.cached, "warm cache");
}

void BM_LoopbackRoundTrip(benchmark::State& state) {
  trellis::test::LoopbackEcho echo;
  for (auto _ : state) echo.RoundTrip(kPingBytes);
}

}  // namespace

BENCHMARK(BM_LoopbackRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrinterPickUncached)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PrinterPickWarmCache)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  for (const auto& entry : Summary()) std::fputs(entry.second.c_str(), stdout);
  benchmark::Shutdown();
  return 0;
}

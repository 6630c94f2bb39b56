// trellis-cli as a script runs it, each run a fresh process that logs in:
// - conditions on the large description (40 printers, 300 media types, 24 resolutions), the whole
//   tree, beside its floor: one loopback round trip per distinct library call the command makes
//   (it reports them with --stats). Once with the server library's cache on, as installed, once
//   with it off, where every call is a round trip.
// - install --batch of 100 conditions beside 100 single installs of the same conditions.
// The summary prints the ratios.

#include "CliRunner.h"
#include "EmulatorProcess.h"
#include "LoopbackEcho.h"
#include "TempFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// The same profile ends every batch record and every single install, so both install forms install
// the same conditions.
const std::string kRgbProfile = "/usr/share/color/icc/sRGB.icc";

// Filled by the benchmarks and read by main after they have run. Keys are a name plus " s" for a
// median time or " calls" for a call count.
std::map<std::string, double>& Summary() {
  static std::map<std::string, double> summary;
  return summary;
}

// The vector is taken by copy, so sorting leaves the caller's values alone. With an even count
// this returns the upper middle: {1,2,3,4} gives index 2, the value 3. Empty input gives 0.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Computed on first use and kept in the static. 200 warm-up trips come first, then seven runs of
// 2000 sixteen-byte trips each. The per-trip median of the seven runs is kept. A result of 0 is
// measured again on the next call.
double RoundTripSeconds() {
  static double rtt = 0;
  if (rtt > 0) return rtt;
  trellis::test::LoopbackEcho echo;
  for (int i = 0; i < 200; ++i) echo.RoundTrip(16);
  std::vector<double> runs;
  for (int run = 0; run < 7; ++run) {
    const auto start = Clock::now();
    for (int i = 0; i < 2000; ++i) echo.RoundTrip(16);
    runs.push_back(std::chrono::duration<double>(Clock::now() - start).count() / 2000);
  }
  rtt = Median(runs);
  return rtt;
}

// Built once by TheServers. It writes the large description with the emulator, then starts one
// emulator on it and one on the sample description, then prepares the data folder. ok stays false
// if any step fails.
struct Servers {
  trellis::test::TempFolder folder{"cli-bench"};
  trellis::test::EmulatorProcess large;
  trellis::test::EmulatorProcess sample;
  CliEnvironment env;
  bool ok = false;
  Servers() {
    const std::string description = folder.File("large.xml");
    // The quotes keep paths with spaces intact through the shell.
    const std::string write = "'" + trellis::test::EmulatorProcess::EmulatorPath() +
                              "' --write-large-description '" + description +
                              "' --printers 40 --media 300 --resolutions 24";
    if (std::system(write.c_str()) != 0) return;
    large.SetDescriptionFile(description);
    sample.SetDescriptionFile(TRELLIS_SOURCE_DIR "/data/sample-server.xml");
    if (!large.Start() || !sample.Start()) return;
    ::mkdir(folder.File("data").c_str(), 0700);
    PrepareDataFolder(folder.File("data"));
    env.dataFolder = folder.File("data");
    ok = true;
  }
  // Each address is passed as --server to the command line tool.
  std::string Large() const { return "127.0.0.1:" + std::to_string(large.Port()); }
  std::string Sample() const { return "127.0.0.1:" + std::to_string(sample.Port()); }
};

// A function-local static, so the emulators start when the first benchmark asks for them and live
// until exit.
Servers& TheServers() {
  static Servers servers;
  return servers;
}

// Library calls reported by --stats on standard error.
double ReportedCalls(const CliRun& run) {
  // Reads the number after the 13-character prefix "trellis-cli: ". For example, "trellis-cli: 412
  // library calls" gives 412, since atof stops at the first non-number. Output without the prefix
  // gives 0.
  const size_t at = run.err.find("trellis-cli: ");
  return at == std::string::npos ? 0 : std::atof(run.err.c_str() + at + 13);
}

void Conditions(benchmark::State& state, bool libraryCache) {
  Servers& s = TheServers();
  if (!s.ok) {
    state.SkipWithError("no emulator");
    return;
  }
  CliEnvironment env = s.env;
  // The environment is copied, so switching the cache off affects only this benchmark's runs.
  if (!libraryCache) env.extra = {{"TRELLIS_COMGUI_NO_CACHE", "1"}};
  std::vector<double> times;
  double calls = 0;
  size_t lines = 0;
  for (auto _ : state) {
    // The server's count is taken before and after each run. round_trips is then what one command
    // really cost, to set beside library_calls.
    const long before = s.large.AnsweredRequests();
    const auto start = Clock::now();
    const CliRun run = RunCli({"conditions", "--server", s.Large(), "--stats"}, env);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Manual time covers the whole process: start, login, the tree and exit.
    state.SetIterationTime(seconds);
    if (run.status != 0) {
      state.SkipWithError(run.err.c_str());
      return;
    }
    times.push_back(seconds);
    // The call count and line count are overwritten each iteration, so the last run's values are
    // reported.
    calls = ReportedCalls(run);
    lines = static_cast<size_t>(std::count(run.out.begin(), run.out.end(), '\n'));
    state.counters["round_trips"] = static_cast<double>(s.large.AnsweredRequests() - before);
  }
  state.counters["library_calls"] = calls;
  state.counters["tree_lines"] = static_cast<double>(lines);
  // These keys must match the strings main looks up.
  const std::string key = libraryCache ? "conditions" : "conditions, library cache off";
  Summary()[key + " s"] = Median(times);
  Summary()[key + " calls"] = calls;
}

void BM_ConditionsLarge(benchmark::State& state) { Conditions(state, true); }
void BM_ConditionsLargeNoLibraryCache(benchmark::State& state) { Conditions(state, false); }

void BM_LoopbackRoundTrip(benchmark::State& state) {
  trellis::test::LoopbackEcho echo;
  for (auto _ : state) {
    if (!echo.RoundTrip(16)) {
      state.SkipWithError("echo failed");
      return;
    }
  }
}

// Fields are tab-separated, with one empty field before the profile. Only the media name varies,
// so record i installs the distinct condition "Bench i".
std::string Record(int i) {
  return "Harbour Jet 1600 RGB\tCMYK\tGlossy Photo Paper 260g\tBench " + std::to_string(i) +
         "\t720 x 720 dpi\tQuality 12 pass\t\t" + kRgbProfile;
}

void BM_InstallBatch100(benchmark::State& state) {
  Servers& s = TheServers();
  std::string text;
  // The batch file is written once, before timing, and reused by every iteration.
  for (int i = 0; i < 100; ++i) text += Record(i) + "\n";
  const std::string batch = s.folder.File("batch.txt");
  trellis::test::WriteFile(batch, text);
  std::vector<double> times;
  for (auto _ : state) {
    const auto start = Clock::now();
    const CliRun run = RunCli({"install", "--server", s.Sample(), "--batch", batch}, s.env);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    if (run.status != 0) {
      state.SkipWithError(run.err.c_str());
      return;
    }
    times.push_back(seconds);
  }
  Summary()["batch of 100 s"] = Median(times);
}

void BM_Install100Single(benchmark::State& state) {
  Servers& s = TheServers();
  std::vector<double> times;
  for (auto _ : state) {
    const auto start = Clock::now();
    // One iteration is 100 processes, each logging in on its own. The first failing install ends
    // the benchmark.
    for (int i = 0; i < 100; ++i) {
      const CliRun run = RunCli({"install", "--server", s.Sample(), "--printer", "Harbour Jet 1600 RGB", "--ink",
                                 "CMYK", "--media-type", "Glossy Photo Paper 260g", "--media-name",
                                 "Bench " + std::to_string(i), "--resolution", "720 x 720 dpi", "--print-mode",
                                 "Quality 12 pass", kRgbProfile},
                                s.env);
      if (run.status != 0) {
        state.SkipWithError(run.err.c_str());
        return;
      }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    times.push_back(seconds);
  }
  Summary()["100 single s"] = Median(times);
}

BENCHMARK(BM_LoopbackRoundTrip)->MinTime(0.5);
// With three fixed iterations, the summary median is the middle run.
BENCHMARK(BM_ConditionsLarge)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
// With a single iteration, the summary median is that one run.
BENCHMARK(BM_ConditionsLargeNoLibraryCache)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstallBatch100)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Install100Single)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  auto& s = Summary();
  // Measured here, after the benchmarks, because BM_LoopbackRoundTrip reports only to the
  // benchmark output, not to the summary.
  const double rtt = RoundTripSeconds();
  std::printf("\nloopback round trip: %.1f us\n", rtt * 1e6);
  for (const char* key : {"conditions", "conditions, library cache off"}) {
    const std::string k = key;
    if (!s.count(k + " s")) continue;
    // The floor is one round trip per distinct call. For example, 500 calls at 20 µs is 0.010 s,
    // and a run of 0.050 s then prints ratio 5.00.
    const double floor = s[k + " calls"] * rtt;
    std::printf("%s: %.3f s for %.0f distinct library calls; floor %.3f s; ratio to floor %.2f\n", key,
                s[k + " s"], s[k + " calls"], floor, floor > 0 ? s[k + " s"] / floor : 0);
  }
  // The comparison is printed only when both install benchmarks ran, which a benchmark filter can
  // prevent.
  if (s.count("batch of 100 s") && s.count("100 single s")) {
    std::printf("install --batch of 100: %.3f s; 100 single installs: %.3f s; single / batch %.1f\n",
                s["batch of 100 s"], s["100 single s"], s["100 single s"] / s["batch of 100 s"]);
  }
  return 0;
}

// A printer pick in the connector on a large server description (40 printers, 300 media types, 24
// resolutions), through the real ComGUI.Dll stand-in and the emulator on loopback: the time from the
// pick until all six lists are filled again. The earlier ink, media type, resolution and print mode
// exist on every printer of that description, so each pick refills every level. The floor is one
// loopback TCP round trip per library call the pick makes; the ratio says how far above it a pick is.
// The stand-in library's cache of earlier reads is off unless TRELLIS_COMGUI_NO_CACHE=0 is set, so that
// every library call is a round trip, as the floor assumes. A second figure rebuilds every list on each
// pick, as when two printers' lists differ. CONNECTOR_BENCH_ROUNDS=1 prints each interleaved round.
//
// Then, with the library's cache on as the program runs it, the latency report: start-up (login and
// the filling of every list) and one printer pick against the sample description with the emulator
// holding every reply back 50 ms, as a server across a VPN does, and against the large description
// at loopback; each with the round trips the library waited for (the server's count where the
// library does not say). Then the start-up table: 10, 1,000 and 10,000 printers at 0 and 50 ms per
// reply, each beside its floor: the three exchanges no start-up can avoid (login, enumerate, fetch)
// at the reply delay plus a loopback round trip, and the reply bytes at loopback speed.
// CONNECTOR_BENCH_COMGUI_DIR=folder/ measures another build of the library (e.g. an older one) with
// the same program; CONNECTOR_BENCH_TABLE=only skips everything before the table.

#include "ComGUIManager.h"
#include "ConnectorPanel.h"
#include "EmulatorProcess.h"
#include "LoopbackEcho.h"
#include "PropertiesConnector.h"
#include "clPropertyConnector.h"

#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/panel.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;
using C = clPropertyConnector;

class BenchFrame : public wxFrame {
 public:
  BenchFrame() : wxFrame(nullptr, wxID_ANY, wxS("Trellis")) {
    connector = new PropertiesConnector(this, nullptr);
    panel = new wxPanel(this);
    BuildConnectorPanel(panel, false, true);
    connector->SetParentWindow(panel);
  }
  PropertiesConnector* connector;
  wxPanel* panel;

 private:
  void OnPanelCommand(wxCommandEvent& event) { connector->OnCommand(event); }
  wxDECLARE_EVENT_TABLE();
};

wxBEGIN_EVENT_TABLE(BenchFrame, wxFrame)
  EVT_COMMAND_RANGE(12000, 12021, wxEVT_CHOICE, BenchFrame::OnPanelCommand)
  EVT_COMMAND_RANGE(12000, 12021, wxEVT_TEXT, BenchFrame::OnPanelCommand)
  EVT_COMMAND_RANGE(12000, 12021, wxEVT_BUTTON, BenchFrame::OnPanelCommand)
wxEND_EVENT_TABLE()

wxChoice* ChoiceOf(BenchFrame* frame, int id) {
  return dynamic_cast<wxChoice*>(wxWindow::FindWindowById(id, frame->panel));
}

void Pick(BenchFrame* frame, int id, int index) {
  wxChoice* choice = ChoiceOf(frame, id);
  choice->SetSelection(index);
  wxCommandEvent event(wxEVT_CHOICE, id);
  event.SetEventObject(choice);
  event.SetInt(index);
  choice->GetEventHandler()->ProcessEvent(event);
}

struct World {
  trellis::test::EmulatorProcess emulator;
  std::unique_ptr<ComGUIManager> manager;
  BenchFrame* frame = nullptr;
  std::string folder;
  bool ok = false;
};
World* g_world = nullptr;

std::string LibraryFolder() {
  const char* folder = std::getenv("CONNECTOR_BENCH_COMGUI_DIR");
  return folder && *folder ? folder : std::string(TRELLIS_BIN_DIR) + "/";
}

// A manager logged into the emulator on slot 0, or null.
std::unique_ptr<ComGUIManager> LogIn(int port) {
  std::unique_ptr<ComGUIManager> manager(new ComGUIManager(nullptr, LibraryFolder(), false));
  const wxString host = wxS("127.0.0.1");
  int result = manager->IsAlive(host, port, 0);
  if (result == 0) result = manager->Initialize(0, wxS("admin"), wxS("qorbe"), host, port, 0);
  if (result == 0) result = manager->Login(0, wxS("admin"), wxS("qorbe"), host, port, 0, 0);
  if (result != 0) manager.reset();
  return manager;
}
double g_pickSeconds = 0;
double g_callsPerPick = 0;
double g_roundTripSeconds = 0;
double g_newListsPickSeconds = 0;

bool SetUpWorld(World& world) {
  char pattern[] = "/tmp/trellis-connector-bench-XXXXXX";
  if (!mkdtemp(pattern)) return false;
  world.folder = pattern;
  const std::string description = world.folder + "/large.xml";
  const std::string command =
      trellis::test::EmulatorProcess::EmulatorPath() + " --write-large-description " + description;
  if (std::system(command.c_str()) != 0) return false;
  world.emulator.SetDescriptionFile(description);
  if (!world.emulator.Start(30000)) {
    std::fprintf(stderr, "emulator: %s\n", world.emulator.Error().c_str());
    return false;
  }
  world.manager = LogIn(world.emulator.Port());
  if (!world.manager) return false;
  world.frame = new BenchFrame;
  world.frame->connector->SetTicketSource(world.manager.get());
  world.frame->connector->SetObject(1);
  // First printer, then the first real item of each level.
  for (int id : {C::kIdPrinter, C::kIdInk, C::kIdMediaType, C::kIdResolution, C::kIdPrintMode}) {
    if (ChoiceOf(world.frame, id)->GetCount() < 2) return false;
    Pick(world.frame, id, 1);
  }
  return true;
}

// All six lists hold real items and a real choice below the printer.
bool AllListsFilled(BenchFrame* frame) {
  for (int id : {C::kIdPrinter, C::kIdInk, C::kIdMediaType, C::kIdResolution, C::kIdPrintMode,
                 C::kIdPrintDirection}) {
    if (ChoiceOf(frame, id)->GetCount() < 2) return false;
  }
  const clPropertyConnector& object = *frame->connector->GetPropertyObject();
  return object.GetInkValue() > 0 && object.GetMediaTypeId() > 0 && object.GetResolutionX() > 0 &&
         object.GetPrintModeValue() > 0 && object.GetPrintDirectionValue() >= 0;
}

// An item no server list holds, so that the next fill cannot keep the list as it is.
void SpoilLists(BenchFrame* frame) {
  for (int id : {C::kIdInk, C::kIdMediaType, C::kIdResolution, C::kIdPrintMode, C::kIdPrintDirection}) {
    ChoiceOf(frame, id)->Append(wxS("-"), reinterpret_cast<void*>(static_cast<wxIntPtr>(-2)));
  }
}

// newLists: every list must be rebuilt, as when the two printers' lists differ; otherwise the
// printers' identical lists are kept.
void PrinterPick(benchmark::State& state, bool newLists) {
  if (!g_world || !g_world->ok) {
    state.SkipWithError("no emulator session");
    return;
  }
  BenchFrame* frame = g_world->frame;
  const clPropertyConnector& object = *frame->connector->GetPropertyObject();
  int index = 1;
  long picks = 0;
  double seconds = 0;
  const uint64_t callsBefore = object.GetLibraryCallCount();
  for (auto _ : state) {
    if (newLists) {
      state.PauseTiming();
      SpoilLists(frame);
      state.ResumeTiming();
    }
    const auto start = Clock::now();
    index = index == 1 ? 2 : 1;
    Pick(frame, C::kIdPrinter, index);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    if (!AllListsFilled(frame)) {
      state.SkipWithError("a list was left unfilled");
      return;
    }
    ++picks;
  }
  const double calls = static_cast<double>(object.GetLibraryCallCount() - callsBefore) / picks;
  state.counters["library_calls"] = calls;
  if (!newLists) {
    g_pickSeconds = seconds / picks;
    g_callsPerPick = calls;
  } else {
    g_newListsPickSeconds = seconds / picks;
  }
}

void BM_PrinterPick(benchmark::State& state) { PrinterPick(state, false); }
void BM_PrinterPickNewLists(benchmark::State& state) { PrinterPick(state, true); }

// Mean seconds per one-byte round trip over n trips; 0 on failure.
double MeasureRoundTrip(trellis::test::LoopbackEcho& echo, int n) {
  const auto start = Clock::now();
  for (int i = 0; i < n; ++i) {
    if (!echo.RoundTrip()) return 0;
  }
  return std::chrono::duration<double>(Clock::now() - start).count() / n;
}

void BM_LoopbackRoundTrip(benchmark::State& state) {
  trellis::test::LoopbackEcho echo;
  long trips = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    if (!echo.RoundTrip()) {
      state.SkipWithError("round trip failed");
      break;
    }
    ++trips;
  }
  if (trips > 0) g_roundTripSeconds = std::chrono::duration<double>(Clock::now() - start).count() / trips;
}

// Rounds of (round trips, picks) taken in turn, so that the machine's load touches both alike; the
// median of the rounds' ratios is reported.
double InterleavedRatio(int rounds) {
  BenchFrame* frame = g_world->frame;
  const clPropertyConnector& object = *frame->connector->GetPropertyObject();
  trellis::test::LoopbackEcho echo;
  std::vector<double> ratios;
  int index = 1;
  for (int round = 0; round < rounds; ++round) {
    const double trip = MeasureRoundTrip(echo, 5000);
    const uint64_t callsBefore = object.GetLibraryCallCount();
    const int picks = 40;
    const auto start = Clock::now();
    for (int i = 0; i < picks; ++i) {
      index = index == 1 ? 2 : 1;
      Pick(frame, C::kIdPrinter, index);
    }
    const double pick = std::chrono::duration<double>(Clock::now() - start).count() / picks;
    const double calls = static_cast<double>(object.GetLibraryCallCount() - callsBefore) / picks;
    if (trip > 0 && calls > 0) ratios.push_back(pick / (calls * trip));
    if (std::getenv("CONNECTOR_BENCH_ROUNDS")) std::printf("round: trip %.1f us, pick %.2f ms\n", trip * 1e6, pick * 1e3);
  }
  if (ratios.empty()) return 0;
  std::sort(ratios.begin(), ratios.end());
  return ratios[ratios.size() / 2];
}

// Round trips the loaded library has waited for; -1 for a library that does not count them.
long LibraryRoundTrips() {
  void* lib = dlopen((LibraryFolder() + "ComGUI.Dll").c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return -1;
  auto fn = reinterpret_cast<uint64_t (*)()>(dlsym(lib, "ComGuiRoundTrips"));
  dlclose(lib);
  return fn ? static_cast<long>(fn()) : -1;
}

// Bytes per second through a loopback TCP connection, 64 MiB pushed once.
double LoopbackBytesPerSecond() {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(listener);
    return 0;
  }
  const size_t total = 64u << 20;
  std::thread reader([listener, total] {
    int fd = accept(listener, nullptr, nullptr);
    std::vector<char> buf(1 << 20);
    size_t got = 0;
    while (fd >= 0 && got < total) {
      const ssize_t n = read(fd, buf.data(), buf.size());
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (fd >= 0) close(fd);
  });
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  const auto start = Clock::now();
  double seconds = 0;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    std::vector<char> buf(1 << 20, 'x');
    size_t sent = 0;
    while (sent < total) {
      const ssize_t n = write(fd, buf.data(), buf.size());
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    close(fd);
    reader.join();
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  } else {
    close(fd);
    reader.join();
  }
  close(listener);
  return seconds > 0 ? total / seconds : 0;
}

double Since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// Start-up and one printer pick against a server holding each reply back delayMs; printed as one line.
void ReportLatency(const char* name, const std::string& description, int delayMs, double roundTripMs) {
  trellis::test::EmulatorProcess emulator;
  emulator.SetDescriptionFile(description);
  emulator.AddArguments({"--reply-delay-ms", std::to_string(delayMs)});
  if (!emulator.Start(30000)) {
    std::printf("%s: emulator: %s\n", name, emulator.Error().c_str());
    return;
  }
  Clock::time_point start = Clock::now();
  std::unique_ptr<ComGUIManager> manager = LogIn(emulator.Port());
  BenchFrame* frame = new BenchFrame;
  if (manager) {
    frame->connector->SetTicketSource(manager.get());
    frame->connector->SetObject(1);
  }
  const double startupMs = Since(start);
  const long startupTrips = emulator.ServerCounts().roundTrips;
  start = Clock::now();
  if (ChoiceOf(frame, C::kIdPrinter)->GetCount() > 1) Pick(frame, C::kIdPrinter, 1);
  const double pickMs = Since(start);
  const long pickTrips = emulator.ServerCounts().roundTrips - startupTrips;
  const bool filled = ChoiceOf(frame, C::kIdInk)->GetCount() > 1;
  // The same pick in a session that has read nothing yet: the printer's object is fetched first.
  std::unique_ptr<ComGUIManager> fresh = LogIn(emulator.Port());
  const long freshBefore = emulator.ServerCounts().roundTrips;
  double freshMs = -1;
  if (fresh) {
    frame->connector->SetTicketSource(fresh.get());
    Pick(frame, C::kIdPrinter, 2);
    start = Clock::now();
    Pick(frame, C::kIdPrinter, 1);
    freshMs = Since(start);
  }
  const long freshTrips = emulator.ServerCounts().roundTrips - freshBefore;
  const double trip = delayMs + roundTripMs;
  std::printf("%s, reply delay %d ms: start-up %.1f ms in %ld round trips (floor %.1f ms, ratio %.2f); "
              "printer pick %.1f ms in %ld round trips (lists %s); first pick of a fresh session %.1f ms "
              "(%ld round trips with the pick before it)\n",
              name, delayMs, startupMs, startupTrips, startupTrips * trip,
              startupTrips > 0 ? startupMs / (startupTrips * trip) : 0.0, pickMs, pickTrips,
              filled ? "filled" : "NOT filled", freshMs, freshTrips);
  frame->Destroy();
  fresh.reset();
  manager.reset();
  emulator.Stop();
}

// Start-up of the window's lists (login, enumerate, fetch, every list filled) against `printers`
// generated printers with every reply held back delayMs: one line of the table.
void ReportStartupRow(const std::string& folder, int printers, int delayMs, double roundTripMs, double bytesPerSecond) {
  const std::string description = folder + "/printers-" + std::to_string(printers) + ".xml";
  if (access(description.c_str(), R_OK) != 0) {
    const std::string write = trellis::test::EmulatorProcess::EmulatorPath() + " --write-large-description " +
                              description + " --printers " + std::to_string(printers) + " --media 4 --resolutions 2";
    if (std::system(write.c_str()) != 0) return;
  }
  trellis::test::EmulatorProcess emulator;
  emulator.SetDescriptionFile(description);
  emulator.AddArguments({"--reply-delay-ms", std::to_string(delayMs)});
  if (!emulator.Start(60000)) {
    std::printf("%d printers: emulator: %s\n", printers, emulator.Error().c_str());
    return;
  }
  const long tripsBefore = LibraryRoundTrips();
  const auto start = Clock::now();
  std::unique_ptr<ComGUIManager> manager = LogIn(emulator.Port());
  BenchFrame* frame = new BenchFrame;
  if (manager) {
    frame->connector->SetTicketSource(manager.get());
    frame->connector->SetObject(1);
  }
  const double ms = Since(start);
  const long libraryTrips = tripsBefore >= 0 ? LibraryRoundTrips() - tripsBefore : -1;
  const trellis::test::EmulatorProcess::Counts server = emulator.ServerCounts();
  const unsigned listed = ChoiceOf(frame, C::kIdPrinter)->GetCount() - 1;
  const double floorMs = 3 * (delayMs + roundTripMs) + (bytesPerSecond > 0 ? server.bytesSent / bytesPerSecond * 1e3 : 0);
  std::printf("start-up, %5d printers, reply delay %2d ms: %8.1f ms, %5ld round trips (server: %ld requests, %ld "
              "round trips, %.1f MB), floor %7.1f ms, ratio %5.2f, %u listed\n",
              printers, delayMs, ms, libraryTrips >= 0 ? libraryTrips : server.roundTrips, server.requests,
              server.roundTrips, server.bytesSent / 1e6, floorMs, ms / floorMs, listed);
  std::fflush(stdout);
  frame->Destroy();
  manager.reset();
  emulator.Stop();
}

BENCHMARK(BM_LoopbackRoundTrip)->MinTime(0.5);
BENCHMARK(BM_PrinterPick)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PrinterPickNewLists)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  // The floor assumes one round trip per library call, so by default the stand-in library answers
  // nothing from its cache of earlier reads; TRELLIS_COMGUI_NO_CACHE=0 measures the cached program.
  setenv("TRELLIS_COMGUI_NO_CACHE", "1", 0);
  std::printf("server library cache: %s\n",
              std::string(std::getenv("TRELLIS_COMGUI_NO_CACHE")) == "0" ? "on" : "off");
  benchmark::Initialize(&argc, argv);
  wxApp::SetInstance(new wxApp);
  wxInitializer init(argc, argv);
  if (!init.IsOk()) return 2;
  const char* tableOnly = std::getenv("CONNECTOR_BENCH_TABLE");
  if (tableOnly && std::string(tableOnly) == "only") {
    setenv("TRELLIS_COMGUI_NO_CACHE", "0", 1);
    char pattern[] = "/tmp/trellis-connector-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    trellis::test::LoopbackEcho echo;
    const double roundTripMs = MeasureRoundTrip(echo, 5000) * 1e3;
    const double bytesPerSecond = LoopbackBytesPerSecond();
    std::printf("loopback round trip %.3f ms, loopback %.0f MB/s\n", roundTripMs, bytesPerSecond / 1e6);
    const char* rows = std::getenv("CONNECTOR_BENCH_ROWS");  // e.g. "10:0,10:50"
    std::vector<std::pair<int, int>> wanted;
    std::string list = rows && *rows ? rows : "10:0,10:50,1000:0,1000:50,10000:0,10000:50";
    for (size_t at = 0; at < list.size();) {
      const size_t comma = list.find(',', at);
      const std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      const size_t colon = item.find(':');
      if (colon != std::string::npos) wanted.emplace_back(std::atoi(item.c_str()), std::atoi(item.c_str() + colon + 1));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    for (const auto& row : wanted) ReportStartupRow(pattern, row.first, row.second, roundTripMs, bytesPerSecond);
    const std::string cleanup = std::string("rm -rf '") + pattern + "'";
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
  }
  World world;
  world.ok = SetUpWorld(world);
  if (!world.ok) std::fprintf(stderr, "connector_bench: set-up failed\n");
  g_world = &world;
  benchmark::RunSpecifiedBenchmarks();
  if (g_pickSeconds > 0 && g_roundTripSeconds > 0 && g_callsPerPick > 0) {
    const double floor = g_callsPerPick * g_roundTripSeconds;
    std::printf("printer pick: %.2f ms, %.0f library calls, loopback round trip %.1f us, floor %.2f ms, "
                "ratio %.2f\n",
                g_pickSeconds * 1e3, g_callsPerPick, g_roundTripSeconds * 1e6, floor * 1e3,
                g_pickSeconds / floor);
    if (g_newListsPickSeconds > 0) {
      std::printf("printer pick that rebuilds every list: %.2f ms, ratio %.2f\n", g_newListsPickSeconds * 1e3,
                  g_newListsPickSeconds / floor);
    }
    std::printf("interleaved rounds: median ratio %.2f\n", InterleavedRatio(9));
  }
  if (world.frame) world.frame->Destroy();
  world.manager.reset();
  world.emulator.Stop();
  if (world.ok) {
    setenv("TRELLIS_COMGUI_NO_CACHE", "0", 1);
    trellis::test::LoopbackEcho echo;
    const double roundTripMs = MeasureRoundTrip(echo, 5000) * 1e3;
    ReportLatency("sample description", std::string(TRELLIS_SOURCE_DIR) + "/data/sample-server.xml", 50,
                  roundTripMs);
    ReportLatency("large description", world.folder + "/large.xml", 0, roundTripMs);
    const std::string many = world.folder + "/many.xml";
    const std::string write = trellis::test::EmulatorProcess::EmulatorPath() + " --write-large-description " +
                              many + " --printers 10000 --media 4 --resolutions 2";
    if (std::system(write.c_str()) == 0) ReportLatency("10,000 printers", many, 0, roundTripMs);
    const double bytesPerSecond = LoopbackBytesPerSecond();
    for (int printers : {10, 1000, 10000}) {
      for (int delay : {0, 50}) ReportStartupRow(world.folder, printers, delay, roundTripMs, bytesPerSecond);
    }
  }
  if (!world.folder.empty()) {
    const std::string cleanup = "rm -rf '" + world.folder + "'";
    if (std::system(cleanup.c_str()) != 0) return 1;
  }
  return world.ok ? 0 : 1;
}

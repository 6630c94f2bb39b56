// Install on the sample description through the real ORV.dll, ComGUI.Dll and the emulator on
// loopback. Local: the time of CreateAndInstallORV, against writing a file of the ORV's size and
// copying the profile into the same folder, each flushed with fsync. Remote: against one upload of the
// same bytes (the ORV's size and the profile's in one file, one round trip) with SendTextPair. The
// files of each round are removed between rounds (not timed), so that every Install writes anew.

#include "ComGUIManager.h"
#include "ConnectorPanel.h"
#include "EmulatorProcess.h"
#include "PropertiesConnector.h"
#include "Reveal.h"
#include "TempFolder.h"
#include "clPropertyConnector.h"

#include <fcntl.h>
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
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using C = clPropertyConnector;
// The profile each install takes, and the bytes Floor reads for its own profile file.
const char kProfile[] = "/usr/share/color/icc/sRGB.icc";

// Frame hosting the connector and the panel its controls are built into. PickText looks controls
// up by id under panel, so BuildConnectorPanel must run before any pick.
class BenchFrame : public wxFrame {
 public:
  BenchFrame() : wxFrame(nullptr, wxID_ANY, wxS("Trellis")) {
    connector = new PropertiesConnector(this, nullptr);
    panel = new wxPanel(this);
    BuildConnectorPanel(panel, false, true);
    connector->SetParentWindow(panel);
    connector->SetProgramFolder(wxString::FromUTF8(TRELLIS_BIN_DIR));
  }
  PropertiesConnector* connector;
  wxPanel* panel;
};

// Selects text in the choice with this id, matched case-sensitively. It then passes a hand-built
// wxEVT_CHOICE to the connector, as a user's pick would.
void PickText(BenchFrame* frame, int id, const wxString& text) {
  auto* choice = dynamic_cast<wxChoice*>(wxWindow::FindWindowById(id, frame->panel));
  const int index = choice ? choice->FindString(text, true) : wxNOT_FOUND;
  // A missing control or entry is skipped silently, so a bad pick surfaces only later as an
  // install error.
  if (index == wxNOT_FOUND) return;
  choice->SetSelection(index);
  // wxChoice::SetSelection emits no event, so the event is built and delivered here by hand.
  wxCommandEvent event(wxEVT_CHOICE, id);
  event.SetEventObject(choice);
  event.SetInt(index);
  frame->connector->OnCommand(event);
}

// State built once by SetUpWorld and shared by every benchmark. While ok is false, each benchmark
// skips. myProfiles is the emulator folder that installs write into and Clean empties.
struct World {
  trellis::test::EmulatorProcess emulator;
  std::unique_ptr<ComGUIManager> manager;
  BenchFrame* frame = nullptr;
  std::string myProfiles;
  bool ok = false;
};
World* g_world = nullptr;
trellis::test::TempFolder* g_scratch = nullptr;
// A slot stays 0 when its benchmark skipped, and main prints a pair only when both slots are
// positive.
double g_seconds[4] = {};  // local install, local floor, remote install, remote floor

bool SetUpWorld(World& w) {
  w.emulator.SetDescriptionFile(TRELLIS_SOURCE_DIR "/data/sample-server.xml");
  if (!w.emulator.Start()) return false;
  w.myProfiles = w.emulator.Root() + "/System/Folders/PaperProfiles/My Profiles";
  w.manager.reset(new ComGUIManager(nullptr, std::string(TRELLIS_BIN_DIR) + "/", false));
  const wxString host = wxS("127.0.0.1");
  const int port = w.emulator.Port();
  // Each step runs only when the one before returned 0, so result holds the first failing code.
  int result = w.manager->IsAlive(host, port, 0);
  if (result == 0) result = w.manager->Initialize(0, wxS("admin"), wxS("qorbe"), host, port, 0);
  if (result == 0) result = w.manager->Login(0, wxS("admin"), wxS("qorbe"), host, port, 0, 0);
  if (result != 0) return false;
  w.frame = new BenchFrame;
  w.frame->connector->SetTicketSource(w.manager.get());
  w.frame->connector->SetObject(1);
  // Picks run from printer down to print mode, in the order a user would make them.
  PickText(w.frame, C::kIdPrinter, wxS("Harbour Jet 1600 RGB"));
  PickText(w.frame, C::kIdInk, wxS("CMYK"));
  PickText(w.frame, C::kIdMediaType, wxS("Glossy Photo Paper 260g"));
  PickText(w.frame, C::kIdResolution, wxS("720 x 720 dpi"));
  PickText(w.frame, C::kIdPrintMode, wxS("Quality 12 pass"));
  w.frame->connector->SetIccProfile(wxString::FromUTF8(kProfile));
  ui::SetRevealHandler([](const wxString&) {});
  return true;
}

// Removes the folder and everything under it. The quotes keep the space in "My Profiles" in one
// argument. A failure is only reported, and the run goes on.
void Clean(const std::string& folder) {
  const std::string command = "rm -rf '" + folder + "'";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", folder.c_str());
}

// Creates or truncates path with a single write, then fsync, so the bytes are on disk before the
// clock stops. A short write counts as failure. close runs even after a failed write or fsync, and
// the result is true only when all three succeed.
bool WriteSynced(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && fsync(fd) == 0;
  return close(fd) == 0 && ok;
}

// The own clock covers only CreateAndInstallORV. ResolveMediaIdentity and Clean fall outside it,
// so the slot holds the pure install time.
void Install(benchmark::State& state, bool local) {
  if (!g_world || !g_world->ok) {
    state.SkipWithError("no emulator session");
    return;
  }
  clPropertyConnector& object = *g_world->frame->connector->GetPropertyObject();
  // Chooses the local or remote install path for every iteration that follows.
  object.SetLocalServer(local);
  double seconds = 0;
  long n = 0;
  for (auto _ : state) {
    object.ResolveMediaIdentity();
    const auto start = Clock::now();
    const int result = object.CreateAndInstallORV();
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    // The first nonzero code ends the benchmark and leaves its slot at 0.
    if (result != 0) {
      state.SkipWithError(("install failed: " + std::to_string(result)).c_str());
      return;
    }
    ++n;
    state.PauseTiming();
    // Removes the whole of myProfiles, not only the new files. Floor therefore recreates its
    // folder each round.
    Clean(g_world->myProfiles);
    state.ResumeTiming();
  }
  g_seconds[local ? 0 : 2] = seconds / n;
}

// The least an Install has to do: the same bytes, written where the Install writes them.
void Floor(benchmark::State& state, bool local) {
  if (!g_world || !g_world->ok) {
    state.SkipWithError("no emulator session");
    return;
  }
  // orv is 9 * 1024 = 9216 bytes of one repeated character; only its length matters here.
  const std::string profile = trellis::test::ReadFile(kProfile);
  const std::string orv(9 * 1024, 'x');
  const std::string folder = g_world->myProfiles + "/Harbour Jet 1600 RGB";
  // Remote: the bytes of both files in one upload, one round trip.
  const std::string bothSource = g_scratch->File("floor.dat");
  // Written once, before any timing, as the source of each remote upload.
  WriteSynced(bothSource, orv + profile);
  double seconds = 0;
  long n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // mkdir -p also recreates myProfiles itself, which Clean removed in the round before.
    if (std::system(("mkdir -p '" + folder + "'").c_str()) != 0) break;
    state.ResumeTiming();
    const auto start = Clock::now();
    bool ok;
    if (local) {
      // Two synced writes, one after the other; the second runs only when the first succeeded.
      ok = WriteSynced(folder + "/floor.orv", orv) && WriteSynced(folder + "/floor.icc", profile);
    } else {
      // One upload of the combined file; a return of 0 counts as success.
      ok = g_world->manager->SendTextPair(wxString::FromUTF8(bothSource),
                                          wxString::FromUTF8(g_world->myProfiles + "/floor.dat"), false) == 0;
    }
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    if (!ok) {
      state.SkipWithError("floor failed");
      return;
    }
    ++n;
    state.PauseTiming();
    Clean(g_world->myProfiles);
    state.ResumeTiming();
  }
  g_seconds[local ? 1 : 3] = seconds / n;
}

// Each wrapper fixes the local flag, giving the registrations plain functions.
void BM_InstallLocal(benchmark::State& state) { Install(state, true); }
void BM_FloorLocal(benchmark::State& state) { Floor(state, true); }
void BM_InstallRemote(benchmark::State& state) { Install(state, false); }
void BM_FloorRemote(benchmark::State& state) { Floor(state, false); }

// Runs in registration order, so each floor runs just before its install, local pair first.
// MinTime 1.0 keeps iterating for at least one second.
BENCHMARK(BM_FloorLocal)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_InstallLocal)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FloorRemote)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_InstallRemote)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  // Initialize strips the benchmark's own flags from argc and argv before wxInitializer sees them.
  benchmark::Initialize(&argc, argv);
  // The app instance is set before wxInitializer, so the frame's windows have an application
  // object.
  wxApp::SetInstance(new wxApp);
  wxInitializer init(argc, argv);
  if (!init.IsOk()) return 2;
  // The scratch folder lives on main's stack and is removed when main returns; g_scratch points at
  // it only during the run.
  trellis::test::TempFolder scratch("install-bench");
  g_scratch = &scratch;
  World world;
  // After a failed set-up the benchmarks still run and report a skip, and the exit code is 1.
  world.ok = SetUpWorld(world);
  if (!world.ok) std::fprintf(stderr, "bench_install: set-up failed\n");
  g_world = &world;
  benchmark::RunSpecifiedBenchmarks();
  const char* names[] = {"local", "remote"};
  for (int i = 0; i < 2; ++i) {
    // Slots 2i and 2i+1 hold install and floor time. An install of 12 ms over a floor of 4 ms
    // prints ratio 3.00.
    if (g_seconds[2 * i] > 0 && g_seconds[2 * i + 1] > 0) {
      std::printf("%s install: %.2f ms, floor %.2f ms, ratio %.2f\n", names[i], g_seconds[2 * i] * 1e3,
                  g_seconds[2 * i + 1] * 1e3, g_seconds[2 * i] / g_seconds[2 * i + 1]);
    }
  }
  // The connector holds the manager as its ticket source, so the frame goes first, then the
  // manager, then the emulator they talk to.
  if (world.frame) world.frame->Destroy();
  world.manager.reset();
  world.emulator.Stop();
  return world.ok ? 0 : 1;
}

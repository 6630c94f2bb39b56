// Time from starting a program to its main window being mapped on the X server: Trellis (identity 0,
// logging into the local emulator on 127.0.0.1:50205) against a bare wxWidgets frame program.
// Run under an X server without a window manager, e.g. scripts/with-display.sh bin/bench_startup.
// BENCH_STARTUP_REPLY_DELAY_MS=50 has the emulator hold every reply back that long, as a server
// across a VPN answers; the summary then also gives the round trips one start-up made.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Declared here so that both posix_spawn calls can pass the environment that main has adjusted,
// including HOME, XDG_CONFIG_HOME and TRELLIS_DATA_DIR, on to the children.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The one X connection, opened in main; TimeToMap watches its root window for the children's
// top-level windows being mapped.
Display* g_display = nullptr;
// Directory made by mkdtemp in main; it holds the emulator's root and log and the home, config and
// data directories that both timed programs get.
std::string g_temp;
// Emulator pid, or -1 when posix_spawn failed; main sends it SIGUSR1 for the count and SIGTERM at
// the end.
pid_t g_emulator = -1;
// Mean milliseconds per benchmark; Run writes them only after at least one finished run, and main
// prints the summary only when both are positive.
double g_trellisMs = 0, g_bareMs = 0;
// Each benchmark runs exactly this many times, which is also the divisor for the round trips per
// start-up.
constexpr int kRuns = 15;
// Parsed with atoi, so an unset or non-numeric variable leaves 0; it reaches the emulator as
// --reply-delay-ms.
int g_replyDelayMs = 0;

// A connect that succeeds means something already listens on the loopback port; a refused connect
// counts as free.
bool PortIsFree(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool taken = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return !taken;
}

// The emulator's stdout goes into a pipe and its stderr into emulator.log in the temporary
// directory; start-up counts as done only when its first stdout line begins with "listening on"
// and the spawn itself succeeded.
bool StartEmulator() {
  if (!PortIsFree(50205)) {
    std::fprintf(stderr, "bench_startup: 127.0.0.1:50205 is taken; stop what listens there\n");
    return false;
  }
  int out[2];
  if (pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child gets the write end as its stdout and closes its own copy of the read end.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string exe = std::string(TRELLIS_BIN_DIR) + "/trellis-emulator";
  std::vector<std::string> args = {exe, "--description", std::string(TRELLIS_SOURCE_DIR) + "/data/sample-server.xml",
                                   "--root", g_temp + "/root", "--bind", "127.0.0.1", "--port", "50205",
                                   "--reply-delay-ms", std::to_string(g_replyDelayMs)};
  posix_spawn_file_actions_addopen(&actions, 2, (g_temp + "/emulator.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::vector<char*> argv;
  // Writable pointers into the strings of args, which stay alive until posix_spawn has returned.
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  if (posix_spawn(&g_emulator, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) g_emulator = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end; without this, fgets would never see end of file if the
  // emulator exited before printing.
  close(out[1]);
  char line[128] = {};
  FILE* in = fdopen(out[0], "r");
  // fgets blocks until the first line arrives; an emulator that exits first gives end of file and
  // so false.
  const bool ok = in && std::fgets(line, sizeof line, in) && std::strncmp(line, "listening on", 12) == 0;
  if (in) std::fclose(in);
  return ok && g_emulator > 0;
}

// True when the window is a top-level one with this title and at least this height.
bool IsTheWindow(Window window, const char* title, int minHeight) {
  char* name = nullptr;
  // The title is the window's WM_NAME; a window with no name never matches.
  bool match = XFetchName(g_display, window, &name) && name && std::strcmp(name, title) == 0;
  if (name) XFree(name);
  XWindowAttributes attributes;
  // The height test sets a window with the right title apart from smaller ones; Trellis must reach
  // 200 px, while the bare frame passes at any height.
  if (match && XGetWindowAttributes(g_display, window, &attributes)) match = attributes.height >= minHeight;
  return match;
}

// Milliseconds from the start of the program to the map of its window; negative on a time-out.
double TimeToMap(const std::string& exe, const char* title, int minHeight) {
  // Listening for SubstructureNotify on the root reports a MapNotify for every top-level window;
  // it is set up before the spawn so that no early map is missed, and XSync with discard drops
  // events left over from the previous run.
  XSelectInput(g_display, DefaultRootWindow(g_display), SubstructureNotifyMask);
  XSync(g_display, True);
  std::vector<std::string> args = {exe};
  std::vector<char*> argv = {&args[0][0], nullptr};
  pid_t pid = -1;
  // The clock starts before posix_spawn, so the spawn is part of the measured time.
  const Clock::time_point start = Clock::now();
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  double ms = -1;
  const Clock::time_point deadline = start + std::chrono::seconds(20);
  // Pending events are drained first, then the loop waits on the X connection's descriptor for at
  // most 20 ms, so the 20 s deadline is checked even when no events come.
  while (ms < 0 && Clock::now() < deadline) {
    while (ms < 0 && XPending(g_display)) {
      XEvent event;
      XNextEvent(g_display, &event);
      // Override-redirect windows such as menus and tooltips are skipped.
      if (event.type == MapNotify && !event.xmap.override_redirect &&
          IsTheWindow(event.xmap.window, title, minHeight)) {
        ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      }
    }
    if (ms < 0) {
      pollfd p{ConnectionNumber(g_display), POLLIN, 0};
      poll(&p, 1, 20);
    }
  }
  // The child is stopped and reaped whether or not its window appeared, so no run leaves a process
  // behind.
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  // Stops listening and discards the events that the child's exit caused.
  XSelectInput(g_display, DefaultRootWindow(g_display), NoEventMask);
  XSync(g_display, True);
  return ms;
}

// Each run's time is reported as the manual iteration time; for example, 15 runs totalling 1500 ms
// set mean to 100 ms. A time-out ends the benchmark with an error, and mean keeps its earlier
// value when no run finished.
void Run(benchmark::State& state, const std::string& exe, const char* title, int minHeight, double& mean) {
  double total = 0;
  int64_t count = 0;
  for (auto _ : state) {
    const double ms = TimeToMap(exe, title, minHeight);
    if (ms < 0) {
      state.SkipWithError("the window did not appear within 20 s");
      break;
    }
    state.SetIterationTime(ms / 1000.0);
    total += ms;
    ++count;
  }
  if (count > 0) mean = total / static_cast<double>(count);
}

void BM_TrellisToShownWindow(benchmark::State& state) {
  // Trellis must map a window titled "Trellis" that is at least 200 px high.
  Run(state, std::string(TRELLIS_BIN_DIR) + "/Trellis", "Trellis", 200, g_trellisMs);
}
void BM_BareFrameToShownWindow(benchmark::State& state) {
  // The bare frame program maps its frame under the title "Trellis floor".
  Run(state, std::string(TRELLIS_BIN_DIR) + "/trellis-bare-frame", "Trellis floor", 1, g_bareMs);
}
// Fixed iterations keep the run count equal to kRuns for the round-trip average; the bare frame is
// registered first.
BENCHMARK(BM_BareFrameToShownWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRuns);
BENCHMARK(BM_TrellisToShownWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRuns);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (const char* delay = std::getenv("BENCH_STARTUP_REPLY_DELAY_MS")) g_replyDelayMs = std::atoi(delay);
  g_display = XOpenDisplay(nullptr);
  if (!g_display) {
    std::fprintf(stderr, "bench_startup: no X display (run it through scripts/with-display.sh)\n");
    return 2;
  }
  char tmpl[] = "/tmp/trellis-bench-startup-XXXXXX";
  // mkdtemp replaces the XXXXXX in tmpl with a unique suffix.
  if (!mkdtemp(tmpl)) return 2;
  g_temp = tmpl;
  // The data tree is created before either program starts; the path contains spaces, so the shell
  // command quotes every path.
  const std::string log = g_temp + "/data/KOV/KOV Harbour/Log/Temp";
  const std::string cmd = "mkdir -p '" + g_temp + "/home' '" + g_temp + "/config' '" + g_temp + "/root' '" + log + "'";
  if (std::system(cmd.c_str()) != 0) return 2;
  // Both programs get the same private home: the single-instance lock, the preferences and the
  // debug log stay out of the user's own.
  setenv("HOME", (g_temp + "/home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (g_temp + "/config").c_str(), 1);
  setenv("TRELLIS_DATA_DIR", (g_temp + "/data").c_str(), 1);
  // These turn off the GTK accessibility bridge and keep GSettings in memory for both children.
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  // The emulator is spawned after the environment is set up, so it inherits that environment as
  // well.
  if (!StartEmulator()) {
    std::fprintf(stderr, "bench_startup: the emulator did not start\n");
    return 2;
  }

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  if (g_bareMs > 0 && g_trellisMs > 0) {
    std::printf("start-up to shown window, reply delay %d ms: Trellis %.1f ms, bare frame %.1f ms, ratio %.2f "
                "(aim <= 1.25 without delay)\n",
                g_replyDelayMs, g_trellisMs, g_bareMs, g_trellisMs / g_bareMs);
    // The emulator counts the requests it answered; every run logs in and reads the same.
    kill(g_emulator, SIGUSR1);
    // Gives the emulator 200 ms to write its count to the log before the log is read.
    usleep(200000);
    std::ifstream in(g_temp + "/emulator.log");
    std::stringstream log;
    log << in.rdbuf();
    const std::string text = log.str();
    // rfind picks the last count in the log.
    const size_t at = text.rfind("requests answered: ");
    if (at != std::string::npos) {
      // 19 is the length of "requests answered: "; for example, 600 requests over 15 runs print
      // 40.0.
      const long answered = std::strtol(text.c_str() + at + 19, nullptr, 10);
      std::printf("round trips per start-up: %.1f (%ld over %d runs)\n", static_cast<double>(answered) / kRuns,
                  answered, kRuns);
    }
  }
  kill(g_emulator, SIGTERM);
  waitpid(g_emulator, nullptr, 0);
  XCloseDisplay(g_display);
  const std::string clean = "rm -rf '" + g_temp + "'";
  // The exit status is 1 only when removing the temporary directory fails.
  return std::system(clean.c_str()) == 0 ? 0 : 1;
}

#include "platform.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <limits.h>
#include <net/if.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace platform {
namespace {

bool IsFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string StripTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Starts a program detached from ours; reaps it from a thread so no zombie is left behind.
bool Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string all(path);
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    std::string candidate = all.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

std::string FileUri(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path) {
    if (isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

}  // namespace

char PathSeparator() { return '/'; }

std::string UserConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') return StripTrailingSeparators(xdg);
  const char* home = std::getenv("HOME");
  if (home && *home) return StripTrailingSeparators(std::string(home) + "/.config");
  return std::string();
}

std::string CommonDataFolder() {
  const char* over = std::getenv("TRELLIS_DATA_DIR");
  if (over && *over) return StripTrailingSeparators(over);
  return "/var/lib";
}

std::string UserStateFolder() {
  const char* over = std::getenv("TRELLIS_DATA_DIR");
  if (over && *over) return StripTrailingSeparators(over);
  const char* xdg = std::getenv("XDG_STATE_HOME");
  if (xdg && *xdg == '/') return StripTrailingSeparators(xdg);
  const char* home = std::getenv("HOME");
  if (home && *home) {
    const std::string root = StripTrailingSeparators(home);
    return (root == "/" ? std::string() : root) + "/.local/state";
  }
  return std::string();
}

bool ComputerName(std::string& name) {
  char buffer[256] = {};
  if (gethostname(buffer, sizeof buffer - 1) != 0) return false;
  std::string value(buffer);
  // The name buffer holds 32 characters including its terminator.
  if (value.empty() || value.size() >= 32) return false;
  name = value;
  return true;
}

std::string ProgramFolder() {
  char buffer[PATH_MAX + 1] = {};
  ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
  if (n <= 0) return "./";
  std::string path(buffer, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

unsigned long UserId() { return static_cast<unsigned long>(getuid()); }

void WipeMemory(void* data, size_t size) {
  if (data && size > 0) explicit_bzero(data, size);
}

void SleepMs(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

uint32_t TickCountMs() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

bool StartSockets() {
  static bool started = false;
  started = true;
  return started;
}

std::vector<NetworkAdapter> ListNetworkAdapters(bool* listed) {
  std::vector<NetworkAdapter> adapters;
  std::vector<std::string> seen;
  ifaddrs* list = nullptr;
  const bool ok = getifaddrs(&list) == 0;
  if (listed) *listed = ok;
  if (!ok) return adapters;
  for (ifaddrs* it = list; it && adapters.size() < 8; it = it->ifa_next) {
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || !it->ifa_netmask) continue;
    if (!(it->ifa_flags & IFF_UP) || (it->ifa_flags & IFF_LOOPBACK)) continue;
    std::string name = it->ifa_name ? it->ifa_name : "";
    bool known = false;
    for (const auto& s : seen) known = known || s == name;
    if (known) continue;  // only the first IPv4 address of each interface
    seen.push_back(name);
    NetworkAdapter a;
    a.address = reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr;
    a.netmask = reinterpret_cast<sockaddr_in*>(it->ifa_netmask)->sin_addr.s_addr;
    adapters.push_back(a);
  }
  freeifaddrs(list);
  return adapters;
}

bool ShowInFileManager(const std::string& folder, const std::string& fileName) {
  if (!IsFolder(folder)) return false;
  std::string folderPath = StripTrailingSeparators(folder);
  if (OnPath("gdbus")) {
    std::string method = fileName.empty() ? "org.freedesktop.FileManager1.ShowFolders"
                                          : "org.freedesktop.FileManager1.ShowItems";
    std::string uri = FileUri(fileName.empty() ? folderPath : folderPath + "/" + fileName);
    // gdbus fails fast when no file manager owns the name; the shell then falls back to xdg-open.
    std::string script = "gdbus call --session --dest org.freedesktop.FileManager1 "
                         "--object-path /org/freedesktop/FileManager1 --method \"$0\" \"['$1']\" '' "
                         ">/dev/null 2>&1 || exec xdg-open \"$2\" >/dev/null 2>&1";
    return Spawn({"/bin/sh", "-c", script, method, uri, folderPath});
  }
  if (OnPath("xdg-open")) return Spawn({"xdg-open", folderPath});
  return false;
}

bool ProtectProcessSecrets() {
  const rlimit none{0, 0};
  const bool noCore = setrlimit(RLIMIT_CORE, &none) == 0;
  // Also closes /proc/PID/mem, environ and ptrace to other processes of the same user.
  const bool notDumpable = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
  return noCore && notDumpable;
}

bool TakeSecretFromEnvironment(const char* name, std::string& value) {
  value.clear();
  const size_t nameLength = std::strlen(name);
  bool found = false;
  // Every entry of that name: a block may hold it twice, and getenv would only show the first.
  for (char** entry = environ; entry && *entry; ++entry) {
    if (std::strncmp(*entry, name, nameLength) != 0 || (*entry)[nameLength] != '=') continue;
    char* text = *entry + nameLength + 1;
    if (!found) value.assign(text);
    found = true;
    WipeMemory(text, std::strlen(text));
  }
  if (found) unsetenv(name);
  return found;
}

namespace {

// What a signal handler needs to give the terminal back; written before `active` is set.
struct PromptState {
  volatile sig_atomic_t active = 0;
  int tty = -1;
  termios saved{};
  termios hidden{};
  const char* prompt = "";
  size_t promptLength = 0;
};
PromptState g_prompt;

const int kPromptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT};
const int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};
void (*volatile g_cleanup)() = nullptr;

void WriteQuietly(int fd, const char* text, size_t length) {
  ssize_t ignored = write(fd, text, length);
  (void)ignored;
}

void SetHandler(int sig, void (*handler)(int), struct sigaction* previous = nullptr) {
  struct sigaction action {};
  action.sa_handler = handler;
  // A second ending signal waits until this handler has done its work, so it never runs twice at once.
  sigemptyset(&action.sa_mask);
  for (int other : kTerminationSignals) sigaddset(&action.sa_mask, other);
  // A read at the prompt goes on after a stop and continue.
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, previous);
}

// Called from handlers: the signal's default action (ending or stopping the process) now.
void RaiseWithDefaultAction(int sig) {
  SetHandler(sig, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
}

void OnPromptSignal(int sig) {
  const int savedErrno = errno;
  const int tty = g_prompt.tty;
  if (sig == SIGCONT) {
    // Continued in the background, the terminal belongs to someone else: a later fg continues again.
    if (g_prompt.active && tcgetpgrp(tty) == getpgrp()) {
      tcsetattr(tty, TCSANOW, &g_prompt.hidden);
      WriteQuietly(tty, g_prompt.prompt, g_prompt.promptLength);
    }
    errno = savedErrno;
    return;
  }
  if (g_prompt.active) tcsetattr(tty, TCSANOW, &g_prompt.saved);
  WriteQuietly(tty, "\n", 1);
  RaiseWithDefaultAction(sig);
  // Only a stop comes back here, after the continue.
  SetHandler(sig, OnPromptSignal);
  errno = savedErrno;
}

void OnTerminationSignal(int sig) {
  if (void (*cleanup)() = g_cleanup) cleanup();
  RaiseWithDefaultAction(sig);
}

}  // namespace

int ReadHiddenLine(const char* prompt, size_t maxLength, std::string& line) {
  line.clear();
  const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (tty < 0) return kHiddenLineNoTerminal;
  termios saved{};
  if (tcgetattr(tty, &saved) != 0) {
    close(tty);
    return kHiddenLineCannotHide;
  }
  g_prompt.tty = tty;
  g_prompt.saved = saved;
  g_prompt.hidden = saved;
  g_prompt.hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  g_prompt.hidden.c_lflag |= ICANON;
  g_prompt.prompt = prompt;
  g_prompt.promptLength = std::strlen(prompt);
  struct sigaction previous[sizeof kPromptSignals / sizeof kPromptSignals[0]];
  for (size_t i = 0; i < sizeof kPromptSignals / sizeof kPromptSignals[0]; ++i) {
    SetHandler(kPromptSignals[i], OnPromptSignal, &previous[i]);
  }
  g_prompt.active = 1;
  tcsetattr(tty, TCSAFLUSH, &g_prompt.hidden);
  // Written once echo is off, so whoever sees the prompt may type.
  WriteQuietly(tty, prompt, g_prompt.promptLength);
  // Room for the whole line at once: growing would leave copies of the first bytes in freed memory.
  line.reserve(maxLength);
  char c = 0;
  for (;;) {
    const ssize_t n = read(tty, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1 || c == '\n' || c == '\r' || line.size() >= maxLength) break;
    line.push_back(c);
  }
  WipeMemory(&c, 1);
  tcsetattr(tty, TCSAFLUSH, &saved);
  g_prompt.active = 0;
  for (size_t i = 0; i < sizeof kPromptSignals / sizeof kPromptSignals[0]; ++i) {
    sigaction(kPromptSignals[i], &previous[i], nullptr);
  }
  WriteQuietly(tty, "\n", 1);
  close(tty);
  g_prompt.tty = -1;
  return kHiddenLineRead;
}

void CleanUpOnTerminationSignals(void (*cleanup)()) {
  g_cleanup = cleanup;
  for (int sig : kTerminationSignals) SetHandler(sig, cleanup ? OnTerminationSignal : SIG_DFL);
}

}  // namespace platform

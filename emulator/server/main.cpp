// trellis-emulator: a stand-in colour server for development and tests.
// Prints "listening on PORT" on stdout once it accepts connections; logs to stderr; stops on
// SIGTERM or SIGINT.

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "Description.h"
#include "EmuProtocol.h"
#include "RootFolder.h"
#include "Server.h"

namespace {

// The write end of the self-pipe. The handlers only write one byte to it, and O_NONBLOCK means a
// full pipe drops that byte rather than blocking inside the handler.
int g_wakeWrite = -1;

void OnStopSignal(int) {
  char b = emu::Server::kWakeStop;
  ssize_t ignored = write(g_wakeWrite, &b, 1);
  (void)ignored;
}

void OnReportSignal(int) {
  char b = emu::Server::kWakeReport;
  ssize_t ignored = write(g_wakeWrite, &b, 1);
  (void)ignored;
}

void Usage() {
  std::fprintf(stderr,
               "usage: trellis-emulator --description FILE [--root DIR] [--kind corvo|vq] [--port N]\n"
               "                        [--bind ADDR] [--discovery] [--discovery-port N]\n"
               "                        [--idle-timeout-ms N] [--max-clients N]\n"
               "                        [--reply-delay-ms N] [--reply-delay OPCODE=N]... [--no-object-fetch]\n"
               "                        [--no-pipelining] [--no-folders]\n"
               "                        [--fail-upload N]...\n"
               "       trellis-emulator --write-large-description FILE [--printers N] [--media N]\n"
               "                        [--resolutions N]\n");
}

// Rejects empty text, trailing characters and values out of range. "12x" and "" fail, and the
// range is checked on the long before it is narrowed to int.
bool ToInt(const char* text, int low, int high, int& out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (!text[0] || *end || v < low || v > high) return false;
  out = static_cast<int>(v);
  return true;
}

// "read=2000": opcode name and milliseconds.
bool ParseOpcodeDelay(const std::string& text, std::map<int, int>& delays) {
  // Only these names can be given a delay; the folder requests have no name here, so they take the
  // general delay.
  static const std::map<std::string, int> kOpcodes = {
      {"login", emuproto::kOpLogin},   {"logout", emuproto::kOpLogout},       {"read", emuproto::kOpRead},
      {"batch", emuproto::kOpBatchRead}, {"enumerate", emuproto::kOpEnumerate}, {"upload", emuproto::kOpUpload},
      {"ping", emuproto::kOpPing},     {"object", emuproto::kOpObject},       {"objects", emuproto::kOpObjects},
      {"transfer", emuproto::kOpTransfer}, {"abort", emuproto::kOpAbort}};
  // The text is split at the first '=', so "read=2000" sets 2000 ms for kOpRead. Giving the same
  // opcode again overwrites the earlier value.
  const size_t eq = text.find('=');
  if (eq == std::string::npos) return false;
  auto op = kOpcodes.find(text.substr(0, eq));
  int ms = 0;
  if (op == kOpcodes.end() || !ToInt(text.c_str() + eq + 1, 0, 600000, ms)) return false;
  delays[op->second] = ms;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string descriptionPath, rootPath, kind, largeOut;
  emu::ServerOptions options;
  int port = -1, discoveryPort = -1;
  int printers = 40, media = 300, resolutions = 24;
  int number = 0;
  // Options that take no value are handled first. Every other option needs a following argument,
  // otherwise the usage is printed and the program exits with 2.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    bool ok = true;
    if (a == "--discovery") {
      options.discovery = true;
      continue;
    }
    if (a == "--no-folders") {
      options.folders = false;
      continue;
    }
    if (a == "--no-pipelining") {
      options.pipelining = false;
      continue;
    }
    if (a == "--no-object-fetch") {
      options.objectFetch = false;
      continue;
    }
    if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    }
    if (!next) {
      Usage();
      return 2;
    }
    // The value is consumed before it is checked, so a bad one is reported together with its
    // option name.
    ++i;
    if (a == "--description") descriptionPath = next;
    else if (a == "--root") rootPath = next;
    else if (a == "--kind") kind = next;
    else if (a == "--bind") options.bindAddress = next;
    else if (a == "--port") ok = ToInt(next, 0, 65535, port);
    else if (a == "--discovery-port") ok = ToInt(next, 1, 65534, discoveryPort);
    else if (a == "--idle-timeout-ms") ok = ToInt(next, 50, 86400000, options.idleTimeoutMs);
    else if (a == "--max-clients") ok = ToInt(next, 1, 1000, options.maxClients);
    else if (a == "--reply-delay-ms") ok = ToInt(next, 0, 600000, options.replyDelayMs);
    else if (a == "--reply-delay") ok = ParseOpcodeDelay(next, options.replyDelayByOpcode);
    else if (a == "--fail-upload") ok = ToInt(next, 1, 1000000, number) && options.failUploads.insert(number).second;
    else if (a == "--write-large-description") largeOut = next;
    else if (a == "--printers") ok = ToInt(next, 1, 20000, printers);
    else if (a == "--media") ok = ToInt(next, 1, 5000, media);
    else if (a == "--resolutions") ok = ToInt(next, 1, 200, resolutions);
    else ok = false;
    if (!ok) {
      std::fprintf(stderr, "trellis-emulator: bad option %s %s\n", a.c_str(), next);
      Usage();
      return 2;
    }
  }

  // This mode writes the generated description and exits without serving; the exit code is 1 if
  // the stream failed.
  if (!largeOut.empty()) {
    std::ofstream out(largeOut, std::ios::binary);
    out << emu::GenerateLargeDescription(printers, media, resolutions);
    return out.good() ? 0 : 1;
  }
  if (descriptionPath.empty()) {
    Usage();
    return 2;
  }

  emu::Description description;
  std::string error;
  if (description.LoadFile(descriptionPath, error) != emu::kDescriptionOk) {
    emu::LogLine("cannot load " + descriptionPath + ": " + error);
    return 1;
  }
  // --kind overrides the description's own kind; corvo is the default when neither gives one.
  if (kind.empty()) kind = description.Kind().empty() ? "corvo" : description.Kind();
  if (kind != "corvo" && kind != "vq") {
    emu::LogLine("unknown server kind '" + kind + "' (corvo or vq)");
    return 2;
  }
  // -1 means the option was not given, so the kind's default applies (vq 50005, corvo 50205); an
  // explicit 0 is passed through as it is. The discovery port range starts at 1, so a value above
  // 0 means it was given.
  options.port = port >= 0 ? port : (kind == "vq" ? 50005 : 50205);
  options.discoveryPort = discoveryPort > 0 ? discoveryPort : (kind == "vq" ? 20020 : 20022);

  if (rootPath.empty()) {
    // mkdtemp replaces the XXXXXX with a unique suffix and creates the directory.
    char templ[] = "/tmp/trellis-emulator-XXXXXX";
    if (!mkdtemp(templ)) {
      emu::LogLine("cannot create a root folder in /tmp");
      return 1;
    }
    rootPath = templ;
  }
  emu::RootFolder root;
  if (!root.Open(rootPath, error)) {
    emu::LogLine(error);
    return 1;
  }
  // Folders the description needs are created under the root; a failure is logged but does not
  // stop the server.
  description.ResolveRootPaths(root.Path());
  for (const std::string& folder : description.RootFolders()) {
    if (!root.MakeFolders(folder)) emu::LogLine("cannot create folder " + folder + " in the root");
  }

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
  g_wakeWrite = pipeFds[1];
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sa.sa_handler = OnReportSignal;
  sigaction(SIGUSR1, &sa, nullptr);
  // With SIGPIPE ignored, writing to a socket the client has closed returns an error instead of
  // ending the process.
  signal(SIGPIPE, SIG_IGN);

  emu::Server server(description, root, options);
  if (!server.Open(error)) {
    emu::LogLine(error);
    return 1;
  }
  emu::LogLine("serving " + std::to_string(description.ObjectCount()) + " objects as " +
               (kind == "vq" ? "KOV VQ" : "Corvo Harbour") + " on " + options.bindAddress + ":" +
               std::to_string(server.Port()) + ", root " + root.Path() +
               (options.discovery ? ", discovery on UDP " + std::to_string(options.discoveryPort) : ""));
  // Printed only once Open has succeeded, and flushed because stdout may be a pipe whose reader
  // waits for this line.
  std::printf("listening on %d\n", server.Port());
  std::fflush(stdout);
  server.Run(pipeFds[0]);
  emu::LogLine("stopped");
  return 0;
}

/*
 * Builds throwaway network namespaces and links by running iproute2 commands through the shell. A
 * NetNamespaces object names each namespace with a prefix that holds the process id, and it
 * removes namespaces of dead earlier runs when constructed. It records the first failing command,
 * skips every later one, and deletes the namespaces it created when destroyed. RunInNamespace and
 * RunCommandIn use a namespace by name: the first moves a thread into it, the second runs a
 * command there.
 */
#include "NetNamespaces.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace trellis {
namespace test {
namespace {

// Output is discarded; the result is std::system's raw status, and only zero counts as success.
int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

std::vector<std::string> ListNamespaces() {
  std::vector<std::string> names;
  FILE* p = popen("ip netns list 2>/dev/null", "r");
  if (!p) return names;
  char line[256];
  while (std::fgets(line, sizeof line, p)) {
    std::string name(line);
    // Only the first word of a line is the name; anything after a space is dropped.
    name = name.substr(0, name.find_first_of(" \n"));
    if (!name.empty()) names.push_back(name);
  }
  pclose(p);
  return names;
}

// Names are "trl-TAG-PID-SHORT"; a namespace whose process is gone was left by a killed run.
void RemoveStale(const std::string& tag) {
  const std::string head = "trl-" + tag + "-";
  for (const std::string& name : ListNamespaces()) {
    if (name.compare(0, head.size(), head) != 0) continue;
    // strtol stops at the '-' after the process id, so "trl-disc-4242-s" gives 4242.
    const long pid = std::strtol(name.c_str() + head.size(), nullptr, 10);
    // kill with signal 0 only probes: ESRCH means no such process, while EPERM (a live process of
    // another user) keeps the namespace.
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) Shell("ip netns del " + name);
  }
}

}  // namespace

std::string NamespacesUnavailable() {
  return geteuid() == 0 ? std::string() : std::string("creating network namespaces needs root");
}

// With tag "disc" in process 1234, every name starts with "trl-disc-1234-".
NetNamespaces::NetNamespaces(const std::string& tag) : prefix_("trl-" + tag + "-" + std::to_string(getpid()) + "-") {
  RemoveStale(tag);
}

NetNamespaces::~NetNamespaces() {
  // Only namespaces whose creation succeeded are in names_.
  for (const std::string& name : names_) Shell("ip netns del " + name);
}

void NetNamespaces::Run(const std::string& command) {
  // Once error_ is set, every later command is skipped, so Error() keeps the first failure.
  if (Ok() && Shell(command) != 0) error_ = "failed: " + command;
}

std::string NetNamespaces::NextDevice() {
  // Linux interface names are limited to 15 characters, so the process id is cut to six digits:
  // pid 1234567 and its third device give "tv234567x2".
  return "tv" + std::to_string(getpid() % 1000000) + "x" + std::to_string(devices_++);
}

std::string NetNamespaces::Add(const std::string& shortName) {
  const std::string name = prefix_ + shortName;
  Run("ip netns add " + name);
  // Ip is still called, but Run skips it after a failure.
  if (Ok()) names_.push_back(name);
  Ip(name, "link set lo up");
  return name;
}

void NetNamespaces::Link(const std::string& a, const std::string& aCidr, const std::string& b,
                         const std::string& bCidr) {
  const std::string da = NextDevice(), db = NextDevice();
  // Each veth end is created directly in its own namespace.
  Run("ip link add " + da + " netns " + a + " type veth peer name " + db + " netns " + b);
  Ip(a, "addr add " + aCidr + " dev " + da);
  Ip(b, "addr add " + bCidr + " dev " + db);
  Ip(a, "link set " + da + " up");
  Ip(b, "link set " + db + " up");
}

void NetNamespaces::Bridge(const std::string& hub) {
  Ip(hub, "link add br0 type bridge");
  Ip(hub, "link set br0 up");
}

void NetNamespaces::Attach(const std::string& hub, const std::string& ns, const std::string& cidr) {
  const std::string dh = NextDevice(), dn = NextDevice();
  Run("ip link add " + dh + " netns " + hub + " type veth peer name " + dn + " netns " + ns);
  // The hub end gets no address; it only joins br0, which Bridge must have created first.
  Ip(hub, "link set " + dh + " master br0 up");
  Ip(ns, "addr add " + cidr + " dev " + dn);
  Ip(ns, "link set " + dn + " up");
}

void NetNamespaces::Stub(const std::string& ns, const std::string& cidr) {
  const std::string d = NextDevice(), peer = NextDevice();
  // Both ends stay in ns; only d gets the address and is set up, and the peer never is.
  Ip(ns, "link add " + d + " type veth peer name " + peer);
  Ip(ns, "addr add " + cidr + " dev " + d);
  Ip(ns, "link set " + d + " up");
}

void NetNamespaces::Ip(const std::string& ns, const std::string& args) { Run("ip -n " + ns + " " + args); }

bool RunInNamespace(const std::string& name, const std::function<void()>& fn) {
  bool joined = false;
  // setns changes only the calling thread, so a separate thread leaves the caller's namespace
  // untouched; joined is read after join, which orders the access.
  std::thread worker([&] {
    // /run/netns/NAME is where ip netns add keeps named namespaces.
    const int fd = open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    joined = setns(fd, CLONE_NEWNET) == 0;
    close(fd);
    if (joined) fn();
  });
  worker.join();
  return joined;
}

std::string RunCommandIn(const std::string& name, const std::string& command, int* status) {
  std::string out;
  if (status) *status = -1;
  FILE* p = popen(("ip netns exec " + name + " " + command).c_str(), "r");
  if (!p) return out;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int wait = pclose(p);
  // A command ended by a signal leaves *status at -1; stderr is not captured.
  if (status && wait != -1 && WIFEXITED(wait)) *status = WEXITSTATUS(wait);
  return out;
}

}  // namespace test
}  // namespace trellis

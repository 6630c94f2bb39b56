// UDP discovery, only ever inside two network namespaces that this test creates and removes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "ComGuiClient.h"
#include "EmulatorProcess.h"

using trellis::test::EmulatorProcess;

namespace {

int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

std::string Capture(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

// Two namespaces joined by a veth pair: the server side 10.231.77.1/24, the client side
// 10.231.77.2/24 with its default route through the pair, so a broadcast has a way out.
class NamespacePair {
 public:
  NamespacePair() {
    std::string id = std::to_string(getpid() % 100000);
    server_ = "trl-emu-" + id + "-s";
    client_ = "trl-emu-" + id + "-c";
    const std::string vs = "tvs" + id, vc = "tvc" + id;
    ok_ = Shell("ip netns add " + server_) == 0 && Shell("ip netns add " + client_) == 0 &&
          Shell("ip link add " + vs + " netns " + server_ + " type veth peer name " + vc + " netns " + client_) == 0 &&
          Shell("ip -n " + server_ + " addr add 10.231.77.1/24 dev " + vs) == 0 &&
          Shell("ip -n " + client_ + " addr add 10.231.77.2/24 dev " + vc) == 0 &&
          Shell("ip -n " + server_ + " link set lo up") == 0 && Shell("ip -n " + client_ + " link set lo up") == 0 &&
          Shell("ip -n " + server_ + " link set " + vs + " up") == 0 &&
          Shell("ip -n " + client_ + " link set " + vc + " up") == 0 &&
          Shell("ip -n " + client_ + " route add default via 10.231.77.1") == 0 &&
          Shell("ip netns exec " + server_ + " true") == 0 && Shell("ip netns exec " + client_ + " true") == 0;
  }
  ~NamespacePair() {
    Shell("ip netns del " + server_);
    Shell("ip netns del " + client_);
  }
  bool Ok() const { return ok_; }
  const std::string& Server() const { return server_; }
  const std::string& Client() const { return client_; }

 private:
  std::string server_, client_;
  bool ok_ = false;
};

std::string Probe(const NamespacePair& ns, int port, int timeoutMs) {
  return Capture("ip netns exec " + ns.Client() + " " + std::string(TRELLIS_BIN_DIR) + "/emu_discovery_probe " +
                 std::to_string(port) + " " + std::to_string(timeoutMs));
}

TEST(Discovery, AnswersInsideItsOwnNetworkNamespaceOnly) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for ip netns";
  if (Shell("ip netns list") != 0) GTEST_SKIP() << "ip netns unavailable";
  NamespacePair ns;
  if (!ns.Ok()) GTEST_SKIP() << "cannot create network namespaces here";

  char host[256] = {0};
  gethostname(host, sizeof host - 1);

  struct Case {
    const char* kind;
    int port;
  } cases[] = {{"corvo", 20022}, {"vq", 20020}};
  for (const Case& c : cases) {
    EmulatorProcess emu;
    emu.SetDescriptionXml(emutest::BasicDescription());
    emu.SetKind(c.kind);
    emu.SetNetworkNamespace(ns.Server());
    emu.AddArguments({"--discovery"});
    ASSERT_TRUE(emu.Start()) << emu.Error();
    std::string reply = Probe(ns, c.port, 3000);
    EXPECT_NE(reply.find("reply from 10.231.77.1 size 140 magic 0x0056a562"), std::string::npos) << reply;
    EXPECT_NE(reply.find(std::string("host ") + std::string(host).substr(0, 65) + " "), std::string::npos) << reply;
    EXPECT_NE(reply.find(" 10.231.77.1/255.255.255.0"), std::string::npos) << reply;
    EXPECT_EQ(reply.find("127.0.0.1"), std::string::npos) << reply;  // loopback is not announced
    // The other kind's port stays quiet.
    EXPECT_EQ(Probe(ns, c.port == 20022 ? 20020 : 20022, 500), "no reply\n");
    emu.Stop();
  }

  // Without the option the emulator does not answer at all.
  EmulatorProcess quiet;
  quiet.SetDescriptionXml(emutest::BasicDescription());
  quiet.SetNetworkNamespace(ns.Server());
  ASSERT_TRUE(quiet.Start()) << quiet.Error();
  EXPECT_EQ(Probe(ns, 20022, 800), "no reply\n");
}

}  // namespace

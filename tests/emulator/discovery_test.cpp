// UDP discovery, only ever inside two network namespaces that this test creates and removes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "ComGuiClient.h"
#include "EmulatorProcess.h"
#include "NetNamespaces.h"

using trellis::test::EmulatorProcess;
using trellis::test::NetNamespaces;

namespace {

// Two namespaces joined by a veth pair: the server side 10.231.77.1/24, the client side
// 10.231.77.2/24 with its default route through the pair, so a broadcast has a way out.
struct NamespacePair {
  NamespacePair() : ns("emu") {
    server = ns.Add("s");
    client = ns.Add("c");
    ns.Link(server, "10.231.77.1/24", client, "10.231.77.2/24");
    ns.Ip(client, "route add default via 10.231.77.1");
  }
  NetNamespaces ns;
  std::string server, client;
};

std::string Probe(const NamespacePair& ns, int port, int timeoutMs) {
  return trellis::test::RunCommandIn(ns.client, std::string(TRELLIS_BIN_DIR) + "/emu_discovery_probe " +
                                                    std::to_string(port) + " " + std::to_string(timeoutMs));
}

TEST(Discovery, AnswersInsideItsOwnNetworkNamespaceOnly) {
  const std::string unavailable = trellis::test::NamespacesUnavailable();
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  NamespacePair ns;
  ASSERT_TRUE(ns.ns.Ok()) << ns.ns.Error();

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
    emu.SetNetworkNamespace(ns.server);
    emu.AddArguments({"--discovery", "--bind", "10.231.77.1"});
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
  quiet.SetNetworkNamespace(ns.server);
  ASSERT_TRUE(quiet.Start()) << quiet.Error();
  EXPECT_EQ(Probe(ns, 20022, 800), "no reply\n");
}

}  // namespace

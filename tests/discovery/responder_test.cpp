// The emulator's discovery responder as a hostile neighbour meets it, only ever inside network
// namespaces that this test creates and removes:
//
//   hub namespace H: a bridge joining S, C1 and C3 on 10.5.0.0/16
//   server namespace S: 10.5.0.1/16 on the bridge (the emulator's --bind), 10.6.0.1/16 (link to C2)
//   C1: 10.5.0.2/16, C3: 10.5.0.3/16, C2: 10.6.0.2/16; each with its default route through S
//
// And its log: every line with control characters escaped, whatever a client sent.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "AdapterRecord.h"
#include "ControlChars.h"
#include "Discovery.h"
#include "DiscoveryResponder.h"
#include "EmuProtocol.h"
#include "EmulatorProcess.h"
#include "NetNamespaces.h"

using namespace discovery;
using trellis::test::EmulatorProcess;
using trellis::test::NetNamespaces;
using trellis::test::RunInNamespace;

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Ip4(const char* text) {
  in_addr a{};
  inet_pton(AF_INET, text, &a);
  return a.s_addr;
}

Bytes Request() {
  AdapterRecord r;
  r.magic = kRequestMagic;
  const auto a = EncodeRecord(r);
  return Bytes(a.begin(), a.end());
}

struct Answer {
  std::string from;  // the reply's source address
  size_t size = 0;
  AdapterRecord record;
};

// Sends the datagram `times` times from the namespace to the address at the Corvo request port and
// collects what comes back on the reply port until nothing more arrives for a while.
std::vector<Answer> Ask(const std::string& ns, const char* to, const Bytes& datagram, int times = 1) {
  std::vector<Answer> answers;
  const bool joined = RunInNamespace(ns, [&] {
    int receiver = -1;
    ASSERT_TRUE(OpenReceiveSocket(receiver, kCorvoRequestPort + 1));
    int sender = -1;
    for (int i = 0; i < times; ++i) {
      ASSERT_EQ(SendDatagram(sender, to, kCorvoRequestPort, datagram.data(), datagram.size(), true), 1);
    }
    close(sender);
    for (;;) {
      uint8_t buffer[kReceiveBufferSize];
      sockaddr_in from{};
      const int n = ReceiveDatagram(receiver, 400, kCorvoRequestPort + 1, buffer, sizeof buffer, &from);
      if (n < 0) break;
      Answer a;
      char text[INET_ADDRSTRLEN] = {0};
      inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
      a.from = text;
      a.size = static_cast<size_t>(n);
      EXPECT_EQ(ParseReply(buffer, a.size, a.record), kRecordOk);
      answers.push_back(a);
    }
    close(receiver);
  });
  EXPECT_TRUE(joined) << ns;
  return answers;
}

class ResponderNet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!trellis::test::NamespacesUnavailable().empty()) return;
    net_ = new NetNamespaces("resp");
    const std::string hub = net_->Add("h");
    server_ = net_->Add("s");
    near_ = net_->Add("c1");
    other_ = net_->Add("c2");
    third_ = net_->Add("c3");
    net_->Bridge(hub);
    net_->Attach(hub, server_, "10.5.0.1/16");
    net_->Attach(hub, near_, "10.5.0.2/16");
    net_->Attach(hub, third_, "10.5.0.3/16");
    net_->Link(server_, "10.6.0.1/16", other_, "10.6.0.2/16");
    net_->Ip(near_, "route add default via 10.5.0.1");
    net_->Ip(third_, "route add default via 10.5.0.1");
    net_->Ip(other_, "route add default via 10.6.0.1");
  }
  static void TearDownTestSuite() {
    delete net_;
    net_ = nullptr;
  }
  void SetUp() override {
    const std::string unavailable = trellis::test::NamespacesUnavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    ASSERT_NE(net_, nullptr);
    ASSERT_TRUE(net_->Ok()) << net_->Error();
    emu_.SetDescriptionXml("<emulator-description/>");
    emu_.SetNetworkNamespace(server_);
    emu_.AddArguments({"--discovery", "--bind", "10.5.0.1"});
    ASSERT_TRUE(emu_.Start()) << emu_.Error();
  }

  EmulatorProcess emu_;
  static NetNamespaces* net_;
  static std::string server_, near_, other_, third_;
};

NetNamespaces* ResponderNet::net_ = nullptr;
std::string ResponderNet::server_, ResponderNet::near_, ResponderNet::other_, ResponderNet::third_;

TEST_F(ResponderNet, AnswersOnlyWholeRequestsThatReachedItsInterface) {
  const Bytes request = Request();
  Bytes reply = request;
  reply[4] = 0x62;
  struct Case {
    const char* name;
    const std::string* from;
    const char* to;
    Bytes datagram;
    bool answered;
  } cases[] = {
      {"broadcast on its link", &near_, "255.255.255.255", request, true},
      {"broadcast to its subnet", &near_, "10.5.255.255", request, true},
      {"sent to its address", &near_, "10.5.0.1", request, true},
      {"broadcast on another interface", &other_, "255.255.255.255", request, false},
      {"its address, reached over another interface", &other_, "10.5.0.1", request, false},
      {"the other interface's address, reached over its own", &third_, "10.6.0.1", request, false},
      {"8 bytes", &third_, "10.5.0.1", Bytes(request.begin(), request.begin() + 8), false},
      {"139 bytes", &third_, "10.5.0.1", Bytes(request.begin(), request.end() - 1), false},
      {"a reply's magic", &third_, "10.5.0.1", reply, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Answer> answers = Ask(*c.from, c.to, c.datagram);
    ASSERT_EQ(answers.size(), c.answered ? 1u : 0u);
    if (!c.answered) continue;
    // From the address it names, and naming that address alone.
    EXPECT_EQ(answers[0].from, "10.5.0.1");
    EXPECT_EQ(answers[0].size, kRecordSize);
    ASSERT_EQ(answers[0].record.count, 1);
    EXPECT_EQ(answers[0].record.pairs[0].address, Ip4("10.5.0.1"));
    EXPECT_EQ(answers[0].record.pairs[0].mask, Ip4("255.255.0.0"));
  }
  // The same discovery the program runs lists it.
  std::vector<DiscoveredServer> found;
  ASSERT_TRUE(RunInNamespace(near_, [&] { RunDiscovery(kCorvoRequestPort, 500, found); }));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].address, "10.5.0.1");
}

TEST_F(ResponderNet, AFloodFromOneSenderGetsAFewAnswersAndOthersStillTheirs) {
  // Forty requests leave within milliseconds: they meet at most two of the sender's one-second windows.
  const std::vector<Answer> flood = Ask(third_, "10.5.0.1", Request(), 40);
  EXPECT_GE(flood.size(), 1u);
  EXPECT_LE(flood.size(), 2u * emu::SourceRateLimit::kPerSecond);
  EXPECT_EQ(Ask(near_, "10.5.0.1", Request()).size(), 1u);
}

TEST(SourceRateLimit, AFewPerSenderAndSecondInABoundedTable) {
  emu::SourceRateLimit limit;
  const int per = emu::SourceRateLimit::kPerSecond;
  for (int i = 0; i < per; ++i) EXPECT_TRUE(limit.Allow(1, 0)) << i;
  EXPECT_FALSE(limit.Allow(1, 999));
  EXPECT_TRUE(limit.Allow(2, 999)) << "another sender has its own count";
  EXPECT_TRUE(limit.Allow(1, 1000)) << "a new second";

  // A table full of senders of the last second refuses a new one until a slot is a second old.
  emu::SourceRateLimit full;
  for (uint32_t s = 0; s < emu::SourceRateLimit::kSources; ++s) EXPECT_TRUE(full.Allow(100 + s, 10));
  EXPECT_FALSE(full.Allow(7, 500));
  EXPECT_TRUE(full.Allow(100, 500)) << "a sender in the table keeps its count";
  EXPECT_TRUE(full.Allow(7, 1010));
}

TEST(DiscoveryArrival, OnlyItsInterfaceItsAddressAndItsBroadcasts) {
  emu::ListeningInterface ours;
  ours.any = false;
  ours.index = 3;
  ours.address = Ip4("10.5.0.1");
  ours.mask = Ip4("255.255.0.0");
  emu::ListeningInterface any;
  struct Case {
    const char* name;
    const emu::ListeningInterface* listening;
    int index;
    const char* destination;
    bool answered;
  } cases[] = {
      {"its address", &ours, 3, "10.5.0.1", true},
      {"its subnet's broadcast", &ours, 3, "10.5.255.255", true},
      {"everyone", &ours, 3, "255.255.255.255", true},
      {"another address of the interface", &ours, 3, "10.5.0.9", false},
      {"another subnet's broadcast", &ours, 3, "10.6.255.255", false},
      {"its address on another interface", &ours, 4, "10.5.0.1", false},
      {"everyone on another interface", &ours, 4, "255.255.255.255", false},
      {"bound to every address", &any, 9, "172.16.0.1", true},
  };
  for (const Case& c : cases) EXPECT_EQ(emu::ArrivedForUs(*c.listening, c.index, Ip4(c.destination)), c.answered) << c.name;
}

// Names and paths a client sends reach the log with their control characters escaped.
TEST(EmulatorLog, ControlCharactersAreEscapedInEveryLine) {
  EmulatorProcess emu;
  emu.SetDescriptionXml("<emulator-description/>");
  ASSERT_TRUE(emu.Start()) << emu.Error();
  const std::string user = "ev\x1b[2Jil\r\nforged line\x07";
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(emu.Port()));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  emuproto::LoginRequest login;
  login.user = user;
  login.password = "wrong";
  std::vector<uint8_t> frame;
  emuproto::EncodeLogin(1, login, frame);
  ASSERT_EQ(send(fd, frame.data(), frame.size(), MSG_NOSIGNAL), static_cast<ssize_t>(frame.size()));
  // The reply comes after the line is written.
  uint8_t reply[256];
  pollfd p{fd, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 10000), 1);
  EXPECT_GT(recv(fd, reply, sizeof reply, 0), 0);
  close(fd);
  emu.Stop();
  const std::string log = emu.StderrText();
  EXPECT_NE(log.find("user '" + text::EscapeForDisplay(user) + "'"), std::string::npos) << log;
  size_t start = 0;
  for (size_t end = log.find('\n'); end != std::string::npos; start = end + 1, end = log.find('\n', start)) {
    EXPECT_FALSE(text::HasControlCharacters(log.substr(start, end - start))) << log.substr(start, end - start);
  }
  EXPECT_EQ(log.find("\nforged line"), std::string::npos);
}

}  // namespace

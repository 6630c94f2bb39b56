// Discovery end to end, only ever inside network namespaces that this test creates and removes:
// the emulator's responder for both server kinds, the command-line tool, and crafted replies from a
// responder of the test's own.
//
//   server namespace S: 10.1.0.1/8 (link A), 192.168.200.1/24 (link B), and on its loopback the
//                       sources of further replies: 10.0.0.5, 10.1.0.2, 10.1.0.3 and 11.0.0.9
//   client namespace C: 10.1.2.3/8 (link A, default route), 192.168.200.2/24 (link B)
//   namespace D: ten interfaces 172.20.N.1/24 that lead nowhere

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AdapterRecord.h"
#include "Discovery.h"
#include "EmulatorProcess.h"
#include "NetNamespaces.h"

using namespace discovery;
using trellis::test::EmulatorProcess;
using trellis::test::NetNamespaces;
using trellis::test::RunInNamespace;

namespace {

// Returns the address as inet_pton stores it in s_addr, in network byte order, the form that
// record pairs and parsed replies hold.
uint32_t Ip4(const char* text) {
  in_addr a{};
  inet_pton(AF_INET, text, &a);
  return a.s_addr;
}

using Bytes = std::vector<uint8_t>;

// A reply naming (address, mask) pairs.
Bytes Reply(std::initializer_list<std::pair<const char*, const char*>> pairs, const std::string& host,
            uint32_t magic = kReplyMagic) {
  // Each pair is given as (address, mask), but AddPair takes the mask first, hence p.second before
  // p.first.
  AdapterRecord r;
  r.magic = magic;
  for (const auto& p : pairs) AddPair(r, Ip4(p.second), Ip4(p.first));
  r.hostName = host;
  const auto a = EncodeRecord(r);
  return Bytes(a.begin(), a.end());
}

// Writes the count little-endian straight into the bytes, reaching values outside what AddPair
// allows.
Bytes WithCount(Bytes b, int16_t count) {
  b[kCountOffset] = static_cast<uint8_t>(count & 0xff);
  b[kCountOffset + 1] = static_cast<uint8_t>((count >> 8) & 0xff);
  return b;
}

Bytes Cut(const Bytes& b, size_t size) { return Bytes(b.begin(), b.begin() + size); }

// Grows the record to 255 bytes and fills everything from the name's start with 'x', so the
// datagram holds no zero to end the name.
Bytes WithoutNameEnd(Bytes b) {
  b.resize(255);
  for (size_t i = kHostOffset; i < b.size(); ++i) b[i] = 'x';
  return b;
}

// One datagram the Responder sends, in list order, once a request has arrived.
struct Datagram {
  Bytes bytes;
  const char* to = nullptr;    // null: back to the requester
  const char* from = nullptr;  // the source address; null: the one the route gives
};

// Waits in a namespace for one request on the port and answers it with the given datagrams on
// port + 1, the way a server would.
class Responder {
 public:
  // Starts the serving thread and blocks until its socket is bound or the namespace could not be
  // entered, so a discovery begun after construction cannot send before the responder listens.
  Responder(const std::string& ns, uint16_t port, std::vector<Datagram> answers, int waitMs = 3000)
      : answers_(std::move(answers)) {
    std::promise<bool> bound;
    std::future<bool> ready = bound.get_future();
    thread_ = std::thread([this, ns, port, waitMs, &bound] {
      const bool joined = RunInNamespace(ns, [&] { Serve(port, waitMs, bound); });
      // When the namespace could not be entered, the promise is settled here so that the
      // constructor's wait still ends.
      if (!joined) bound.set_value(false);
    });
    ok_ = ready.get();
  }
  // The thread ends by itself once the wait runs out or the answers are sent, so joining here
  // waits at most that long.
  ~Responder() {
    if (thread_.joinable()) thread_.join();
  }
  bool Ok() const { return ok_; }
  // The request as it arrived (empty when none came), once the responder has finished.
  const Bytes& Request() {
    // Joining first makes request_ final; this blocks until the wait window ends or the answers
    // are out.
    if (thread_.joinable()) thread_.join();
    return request_;
  }
  // Whether port + 1 was taken when the request arrived.
  bool ReplyPortBound() {
    // Called only for its join, so that replyPortBound_ is final.
    Request();
    return replyPortBound_;
  }

 private:
  void Serve(uint16_t port, int waitMs, std::promise<bool>& bound) {
    // The zero-initialised local address binds every address of the namespace on the request port.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      if (fd >= 0) close(fd);
      bound.set_value(false);
      return;
    }
    // Settling true here is what lets the constructor return.
    bound.set_value(true);
    // Spins rather than sleeps, so that inside the requester's own namespace the check below runs
    // as soon as the request lands, before a requester that binds late could have bound.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    uint8_t buf[512];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = -1;
    while (n < 0 && std::chrono::steady_clock::now() < deadline) {
      len = sizeof from;
      // MSG_DONTWAIT returns at once when nothing is queued, leaving n negative and the loop
      // polling until the deadline.
      n = recvfrom(fd, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
    }
    // A zero-length datagram counts as no request, so nothing is recorded and nothing is answered.
    if (n > 0) {
      // Anything past 512 bytes is cut off by the buffer.
      request_.assign(buf, buf + n);
      // Inside the requester's own namespace this tells whether it was already listening.
      const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      sockaddr_in reply{};
      reply.sin_family = AF_INET;
      reply.sin_port = htons(static_cast<uint16_t>(port + 1));
      // Only a failure with EADDRINUSE counts as taken, so a probe that fails for another reason
      // reads as not bound.
      replyPortBound_ = bind(probe, reinterpret_cast<sockaddr*>(&reply), sizeof reply) != 0 && errno == EADDRINUSE;
      close(probe);
    }
    for (size_t i = 0; n > 0 && i < answers_.size(); ++i) {
      // Replies go to the requester's address at port + 1, not to the source port the request came
      // from.
      sockaddr_in to = from;
      to.sin_port = htons(static_cast<uint16_t>(port + 1));
      if (answers_[i].to) to.sin_addr.s_addr = Ip4(answers_[i].to);
      int out = fd;
      // A fresh socket bound to the chosen address with port 0 makes that address the datagram's
      // source; the test's extra sources live on the server namespace's loopback.
      if (answers_[i].from) {
        out = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = Ip4(answers_[i].from);
        EXPECT_EQ(bind(out, reinterpret_cast<sockaddr*>(&source), sizeof source), 0) << answers_[i].from;
      }
      sendto(out, answers_[i].bytes.data(), answers_[i].bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      if (out != fd) close(out);
      // Keeps a flood within what the receiving socket buffers.
      if (i % 16 == 15) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    close(fd);
  }

  std::vector<Datagram> answers_;
  Bytes request_;
  bool replyPortBound_ = false;
  std::thread thread_;
  bool ok_ = false;
};

// Holds the status, the listed servers and the elapsed milliseconds of one RunDiscovery call made
// inside a namespace.
struct Outcome {
  DiscoveryStatus status = kDiscoveryOk;
  std::vector<std::string> servers;  // "address host label"
  long long ms = 0;
};

Outcome DiscoverIn(const std::string& ns, uint16_t port, uint32_t timeoutMs) {
  Outcome o;
  const bool joined = RunInNamespace(ns, [&] {
    std::vector<DiscoveredServer> found = {DiscoveredServer()};  // emptied first
    // Times the call itself, so tests can check that a failure returns well before the time-out.
    const auto start = std::chrono::steady_clock::now();
    o.status = RunDiscovery(port, timeoutMs, found);
    o.ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    for (const DiscoveredServer& s : found) {
      EXPECT_EQ(s.flag, 0);
      o.servers.push_back(s.address + " " + s.hostName + " " + s.typeLabel);
    }
  });
  // If the namespace was not entered, o keeps its defaults of status Ok and no servers, which this
  // check turns into a failure.
  EXPECT_TRUE(joined) << ns;
  return o;
}

std::string LocalHostName() {
  char host[256] = {0};
  // Zeroing the buffer and passing one byte less keeps a terminating zero even if gethostname
  // truncates.
  gethostname(host, sizeof host - 1);
  // Cut to the record's name field less its terminator, the longest name the encoding keeps.
  return std::string(host).substr(0, kHostField - 1);
}

class DiscoveryNet : public ::testing::Test {
 protected:
  // Builds the three namespaces once for the whole suite; when namespaces are unavailable it
  // builds nothing, and SetUp skips each test with the reason.
  static void SetUpTestSuite() {
    if (!trellis::test::NamespacesUnavailable().empty()) return;
    net_ = new NetNamespaces("disc");
    server_ = net_->Add("s");
    client_ = net_->Add("c");
    dummies_ = net_->Add("d");
    net_->Link(server_, "10.1.0.1/8", client_, "10.1.2.3/8");
    net_->Link(server_, "192.168.200.1/24", client_, "192.168.200.2/24");
    net_->Ip(client_, "route add default via 10.1.0.1");
    // These extra addresses let the Responder send replies from sources other than its link
    // addresses.
    for (const char* source : {"10.0.0.5", "10.1.0.2", "10.1.0.3", "11.0.0.9"})
      net_->Ip(server_, std::string("addr add ") + source + "/32 dev lo");
    // Ten addresses, two more than a record's eight pair slots.
    for (int i = 0; i < 10; ++i) net_->Stub(dummies_, "172.20." + std::to_string(i) + ".1/24");
  }
  static void TearDownTestSuite() {
    // Deleting net_ removes the namespaces, and delete on null does nothing when the suite was
    // skipped.
    delete net_;
    net_ = nullptr;
  }
  void SetUp() override {
    const std::string unavailable = trellis::test::NamespacesUnavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    ASSERT_NE(net_, nullptr);
    ASSERT_TRUE(net_->Ok()) << net_->Error();
  }

  static NetNamespaces* net_;
  static std::string server_, client_, dummies_;
};

NetNamespaces* DiscoveryNet::net_ = nullptr;
std::string DiscoveryNet::server_, DiscoveryNet::client_, DiscoveryNet::dummies_;

TEST_F(DiscoveryNet, LocalAdaptersFillEightSlotsAtMost) {
  AdapterRecord client, many;
  ASSERT_TRUE(RunInNamespace(client_, [&] { ReadLocalAdapters(client); }));
  // Two pairs: link A's address first, then link B's, each with its own mask.
  ASSERT_EQ(client.count, 2);
  EXPECT_EQ(client.pairs[0].address, Ip4("10.1.2.3"));
  EXPECT_EQ(client.pairs[0].mask, Ip4("255.0.0.0"));
  EXPECT_EQ(client.pairs[1].address, Ip4("192.168.200.2"));
  EXPECT_EQ(client.pairs[1].mask, Ip4("255.255.255.0"));

  ASSERT_TRUE(RunInNamespace(dummies_, [&] { ReadLocalAdapters(many); }));
  // There are ten interfaces, but only eight pairs are kept.
  ASSERT_EQ(many.count, 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(many.pairs[i].mask, Ip4("255.255.255.0"));
    EXPECT_EQ(many.pairs[i].address & Ip4("255.255.0.255"), Ip4("172.20.0.1")) << i;
    for (int j = 0; j < i; ++j) EXPECT_NE(many.pairs[i].address, many.pairs[j].address);
  }
}

TEST_F(DiscoveryNet, FindsTheEmulatorOfItsKindOnly) {
  const std::string host = LocalHostName();
  // The tool takes the kind as an argument and prints one tab-separated line per server.
  const std::string tool = std::string(TRELLIS_BIN_DIR) + "/trellis-discover --timeout-ms 500 --kind ";
  struct Case {
    const char* kind;
    uint16_t port, otherPort;
    const char* label;
  } cases[] = {{"corvo", kCorvoRequestPort, kVqRequestPort, "Corvo Harbour"},
               {"vq", kVqRequestPort, kCorvoRequestPort, "KOV VQ"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EmulatorProcess emu;
    emu.SetDescriptionXml("<emulator-description/>");
    emu.SetKind(c.kind);
    emu.SetNetworkNamespace(server_);
    emu.AddArguments({"--discovery", "--bind", "10.1.0.1"});
    ASSERT_TRUE(emu.Start()) << emu.Error();

    // The server answers from the address it is bound to, and names it.
    const Outcome found = DiscoverIn(client_, c.port, 500);
    EXPECT_EQ(found.status, kDiscoveryOk);
    const std::string address = "10.1.0.1";
    // The listing must be exactly this one entry, labelled for the kind whose port was asked.
    EXPECT_EQ(found.servers, std::vector<std::string>{address + " " + host + " " + c.label});

    // The other kind's request port draws no answer.
    EXPECT_TRUE(DiscoverIn(client_, c.otherPort, 400).servers.empty());

    int status = -1;
    const std::string printed =
        trellis::test::RunCommandIn(client_, tool + (c.port == kCorvoRequestPort ? "corvo" : "vq"), &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(printed, address + "\t" + host + "\t" + c.label + "\n");
    EXPECT_EQ(emu.Stop(), 0);
  }
}

TEST_F(DiscoveryNet, ListsWhatTheRepliesAllowAndSurvivesHostileOnes) {
  // A 300 ms window: the responder answers within a millisecond or two.
  constexpr uint32_t kWindowedMs = 500;
  const Bytes one = Reply({{"10.1.0.1", "255.0.0.0"}}, "rip-one");
  // Lists both of the server's link addresses, link B's first; the entry shown is the reply's
  // source address, not the first pair.
  const Bytes two = Reply({{"192.168.200.1", "255.255.255.0"}, {"10.1.0.1", "255.0.0.0"}}, "rip-two");
  // Sent after every hostile datagram: the discovery must still take it.
  const Datagram after{Reply({{"10.1.0.2", "255.0.0.0"}}, "after"), nullptr, "10.1.0.2"};
  const std::string afterLine = "10.1.0.2 after Corvo Harbour";
  struct Case {
    const char* name;
    uint16_t port;
    uint32_t timeoutMs;
    std::vector<Datagram> answers;
    std::vector<std::string> expect;
  } cases[] = {
      {"one server", kCorvoRequestPort, kWindowedMs, {{one}}, {"10.1.0.1 rip-one Corvo Harbour"}},
      {"KOV VQ port", kVqRequestPort, kWindowedMs, {{one}}, {"10.1.0.1 rip-one KOV VQ"}},
      {"the same server over two adapters", kCorvoRequestPort, kWindowedMs, {{two, "10.1.2.3"}, {two, "192.168.200.2"}},
       {"10.1.0.1 rip-two Corvo Harbour"}},
      {"its address in the client's subnet is taken", kCorvoRequestPort, kWindowedMs,
       {{Reply({{"192.168.1.20", "255.255.255.0"}, {"10.0.0.5", "255.0.0.0"}}, "rip-ex"), nullptr, "10.0.0.5"}},
       {"10.0.0.5 rip-ex Corvo Harbour"}},
      {"another subnet", kCorvoRequestPort, kWindowedMs, {{Reply({{"172.16.5.5", "255.255.0.0"}}, "far")}, after}, {afterLine}},
      {"a source other than the address it lists", kCorvoRequestPort, kWindowedMs,
       {{Reply({{"10.1.0.3", "255.0.0.0"}}, "rip1")}, after}, {afterLine}},
      {"a source outside the subnets listed with a wide mask", kCorvoRequestPort, kWindowedMs,
       {{Reply({{"11.0.0.9", "254.0.0.0"}}, "rip1"), nullptr, "11.0.0.9"}, after}, {afterLine}},
      {"a source outside the subnets listing an address inside", kCorvoRequestPort, kWindowedMs,
       {{Reply({{"11.0.0.9", "254.0.0.0"}, {"10.1.0.3", "255.0.0.0"}}, "rip1"), nullptr, "11.0.0.9"}, after},
       {afterLine}},
      {"empty host name", kCorvoRequestPort, kWindowedMs, {{Reply({{"10.1.0.1", "255.0.0.0"}}, "")}},
       {"10.1.0.1 10.1.0.1 Corvo Harbour"}},
      {"pairs with a zero mask or address are skipped", kCorvoRequestPort, kWindowedMs,
       {{Reply({{"10.1.0.3", "0.0.0.0"}}, "z"), nullptr, "10.1.0.3"},
        {Reply({{"10.1.0.1", "0.0.0.0"}, {"0.0.0.0", "255.0.0.0"}, {"10.1.0.1", "255.0.0.0"}}, "z")}},
       {"10.1.0.1 z Corvo Harbour"}},
      {"servers in the order they answered", kCorvoRequestPort, kWindowedMs,
       {{Reply({{"10.1.0.3", "255.0.0.0"}}, "b"), nullptr, "10.1.0.3"},
        {Reply({{"10.1.0.2", "255.0.0.0"}}, "a"), nullptr, "10.1.0.2"}},
       {"10.1.0.3 b Corvo Harbour", "10.1.0.2 a Corvo Harbour"}},
      {"request magic", kCorvoRequestPort, kWindowedMs, {{Reply({{"10.1.0.1", "255.0.0.0"}}, "q", kRequestMagic)}, after},
       {afterLine}},
      {"count 9", kCorvoRequestPort, kWindowedMs, {{WithCount(one, 9)}, after}, {afterLine}},
      {"count -1", kCorvoRequestPort, kWindowedMs, {{WithCount(one, -1)}, after}, {afterLine}},
      {"count 32767", kCorvoRequestPort, kWindowedMs, {{WithCount(one, 32767)}, after}, {afterLine}},
      {"20-byte datagram", kCorvoRequestPort, kWindowedMs, {{Cut(one, 20)}, after}, {afterLine}},
      {"255 bytes without a zero", kCorvoRequestPort, kWindowedMs, {{WithoutNameEnd(one)}, after}, {afterLine}},
      {"empty datagram", kCorvoRequestPort, kWindowedMs, {{Bytes()}, after}, {afterLine}},
      {"time-out 0", kCorvoRequestPort, 0, {{one}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Responder responder(server_, c.port, c.answers);
    ASSERT_TRUE(responder.Ok());
    const Outcome found = DiscoverIn(client_, c.port, c.timeoutMs);
    // Hostile replies are dropped one by one, and none of them changes the overall status.
    EXPECT_EQ(found.status, kDiscoveryOk);
    // Servers keep their arrival order, and a reply with an empty host name shows its address in
    // the name's place.
    EXPECT_EQ(found.servers, c.expect);
    // The request: length 140, its magic, and nothing else.
    const Bytes& request = responder.Request();
    ASSERT_EQ(request.size(), kRecordSize);
    EXPECT_EQ(Bytes(request.begin(), request.begin() + 8), (Bytes{140, 0, 0, 0, 0x61, 0xA5, 0x56, 0}));
    EXPECT_EQ(Bytes(request.begin() + 8, request.end()), Bytes(kRecordSize - 8, 0));
  }
}

// A broadcast also reaches the sender's own namespace: a responder there answers before the
// discovery can have started its first receive.
TEST_F(DiscoveryNet, AReplyBeforeTheFirstReceiveIsKept) {
  Responder responder(client_, kCorvoRequestPort, {{Reply({{"10.1.2.3", "255.0.0.0"}}, "early")}});
  ASSERT_TRUE(responder.Ok());
  const Outcome found = DiscoverIn(client_, kCorvoRequestPort, 400);
  // This is true only if the discovery bound port + 1 before sending its request, which is what
  // lets this early reply be queued rather than dropped.
  EXPECT_TRUE(responder.ReplyPortBound()) << "the reply port is bound before the request goes out";
  EXPECT_EQ(found.servers, std::vector<std::string>{"10.1.2.3 early Corvo Harbour"});
}

// Which reply lists which server, by the address it came from and this computer's own masks.
TEST(DiscoveryReplies, ListedOnlyFromTheAddressTheyNameInsideOurSubnets) {
  AdapterRecord local;
  AddPair(local, Ip4("255.0.0.0"), Ip4("10.1.2.3"));
  AddPair(local, Ip4("255.255.255.0"), Ip4("192.168.200.2"));
  AdapterRecord none;
  // Parses a freshly encoded reply, so AddReply sees what ParseReply would give it.
  auto reply = [](std::initializer_list<std::pair<const char*, const char*>> pairs) {
    const Bytes b = Reply(pairs, "rip");
    AdapterRecord r;
    EXPECT_EQ(ParseReply(b.data(), b.size(), r), kRecordOk);
    return r;
  };
  struct Case {
    const char* name;
    const AdapterRecord* local;
    AdapterRecord reply;
    const char* source;
    const char* listed;  // null: nothing
  } cases[] = {
      {"genuine", &local, reply({{"10.1.0.1", "255.0.0.0"}}), "10.1.0.1", "10.1.0.1"},
      {"genuine, its second address", &local, reply({{"172.16.0.1", "255.255.0.0"}, {"192.168.200.9", "255.255.255.0"}}),
       "192.168.200.9", "192.168.200.9"},
      {"a narrower mask of its own", &local, reply({{"10.9.9.9", "255.255.255.252"}}), "10.9.9.9", "10.9.9.9"},
      {"source differs from the address listed", &local, reply({{"10.1.0.1", "255.0.0.0"}}), "10.1.0.7", nullptr},
      {"outside our subnets, forged wide mask", &local, reply({{"11.0.0.9", "254.0.0.0"}}), "11.0.0.9", nullptr},
      {"outside our subnets, mask of everything but one bit", &local, reply({{"138.1.2.3", "10.0.0.0"}}), "138.1.2.3",
       nullptr},
      {"outside our subnets by our mask", &local, reply({{"192.168.201.5", "255.255.0.0"}}), "192.168.201.5", nullptr},
      {"listed with a zero mask", &local, reply({{"10.1.0.1", "0.0.0.0"}}), "10.1.0.1", nullptr},
      {"source 0.0.0.0", &local, reply({{"0.0.0.0", "255.0.0.0"}}), "0.0.0.0", nullptr},
      {"no local adapters", &none, reply({{"10.1.0.1", "255.0.0.0"}}), "10.1.0.1", nullptr},
      {"no pairs", &local, reply({}), "10.1.0.1", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DiscoveredServer> result;
    // AddReply returns true exactly when it appends one server, whose address is the source.
    EXPECT_EQ(AddReply(*c.local, c.reply, Ip4(c.source), kCorvoRequestPort, result), c.listed != nullptr);
    ASSERT_EQ(result.size(), c.listed ? 1u : 0u);
    if (c.listed) {
      EXPECT_EQ(result[0].address, c.listed);
      EXPECT_EQ(result[0].hostName, "rip");
    }
  }
}

TEST(DiscoveryReplies, OneRecordPerServerAndAFloodIsCapped) {
  AdapterRecord local;
  AddPair(local, Ip4("255.0.0.0"), Ip4("10.1.2.3"));
  AddPair(local, Ip4("255.255.255.0"), Ip4("192.168.200.2"));
  auto reply = [](std::initializer_list<std::pair<const char*, const char*>> pairs) {
    const Bytes b = Reply(pairs, "rip");
    AdapterRecord r;
    ParseReply(b.data(), b.size(), r);
    return r;
  };
  std::vector<DiscoveredServer> result;
  const AdapterRecord both = reply({{"10.1.0.1", "255.0.0.0"}, {"192.168.200.1", "255.255.255.0"}});
  // The first acceptable reply from a server adds its entry; repeating it, or sending the same
  // record from the server's other address, adds nothing.
  EXPECT_TRUE(AddReply(local, both, Ip4("10.1.0.1"), kCorvoRequestPort, result));
  EXPECT_FALSE(AddReply(local, both, Ip4("10.1.0.1"), kCorvoRequestPort, result));
  EXPECT_FALSE(AddReply(local, both, Ip4("192.168.200.1"), kCorvoRequestPort, result)) << "its other adapter";
  ASSERT_EQ(result.size(), 1u);

  for (int i = 0; i < 200; ++i) {
    const std::string address = "10.2." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1);
    AddReply(local, reply({{address.c_str(), "255.0.0.0"}}), Ip4(address.c_str()), kVqRequestPort, result);
  }
  // The list stops at kMaxServers however many acceptable replies follow.
  ASSERT_EQ(result.size(), kMaxServers);
  // Entry 0 is the earlier server, so entry 1 is the first of the flood, labelled for the VQ port
  // it answered on.
  EXPECT_EQ(result[1].address, "10.2.0.1");
  EXPECT_EQ(result[1].typeLabel, "KOV VQ");
}

TEST_F(DiscoveryNet, ABusyReplyPortEndsTheDiscoveryAtOnce) {
  int holder = -1;
  // Holds the reply port, port + 1, in the client namespace so that the discovery cannot bind it.
  ASSERT_TRUE(RunInNamespace(client_, [&] { ASSERT_TRUE(OpenReceiveSocket(holder, kCorvoRequestPort + 1)); }));
  // With no answers and a 300 ms wait, the responder only records whether a request arrives.
  Responder responder(server_, kCorvoRequestPort, {}, 300);
  ASSERT_TRUE(responder.Ok());
  // Spinning through the window would take 3 s.
  const Outcome found = DiscoverIn(client_, kCorvoRequestPort, 5000);
  int status = -1;
  const std::string printed = trellis::test::RunCommandIn(
      client_, std::string(TRELLIS_BIN_DIR) + "/trellis-discover --timeout-ms 5000 2>/dev/null", &status);
  // Released only after both the direct call and the tool have met the busy port.
  close(holder);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(found.status, kDiscoveryNoReplyPort);
  EXPECT_TRUE(found.servers.empty());
  // With a 5000 ms time-out, finishing under 1500 ms shows that the busy port ends the run before
  // any waiting.
  EXPECT_LT(found.ms, 1500);
  EXPECT_TRUE(responder.Request().empty()) << "nothing is sent when no reply can be heard";
}

}  // namespace

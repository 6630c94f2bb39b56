// Bad peers on the wire: the server answers or drops them, and keeps serving everyone else.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "ComGuiClient.h"
#include "EmuProtocol.h"
#include "EmulatorProcess.h"

using trellis::test::EmulatorProcess;

namespace {

// Plain blocking TCP client on the loopback interface that writes arbitrary bytes and reads raw
// frames, so tests can act as peers that the library would never imitate.
class RawPeer {
 public:
  explicit RawPeer(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect is only recorded; tests check Connected before they rely on the socket.
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawPeer() { close(fd_); }
  bool Connected() const { return connected_; }
  void Send(const std::vector<uint8_t>& bytes) {
    // MSG_NOSIGNAL makes a write to a connection the server has already closed fail with an error
    // instead of raising SIGPIPE and ending the test process.
    ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  // One reply frame: its header and payload. False when the server closed or said nothing in time.
  bool Reply(emuproto::FrameHeader& h, std::vector<uint8_t>& payload, int timeoutMs = 5000) {
    uint8_t header[emuproto::kHeaderSize];
    if (!RecvExact(header, sizeof header, timeoutMs)) return false;
    // A header that does not decode is treated like no reply, so callers cannot tell a bad frame
    // from silence.
    if (emuproto::DecodeHeader(header, sizeof header, h) != emuproto::kOk) return false;
    payload.resize(h.length);
    return RecvExact(payload.data(), payload.size(), timeoutMs);
  }
  // True when the server closed the connection within the time.
  bool ClosedByServer(int timeoutMs) {
    uint8_t b[256];
    // Any data the server still sends is read and discarded until the connection ends. Each poll
    // waits the full timeout again, so a server that keeps talking can hold this loop longer than
    // timeoutMs.
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, timeoutMs) <= 0) return false;
      ssize_t n = recv(fd_, b, sizeof b, 0);
      // Both end of stream (0) and a receive error such as a reset count as closed.
      if (n <= 0) return true;
    }
  }

 private:
  // recv may return fewer bytes than asked, so this loops until all n bytes arrive. It gives up on
  // a timeout, an error or an early close, and each wait restarts the timeout.
  bool RecvExact(uint8_t* p, size_t n, int timeoutMs) {
    while (n > 0) {
      pollfd pf{fd_, POLLIN, 0};
      if (poll(&pf, 1, timeoutMs) <= 0) return false;
      ssize_t r = recv(fd_, p, n, 0);
      if (r <= 0) return false;
      p += r;
      n -= static_cast<size_t>(r);
    }
    return true;
  }
  int fd_ = -1;
  bool connected_ = false;
};

int32_t StatusOf(const std::vector<uint8_t>& payload) {
  emuproto::StatusReply r;
  // The status is preset to -1 so that a payload that does not decode yields -1 instead of a
  // left-over value.
  r.status = -1;
  // At most four bytes are passed, so only the leading status is decoded and whatever follows it
  // in a longer reply is ignored; the decoder's own result is not checked.
  emuproto::DecodeStatusReply(payload.data(), payload.size() < 4 ? payload.size() : 4, r);
  return r.status;
}

// Builds a bare header with any opcode and announced length, so tests can send frames whose length
// does not match the bytes that follow.
std::vector<uint8_t> Header(uint8_t op, uint32_t seq, uint32_t length) {
  std::vector<uint8_t> h(emuproto::kHeaderSize);
  emuproto::EncodeHeader({op, seq, length}, h.data());
  return h;
}

std::vector<uint8_t> LoginFrame() {
  std::vector<uint8_t> f;
  // Uses the same user and password that the basic description accepts for a normal session.
  emuproto::EncodeLogin(1, {"admin", "qorbe", 50206, 0}, f);
  return f;
}

class RobustnessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    emu_.SetDescriptionXml(emutest::BasicDescription());
    // A short idle timeout lets the silent-peer test see its drops within a few seconds.
    emu_.AddArguments({"--idle-timeout-ms", "400"});
    ASSERT_TRUE(emu_.Start()) << emu_.Error();
  }
  // The server still logs a normal client in and answers it.
  void ExpectServing() {
    auto s = emutest::OpenSession(emu_.Port());
    ASSERT_NE(s.container, nullptr);
    int32_t v = 0;
    // The low byte of a read's result is 1 when the value was delivered and 0 when it was not.
    EXPECT_EQ(s.ReadInt(0, 0, "System/OEMID", v) & 0xFF, 1);
    EXPECT_EQ(v, 21);
    emutest::ComGui().logout(s.handle);
  }
  EmulatorProcess emu_;
};

TEST_F(RobustnessTest, FramesThatCannotBeFramedCloseTheConnection) {
  const std::vector<std::vector<uint8_t>> garbage = {
      {'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1', '.', '1', '\r', '\n', '\r', '\n'},
      {'T', 'R', 9, 1, 0, 0, 0, 0, 0, 0, 0, 0},  // unknown version
      std::vector<uint8_t>(64, 0xFF),
  };
  for (const auto& bytes : garbage) {
    RawPeer peer(emu_.Port());
    ASSERT_TRUE(peer.Connected());
    peer.Send(bytes);
    // Input that does not start a valid frame must make the server close the connection without
    // any reply, so the test only waits for the close.
    EXPECT_TRUE(peer.ClosedByServer(5000));
  }
  // An oversized frame gets its refusal before the close, without the server reading the payload.
  RawPeer big(emu_.Port());
  // Only the header is sent and no payload follows. A reply can therefore only come from the
  // server judging the announced length alone.
  big.Send(Header(emuproto::kOpRead, 77, emuproto::kMaxPayload + 1));
  emuproto::FrameHeader h;
  std::vector<uint8_t> payload;
  ASSERT_TRUE(big.Reply(h, payload));
  EXPECT_EQ(h.sequence, 77u);
  EXPECT_EQ(StatusOf(payload), emuproto::kStatusTooLarge);
  EXPECT_TRUE(big.ClosedByServer(5000));
  // After every bad peer, a normal client must still be able to log in and read.
  ExpectServing();
}

TEST_F(RobustnessTest, MalformedPayloadsAreAnsweredAndTheConnectionGoesOn) {
  RawPeer peer(emu_.Port());
  ASSERT_TRUE(peer.Connected());
  emuproto::FrameHeader h;
  std::vector<uint8_t> payload;

  // Before login only login and ping are served.
  std::vector<uint8_t> read;
  // The read comes before the login on the same connection, so the refusal must leave the
  // connection open for the login that follows.
  emuproto::EncodeRead(2, {0, 0, "System/OEMID", emuproto::kInt, -1}, read);
  peer.Send(read);
  ASSERT_TRUE(peer.Reply(h, payload));
  EXPECT_EQ(StatusOf(payload), emuproto::kStatusNotLoggedIn);

  peer.Send(LoginFrame());
  ASSERT_TRUE(peer.Reply(h, payload));
  EXPECT_EQ(StatusOf(payload), emuproto::kStatusOk);

  struct Case {
    const char* what;
    std::vector<uint8_t> frame;
    int32_t status;
  };
  std::vector<Case> cases;
  {
    // The frame is whole, since its six announced bytes are sent, but the read request inside it
    // is short, so the server answers malformed instead of waiting for more bytes.
    std::vector<uint8_t> f = Header(emuproto::kOpRead, 3, 6);
    f.insert(f.end(), {1, 0, 0, 0, 2, 0});
    cases.push_back({"read cut short", f, emuproto::kStatusMalformed});
  }
  {
    std::vector<uint8_t> f = Header(emuproto::kOpRead, 4, 12);
    f.insert(f.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F});  // key length 2 GiB
    cases.push_back({"key length beyond the frame", f, emuproto::kStatusMalformed});
  }
  {
    std::vector<uint8_t> f;
    emuproto::EncodeRead(5, {0, 0, "System/OEMID", 5, -1}, f);
    cases.push_back({"unknown value type", f, emuproto::kStatusMalformed});
  }
  {
    std::vector<uint8_t> f = Header(emuproto::kOpBatchRead, 6, 12);
    f.insert(f.end(), {5, 0, 0, 0, 120, 0, 0, 0, 0xFF, 0xFF, 0, 0});  // 65535 items announced
    cases.push_back({"batch count beyond the cap", f, emuproto::kStatusMalformed});
  }
  {
    std::vector<uint8_t> f;
    emuproto::EncodeEnumerate(7, {5}, f);
    f.push_back(0);
    // push_back adds the extra byte, and raising the announced length keeps the frame itself
    // whole, so only the payload holds a byte too many.
    f[8] += 1;  // one trailing byte in the payload
    cases.push_back({"trailing byte", f, emuproto::kStatusMalformed});
  }
  cases.push_back({"unknown opcode", Header(0x55, 8, 0), emuproto::kStatusUnknownOpcode});
  {
    std::vector<uint8_t> f;
    emuproto::EncodeUpload(9, {"piece.icc", 4096, false, {1, 2, 3}}, f);
    cases.push_back({"upload piece without a start", f, emuproto::kStatusUploadOrder});
  }
  // All cases run on one connection, and each must get a reply in turn, which shows that a bad
  // payload answered with a status does not end the connection.
  for (const Case& c : cases) {
    peer.Send(c.frame);
    ASSERT_TRUE(peer.Reply(h, payload)) << c.what;
    EXPECT_EQ(StatusOf(payload), c.status) << c.what;
  }
  // Two requests in one write, answered in order.
  std::vector<uint8_t> two;
  emuproto::EncodeRead(10, {5, 120, "Output/Prn/Info/Ink/Value", emuproto::kInt, 2}, two);
  emuproto::EncodePing(11, two);
  // Both frames go out in a single write, so the server must split them from one read and answer
  // in request order.
  peer.Send(two);
  ASSERT_TRUE(peer.Reply(h, payload));
  emuproto::ReadReply rr;
  ASSERT_EQ(emuproto::DecodeReadReply(payload.data(), payload.size(), emuproto::kInt, rr), emuproto::kOk);
  EXPECT_TRUE(rr.found);
  // Index 2 of the ink values is -3, the same value the session tests read through the library.
  EXPECT_EQ(rr.value.i, -3);
  ASSERT_TRUE(peer.Reply(h, payload));
  EXPECT_EQ(h.sequence, 11u);
  ExpectServing();
}

TEST_F(RobustnessTest, SilentAndVanishingPeersAreDropped) {
  RawPeer silent(emu_.Port());
  RawPeer halfFrame(emu_.Port());
  ASSERT_TRUE(silent.Connected());
  ASSERT_TRUE(halfFrame.Connected());
  // Six bytes of a twelve-byte header: the frame never completes, so only the idle timeout can end
  // it.
  halfFrame.Send({'T', 'R', 1, emuproto::kOpPing, 0, 0});
  {
    RawPeer vanishing(emu_.Port());
    std::vector<uint8_t> f = LoginFrame();
    f.resize(f.size() - 3);
    // The login is cut by three bytes, and the peer closes at the end of this scope with the frame
    // unfinished.
    vanishing.Send(f);
  }
  // Ten seconds leaves ample margin over the 400 ms idle timeout set in SetUp.
  EXPECT_TRUE(silent.ClosedByServer(10000));
  EXPECT_TRUE(halfFrame.ClosedByServer(10000));
  EXPECT_NE(emu_.StderrText().find("timed out (silent peer)"), std::string::npos);
  ExpectServing();
}

}  // namespace

namespace {

TEST(Robustness, ConnectionsBeyondTheCapAreClosedAtOnce) {
  EmulatorProcess emu;
  emu.SetDescriptionXml(emutest::BasicDescription());
  // Two clients at most, so the third connection below is over the cap.
  emu.AddArguments({"--max-clients", "2"});
  ASSERT_TRUE(emu.Start()) << emu.Error();
  RawPeer first(emu.Port()), second(emu.Port());
  ASSERT_TRUE(first.Connected());
  ASSERT_TRUE(second.Connected());
  emuproto::FrameHeader h;
  std::vector<uint8_t> payload;
  first.Send(LoginFrame());  // both are served before the third arrives
  ASSERT_TRUE(first.Reply(h, payload));
  second.Send(LoginFrame());
  ASSERT_TRUE(second.Reply(h, payload));
  RawPeer third(emu.Port());
  // The third connection is closed instead of served, while the first two stay open.
  EXPECT_TRUE(third.ClosedByServer(5000));
  EXPECT_NE(emu.StderrText().find("too many clients"), std::string::npos);
  // The first client must still be served after the refusal, so refusing a connection leaves the
  // accepted ones untouched.
  first.Send(LoginFrame());
  ASSERT_TRUE(first.Reply(h, payload));
  EXPECT_EQ(StatusOf(payload), emuproto::kStatusOk);
}

}  // namespace

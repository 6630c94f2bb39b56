#include "Link.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <utility>

#include "ComGuiCodes.h"

namespace comgui {
namespace {

std::atomic<uint64_t> g_roundTrips{0};

// How often a waiting flight is told that time passes (progress display, cancel).
constexpr int kTickMs = 100;
constexpr size_t kReceiveChunk = 256u << 10;

// The login request, with another flight's requests pipelined behind it. When the login fails, the
// other requests' replies (not logged in) are taken without being handed on.
class LoginFlight : public Flight {
 public:
  LoginFlight(const LoginData& login, uint32_t seq, Flight* alongside) : alongside_(alongside) {
    emuproto::LoginRequest req;
    req.user = login.user;
    req.password = login.password;
    req.requestNumber = login.requestNumber;
    req.option = login.option;
    emuproto::EncodeLogin(seq, req, frame_);
  }
  ~LoginFlight() override {
    if (!frame_.empty()) explicit_bzero(frame_.data(), frame_.size());
  }
  bool Next(std::vector<uint8_t>& frame, const uint8_t*& tail, size_t& tailSize) override {
    if (!sent_) {
      sent_ = true;
      frame.insert(frame.end(), frame_.begin(), frame_.end());
      return true;
    }
    return alongside_ && alongside_->Next(frame, tail, tailSize);
  }
  int OnReply(size_t index, const emuproto::FrameHeader& header, const uint8_t* payload, size_t n) override {
    if (index == 0) {
      emuproto::LoginReply rep;
      if (emuproto::DecodeLoginReply(payload, n, rep) != emuproto::kOk) return kErrProtocol;
      result_ = StatusToCode(rep.status);
      ticketContainer_ = rep.ticketContainer;
      return 1;
    }
    if (result_ != 0 || !alongside_) return 1;
    return alongside_->OnReply(index - 1, header, payload, n);
  }
  void Tick() override {
    if (alongside_) alongside_->Tick();
  }
  int result() const { return result_; }
  bool ticketContainer() const { return ticketContainer_; }

 private:
  Flight* alongside_;
  std::vector<uint8_t> frame_;
  bool sent_ = false;
  int result_ = kErrProtocol;
  bool ticketContainer_ = true;
};

class LogoutFlight : public Flight {
 public:
  explicit LogoutFlight(uint32_t seq) { emuproto::EncodeLogout(seq, frame_); }
  bool Next(std::vector<uint8_t>& frame, const uint8_t*&, size_t&) override {
    if (sent_) return false;
    sent_ = true;
    frame.insert(frame.end(), frame_.begin(), frame_.end());
    return true;
  }
  int OnReply(size_t, const emuproto::FrameHeader&, const uint8_t*, size_t) override { return 1; }

 private:
  std::vector<uint8_t> frame_;
  bool sent_ = false;
};

}  // namespace

int StatusToCode(int32_t status) {
  switch (status) {
    case emuproto::kStatusOk:
      return 0;
    case emuproto::kStatusBadCredentials:
      return kErrLoginRefused;
    case emuproto::kStatusNotLoggedIn:
      return kErrNoSession;
    case emuproto::kStatusPathRefused:
      return kErrPathRefused;
    case emuproto::kStatusIoError:
      return kErrServerIo;
    case emuproto::kStatusTooLarge:
      return kErrTooLarge;
    case emuproto::kStatusRejected:
      return kErrRejected;
    default:
      return kErrProtocol;
  }
}

uint64_t Link::RoundTrips() { return g_roundTrips.load(); }

Link::Link(const LoginData& login) : login_(login) {}

Link::~Link() {
  Disconnect();
  if (!login_.password.empty()) explicit_bzero(&login_.password[0], login_.password.size());
}

void Link::Disconnect() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

int Link::Connect(Flight* alongside) {
  Disconnect();
  int fd = ConnectTcp(login_.host, login_.port, Deadline(kCallBudgetMs));
  if (fd < 0) return fd;
  fd_ = fd;
  LoginFlight flight(login_, NextSeq(), alongside);
  int r = Fly(flight, kCallBudgetMs, nullptr, nullptr);
  if (r == 0) r = flight.result();
  if (r == 0) ticketContainer_ = flight.ticketContainer();
  if (r != 0) Disconnect();
  return r;
}

int Link::Open(Flight* alongside) {
  const int r = Connect(alongside);
  open_ = r == 0;
  return r;
}

bool Link::InBackoff() const { return unresponsiveUntilMs_ != 0 && MonotonicMs() < unresponsiveUntilMs_; }

void Link::NoteOutcome(int result) {
  // A refused or reset connection already fails at once and says nothing about a silent server.
  if (result == kErrTimeout) {
    unresponsiveUntilMs_ = MonotonicMs() + kUnresponsiveBackoffMs;
    // The back-off pays for the time waited; the first call after it starts a fresh account.
    slowWaitedMs_ = 0;
    slowWindowStartMs_ = 0;
  } else if (result == 0) {
    unresponsiveUntilMs_ = 0;
  }
}

int Link::Run(Flight& flight) {
  if (!open_) return kErrNoSession;
  if (InBackoff()) return kErrTimeout;
  const int64_t start = MonotonicMs();
  if (start - slowWindowStartMs_ >= kUnresponsiveBackoffMs) {
    slowWindowStartMs_ = start;
    slowWaitedMs_ = 0;
  }
  const bool counts = flight.CountsSlowAnswers();
  // What the session already waited on slow answers comes off this flight's budget.
  const int budget = counts ? static_cast<int>(kCallBudgetMs - slowWaitedMs_) : kCallBudgetMs;
  const bool reused = fd_ >= 0;
  int64_t firstReplyMs = -1;
  bool answered = false;
  int r = budget <= 0 ? kErrTimeout : reused ? 0 : Connect(nullptr);
  if (r == 0) r = Fly(flight, budget, &firstReplyMs, &answered);
  // The server drops connections that stay idle; a lost reused connection gets one fresh try.
  if (r == kErrProtocol && reused && !answered && flight.Rewind()) {
    r = Connect(nullptr);
    if (r == 0) r = Fly(flight, budget, &firstReplyMs, &answered);
  }
  if (counts) {
    const int64_t waited = firstReplyMs >= 0 ? firstReplyMs : MonotonicMs() - start;
    if (waited >= kSlowAnswerMs) slowWaitedMs_ += waited;
  }
  NoteOutcome(r);
  // An answer that used up the rest of the budget still counts; the calls after it wait no more.
  if (r == 0 && counts && slowWaitedMs_ >= kCallBudgetMs) NoteOutcome(kErrTimeout);
  return r;
}

int Link::Fly(Flight& flight, int idleBudgetMs, int64_t* firstReplyMs, bool* answered) {
  ++g_roundTrips;
  const int64_t start = MonotonicMs();
  int64_t lastProgress = start;
  std::vector<uint8_t> out;
  size_t outPos = 0;
  const uint8_t* tail = nullptr;
  size_t tailSize = 0, tailPos = 0;
  std::vector<uint8_t> in;
  size_t inPos = 0;
  // (opcode, sequence) of every request sent and not yet fully answered.
  std::deque<std::pair<uint8_t, uint32_t>> expected;
  size_t done = 0;
  bool more = true;  // whether Next may give another request
  auto Fail = [this](int code) {
    Disconnect();
    return code;
  };
  for (;;) {
    if (outPos >= out.size() && tailPos >= tailSize && more) {
      out.clear();
      outPos = 0;
      tail = nullptr;
      tailSize = tailPos = 0;
      if (flight.Next(out, tail, tailSize)) {
        emuproto::FrameHeader h;
        if (emuproto::DecodeHeader(out.data(), out.size(), h) != emuproto::kOk) return Fail(kErrArgument);
        expected.emplace_back(static_cast<uint8_t>(h.opcode | emuproto::kReplyBit), h.sequence);
      } else {
        more = false;  // until the next reply, which may give the flight more to send
      }
    }
    const bool sending = outPos < out.size() || tailPos < tailSize;
    if (!sending && expected.empty()) return 0;
    const int64_t now = MonotonicMs();
    const int64_t idleLeft = lastProgress + idleBudgetMs - now;
    if (idleLeft <= 0) return Fail(kErrTimeout);
    pollfd p{fd_, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
    const int wait = static_cast<int>(idleLeft < kTickMs ? idleLeft : kTickMs);
    const int pr = poll(&p, 1, wait);
    if (pr < 0 && errno != EINTR) return Fail(kErrProtocol);
    flight.Tick();
    if (pr <= 0) continue;
    if (p.revents & POLLOUT) {
      for (;;) {
        const uint8_t* data = outPos < out.size() ? out.data() + outPos : tail + tailPos;
        const size_t left = outPos < out.size() ? out.size() - outPos : tailSize - tailPos;
        if (left == 0) break;
        const ssize_t n = send(fd_, data, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) return Fail(kErrProtocol);
        if (outPos < out.size()) {
          outPos += static_cast<size_t>(n);
        } else {
          tailPos += static_cast<size_t>(n);
        }
        lastProgress = MonotonicMs();
      }
    }
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      if (in.size() - inPos < kReceiveChunk) {
        if (inPos > 0) {
          in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(inPos));
          inPos = 0;
        }
      }
      const size_t have = in.size();
      in.resize(have + kReceiveChunk);
      ssize_t n;
      do {
        n = recv(fd_, in.data() + have, kReceiveChunk, 0);
      } while (n < 0 && errno == EINTR);
      in.resize(have + (n > 0 ? static_cast<size_t>(n) : 0));
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (n <= 0) return Fail(kErrProtocol);
      lastProgress = MonotonicMs();
      while (in.size() - inPos >= emuproto::kHeaderSize) {
        emuproto::FrameHeader h;
        if (emuproto::DecodeHeader(in.data() + inPos, in.size() - inPos, h) != emuproto::kOk) {
          return Fail(kErrProtocol);
        }
        if (in.size() - inPos - emuproto::kHeaderSize < h.length) break;
        // Replies to requests abandoned earlier cannot arrive here: a failed flight closes the connection.
        if (expected.empty() || h.opcode != expected.front().first || h.sequence != expected.front().second) {
          return Fail(kErrProtocol);
        }
        if (firstReplyMs && *firstReplyMs < 0) *firstReplyMs = MonotonicMs() - start;
        if (answered) *answered = true;
        const int r = flight.OnReply(done, h, in.data() + inPos + emuproto::kHeaderSize, h.length);
        inPos += emuproto::kHeaderSize + h.length;
        if (r < 0) return Fail(r);
        if (r == 1) {
          expected.pop_front();
          ++done;
          // A flight that had nothing more to send may have more now.
          more = true;
        }
      }
    }
  }
}

void Link::Close() {
  if (!open_) return;
  open_ = false;
  // A server that is not answering is not kept waiting for: the session ends here either way.
  if (fd_ >= 0 && !InBackoff()) {
    LogoutFlight flight(NextSeq());
    Fly(flight, 1000, nullptr, nullptr);
  }
  Disconnect();
}

}  // namespace comgui

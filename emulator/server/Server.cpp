#include "Server.h"

#include "OrvCheck.h"
#include "OrvFile.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "ControlChars.h"
#include "DiscoveryResponder.h"
#include "EmuProtocol.h"
#include "platform.h"

namespace emu {
namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

std::string PeerName(const sockaddr_in& a) {
  char text[INET_ADDRSTRLEN] = {0};
  inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(a.sin_port));
}

}  // namespace

void LogLine(const std::string& line) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local;
  localtime_r(&ts.tv_sec, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
  std::fprintf(stderr, "%s.%03ld trellis-emulator: %s\n", stamp, ts.tv_nsec / 1000000,
               text::EscapeForDisplay(line).c_str());
  std::fflush(stderr);
}

struct Server::Connection {
  int fd = -1;
  std::string peer;
  std::vector<uint8_t> in;
  std::vector<uint8_t> out;
  size_t outPos = 0;
  int64_t lastActivity = 0;
  bool loggedIn = false;
  int32_t sessionId = 0;
  bool closeAfterFlush = false;
  // Monotonic ms before which the pending reply is held back (reply delay).
  int64_t holdUntil = 0;
  RootFolder::Upload upload;
};

Server::Server(const Description& description, RootFolder& root, const ServerOptions& options)
    : description_(description), root_(root), options_(options) {
  spareFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
}

Server::~Server() {
  for (auto& c : connections_) close(c->fd);
  connections_.clear();
  if (listenFd_ >= 0) close(listenFd_);
  if (spareFd_ >= 0) close(spareFd_);
}

bool Server::Open(std::string& error) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  if (inet_pton(AF_INET, options_.bindAddress.c_str(), &addr.sin_addr) != 1) {
    error = "not an IPv4 address: " + options_.bindAddress;
    return false;
  }
  addr.sin_port = htons(static_cast<uint16_t>(options_.port));
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listenFd_, 16) != 0 || !SetNonBlocking(listenFd_)) {
    error = "cannot listen on " + options_.bindAddress + ":" + std::to_string(options_.port) + ": " +
            std::strerror(errno);
    return false;
  }
  socklen_t len = sizeof addr;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);

  if (options_.discovery) {
    responder_ = std::make_unique<DiscoveryResponder>(options_.bindAddress, options_.discoveryPort);
    if (!responder_->Open(error)) return false;
  }
  return true;
}

void Server::Run(int wakeFd) {
  std::vector<pollfd> fds;
  for (;;) {
    fds.clear();
    fds.push_back({wakeFd, POLLIN, 0});
    fds.push_back({listenFd_, POLLIN, 0});
    const int udpFd = responder_ ? responder_->Fd() : -1;
    fds.push_back({udpFd, static_cast<short>(udpFd >= 0 ? POLLIN : 0), 0});
    int64_t now = NowMs();
    int timeout = 1000;
    for (auto& c : connections_) {
      short events = 0;
      if (c->outPos < c->out.size() && c->holdUntil > now) {
        int64_t left = c->holdUntil - now;
        if (left < timeout) timeout = static_cast<int>(left);
      } else if (c->outPos < c->out.size()) {
        events = POLLOUT;
      } else if (!c->closeAfterFlush) {
        events = POLLIN;
      }
      fds.push_back({c->fd, events, 0});
      int64_t left = c->lastActivity + options_.idleTimeoutMs - now;
      if (left < timeout) timeout = left < 0 ? 0 : static_cast<int>(left);
    }
    int r = poll(fds.data(), fds.size(), timeout);
    if (r < 0 && errno != EINTR) {
      LogLine(std::string("poll failed: ") + std::strerror(errno));
      return;
    }
    if (r > 0 && (fds[0].revents & POLLIN)) {
      char wake[16];
      const ssize_t got = read(wakeFd, wake, sizeof wake);
      for (ssize_t i = 0; i < got; ++i) {
        if (wake[i] == kWakeStop) return;
        if (wake[i] == kWakeReport) LogLine("requests answered: " + std::to_string(answered_));
      }
    }
    if (r > 0 && (fds[1].revents & POLLIN)) Accept();
    if (r > 0 && udpFd >= 0 && (fds[2].revents & POLLIN)) responder_->AnswerPending();

    // Connections added by Accept() have no pollfd yet; only the first ones were polled.
    size_t polled = fds.size() - 3;
    for (size_t i = 0; i < polled && i < connections_.size(); ++i) {
      Connection& c = *connections_[i];
      short re = fds[3 + i].revents;
      if (re & (POLLERR | POLLNVAL)) {
        c.closeAfterFlush = true;
        c.out.clear();
        c.outPos = 0;
        continue;
      }
      if (re & POLLOUT) WriteTo(c);
      if (re & (POLLIN | POLLHUP)) ReadFrom(c);
    }
    now = NowMs();
    for (auto& c : connections_) {
      if (c->fd >= 0 && c->outPos < c->out.size() && c->holdUntil != 0 && c->holdUntil <= now) WriteTo(*c);
    }
    for (size_t i = connections_.size(); i-- > 0;) {
      Connection& c = *connections_[i];
      if (c.fd < 0) {
        Close(i, "disconnected");
      } else if (c.closeAfterFlush && c.outPos >= c.out.size()) {
        Close(i, "closed");
      } else if (now - c.lastActivity >= options_.idleTimeoutMs) {
        Close(i, "timed out (silent peer)");
      }
    }
  }
}

void Server::Accept() {
  for (;;) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE) && spareFd_ >= 0) {
      // Out of descriptors: the waiting peer would keep poll() busy, so take it with the spare and drop it.
      close(spareFd_);
      fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) close(fd);
      spareFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
      LogLine("refused a connection: out of file descriptors");
      continue;
    }
    if (fd < 0) return;
    if (connections_.size() >= static_cast<size_t>(options_.maxClients)) {
      LogLine("refused " + PeerName(peer) + ": too many clients");
      close(fd);
      continue;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->peer = PeerName(peer);
    c->lastActivity = NowMs();
    connections_.push_back(std::move(c));
  }
}

void Server::Close(size_t index, const char* why) {
  Connection& c = *connections_[index];
  if (why && c.loggedIn) LogLine("session " + std::to_string(c.sessionId) + " from " + c.peer + " " + why);
  else if (why && std::strcmp(why, "closed") != 0) LogLine("connection from " + c.peer + " " + why);
  if (c.upload.Active()) LogLine("upload of " + c.upload.ServerPath() + " dropped, connection ended");
  c.upload.Abort();
  if (c.fd >= 0) close(c.fd);
  connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(index));
}

void Server::ReadFrom(Connection& c) {
  uint8_t buf[65536];
  // Stop reading while a reply is unsent: a peer that does not read cannot grow our buffers.
  while (c.outPos >= c.out.size() && !c.closeAfterFlush) {
    ssize_t n = recv(c.fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      close(c.fd);
      c.fd = -1;
      c.closeAfterFlush = true;
      return;
    }
    c.lastActivity = NowMs();
    c.in.insert(c.in.end(), buf, buf + n);
    ProcessFrames(c);
    if (c.outPos < c.out.size()) WriteTo(c);
  }
}

void Server::WriteTo(Connection& c) {
  if (c.holdUntil != 0) {
    if (NowMs() < c.holdUntil) return;
    c.holdUntil = 0;
  }
  while (c.fd >= 0 && c.outPos < c.out.size()) {
    ssize_t n = send(c.fd, c.out.data() + c.outPos, c.out.size() - c.outPos, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      close(c.fd);
      c.fd = -1;
      c.closeAfterFlush = true;
      return;
    }
    c.outPos += static_cast<size_t>(n);
  }
  if (c.outPos >= c.out.size()) {
    c.out.clear();
    c.outPos = 0;
  }
}

void Server::ProcessFrames(Connection& c) {
  size_t pos = 0;
  while (!c.closeAfterFlush && c.in.size() - pos >= emuproto::kHeaderSize) {
    emuproto::FrameHeader h;
    emuproto::Result r = emuproto::DecodeHeader(c.in.data() + pos, c.in.size() - pos, h);
    if (r == emuproto::kTooLarge) {
      LogLine("frame of " + std::to_string(h.length) + " bytes from " + c.peer + " refused; closing");
      emuproto::EncodeStatusReply(h.sequence, h.opcode, emuproto::kStatusTooLarge, c.out);
      c.closeAfterFlush = true;
      break;
    }
    if (r != emuproto::kOk) {
      LogLine("garbage from " + c.peer + " (code " + std::to_string(r) + "); closing");
      c.closeAfterFlush = true;
      break;
    }
    if (c.in.size() - pos - emuproto::kHeaderSize < h.length) break;
    HandleFrame(c, h.opcode, h.sequence, c.in.data() + pos + emuproto::kHeaderSize, h.length);
    ++answered_;
    if (const int delay = ReplyDelayMs(h.opcode)) c.holdUntil = NowMs() + delay;
    pos += emuproto::kHeaderSize + h.length;
  }
  if (c.closeAfterFlush) {
    c.in.clear();
  } else if (pos > 0) {
    c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(pos));
  }
}

int Server::ReplyDelayMs(uint8_t opcode) const {
  auto it = options_.replyDelayByOpcode.find(opcode);
  return it != options_.replyDelayByOpcode.end() ? it->second : options_.replyDelayMs;
}

void Server::HandleFrame(Connection& c, uint8_t opcode, uint32_t seq, const uint8_t* p, size_t n) {
  using namespace emuproto;
  std::vector<uint8_t>& out = c.out;
  if (opcode == kOpPing) {
    EncodeStatusReply(seq, opcode, DecodeEmpty(p, n) == kOk ? kStatusOk : kStatusMalformed, out);
    return;
  }
  if (opcode == kOpLogin) {
    LoginRequest req;
    LoginReply rep;
    if (DecodeLogin(p, n, req) != kOk) {
      rep.status = kStatusMalformed;
    } else if (const emu::Credentials* login = description_.FindLogin(req.user, req.password)) {
      c.loggedIn = true;
      c.sessionId = nextSession_++;
      rep.sessionId = c.sessionId;
      rep.ticketContainer = login->ticketContainer;
      LogLine("session " + std::to_string(c.sessionId) + ": user '" + req.user + "' logged in from " + c.peer +
              (login->ticketContainer ? "" : " (no ticket container)"));
    } else {
      rep.status = kStatusBadCredentials;
      LogLine("login refused for user '" + req.user + "' from " + c.peer);
    }
    EncodeLoginReply(seq, rep, out);
    return;
  }
  if (opcode != kOpLogout && opcode != kOpRead && opcode != kOpBatchRead && opcode != kOpEnumerate &&
      opcode != kOpUpload && !(opcode == kOpObject && options_.objectFetch)) {
    EncodeStatusReply(seq, opcode, kStatusUnknownOpcode, out);
    return;
  }
  if (!c.loggedIn) {
    EncodeStatusReply(seq, opcode, kStatusNotLoggedIn, out);
    return;
  }
  switch (opcode) {
    case kOpLogout:
      EncodeStatusReply(seq, opcode, DecodeEmpty(p, n) == kOk ? kStatusOk : kStatusMalformed, out);
      if (DecodeEmpty(p, n) == kOk) {
        LogLine("session " + std::to_string(c.sessionId) + " logged out");
        c.loggedIn = false;
        c.closeAfterFlush = true;
      }
      return;
    case kOpRead: {
      ReadRequest req;
      if (DecodeRead(p, n, req) != kOk) {
        EncodeStatusReply(seq, opcode, kStatusMalformed, out);
        return;
      }
      ReadReply rep;
      rep.found = description_.Read(req.objectType, req.objectId, req.key, req.valueType, req.index, rep.value);
      EncodeReadReply(seq, req.valueType, rep, out);
      return;
    }
    case kOpBatchRead: {
      BatchRequest req;
      if (DecodeBatchRead(p, n, req) != kOk) {
        EncodeStatusReply(seq, opcode, kStatusMalformed, out);
        return;
      }
      BatchReply rep;
      rep.items.resize(req.items.size());
      rep.valueTypes.resize(req.items.size());
      for (size_t i = 0; i < req.items.size(); ++i) {
        const BatchItem& it = req.items[i];
        rep.valueTypes[i] = it.valueType;
        rep.items[i].found =
            it.index >= 0 && description_.Read(req.objectType, req.objectId, it.key, it.valueType, it.index,
                                               rep.items[i].value);
      }
      EncodeBatchReply(seq, rep, out);
      return;
    }
    case kOpEnumerate: {
      EnumerateRequest req;
      if (DecodeEnumerate(p, n, req) != kOk) {
        EncodeStatusReply(seq, opcode, kStatusMalformed, out);
        return;
      }
      EnumerateReply rep;
      rep.ids = description_.ObjectIds(req.objectType);
      if (rep.ids.size() > kMaxEnumIds) rep.ids.resize(kMaxEnumIds);
      EncodeEnumerateReply(seq, rep, out);
      return;
    }
    case kOpObject: {
      ObjectRequest req;
      if (DecodeObjectRequest(p, n, req) != kOk) {
        EncodeStatusReply(seq, opcode, kStatusMalformed, out);
        return;
      }
      EncodeObjectReply(seq, description_.Find(req.objectType, req.objectId), req.firstKey, out);
      return;
    }
    case kOpUpload:
      HandleUpload(c, seq, p, n);
      return;
    default:
      return;
  }
}

void Server::HandleUpload(Connection& c, uint32_t seq, const uint8_t* p, size_t n) {
  using namespace emuproto;
  UploadRequest req;
  int status = kStatusOk;
  if (DecodeUpload(p, n, req) != kOk) {
    status = kStatusMalformed;
  } else if (req.offset == 0) {
    const uint64_t number = ++uploadsBegun_;
    status = root_.BeginUpload(req.serverPath, c.upload);
    if (status == kStatusPathRefused) {
      LogLine("upload to '" + req.serverPath + "' refused: outside the root or not a file name");
    } else if (status == kStatusOk && options_.failUploads.count(number)) {
      LogLine("upload " + std::to_string(number) + " to '" + req.serverPath + "' fails as asked");
      status = kStatusIoError;
    }
  } else if (!c.upload.Active() || c.upload.ServerPath() != req.serverPath || c.upload.Written() != req.offset) {
    status = kStatusUploadOrder;
  }
  if (status == kStatusOk && c.upload.Written() + req.data.size() > options_.maxUploadBytes) {
    status = kStatusTooLarge;
  }
  if (status == kStatusOk) status = c.upload.Append(req.data.data(), req.data.size());
  // Decided on the name the file is stored under, so that no spelling of the path escapes the check.
  if (status == kStatusOk && req.final && IsOrvPath(c.upload.Name())) {
    std::string bytes;
    std::string report = "unreadable or too large";
    const bool accepted = c.upload.ReadBack(bytes, orvfile::kMaxFileBytes) &&
                          CheckOrvFile(bytes, description_, report);
    LogLine("ORV " + req.serverPath + (accepted ? " links " : " refused: ") + report);
    if (!accepted) status = kStatusRejected;
  }
  if (status == kStatusOk && req.final) {
    uint64_t size = c.upload.Written();
    status = c.upload.Commit();
    if (status == kStatusOk) LogLine("stored " + req.serverPath + " (" + std::to_string(size) + " bytes)");
  }
  if (status != kStatusOk) c.upload.Abort();
  EncodeStatusReply(seq, kOpUpload, status, c.out);
}

}  // namespace emu

/*
 * Runs a single-threaded poll loop for TCP clients and an optional UDP discovery responder, woken
 * or stopped through a wake descriptor. For each connection, received bytes collect in `in`.
 * ProcessFrames cuts them into frames, and HandleFrame answers each one into a Reply queued in
 * request order, with an optional release delay. Release moves due replies into `out`, and WriteTo
 * sends them. MayRead stops reading while too many replies or bytes wait, and streamed object
 * replies are encoded only as earlier bytes leave. Counters of answered requests, round trips and
 * bytes sent are logged on request.
 */
#include "Server.h"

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
#include <deque>

#include "ControlChars.h"
#include "DiscoveryResponder.h"
#include "FolderRequests.h"
#include "EmuProtocol.h"
#include "TicketObject.h"
#include "platform.h"

namespace emu {
namespace {

// Uses the monotonic clock, so reply delays and idle timeouts do not jump when the wall clock is
// set.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Gives "address:port" for log lines.
std::string PeerName(const sockaddr_in& a) {
  char text[INET_ADDRSTRLEN] = {0};
  inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(a.sin_port));
}

// Replies waiting beyond this many bytes, or this many replies, stop the reading of requests until
// the client takes them: a client that does not read cannot grow the server's buffers.
constexpr size_t kMaxWaitingBytes = 4u << 20;
constexpr size_t kMaxWaitingReplies = 4096;
// A streamed reply adds frames while fewer bytes than this wait to be sent.
constexpr size_t kStreamLowWater = 256u << 10;

}  // namespace

// The line is passed through EscapeForDisplay, since it can carry text clients sent, such as user
// names; stderr is flushed so each line shows at once.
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

// One reply in request order: bytes, or a stream of frames made as the connection drains.
struct Reply {
  int64_t releaseAt = 0;  // monotonic ms; 0: at once
  std::vector<uint8_t> bytes;
  uint32_t seq = 0;
  // When set, `bytes` stays empty and Release encodes the reply frame by frame from this cursor.
  std::unique_ptr<emuproto::ObjectsCursor> stream;
};

struct Server::Connection {
  // Each connection's transfers share the server's one UploadContext and are told the connection's
  // socket.
  Connection(UploadContext& uploads, int socket) : fd(socket), transfers(uploads, socket) {}
  int fd = -1;
  std::string peer;
  // Received bytes not yet taken as whole frames.
  std::vector<uint8_t> in;
  std::vector<uint8_t> out;  // released bytes, being written
  size_t outPos = 0;
  std::deque<Reply> replies;  // not yet released, in request order
  // Total size of the queued non-streamed replies; MayRead adds the unsent part of `out` to it.
  size_t waitingBytes = 0;
  int64_t lastActivity = 0;
  bool loggedIn = false;
  int32_t sessionId = 0;
  bool closeAfterFlush = false;
  // The next complete request begins a round trip: it arrived when nothing was owed.
  bool newFlight = false;
  Transfers transfers;
};

Server::Server(const Description& description, RootFolder& root, const ServerOptions& options)
    : description_(description),
      root_(root),
      options_(options),
      uploads_{root_, description_, options_.maxUploadBytes, options_.failUploads, 0} {
  // A spare descriptor held back so Accept can still take and drop a connection when descriptors
  // run out.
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
  // SO_REUSEADDR lets a restarted server bind the port again while old connections linger; port 0
  // lets the system choose, and getsockname below reads back the real port.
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

// pollfd slots are fixed: 0 the wake descriptor, 1 the listener, 2 the UDP socket (fd -1 when
// absent, which poll skips), and 3 + i connection i. The timeout is the smallest of 1000 ms, the
// time until the next reply is due, and each connection's idle deadline.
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
      Release(*c, now);
      short events = 0;
      if (c->outPos < c->out.size()) events |= POLLOUT;
      if (!c->closeAfterFlush && MayRead(*c)) events |= POLLIN;
      // A reply's delay matters only once `out` is empty; a front reply due 250 ms from now
      // shortens the timeout to 250.
      if (c->outPos >= c->out.size() && !c->replies.empty()) {
        const int64_t left = c->replies.front().releaseAt - now;
        if (left < timeout) timeout = left < 0 ? 0 : static_cast<int>(left);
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
        // Up to 16 wake bytes are read at a time; a stop byte returns at once, even when a report
        // byte follows it.
        if (wake[i] == kWakeStop) return;
        if (wake[i] == kWakeReport) {
          LogLine("requests answered: " + std::to_string(answered_) + ", round trips: " + std::to_string(roundTrips_) +
                  ", bytes sent: " + std::to_string(bytesSent_));
        }
      }
    }
    if (r > 0 && (fds[1].revents & POLLIN)) Accept();
    if (r > 0 && udpFd >= 0 && (fds[2].revents & POLLIN)) responder_->AnswerPending();

    // Connections added by Accept() have no pollfd yet; only the first ones were polled.
    size_t polled = fds.size() - 3;
    for (size_t i = 0; i < polled && i < connections_.size(); ++i) {
      Connection& c = *connections_[i];
      short re = fds[3 + i].revents;
      // On a socket error, pending output and replies are dropped; the connection is closed in the
      // sweep at the end of this pass.
      if (re & (POLLERR | POLLNVAL)) {
        c.closeAfterFlush = true;
        c.out.clear();
        c.outPos = 0;
        c.replies.clear();
        continue;
      }
      if (re & POLLOUT) WriteTo(c);
      // POLLHUP also reads, so recv returns 0 and marks the connection closed.
      if (re & (POLLIN | POLLHUP)) ReadFrom(c);
    }
    now = NowMs();
    // A second pass releases replies whose delay ended during poll and sends them without waiting
    // for another wakeup.
    for (auto& c : connections_) {
      if (c->fd < 0) continue;
      Release(*c, now);
      if (c->outPos < c->out.size()) WriteTo(*c);
      // Requests that arrived while too many replies waited are taken once there is room again: the
      // client may have sent them all and wait for their replies without sending more.
      if (!c->in.empty() && !c->closeAfterFlush && MayRead(*c)) {
        ProcessFrames(*c);
        Release(*c, NowMs());
        if (c->outPos < c->out.size()) WriteTo(*c);
      }
    }
    // Walks backwards so that erasing index i does not shift connections not yet visited.
    for (size_t i = connections_.size(); i-- > 0;) {
      Connection& c = *connections_[i];
      if (c.fd < 0) {
        Close(i, "disconnected");
      } else if (c.closeAfterFlush && c.outPos >= c.out.size() && c.replies.empty()) {
        Close(i, "closed");
      } else if (now - c.lastActivity >= options_.idleTimeoutMs) {
        Close(i, "timed out (silent peer)");
      }
    }
  }
}

// Releases strictly in order: it stops at the first reply not yet due, so later replies wait even
// when their own delay has passed. A stream is encoded until 256 KiB wait unsent or its last frame
// is made; if it is not finished it stays at the front, and Release returns.
void Server::Release(Connection& c, int64_t now) {
  while (!c.replies.empty() && c.replies.front().releaseAt <= now) {
    Reply& reply = c.replies.front();
    if (reply.stream) {
      // Frames are made only as the previous ones leave, so a large reply never sits whole in memory.
      bool last = false;
      while (c.out.size() - c.outPos < kStreamLowWater && !last) {
        last = emuproto::EncodeObjectsFrame(reply.seq, *reply.stream, c.out);
      }
      if (!last) return;
    } else {
      c.waitingBytes -= reply.bytes.size();
      c.out.insert(c.out.end(), reply.bytes.begin(), reply.bytes.end());
    }
    c.replies.pop_front();
  }
}

// Both bounds include output not yet sent; streamed replies add nothing to waitingBytes, so only
// the frames already in `out` count for them.
bool Server::MayRead(const Connection& c) const {
  return c.replies.size() < kMaxWaitingReplies && c.waitingBytes + (c.out.size() - c.outPos) < kMaxWaitingBytes;
}

void Server::Accept() {
  for (;;) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    // Accepts until the non-blocking listener runs dry.
    int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE) && spareFd_ >= 0) {
      // Out of descriptors: the waiting peer would keep poll() busy, so take it with the spare and drop it.
      close(spareFd_);
      fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) close(fd);
      // The spare is taken again for the next time descriptors run out.
      spareFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
      LogLine("refused a connection: out of file descriptors");
      continue;
    }
    if (fd < 0) return;
    // A client over maxClients is closed at once and logged.
    if (connections_.size() >= static_cast<size_t>(options_.maxClients)) {
      LogLine("refused " + PeerName(peer) + ": too many clients");
      close(fd);
      continue;
    }
    int one = 1;
    // TCP_NODELAY sends small replies without waiting to gather more bytes.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto c = std::make_unique<Connection>(uploads_, fd);
    c->peer = PeerName(peer);
    c->lastActivity = NowMs();
    connections_.push_back(std::move(c));
  }
}

void Server::Close(size_t index, const char* why) {
  Connection& c = *connections_[index];
  if (why && c.loggedIn) LogLine("session " + std::to_string(c.sessionId) + " from " + c.peer + " " + why);
  else if (why && std::strcmp(why, "closed") != 0) LogLine("connection from " + c.peer + " " + why);
  c.transfers.Drop();
  if (c.fd >= 0) close(c.fd);
  connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(index));
}

void Server::ReadFrom(Connection& c) {
  uint8_t buf[65536];
  // Requests are taken while their replies wait (a pipelining client sends many before it reads),
  // up to the bounds of MayRead.
  while (!c.closeAfterFlush && MayRead(c)) {
    // A read of 0 bytes or an error closes the socket; closeAfterFlush then lets the sweep in Run
    // remove the connection.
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
    // Bytes arriving while nothing is owed start a new round trip, which ProcessFrames counts at
    // the next whole frame.
    if (c.in.empty() && c.replies.empty() && c.outPos >= c.out.size()) c.newFlight = true;
    c.in.insert(c.in.end(), buf, buf + n);
    ProcessFrames(c);
    Release(c, NowMs());
    if (c.outPos < c.out.size()) WriteTo(c);
  }
}

void Server::WriteTo(Connection& c) {
  while (c.fd >= 0 && c.outPos < c.out.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE.
    ssize_t n = send(c.fd, c.out.data() + c.outPos, c.out.size() - c.outPos, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      close(c.fd);
      c.fd = -1;
      c.closeAfterFlush = true;
      return;
    }
    c.outPos += static_cast<size_t>(n);
    bytesSent_ += static_cast<uint64_t>(n);
    c.lastActivity = NowMs();
    // A stream goes on as its frames leave.
    if (c.out.size() - c.outPos < kStreamLowWater && !c.replies.empty() && c.replies.front().stream) {
      Release(c, NowMs());
    }
  }
  if (c.outPos >= c.out.size()) {
    c.out.clear();
    c.outPos = 0;
  } else if (c.outPos > (1u << 20)) {
    c.out.erase(c.out.begin(), c.out.begin() + static_cast<std::ptrdiff_t>(c.outPos));
    c.outPos = 0;
  }
}

void Server::ProcessFrames(Connection& c) {
  size_t pos = 0;
  // Frames are taken from `pos` onward without erasing in between; the consumed prefix is removed
  // once at the end.
  while (!c.closeAfterFlush && c.in.size() - pos >= emuproto::kHeaderSize && MayRead(c)) {
    emuproto::FrameHeader h;
    emuproto::Result r = emuproto::DecodeHeader(c.in.data() + pos, c.in.size() - pos, h);
    Reply reply;
    // The delay is fixed when the request is taken: the per-opcode setting, or else the default.
    reply.releaseAt = NowMs() + ReplyDelayMs(h.opcode);
    // An oversized frame gets a TooLarge status reply; the connection then closes once that reply
    // is sent, and the rest of the input is discarded.
    if (r == emuproto::kTooLarge) {
      LogLine("frame of " + std::to_string(h.length) + " bytes from " + c.peer + " refused; closing");
      emuproto::EncodeStatusReply(h.sequence, h.opcode, emuproto::kStatusTooLarge, reply.bytes);
      c.waitingBytes += reply.bytes.size();
      c.replies.push_back(std::move(reply));
      c.closeAfterFlush = true;
      break;
    }
    if (r != emuproto::kOk) {
      LogLine("garbage from " + c.peer + " (code " + std::to_string(r) + "); closing");
      c.closeAfterFlush = true;
      break;
    }
    // The body is not complete yet; the bytes stay in `in`, and the unused Reply is discarded.
    if (c.in.size() - pos - emuproto::kHeaderSize < h.length) break;
    if (c.newFlight) {
      ++roundTrips_;
      c.newFlight = false;
    }
    std::vector<uint8_t>& out = reply.bytes;
    std::unique_ptr<emuproto::ObjectsCursor> stream;
    // HandleFrame fills either `out` or `stream`; a streamed reply keeps `bytes` empty.
    HandleFrame(c, h.opcode, h.sequence, c.in.data() + pos + emuproto::kHeaderSize, h.length, out, stream);
    ++answered_;
    reply.seq = h.sequence;
    reply.stream = std::move(stream);
    c.waitingBytes += reply.bytes.size();
    c.replies.push_back(std::move(reply));
    pos += emuproto::kHeaderSize + h.length;
  }
  if (c.closeAfterFlush) {
    c.in.clear();
  } else if (pos > 0) {
    c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(pos));
  }
}

// A per-opcode delay overrides the default one.
int Server::ReplyDelayMs(uint8_t opcode) const {
  auto it = options_.replyDelayByOpcode.find(opcode);
  return it != options_.replyDelayByOpcode.end() ? it->second : options_.replyDelayMs;
}

void Server::HandleFrame(Connection& c, uint8_t opcode, uint32_t seq, const uint8_t* p, size_t n,
                         std::vector<uint8_t>& out, std::unique_ptr<emuproto::ObjectsCursor>& stream) {
  using namespace emuproto;
  // Ping and login are answered without a session; any other opcode is first checked against the
  // features the options enable, so a disabled opcode answers UnknownOpcode even before login.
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
      // Session ids count up across all connections of this server.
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
  const bool pipelined = opcode == kOpObjects || opcode == kOpTransfer || opcode == kOpAbort;
  if (opcode != kOpLogout && opcode != kOpRead && opcode != kOpBatchRead && opcode != kOpEnumerate &&
      opcode != kOpUpload && !(opcode == kOpObject && options_.objectFetch) && !(pipelined && options_.pipelining) &&
      !(IsFolderOpcode(opcode) && options_.folders)) {
    EncodeStatusReply(seq, opcode, kStatusUnknownOpcode, out);
    return;
  }
  if (!c.loggedIn) {
    EncodeStatusReply(seq, opcode, kStatusNotLoggedIn, out);
    return;
  }
  switch (opcode) {
    case kOpLogout:
      // The reply is sent before the close; closeAfterFlush keeps the connection until it has been
      // written, and a malformed logout keeps the session.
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
        // Items with a negative index are reported not found without reading the description.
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
      // The id list is capped at kMaxEnumIds; the same cap applies to "all" object requests below.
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
    case kOpObjects: {
      ObjectsRequest req;
      if (DecodeObjectsRequest(p, n, req) != kOk) {
        EncodeObjectsStatusFrame(seq, kStatusMalformed, out);
        return;
      }
      // The reply leaves `out` empty. The cursor holds one Find result per requested id, or per
      // object of the type when `all` is set, and Release encodes them later.
      stream = std::make_unique<ObjectsCursor>();
      if (req.all) {
        req.ids = description_.ObjectIds(req.objectType);
        if (req.ids.size() > kMaxEnumIds) req.ids.resize(kMaxEnumIds);
      }
      for (int32_t id : req.ids) stream->objects.push_back(description_.Find(req.objectType, id));
      stream->ids = std::move(req.ids);
      return;
    }
    case kOpUpload: {
      UploadRequest req;
      // Malformed requests give Malformed; otherwise the status comes from this connection's
      // transfers.
      EncodeStatusReply(seq, kOpUpload,
                        DecodeUpload(p, n, req) != kOk ? static_cast<int>(kStatusMalformed) : c.transfers.Upload(req),
                        out);
      return;
    }
    case kOpTransfer: {
      TransferPiece piece;
      EncodeStatusReply(seq, opcode,
                        DecodeTransferPiece(p, n, piece) != kOk ? static_cast<int>(kStatusMalformed)
                                                                 : c.transfers.Piece(piece),
                        out);
      return;
    }
    case kOpAbort: {
      AbortRequest req;
      EncodeStatusReply(seq, opcode,
                        DecodeAbort(p, n, req) != kOk ? static_cast<int>(kStatusMalformed) : c.transfers.Abort(req.transfer),
                        out);
      return;
    }
    case kOpList:
    case kOpReadFiles:
    case kOpRemove: {
      Value paper;
      // The paper-profile folder is read from the system object (type 0, id 0) at each request;
      // when the key is missing, an empty path is passed on.
      const bool known = description_.Read(0, 0, "System/Folders/PaperProfiles", kText, -1, paper);
      AnswerFolderRequest(root_, known ? paper.text : std::string(), opcode, seq, p, n, out);
      return;
    }
    default:
      return;
  }
}

}  // namespace emu

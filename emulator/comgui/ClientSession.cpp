#include "ClientSession.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ComGuiCodes.h"

namespace comgui {
namespace {

constexpr size_t kCacheLimit = 500000;
// Object copies beyond this many bytes (as received) are dropped at the start of the next call.
constexpr size_t kObjectBytesLimit = 256u << 20;
// One object larger than this is taken for a broken answer (the largest real ones are a few MB).
constexpr size_t kMaxObjectBytes = 64u << 20;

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

uint32_t FrameSeq(const std::vector<uint8_t>& frame) {
  emuproto::FrameHeader h;
  emuproto::DecodeHeader(frame.data(), frame.size(), h);
  return h.sequence;
}

}  // namespace

ClientSession::ClientSession(int32_t handle, const LoginData& login) : handle_(handle), login_(login) {
  const char* noCache = std::getenv("TRELLIS_COMGUI_NO_CACHE");
  cacheEnabled_ = !(noCache && *noCache && std::strcmp(noCache, "0") != 0);
}

ClientSession::~ClientSession() {
  Disconnect();
  if (!login_.password.empty()) explicit_bzero(&login_.password[0], login_.password.size());
}

void ClientSession::Disconnect() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

int ClientSession::Connect(const Deadline& deadline) {
  Disconnect();
  int fd = ConnectTcp(login_.host, login_.port, deadline);
  if (fd < 0) return fd;
  fd_ = fd;
  emuproto::LoginRequest req;
  req.user = login_.user;
  req.password = login_.password;
  req.requestNumber = login_.requestNumber;
  req.option = login_.option;
  std::vector<uint8_t> frame, reply;
  uint32_t seq = NextSeq();
  emuproto::EncodeLogin(seq, req, frame);
  int r = RoundTrip(emuproto::kOpLogin, seq, frame, reply, deadline);
  emuproto::LoginReply rep;
  if (r == 0 && emuproto::DecodeLoginReply(reply.data(), reply.size(), rep) != emuproto::kOk) r = kErrProtocol;
  if (r == 0) r = StatusToCode(rep.status);
  if (r == 0) ticketContainer_ = rep.ticketContainer;
  if (r != 0) Disconnect();
  return r;
}

int ClientSession::Open(const Deadline& deadline) {
  int r = Connect(deadline);
  open_ = r == 0;
  container_.handle = this;
  return r;
}

int ClientSession::RoundTrip(uint8_t opcode, uint32_t seq, const std::vector<uint8_t>& frame,
                             std::vector<uint8_t>& reply, const Deadline& deadline) {
  int r = SendAll(fd_, frame.data(), frame.size(), deadline);
  // Replies to requests abandoned earlier cannot arrive here: a timed-out connection is closed.
  while (r == 0) {
    uint8_t header[emuproto::kHeaderSize];
    r = RecvExact(fd_, header, sizeof header, deadline);
    if (r != 0) break;
    emuproto::FrameHeader h;
    if (emuproto::DecodeHeader(header, sizeof header, h) != emuproto::kOk) {
      r = kErrProtocol;
      break;
    }
    reply.resize(h.length);
    r = RecvExact(fd_, reply.data(), reply.size(), deadline);
    if (r != 0) break;
    if (h.opcode != (opcode | emuproto::kReplyBit) || h.sequence != seq) {
      r = kErrProtocol;
      break;
    }
    return 0;
  }
  Disconnect();
  return r;
}

int ClientSession::Exchange(uint8_t opcode, const std::vector<uint8_t>& frame, std::vector<uint8_t>& reply,
                            const Deadline& deadline, bool mayRetry) {
  if (!open_) return kErrNoSession;
  if (InBackoff()) return kErrTimeout;
  const int64_t start = MonotonicMs();
  if (start - slowWindowStartMs_ >= kUnresponsiveBackoffMs) {
    slowWindowStartMs_ = start;
    slowWaitedMs_ = 0;
  }
  // What the session already waited on slow answers comes off this call's budget.
  Deadline bounded = deadline;
  bounded.Shorten(static_cast<int>(kCallBudgetMs - slowWaitedMs_));
  bool reused = fd_ >= 0;
  int r = bounded.Passed() ? kErrTimeout : reused ? 0 : Connect(bounded);
  if (r == 0) r = RoundTrip(opcode, FrameSeq(frame), frame, reply, bounded);
  // The server drops connections that stay idle; a lost reused connection gets one fresh try.
  if (r == kErrProtocol && reused && mayRetry && !bounded.Passed()) {
    r = Connect(bounded);
    if (r == 0) r = RoundTrip(opcode, FrameSeq(frame), frame, reply, bounded);
  }
  const int64_t waited = MonotonicMs() - start;
  if (waited >= kSlowAnswerMs) slowWaitedMs_ += waited;
  NoteOutcome(r);
  // An answer that used up the rest of the budget still counts; the calls after it wait no more.
  if (r == 0 && slowWaitedMs_ >= kCallBudgetMs) NoteOutcome(kErrTimeout);
  return r;
}

bool ClientSession::InBackoff() const {
  return unresponsiveUntilMs_ != 0 && MonotonicMs() < unresponsiveUntilMs_;
}

void ClientSession::NoteOutcome(int result) {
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

std::string ClientSession::CacheKey(int32_t type, int32_t id, const std::string& key, int32_t valueType,
                                    int32_t index) {
  std::string k(16, '\0');
  std::memcpy(&k[0], &type, 4);
  std::memcpy(&k[4], &id, 4);
  std::memcpy(&k[8], &valueType, 4);
  std::memcpy(&k[12], &index, 4);
  return k + key;
}

void ClientSession::TrimCache() {
  if (cache_.size() > kCacheLimit || !cacheEnabled_) cache_.clear();
  if (objectBytes_ > kObjectBytesLimit) {
    objects_.clear();
    objectBytes_ = 0;
  }
}

int ClientSession::FetchObject(int32_t type, int32_t id, emuproto::TicketObject& object, size_t& bytes) {
  Deadline deadline(kCallBudgetMs);
  bytes = 0;
  uint32_t total = 0;
  for (uint32_t next = 0;;) {
    emuproto::ObjectRequest req;
    req.objectType = type;
    req.objectId = id;
    req.firstKey = next;
    std::vector<uint8_t> frame, reply;
    emuproto::EncodeObjectRequest(NextSeq(), req, frame);
    int r = Exchange(emuproto::kOpObject, frame, reply, deadline, next == 0);
    if (r != 0) return r;
    emuproto::ObjectReply rep;
    if (emuproto::DecodeObjectReply(reply.data(), reply.size(), rep) != emuproto::kOk) return kErrProtocol;
    if (rep.status == emuproto::kStatusUnknownOpcode) {
      objectFetch_ = false;
      return kErrProtocol;
    }
    if (rep.status != emuproto::kStatusOk) return StatusToCode(rep.status);
    // Every page must name the same total and move on, or the loop could go on for ever.
    if ((next > 0 && rep.totalKeys != total) || (rep.keys.empty() && next < rep.totalKeys)) return kErrProtocol;
    total = rep.totalKeys;
    bytes += reply.size();
    if (bytes > kMaxObjectBytes) return kErrTooLarge;
    if (next == 0) {
      object.keys.reserve(total);
      object.DeferFolders();
    }
    for (auto& key : rep.keys) object.keys[std::move(key.first)] = std::move(key.second);
    next += static_cast<uint32_t>(rep.keys.size());
    if (next >= total) return 0;
  }
}

const emuproto::TicketObject* ClientSession::Object(int32_t type, int32_t id, int& result) {
  result = 0;
  if (!cacheEnabled_ || !objectFetch_) return nullptr;
  auto it = objects_.find({type, id});
  if (it != objects_.end()) return &it->second;
  emuproto::TicketObject object;
  size_t bytes = 0;
  result = FetchObject(type, id, object, bytes);
  if (result != 0) return nullptr;
  objectBytes_ += bytes;
  return &(objects_[{type, id}] = std::move(object));
}

int ClientSession::AnswerFromObject(const emuproto::TicketObject& object, const std::string& key,
                                    int32_t valueType, void* out, int32_t index) {
  auto entry = object.keys.find(key);
  if (entry != object.keys.end() && !entry->second.complete && valueType != emuproto::kCount &&
      !(valueType == emuproto::kPresence && index < 0))
    return -1;
  emuproto::Value value;
  const std::string* text = nullptr;
  if (!object.Read(key, valueType, index, value, &text)) return 0;
  switch (valueType) {
    case emuproto::kInt:
    case emuproto::kCount:
      std::memcpy(out, &value.i, sizeof(int32_t));
      break;
    case emuproto::kDouble:
      std::memcpy(out, &value.d, sizeof(double));
      break;
    case emuproto::kText: {
      const char* p = text->c_str();
      std::memcpy(out, &p, sizeof p);
      break;
    }
    default:
      break;
  }
  return 1;
}

bool ClientSession::Deliver(const Cached& c, int32_t valueType, void* out) {
  if (!c.found) return false;
  switch (valueType) {
    case emuproto::kInt:
    case emuproto::kCount:
      std::memcpy(out, &c.value.i, sizeof(int32_t));
      return true;
    case emuproto::kDouble:
      std::memcpy(out, &c.value.d, sizeof(double));
      return true;
    case emuproto::kText: {
      const char* text = c.value.text.c_str();
      std::memcpy(out, &text, sizeof text);
      return true;
    }
    default:
      return true;
  }
}

int32_t ClientSession::Read(int32_t type, int32_t id, const char* key, int32_t valueType, void* out,
                            int32_t index) {
  if (!open_ || !key || !emuproto::IsKnownValueType(valueType)) return 0;
  if (valueType != emuproto::kPresence && !out) return 0;
  size_t keyLen = strnlen(key, emuproto::kMaxKeyBytes + 1);
  if (keyLen > emuproto::kMaxKeyBytes) return 0;
  TrimCache();
  const std::string keyText(key, keyLen);
  int fetched = 0;
  if (const emuproto::TicketObject* object = Object(type, id, fetched)) {
    const int answer = AnswerFromObject(*object, keyText, valueType, out, index);
    if (answer >= 0) return answer;
  } else if (cacheEnabled_ && objectFetch_) {
    return 0;
  }
  return ReadOne(type, id, keyText, valueType, out, index);
}

int32_t ClientSession::ReadOne(int32_t type, int32_t id, const std::string& key, int32_t valueType, void* out,
                               int32_t index) {
  std::string ck = CacheKey(type, id, key, valueType, index);
  auto hit = cache_.find(ck);
  if (hit != cache_.end()) return Deliver(hit->second, valueType, out) ? 1 : 0;

  emuproto::ReadRequest req;
  req.objectType = type;
  req.objectId = id;
  req.key = key;
  req.valueType = valueType;
  req.index = index;
  std::vector<uint8_t> frame, reply;
  emuproto::EncodeRead(NextSeq(), req, frame);
  Deadline deadline(kCallBudgetMs);
  if (Exchange(emuproto::kOpRead, frame, reply, deadline, true) != 0) return 0;
  emuproto::ReadReply rep;
  if (emuproto::DecodeReadReply(reply.data(), reply.size(), valueType, rep) != emuproto::kOk ||
      rep.status != emuproto::kStatusOk)
    return 0;
  Cached& c = cache_[ck];
  c.found = rep.found;
  c.value = std::move(rep.value);
  return Deliver(c, valueType, out) ? 1 : 0;
}

int32_t ClientSession::BatchRead(int32_t type, int32_t id, ComBatchRecord* records) {
  if (!records) return kErrArgument;
  if (!open_) return kErrNoSession;
  TrimCache();
  int fetched = 0;
  const emuproto::TicketObject* object = Object(type, id, fetched);
  if (!object && cacheEnabled_ && objectFetch_) {
    for (size_t i = 0; records[i].key; ++i) records[i].found = 0;
    return fetched;
  }
  // Records neither the object copy nor the cache can answer go to the server, kMaxBatchRecords per
  // frame.
  std::vector<size_t> pending;
  std::vector<std::string> pendingKeys;
  int32_t delivered = 0;
  for (size_t i = 0; records[i].key; ++i) {
    ComBatchRecord& rec = records[i];
    rec.found = 0;
    if (!rec.out || rec.index < 0 ||
        (rec.valueType != emuproto::kInt && rec.valueType != emuproto::kDouble && rec.valueType != emuproto::kText))
      continue;
    size_t keyLen = strnlen(rec.key, emuproto::kMaxKeyBytes + 1);
    if (keyLen > emuproto::kMaxKeyBytes) continue;
    const std::string keyText(rec.key, keyLen);
    if (object) {
      const int answer = AnswerFromObject(*object, keyText, rec.valueType, rec.out, rec.index);
      if (answer > 0) {
        rec.found = 1;
        ++delivered;
      }
      if (answer >= 0) continue;
    }
    std::string ck = CacheKey(type, id, keyText, rec.valueType, rec.index);
    auto hit = cache_.find(ck);
    if (hit != cache_.end()) {
      if (Deliver(hit->second, rec.valueType, rec.out)) {
        rec.found = 1;
        ++delivered;
      }
      continue;
    }
    pending.push_back(i);
    pendingKeys.push_back(std::move(ck));
  }
  Deadline deadline(kCallBudgetMs);
  for (size_t start = 0; start < pending.size(); start += emuproto::kMaxBatchRecords) {
    size_t end = start + emuproto::kMaxBatchRecords;
    if (end > pending.size()) end = pending.size();
    emuproto::BatchRequest req;
    req.objectType = type;
    req.objectId = id;
    for (size_t k = start; k < end; ++k) {
      const ComBatchRecord& rec = records[pending[k]];
      req.items.push_back({std::string(rec.key, strnlen(rec.key, emuproto::kMaxKeyBytes)), rec.valueType, rec.index});
    }
    std::vector<uint8_t> frame, reply;
    emuproto::EncodeBatchRead(NextSeq(), req, frame);
    int r = Exchange(emuproto::kOpBatchRead, frame, reply, deadline, true);
    if (r != 0) return r;
    emuproto::BatchReply rep;
    if (emuproto::DecodeBatchReply(reply.data(), reply.size(), rep) != emuproto::kOk) return kErrProtocol;
    if (rep.status != emuproto::kStatusOk) return StatusToCode(rep.status);
    if (rep.items.size() != req.items.size()) return kErrProtocol;
    for (size_t k = start; k < end; ++k) {
      ComBatchRecord& rec = records[pending[k]];
      const size_t j = k - start;
      if (rep.valueTypes[j] != rec.valueType) return kErrProtocol;
      Cached& c = cache_[pendingKeys[k]];
      c.found = rep.items[j].found;
      c.value = std::move(rep.items[j].value);
      if (Deliver(c, rec.valueType, rec.out)) {
        rec.found = 1;
        ++delivered;
      }
    }
  }
  return delivered;
}

int32_t ClientSession::Enumerate(ComEnumCallback callback, void* userData, int32_t type) {
  if (!callback) return kErrArgument;
  if (!open_) return kErrNoSession;
  // Ticket object types run from 0 to 49.
  if (type < 0 || type > 49) return kErrArgument;
  // The ids of a type do not change while the server runs either.
  std::vector<int32_t> fetched;
  const std::vector<int32_t>* ids = &fetched;
  auto known = objectIds_.find(type);
  if (known != objectIds_.end()) {
    ids = &known->second;
  } else {
    int r = FetchObjectIds(type, fetched);
    if (r != 0) return r;
    if (cacheEnabled_) ids = &(objectIds_[type] = std::move(fetched));
  }
  int32_t calls = 0;
  for (int32_t objectId : *ids) {
    ++calls;
    if (!callback(userData, type, objectId)) break;
  }
  return calls;
}

int ClientSession::FetchObjectIds(int32_t type, std::vector<int32_t>& ids) {
  emuproto::EnumerateRequest req;
  req.objectType = type;
  std::vector<uint8_t> frame, reply;
  emuproto::EncodeEnumerate(NextSeq(), req, frame);
  Deadline deadline(kCallBudgetMs);
  int r = Exchange(emuproto::kOpEnumerate, frame, reply, deadline, true);
  if (r != 0) return r;
  emuproto::EnumerateReply rep;
  if (emuproto::DecodeEnumerateReply(reply.data(), reply.size(), rep) != emuproto::kOk) return kErrProtocol;
  if (rep.status != emuproto::kStatusOk) return StatusToCode(rep.status);
  ids = std::move(rep.ids);
  return 0;
}

int32_t ClientSession::Upload(const char* localPath, const char* serverPath) {
  if (!localPath || !serverPath || !*serverPath) return kErrArgument;
  if (!open_) return kErrNoSession;
  size_t pathLen = strnlen(serverPath, emuproto::kMaxKeyBytes + 1);
  if (pathLen > emuproto::kMaxKeyBytes) return kErrArgument;
  int fd = open(localPath, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kErrLocalFile;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return kErrLocalFile;
  }
  Deadline deadline(kCallBudgetMs);
  std::vector<uint8_t> chunk(emuproto::kMaxUploadChunk);
  emuproto::UploadRequest req;
  req.serverPath.assign(serverPath, pathLen);
  uint64_t offset = 0;
  int result = 0;
  for (;;) {
    size_t got = 0;
    while (got < chunk.size()) {
      ssize_t n = read(fd, chunk.data() + got, chunk.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result = kErrLocalFile;
        break;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    if (result != 0) break;
    req.offset = offset;
    req.data.assign(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    req.final = got < chunk.size();
    std::vector<uint8_t> frame, reply;
    emuproto::EncodeUpload(NextSeq(), req, frame);
    // Only the first piece may be sent again on a fresh connection; later ones belong to the old one.
    result = Exchange(emuproto::kOpUpload, frame, reply, deadline, offset == 0);
    if (result != 0) break;
    emuproto::StatusReply rep;
    if (emuproto::DecodeStatusReply(reply.data(), reply.size(), rep) != emuproto::kOk) {
      result = kErrProtocol;
      break;
    }
    result = StatusToCode(rep.status);
    if (result != 0 || req.final) break;
    offset += got;
  }
  close(fd);
  return result;
}

int32_t ClientSession::Logout() {
  if (!open_) return kErrNoSession;
  open_ = false;
  // A server that is not answering is not kept waiting for: the session ends here either way.
  if (fd_ >= 0 && !InBackoff()) {
    std::vector<uint8_t> frame, reply;
    uint32_t seq = NextSeq();
    emuproto::EncodeLogout(seq, frame);
    Deadline deadline(1000);
    RoundTrip(emuproto::kOpLogout, seq, frame, reply, deadline);
  }
  Disconnect();
  cache_.clear();
  objects_.clear();
  objectBytes_ = 0;
  objectIds_.clear();
  return 0;
}

}  // namespace comgui

#include "TicketReads.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "ComGuiCodes.h"
#include "Flights.h"

namespace comgui {
namespace {

constexpr size_t kCacheLimit = 500000;
// Object copies beyond this many bytes (as received) are dropped at the start of the next call.
constexpr size_t kObjectBytesLimit = 256u << 20;
// One object larger than this is taken for a broken answer (the largest real ones are a few MB).
constexpr size_t kMaxObjectBytes = 64u << 20;

// The types a program reads whole at start-up: the server's own (0), the printers' capabilities (5)
// and the printers (7). Only these come whole at their first touch; a server may hold any number of
// jobs (2, 3) of which a program reads few, so those come one object at a time.
bool FetchedWhole(int32_t type) { return type == 0 || type == 5 || type == 7; }

}  // namespace

TicketReads::TicketReads(Link& link) : link_(link) {
  const char* noCache = std::getenv("TRELLIS_COMGUI_NO_CACHE");
  cacheEnabled_ = !(noCache && *noCache && std::strcmp(noCache, "0") != 0);
}

void TicketReads::Clear() {
  cache_.clear();
  objects_.clear();
  objectBytes_ = 0;
  objectIds_.clear();
}

std::unique_ptr<Flight> TicketReads::LoginPrefetch() {
  // The server's own objects (type 0) when copies are kept; else an empty request, as the probe.
  const bool fetch = cacheEnabled_ && objectFetch_;
  return std::unique_ptr<Flight>(new ObjectsFlight(*this, link_, 0, {}, fetch, true));
}

void TicketReads::Store(int32_t type, int32_t id, emuproto::TicketObject&& object, size_t bytes, bool alone) {
  // Past the limit nothing more is kept until the next call drops the copies: memory stays bounded
  // while a large reply streams in.
  if (!cacheEnabled_ || (objectBytes_ > kObjectBytesLimit && !alone)) return;
  objectBytes_ += bytes;
  objects_[{type, id}] = std::move(object);
}

void TicketReads::StoreIds(int32_t type, const std::vector<int32_t>& ids) {
  if (cacheEnabled_) objectIds_[type] = ids;
}

int TicketReads::FetchType(int32_t type) {
  ObjectsFlight flight(*this, link_, type, {}, true, false);
  return link_.Run(flight);
}

std::string TicketReads::CacheKey(int32_t type, int32_t id, const std::string& key, int32_t valueType,
                                  int32_t index) {
  std::string k(16, '\0');
  std::memcpy(&k[0], &type, 4);
  std::memcpy(&k[4], &id, 4);
  std::memcpy(&k[8], &valueType, 4);
  std::memcpy(&k[12], &index, 4);
  return k + key;
}

void TicketReads::Trim() {
  if (cache_.size() > kCacheLimit || !cacheEnabled_) cache_.clear();
  if (objectBytes_ > kObjectBytesLimit) {
    objects_.clear();
    objectBytes_ = 0;
  }
}

int TicketReads::FetchObjects(int32_t type, const std::vector<int32_t>& ids) {
  ObjectsFlight flight(*this, link_, type, ids, false, false);
  return link_.Run(flight);
}

int TicketReads::FetchObjectPaged(int32_t type, int32_t id) {
  emuproto::TicketObject object;
  size_t bytes = 0;
  uint32_t total = 0;
  for (uint32_t next = 0;;) {
    emuproto::ObjectRequest req;
    req.objectType = type;
    req.objectId = id;
    req.firstKey = next;
    std::vector<std::vector<uint8_t>> frames(1);
    emuproto::EncodeObjectRequest(link_.NextSeq(), req, frames[0]);
    emuproto::ObjectReply rep;
    size_t replyBytes = 0;
    RequestsFlight flight(std::move(frames), [&](size_t, const uint8_t* p, size_t n) {
      replyBytes = n;
      return emuproto::DecodeObjectReply(p, n, rep) == emuproto::kOk ? 1 : static_cast<int>(kErrProtocol);
    });
    // Only the first page may be sent again on a fresh connection; later ones belong to the old one.
    int r = link_.Run(flight);
    if (r != 0) return r;
    if (rep.status == emuproto::kStatusUnknownOpcode) {
      objectFetch_ = false;
      return kErrProtocol;
    }
    if (rep.status != emuproto::kStatusOk) return StatusToCode(rep.status);
    // Every page must name the same total and move on, or the loop could go on for ever.
    if ((next > 0 && rep.totalKeys != total) || (rep.keys.empty() && next < rep.totalKeys)) return kErrProtocol;
    total = rep.totalKeys;
    bytes += replyBytes;
    if (bytes > kMaxObjectBytes) return kErrTooLarge;
    if (next == 0) {
      object.keys.reserve(total);
      object.DeferFolders();
    }
    for (auto& key : rep.keys) object.keys[std::move(key.first)] = std::move(key.second);
    next += static_cast<uint32_t>(rep.keys.size());
    if (next >= total) break;
  }
  Store(type, id, std::move(object), bytes, true);
  return 0;
}

const emuproto::TicketObject* TicketReads::Object(int32_t type, int32_t id, int& result) {
  result = 0;
  if (!cacheEnabled_ || !objectFetch_) return nullptr;
  auto it = objects_.find({type, id});
  if (it != objects_.end()) return &it->second;
  if (pipelining_) {
    auto ids = objectIds_.find(type);
    if (ids == objectIds_.end() && FetchedWhole(type)) {
      // The first touch of a type brings all of it.
      result = FetchType(type);
      if (result != 0) return nullptr;
      ids = objectIds_.find(type);
      it = objects_.find({type, id});
      if (it != objects_.end()) return &it->second;
    }
    if (ids != objectIds_.end() && std::find(ids->second.begin(), ids->second.end(), id) == ids->second.end()) {
      // Not among the type's ids: the server holds no such object, and will not while it runs.
      return &(objects_[{type, id}] = emuproto::TicketObject());
    }
  }
  result = pipelining_ ? FetchObjects(type, {id}) : FetchObjectPaged(type, id);
  if (result != 0) return nullptr;
  it = objects_.find({type, id});
  if (it == objects_.end()) result = kErrProtocol;
  return it == objects_.end() ? nullptr : &it->second;
}

int TicketReads::AnswerFromObject(const emuproto::TicketObject& object, const std::string& key, int32_t valueType,
                                  void* out, int32_t index) {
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

bool TicketReads::Deliver(const Cached& c, int32_t valueType, void* out) {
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

int32_t TicketReads::Read(int32_t type, int32_t id, const char* key, int32_t valueType, void* out, int32_t index) {
  if (!link_.IsOpen() || !key || !emuproto::IsKnownValueType(valueType)) return 0;
  if (valueType != emuproto::kPresence && !out) return 0;
  size_t keyLen = strnlen(key, emuproto::kMaxKeyBytes + 1);
  if (keyLen > emuproto::kMaxKeyBytes) return 0;
  Trim();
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

int32_t TicketReads::ReadOne(int32_t type, int32_t id, const std::string& key, int32_t valueType, void* out,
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
  std::vector<std::vector<uint8_t>> frames(1);
  emuproto::EncodeRead(link_.NextSeq(), req, frames[0]);
  emuproto::ReadReply rep;
  bool decoded = false;
  RequestsFlight flight(std::move(frames), [&](size_t, const uint8_t* p, size_t n) {
    decoded = emuproto::DecodeReadReply(p, n, valueType, rep) == emuproto::kOk;
    return 1;
  });
  if (link_.Run(flight) != 0 || !decoded || rep.status != emuproto::kStatusOk) return 0;
  Cached& c = cache_[ck];
  c.found = rep.found;
  c.value = std::move(rep.value);
  return Deliver(c, valueType, out) ? 1 : 0;
}

int32_t TicketReads::BatchRead(int32_t type, int32_t id, ComBatchRecord* records) {
  if (!records) return kErrArgument;
  if (!link_.IsOpen()) return kErrNoSession;
  Trim();
  int fetched = 0;
  const emuproto::TicketObject* object = Object(type, id, fetched);
  if (!object && cacheEnabled_ && objectFetch_) {
    for (size_t i = 0; records[i].key; ++i) records[i].found = 0;
    return fetched;
  }
  // Records neither the object copy nor the cache can answer go to the server, kMaxBatchRecords per
  // frame, all frames in one flight.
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
  if (pending.empty()) return delivered;
  std::vector<std::vector<uint8_t>> frames;
  std::vector<size_t> starts;
  for (size_t start = 0; start < pending.size(); start += emuproto::kMaxBatchRecords) {
    const size_t end = std::min(pending.size(), start + emuproto::kMaxBatchRecords);
    emuproto::BatchRequest req;
    req.objectType = type;
    req.objectId = id;
    for (size_t k = start; k < end; ++k) {
      const ComBatchRecord& rec = records[pending[k]];
      req.items.push_back({std::string(rec.key, strnlen(rec.key, emuproto::kMaxKeyBytes)), rec.valueType, rec.index});
    }
    frames.emplace_back();
    emuproto::EncodeBatchRead(link_.NextSeq(), req, frames.back());
    starts.push_back(start);
  }
  RequestsFlight flight(std::move(frames), [&](size_t index, const uint8_t* p, size_t n) -> int {
    emuproto::BatchReply rep;
    if (emuproto::DecodeBatchReply(p, n, rep) != emuproto::kOk) return kErrProtocol;
    if (rep.status != emuproto::kStatusOk) return StatusToCode(rep.status);
    const size_t start = starts[index];
    const size_t end = std::min(pending.size(), start + emuproto::kMaxBatchRecords);
    if (rep.items.size() != end - start) return kErrProtocol;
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
    return 1;
  });
  const int r = link_.Run(flight);
  return r != 0 ? r : delivered;
}

int32_t TicketReads::Enumerate(ComEnumCallback callback, void* userData, int32_t type) {
  if (!callback) return kErrArgument;
  if (!link_.IsOpen()) return kErrNoSession;
  // Ticket object types run from 0 to 49.
  if (type < 0 || type > 49) return kErrArgument;
  Trim();
  // The ids of a type do not change while the server runs either.
  std::vector<int32_t> fetched;
  const std::vector<int32_t>* ids = &fetched;
  auto known = objectIds_.find(type);
  const bool whole = cacheEnabled_ && objectFetch_ && pipelining_ && FetchedWhole(type);
  if (known == objectIds_.end() && whole && FetchType(type) == 0) {
    known = objectIds_.find(type);
  }
  if (known != objectIds_.end()) {
    ids = &known->second;
  } else {
    int r = FetchObjectIds(type, fetched);
    if (r != 0) return r;
    if (cacheEnabled_) ids = &(objectIds_[type] = std::move(fetched));
    // A program enumerates such a type to read its objects: they all come now, in one more round trip.
    if (whole) {
      std::vector<int32_t> missing;
      std::set<int32_t> seen;
      for (int32_t id : *ids) {
        if (!objects_.count({type, id}) && seen.insert(id).second) missing.push_back(id);
      }
      // A failure here costs nothing but speed: each object is then fetched when first read.
      if (!missing.empty()) FetchObjects(type, missing);
    }
  }
  int32_t calls = 0;
  for (int32_t objectId : *ids) {
    ++calls;
    if (!callback(userData, type, objectId)) break;
  }
  return calls;
}

int TicketReads::FetchObjectIds(int32_t type, std::vector<int32_t>& ids) {
  emuproto::EnumerateRequest req;
  req.objectType = type;
  std::vector<std::vector<uint8_t>> frames(1);
  emuproto::EncodeEnumerate(link_.NextSeq(), req, frames[0]);
  emuproto::EnumerateReply rep;
  RequestsFlight flight(std::move(frames), [&](size_t, const uint8_t* p, size_t n) -> int {
    if (emuproto::DecodeEnumerateReply(p, n, rep) != emuproto::kOk) return kErrProtocol;
    return rep.status == emuproto::kStatusOk ? 1 : StatusToCode(rep.status);
  });
  int r = link_.Run(flight);
  if (r != 0) return r;
  ids = std::move(rep.ids);
  return 0;
}

}  // namespace comgui

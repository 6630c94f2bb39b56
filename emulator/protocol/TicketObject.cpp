#include "TicketObject.h"

#include <cmath>
#include <limits>

#include "WireCodec.h"

namespace emuproto {

void TicketObject::AddFolders(const std::string& key) const {
  for (size_t slash = key.find('/'); slash != std::string::npos; slash = key.find('/', slash + 1)) {
    folders.insert(key.substr(0, slash));
  }
}

bool TicketObject::Read(const std::string& key, int32_t valueType, int32_t index, Value& out,
                        const std::string** text) const {
  auto it = keys.find(key);
  if (valueType == kPresence) {
    if (it == keys.end() && index < 0 && foldersDeferred_) {
      for (const auto& k : keys) AddFolders(k.first);
      foldersDeferred_ = false;
    }
    if (it == keys.end()) return index < 0 && folders.count(key) > 0;
    if (index < 0) return true;
    return it->second.values.count(index) > 0;
  }
  if (it == keys.end()) return false;
  const KeyEntry& entry = it->second;
  if (valueType == kCount) {
    out.i = entry.count;
    return true;
  }
  if (index < -1) return false;
  auto v = entry.values.find(index < 0 ? 0 : index);
  if (v == entry.values.end()) return false;
  switch (valueType) {
    case kInt:
      if (entry.kind == ValueKind::kInt) {
        out.i = v->second.i;
        return true;
      }
      if (entry.kind == ValueKind::kDouble) {
        // NaN fails both comparisons and is refused with the values out of range.
        const double d = std::trunc(v->second.d);
        if (!(d >= std::numeric_limits<int32_t>::min() && d <= std::numeric_limits<int32_t>::max())) return false;
        out.i = static_cast<int32_t>(d);
        return true;
      }
      return false;
    case kDouble:
      if (entry.kind == ValueKind::kText) return false;
      out.d = entry.kind == ValueKind::kInt ? static_cast<double>(v->second.i) : v->second.d;
      return true;
    case kText:
      if (entry.kind != ValueKind::kText) return false;
      if (text) {
        *text = &v->second.text;
      } else {
        out.text = v->second.text;
      }
      return true;
    default:
      return false;
  }
}

namespace {

int32_t WireType(ValueKind kind) {
  return kind == ValueKind::kInt ? kInt : kind == ValueKind::kDouble ? kDouble : kText;
}

size_t ValueBytes(ValueKind kind, const StoredValue& v) {
  return 4 + (kind == ValueKind::kInt ? 4 : kind == ValueKind::kDouble ? 8 : 4 + v.text.size());
}

// key, kind, count, complete, value count
size_t KeyHeadBytes(const std::string& key) { return 4 + key.size() + 1 + 4 + 1 + 4; }

// Smallest encodings, to refuse counts that the bytes left cannot hold before allocating for them.
constexpr size_t kMinKeyBytes = 4 + 1 + 4 + 1 + 4;
constexpr size_t kMinValueBytes = 4 + 4;
constexpr size_t kReplyHeadBytes = 4 + 4 + 4;

}  // namespace

void EncodeObjectRequest(uint32_t seq, const ObjectRequest& r, std::vector<uint8_t>& out) {
  wire::Frame f(out, kOpObject, seq);
  wire::Writer w = f.w();
  w.I32(r.objectType);
  w.I32(r.objectId);
  w.U32(r.firstKey);
}

Result DecodeObjectRequest(const uint8_t* p, size_t n, ObjectRequest& r) {
  wire::Reader rd(p, n);
  rd.I32(r.objectType) && rd.I32(r.objectId) && rd.U32(r.firstKey);
  return rd.Finish();
}

void EncodeObjectReply(uint32_t seq, const TicketObject* object, uint32_t firstKey, std::vector<uint8_t>& out) {
  wire::Frame f(out, kOpObject | kReplyBit, seq);
  wire::Writer w = f.w();
  w.I32(kStatusOk);
  const uint32_t total = object ? static_cast<uint32_t>(object->keys.size()) : 0;
  w.U32(total);
  const size_t countAt = out.size();
  w.U32(0);
  if (!object || firstKey >= total) return;
  size_t used = kReplyHeadBytes;
  uint32_t sent = 0;
  auto it = object->keys.begin();
  std::advance(it, firstKey);
  for (; it != object->keys.end(); ++it) {
    const KeyEntry& entry = it->second;
    size_t bytes = KeyHeadBytes(it->first);
    for (const auto& v : entry.values) bytes += ValueBytes(entry.kind, v.second);
    bool complete = true;
    if (kReplyHeadBytes + bytes > kMaxPayload) {
      // Too big for any frame: the key goes without its values, and its reads go one by one.
      complete = false;
      bytes = KeyHeadBytes(it->first);
    }
    if (used + bytes > kMaxPayload) break;
    used += bytes;
    ++sent;
    w.Str(it->first);
    w.U8(static_cast<uint8_t>(WireType(entry.kind)));
    w.I32(entry.count);
    w.U8(complete ? 1 : 0);
    w.U32(complete ? static_cast<uint32_t>(entry.values.size()) : 0);
    if (!complete) continue;
    for (const auto& v : entry.values) {
      w.I32(v.first);
      if (entry.kind == ValueKind::kInt) {
        w.I32(v.second.i);
      } else if (entry.kind == ValueKind::kDouble) {
        w.F64(v.second.d);
      } else {
        w.Str(v.second.text);
      }
    }
  }
  for (int i = 0; i < 4; ++i) out[countAt + i] = static_cast<uint8_t>(sent >> (8 * i));
}

Result DecodeObjectReply(const uint8_t* p, size_t n, ObjectReply& r) {
  wire::Reader rd(p, n);
  r.keys.clear();
  r.totalKeys = 0;
  uint32_t count = 0;
  if (!(wire::ReadStatus(rd, r.status) && r.status == kStatusOk && rd.U32(r.totalKeys) && rd.U32(count)))
    return rd.Finish();
  if (count > r.totalKeys || static_cast<uint64_t>(count) * kMinKeyBytes > rd.Left()) {
    rd.Fail(kMalformed);
    return rd.Finish();
  }
  r.keys.reserve(count);
  for (uint32_t k = 0; k < count; ++k) {
    std::string key;
    uint8_t type = 0, complete = 0;
    int32_t declared = 0;
    uint32_t values = 0;
    if (!(rd.Str(key, kMaxKeyBytes) && rd.U8(type) && rd.I32(declared) && rd.U8(complete) && rd.U32(values)))
      break;
    if ((type != kInt && type != kDouble && type != kText) || complete > 1 || (complete == 0 && values != 0) ||
        static_cast<uint64_t>(values) * kMinValueBytes > rd.Left()) {
      rd.Fail(kMalformed);
      break;
    }
    KeyEntry entry;
    entry.kind = type == kInt ? ValueKind::kInt : type == kDouble ? ValueKind::kDouble : ValueKind::kText;
    entry.count = declared;
    entry.complete = complete == 1;
    bool ok = true;
    for (uint32_t i = 0; ok && i < values; ++i) {
      int32_t index = 0;
      Value value;
      ok = rd.I32(index) && wire::ReadValue(rd, type, value);
      if (!ok) break;
      if (index < 0 || entry.values.count(index)) {
        rd.Fail(kMalformed);
        ok = false;
        break;
      }
      StoredValue& stored = entry.values[index];
      stored.i = value.i;
      stored.d = value.d;
      stored.text = std::move(value.text);
    }
    if (!ok) break;
    r.keys.emplace_back(std::move(key), std::move(entry));
  }
  return rd.Finish();
}

}  // namespace emuproto

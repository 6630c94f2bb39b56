/*
 * Answers ticket reads from a TicketObject's keys, and encodes and decodes the whole-object fetch
 * and the streamed multi-object reply. Both replies share one key encoding. KeyWireBytes measures
 * a key before WriteKey writes it, so an encoder can stop at the first key that would overflow
 * kMaxPayload, and ReadKey checks every count and index on the way back. firstKey and the cursor's
 * iterator count keys in the unordered_map's iteration order, which an insertion may change by
 * rehashing, so an object must stay unchanged while its frames are produced. For the multi-object
 * reply the server calls EncodeObjectsFrame with the same cursor until it returns true.
 */
#include "TicketObject.h"

#include <cmath>
#include <limits>

#include "WireCodec.h"

namespace emuproto {

// Adds every prefix that ends before a '/': "a/b/c" adds "a" and "a/b", and a key without '/' adds
// nothing.
void TicketObject::AddFolders(const std::string& key) const {
  for (size_t slash = key.find('/'); slash != std::string::npos; slash = key.find('/', slash + 1)) {
    folders.insert(key.substr(0, slash));
  }
}

bool TicketObject::Read(const std::string& key, int32_t valueType, int32_t index, Value& out,
                        const std::string** text) const {
  auto it = keys.find(key);
  if (valueType == kPresence) {
    // Folders are built only when they are consulted, which happens on a presence test of a
    // missing key with no index, and then they are built from all keys at once.
    if (it == keys.end() && index < 0 && foldersDeferred_) {
      for (const auto& k : keys) AddFolders(k.first);
      foldersDeferred_ = false;
    }
    // Presence without an index is true for a key or a folder, and with an index it asks whether
    // that index holds a value.
    if (it == keys.end()) return index < 0 && folders.count(key) > 0;
    if (index < 0) return true;
    return it->second.values.count(index) > 0;
  }
  if (it == keys.end()) return false;
  const KeyEntry& entry = it->second;
  // A count read returns the declared count whatever the index is and whatever values are held.
  if (valueType == kCount) {
    out.i = entry.count;
    return true;
  }
  // Index -1 reads index 0, and any lower index is never delivered.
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
        // Truncation is toward zero: 3.9 reads as 3 and -2.5 as -2, while 3e9 is out of range and
        // is not delivered.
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
      // The pointer refers to the value stored in the entry's map, so it stays usable only while
      // that entry is not erased and the object is not destroyed.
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

// Each value costs its index plus the value: 8 bytes for an int, 12 for a double, and 4 plus the
// length for text, so "abc" takes 11 bytes.
size_t ValueBytes(ValueKind kind, const StoredValue& v) {
  return 4 + (kind == ValueKind::kInt ? 4 : kind == ValueKind::kDouble ? 8 : 4 + v.text.size());
}

// key, kind, count, complete, value count
size_t KeyHeadBytes(const std::string& key) { return 4 + key.size() + 1 + 4 + 1 + 4; }

// Smallest encodings, to refuse counts that the bytes left cannot hold before allocating for them.
constexpr size_t kMinKeyBytes = 4 + 1 + 4 + 1 + 4;
constexpr size_t kMinValueBytes = 4 + 4;
constexpr size_t kReplyHeadBytes = 4 + 4 + 4;
// Multi-object frames: status, last, part count; each part's id, total, first key and key count.
constexpr size_t kObjectsFrameHeadBytes = 4 + 1 + 4;
constexpr size_t kPartHeadBytes = 4 + 4 + 4 + 4;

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

namespace {

size_t KeyWireBytes(const std::string& key, const KeyEntry& entry, bool& complete) {
  // For example, a key named "ab" with two int values measures 16 + 2 × 8 = 32 bytes.
  size_t bytes = KeyHeadBytes(key);
  for (const auto& v : entry.values) bytes += ValueBytes(entry.kind, v.second);
  // Measured against the larger head of a multi-object frame, so that a complete key fits either.
  complete = kObjectsFrameHeadBytes + kPartHeadBytes + bytes <= kMaxPayload;
  // Too big for any frame: the key goes without its values, and its reads go one by one.
  return complete ? bytes : KeyHeadBytes(key);
}

void WriteKey(wire::Writer& w, const std::string& key, const KeyEntry& entry, bool complete) {
  w.Str(key);
  w.U8(static_cast<uint8_t>(WireType(entry.kind)));
  w.I32(entry.count);
  // An incomplete key writes a value count of 0, which is the only count ReadKey accepts when
  // complete is 0.
  w.U8(complete ? 1 : 0);
  w.U32(complete ? static_cast<uint32_t>(entry.values.size()) : 0);
  if (!complete) return;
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

bool ReadKey(wire::Reader& rd, std::string& key, KeyEntry& entry) {
  uint8_t type = 0, complete = 0;
  int32_t declared = 0;
  uint32_t values = 0;
  if (!(rd.Str(key, kMaxKeyBytes) && rd.U8(type) && rd.I32(declared) && rd.U8(complete) && rd.U32(values)))
    return false;
  // The value count is checked against the bytes left at 8 bytes per value, multiplied in 64 bits
  // so that 0xFFFFFFFF cannot wrap, before any value is read.
  if ((type != kInt && type != kDouble && type != kText) || complete > 1 || (complete == 0 && values != 0) ||
      static_cast<uint64_t>(values) * kMinValueBytes > rd.Left()) {
    return rd.Fail(kMalformed);
  }
  entry.kind = type == kInt ? ValueKind::kInt : type == kDouble ? ValueKind::kDouble : ValueKind::kText;
  entry.count = declared;
  entry.complete = complete == 1;
  entry.values.clear();
  for (uint32_t i = 0; i < values; ++i) {
    int32_t index = 0;
    Value value;
    if (!(rd.I32(index) && wire::ReadValue(rd, type, value))) return false;
    // Indices must be nonnegative, and each index may appear only once.
    if (index < 0 || entry.values.count(index)) return rd.Fail(kMalformed);
    StoredValue& stored = entry.values[index];
    stored.i = value.i;
    stored.d = value.d;
    stored.text = std::move(value.text);
  }
  return true;
}

}  // namespace

void EncodeObjectReply(uint32_t seq, const TicketObject* object, uint32_t firstKey, std::vector<uint8_t>& out) {
  wire::Frame f(out, kOpObject | kReplyBit, seq);
  wire::Writer w = f.w();
  w.I32(kStatusOk);
  // A null object is answered with status Ok, a total of 0 and no keys.
  const uint32_t total = object ? static_cast<uint32_t>(object->keys.size()) : 0;
  w.U32(total);
  // The key count is written as 0 and patched at the end, once it is known how many keys fit.
  const size_t countAt = out.size();
  w.U32(0);
  if (!object || firstKey >= total) return;
  size_t used = kReplyHeadBytes;
  uint32_t sent = 0;
  auto it = object->keys.begin();
  std::advance(it, firstKey);
  for (; it != object->keys.end(); ++it) {
    bool complete = true;
    const size_t bytes = KeyWireBytes(it->first, it->second, complete);
    // The loop stops at the first key that does not fit, so the keys sent stay contiguous from
    // firstKey. A complete key always fits after the 12-byte head, since KeyWireBytes measured it
    // against a 25-byte head.
    if (used + bytes > kMaxPayload) break;
    used += bytes;
    ++sent;
    WriteKey(w, it->first, it->second, complete);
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
  // count may not exceed the total, and each key needs at least 14 bytes, so a count the payload
  // cannot hold is refused before reserving.
  if (count > r.totalKeys || static_cast<uint64_t>(count) * kMinKeyBytes > rd.Left()) {
    rd.Fail(kMalformed);
    return rd.Finish();
  }
  r.keys.reserve(count);
  for (uint32_t k = 0; k < count; ++k) {
    std::string key;
    KeyEntry entry;
    // On a bad key the loop stops, the keys read so far stay in r.keys, and Finish reports the
    // failure.
    if (!ReadKey(rd, key, entry)) break;
    r.keys.emplace_back(std::move(key), std::move(entry));
  }
  return rd.Finish();
}

// ---- several objects in one request, the reply streamed ----

void EncodeObjectsRequest(uint32_t seq, const ObjectsRequest& r, std::vector<uint8_t>& out) {
  wire::Frame f(out, kOpObjects, seq);
  wire::Writer w = f.w();
  w.I32(r.objectType);
  w.U32(r.all ? kAllObjects : static_cast<uint32_t>(r.ids.size()));
  if (!r.all) {
    for (int32_t id : r.ids) w.I32(id);
  }
}

Result DecodeObjectsRequest(const uint8_t* p, size_t n, ObjectsRequest& r) {
  wire::Reader rd(p, n);
  r.ids.clear();
  r.all = false;
  uint32_t count = 0;
  // kAllObjects is tested before the cap because it lies above it. Other counts are checked
  // against the cap and against 4 bytes per id, which lets the reads below go unchecked.
  if (rd.I32(r.objectType) && rd.U32(count)) {
    if (count == kAllObjects) {
      r.all = true;
    } else if (count > kMaxObjectsPerRequest) {
      rd.Fail(kTooLarge);
    } else if (static_cast<uint64_t>(count) * 4 > rd.Left()) {
      rd.Fail(kTruncated);
    } else {
      r.ids.resize(count);
      for (int32_t& id : r.ids) rd.I32(id);
    }
  }
  return rd.Finish();
}

bool EncodeObjectsFrame(uint32_t seq, ObjectsCursor& cursor, std::vector<uint8_t>& out) {
  wire::Frame f(out, kOpObjects | kReplyBit, seq);
  wire::Writer w = f.w();
  // The last flag and the part count are written as zero and patched once the frame is filled.
  w.I32(kStatusOk);
  const size_t lastAt = out.size();
  w.U8(0);
  const size_t countAt = out.size();
  w.U32(0);
  size_t used = kObjectsFrameHeadBytes;
  uint32_t parts = 0;
  while (cursor.next < cursor.ids.size()) {
    const TicketObject* object = cursor.objects[cursor.next];
    const uint32_t total = object ? static_cast<uint32_t>(object->keys.size()) : 0;
    // On reaching a new object the cursor moves to its first key, while a null object has no keys,
    // so only started is set.
    if (object && !cursor.started) {
      cursor.key = object->keys.begin();
      cursor.sentKeys = 0;
    }
    cursor.started = true;
    // A part needs its head and, unless the object has no keys left, at least one key.
    if (used + kPartHeadBytes > kMaxPayload) break;
    size_t partBytes = kPartHeadBytes;
    std::vector<std::pair<decltype(cursor.key), bool>> keys;
    if (object) {
      for (auto it = cursor.key; it != object->keys.end(); ++it) {
        bool complete = true;
        const size_t bytes = KeyWireBytes(it->first, it->second, complete);
        // Keys are taken while they fit the frame after the part head, and the first key that does
        // not fit ends the part.
        if (used + partBytes + bytes > kMaxPayload) break;
        partBytes += bytes;
        keys.emplace_back(it, complete);
      }
    }
    // For example, with a total of 10, 6 keys sent earlier and 4 taken now, the object is done.
    // With only 3 taken now, the next frame's part starts at firstKey 9.
    const bool objectDone = !object || cursor.sentKeys + keys.size() == total;
    if (keys.empty() && !objectDone) break;  // the next key starts the next frame
    w.I32(cursor.ids[cursor.next]);
    w.U32(total);
    // This part's firstKey is the number of the object's keys sent in earlier frames.
    w.U32(cursor.sentKeys);
    w.U32(static_cast<uint32_t>(keys.size()));
    for (const auto& k : keys) WriteKey(w, k.first->first, k.first->second, k.second);
    used += partBytes;
    ++parts;
    if (objectDone) {
      ++cursor.next;
      cursor.started = false;
    } else {
      cursor.sentKeys += static_cast<uint32_t>(keys.size());
      cursor.key = std::next(keys.back().first);
      break;  // this frame is full
    }
  }
  // The frame that finishes the last object is itself marked last, so no empty frame follows it.
  const bool last = cursor.next >= cursor.ids.size();
  out[lastAt] = last ? 1 : 0;
  for (int i = 0; i < 4; ++i) out[countAt + i] = static_cast<uint8_t>(parts >> (8 * i));
  return last;
}

Result DecodeObjectsFrame(const uint8_t* p, size_t n, ObjectsFrame& r) {
  wire::Reader rd(p, n);
  r.parts.clear();
  // last starts true so that a reply with an error status counts as the end of the stream.
  r.last = true;
  uint8_t last = 1;
  uint32_t count = 0;
  if (!(wire::ReadStatus(rd, r.status) && r.status == kStatusOk && rd.U8(last) && rd.U32(count)))
    return rd.Finish();
  // Each part needs its 16-byte head, so a part count that the bytes left cannot hold is refused
  // before the resize.
  if (last > 1 || static_cast<uint64_t>(count) * kPartHeadBytes > rd.Left()) {
    rd.Fail(kMalformed);
    return rd.Finish();
  }
  r.last = last == 1;
  r.parts.resize(count);
  for (ObjectPart& part : r.parts) {
    uint32_t keys = 0;
    if (!(rd.I32(part.objectId) && rd.U32(part.totalKeys) && rd.U32(part.firstKey) && rd.U32(keys))) break;
    // firstKey plus the key count, added in 64 bits, may not pass the part's total, and each key
    // needs at least 14 bytes.
    if (static_cast<uint64_t>(part.firstKey) + keys > part.totalKeys ||
        static_cast<uint64_t>(keys) * kMinKeyBytes > rd.Left()) {
      rd.Fail(kMalformed);
      break;
    }
    part.keys.reserve(keys);
    bool ok = true;
    for (uint32_t k = 0; k < keys; ++k) {
      std::string key;
      KeyEntry entry;
      if (!ReadKey(rd, key, entry)) {
        ok = false;
        break;
      }
      part.keys.emplace_back(std::move(key), std::move(entry));
    }
    if (!ok) break;
  }
  return rd.Finish();
}

void EncodeObjectsStatusFrame(uint32_t seq, int32_t status, std::vector<uint8_t>& out) {
  wire::Frame f(out, kOpObjects | kReplyBit, seq);
  wire::Writer w = f.w();
  w.I32(status);
  // An Ok status is followed by last 1 and zero parts, giving an empty final frame that the
  // decoder accepts.
  if (status == kStatusOk) {
    w.U8(1);
    w.U32(0);
  }
}

}  // namespace emuproto

#pragma once
// One ticket object as the emulated server holds it, and as the ComGUI stand-in keeps a copy of it
// after fetching it whole: keys holding one value or a list, and the rule by which a read is
// answered from them. Server and library answer from the same code, so a read served from the
// library's copy gives exactly what the server would have sent.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "EmuProtocol.h"

namespace emuproto {

enum class ValueKind { kInt, kDouble, kText };

struct StoredValue {
  int32_t i = 0;
  double d = 0.0;
  std::string text;
};

struct KeyEntry {
  ValueKind kind = ValueKind::kInt;
  int32_t count = 0;                       // what a count read reports; may exceed the values held
  std::map<int32_t, StoredValue> values;   // index -> value; gaps are values never delivered
  // False in a fetched copy whose values did not fit one frame: its reads go to the server.
  bool complete = true;
};

struct TicketObject {
  std::unordered_map<std::string, KeyEntry> keys;
  // Every proper prefix of a key path, for presence tests. A fetched copy builds it only when a
  // presence test first needs it (DeferFolders), since most copies are never asked.
  mutable std::set<std::string> folders;

  void AddFolders(const std::string& key) const;
  void DeferFolders() { foldersDeferred_ = true; }
  // One value as a ticket read asks for it; false when it is not delivered. With `text` given, a
  // text value is not copied into out: *text points at the object's own copy.
  bool Read(const std::string& key, int32_t valueType, int32_t index, Value& out,
            const std::string** text = nullptr) const;

 private:
  mutable bool foldersDeferred_ = false;
};

// Whole-object fetch (opcode kOpObject): the request names the object and the first key wanted;
// the reply holds as many keys as fit one frame, and the total, so that a large object arrives in
// a few frames. A key whose values alone would not fit a frame comes without them (complete 0).
struct ObjectRequest {
  int32_t objectType = 0;
  int32_t objectId = 0;
  uint32_t firstKey = 0;
};

struct ObjectReply {
  int32_t status = 0;
  uint32_t totalKeys = 0;
  std::vector<std::pair<std::string, KeyEntry>> keys;
};

void EncodeObjectRequest(uint32_t seq, const ObjectRequest& r, std::vector<uint8_t>& out);
Result DecodeObjectRequest(const uint8_t* p, size_t n, ObjectRequest& r);
// Keys of object (null: no such object) in its own order from firstKey on, as many as fit.
void EncodeObjectReply(uint32_t seq, const TicketObject* object, uint32_t firstKey, std::vector<uint8_t>& out);
Result DecodeObjectReply(const uint8_t* p, size_t n, ObjectReply& r);

// Several objects in one request (opcode kOpObjects): the request names a type and up to
// kMaxObjectsPerRequest ids; the reply is a stream of frames with the request's sequence, the last
// one marked, each holding as many parts as fit. A part carries keys of one object from firstKey
// on; an object too large for the rest of a frame goes on in the next frame's first part. Objects
// come in the order asked, each whole before the next; one the server does not hold is a part with
// no keys (total 0).
// With `all`, the request names no ids and asks for every object of the type, in the order the ids
// are enumerated (at most kMaxEnumIds): the ids arrive with the objects.
constexpr uint32_t kAllObjects = 0xFFFFFFFFu;
struct ObjectsRequest {
  int32_t objectType = 0;
  bool all = false;
  std::vector<int32_t> ids;
};

struct ObjectPart {
  int32_t objectId = 0;
  uint32_t totalKeys = 0;
  uint32_t firstKey = 0;
  std::vector<std::pair<std::string, KeyEntry>> keys;
};

struct ObjectsFrame {
  int32_t status = 0;
  bool last = true;  // a frame with another status is always the last
  std::vector<ObjectPart> parts;
};

// Where the server is in a multi-object reply: the objects asked for (null where it holds none)
// and the next key to send.
struct ObjectsCursor {
  std::vector<int32_t> ids;
  std::vector<const TicketObject*> objects;
  size_t next = 0;
  bool started = false;  // whether `key` points into objects[next]
  uint32_t sentKeys = 0;
  std::unordered_map<std::string, KeyEntry>::const_iterator key;
};

void EncodeObjectsRequest(uint32_t seq, const ObjectsRequest& r, std::vector<uint8_t>& out);
Result DecodeObjectsRequest(const uint8_t* p, size_t n, ObjectsRequest& r);
// Appends the next frame of the reply (at most kMaxPayload bytes); true when it is the last.
bool EncodeObjectsFrame(uint32_t seq, ObjectsCursor& cursor, std::vector<uint8_t>& out);
// A reply of one frame with a status other than kStatusOk (or an empty one with it).
void EncodeObjectsStatusFrame(uint32_t seq, int32_t status, std::vector<uint8_t>& out);
Result DecodeObjectsFrame(const uint8_t* p, size_t n, ObjectsFrame& r);

}  // namespace emuproto

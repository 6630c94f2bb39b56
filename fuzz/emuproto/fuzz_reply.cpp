// The library's side: reply payloads from a server that may send anything.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "EmuProtocol.h"
#include "FolderMessages.h"
#include "TicketObject.h"

using namespace emuproto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte is the selector, and the payload starts after it, so an empty input has nothing
  // to decode.
  if (size < 1) return 0;
  const uint8_t selector = data[0];
  const uint8_t* p = data + 1;
  const size_t n = size - 1;
  // Remainders 7 fall to the default branch, as do all values outside 0 to 9.
  switch (selector % 10) {
    case 0: {
      LoginReply r;
      if (DecodeLoginReply(p, n, r) == kOk) {
        std::vector<uint8_t> again;
        EncodeLoginReply(1, r, again);
        // The encoded payload must equal the input byte for byte. The decoder therefore has to
        // refuse any input it would not write itself, such as trailing bytes or non-canonical
        // fields.
        if (again.size() != n + kHeaderSize || std::memcmp(again.data() + kHeaderSize, p, n) != 0) std::abort();
      }
      break;
    }
    case 1: {
      static const int32_t kTypes[] = {kPresence, kInt, kDouble, kText, kCount, 9};
      ReadReply r;
      // The value type comes from the selector's higher part. For example, selectors 1, 11, 21, 31
      // and 51 give indexes 0, 1, 3, 5 and 2, so every entry, including the unlisted type 9, is
      // reached.
      if (DecodeReadReply(p, n, kTypes[(selector / 6) % 6], r) == kOk && r.value.text.size() > kMaxTextBytes)
        std::abort();
      break;
    }
    case 2: {
      BatchReply r;
      if (DecodeBatchReply(p, n, r) == kOk) {
        // Items and their value types are parallel arrays and must have the same length.
        if (r.items.size() != r.valueTypes.size() || r.items.size() > kMaxBatchRecords) std::abort();
        std::vector<uint8_t> again;
        EncodeBatchReply(1, r, again);
        BatchReply back;
        // Only a successful decode is required here, not identical bytes.
        if (DecodeBatchReply(again.data() + kHeaderSize, again.size() - kHeaderSize, back) != kOk) std::abort();
      }
      break;
    }
    case 3: {
      EnumerateReply r;
      if (DecodeEnumerateReply(p, n, r) == kOk && r.ids.size() > kMaxEnumIds) std::abort();
      break;
    }
    case 4: {
      StatusReply r;
      DecodeStatusReply(p, n, r);
      break;
    }
    case 5: {
      // A decoded object, encoded again and decoded, holds the same keys; reads on it never fail hard.
      ObjectReply r;
      if (DecodeObjectReply(p, n, r) == kOk) {
        if (r.keys.size() > r.totalKeys) std::abort();
        TicketObject object;
        for (auto& key : r.keys) {
          object.AddFolders(key.first);
          // The object is indexed by key, so repeated keys in the reply keep one entry. That is
          // why the second decode is compared with object.keys rather than r.keys.
          object.keys[key.first] = key.second;
        }
        std::vector<uint8_t> again;
        EncodeObjectReply(1, &object, 0, again);
        ObjectReply back;
        if (DecodeObjectReply(again.data() + kHeaderSize, again.size() - kHeaderSize, back) != kOk ||
            back.keys.size() != object.keys.size())
          std::abort();
        Value v;
        for (const auto& key : r.keys) {
          for (int32_t type : {kPresence, kInt, kDouble, kText, kCount}) object.Read(key.first, type, 0, v);
        }
      }
      break;
    }
    case 6: {
      // A multi-object frame: every part within its object's keys; the objects, encoded again as the
      // server streams them, decode to as many keys.
      ObjectsFrame r;
      if (DecodeObjectsFrame(p, n, r) == kOk) {
        std::vector<TicketObject> objects;
        ObjectsCursor cursor;
        for (const ObjectPart& part : r.parts) {
          // The sum is taken in 64 bits so that a huge first key cannot wrap around and pass the
          // check.
          if (static_cast<uint64_t>(part.firstKey) + part.keys.size() > part.totalKeys) std::abort();
          objects.emplace_back();
          for (const auto& key : part.keys) objects.back().keys[key.first] = key.second;
        }
        // Pointers into the vector are taken only after every emplace_back, because a later
        // reallocation would leave them dangling.
        for (size_t i = 0; i < objects.size(); ++i) {
          cursor.ids.push_back(r.parts[i].objectId);
          cursor.objects.push_back(&objects[i]);
        }
        size_t keys = 0;
        // The same cursor is handed to every call, and the loop stops when the encoder reports the
        // last frame. Each decoded frame must carry the same last flag.
        for (bool last = false; !last;) {
          std::vector<uint8_t> again;
          last = EncodeObjectsFrame(1, cursor, again);
          ObjectsFrame back;
          if (DecodeObjectsFrame(again.data() + kHeaderSize, again.size() - kHeaderSize, back) != kOk ||
              back.last != last)
            std::abort();
          for (const ObjectPart& part : back.parts) keys += part.keys.size();
        }
        size_t expected = 0;
        for (const TicketObject& o : objects) expected += o.keys.size();
        // Every key of every object has to come back exactly once across all frames.
        if (keys != expected) std::abort();
      }
      break;
    }
    case 8: {
      ListReply r;
      if (DecodeListReply(p, n, r) == kOk && r.status == kStatusOk) {
        if (r.total > kMaxListEntries || r.entries.size() > r.total) std::abort();
        for (const ListEntry& e : r.entries) {
          if (e.name.empty() || e.name.size() > 255 || e.name.find('/') != std::string::npos || e.kind > kEntryFolder)
            std::abort();
        }
        std::vector<uint8_t> again;
        size_t written = 0;
        EncodeListReply(1, r, written, again);
        ListReply back;
        // The encoder reports how many entries it wrote, and it must have written every one.
        if (written != r.entries.size() ||
            DecodeListReply(again.data() + kHeaderSize, again.size() - kHeaderSize, back) != kOk ||
            back.entries.size() != r.entries.size())
          std::abort();
      }
      break;
    }
    case 9: {
      ReadFilesReply r;
      if (DecodeReadFilesReply(p, n, r) == kOk && r.status == kStatusOk) {
        if (r.files.empty() || r.files.size() > kMaxReadPaths) std::abort();
        uint64_t total = 0;
        for (const ReadFile& f : r.files) total += f.bytes.size();
        if (total > kMaxReadTotalBytes) std::abort();
        std::vector<uint8_t> again;
        EncodeReadFilesReply(1, r, again);
        // Like the login reply, a successful decode must re-encode to the exact input bytes.
        if (again.size() != n + kHeaderSize || std::memcmp(again.data() + kHeaderSize, p, n) != 0) std::abort();
      }
      break;
    }
    default: {
      FrameHeader h;
      // The header decode's result is ignored; any input only has to be decoded without crashing.
      DecodeHeader(p, n, h);
      break;
    }
  }
  return 0;
}

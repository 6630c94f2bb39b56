#pragma once
// The reads of one ComGUI stand-in session: the container's read, batch read and enumerate entries,
// answered from copies of the server's objects.
//
// The server's ticket does not change while it runs, so objects are fetched whole and every read
// is answered from the copy, by the same rule the server applies (TicketObject). The first touch of
// a type read whole at start-up (0, 5 and 7), an enumeration or a read, fetches every object of that
// type with their ids in one round trip: one multi-object request, its reply streamed over as many
// frames as its bytes need. Other types (jobs, which a server may hold by the thousand) come one
// object at a time, and their enumeration brings the ids alone. Once the ids of a type are known, an
// id not among them is answered "not delivered" without the server, and an object dropped since is
// fetched alone. A server that does not know the multi-object
// fetch gets the whole-object fetch (opcode 8) per object; one that knows neither, and keys too
// large for a frame, are read value by value, and those answers (delivered or not) are kept too.
// Texts handed out point into the copies and stay valid at least until the next read on the
// session's container (copies are dropped only at the start of a call, once past their limit).
// TRELLIS_COMGUI_NO_CACHE=1 turns copies and caches off: every read is then one round trip.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ComGuiApi.h"
#include "EmuProtocol.h"
#include "Link.h"
#include "TicketObject.h"

namespace comgui {

class TicketReads {
 public:
  explicit TicketReads(Link& link);

  int32_t Read(int32_t type, int32_t id, const char* key, int32_t valueType, void* out, int32_t index);
  int32_t BatchRead(int32_t type, int32_t id, ComBatchRecord* records);
  int32_t Enumerate(ComEnumCallback callback, void* userData, int32_t type);

  // Requests sent behind the login: the server's own object (type 0, id 0), which every program
  // reads first, and a probe of whether the server knows the pipelined requests. Its replies are
  // taken as they come; nothing it learns is required.
  std::unique_ptr<Flight> LoginPrefetch();
  // Whether the server knows the multi-object fetch and the pipelined transfer (opcodes 9 to 11).
  bool Pipelining() const { return pipelining_; }
  void Clear();

  // Used by the fetch flights.
  // alone: an object fetched by itself, kept even past the limit (until the next call's trim).
  void Store(int32_t type, int32_t id, emuproto::TicketObject&& object, size_t bytes, bool alone);
  void StoreIds(int32_t type, const std::vector<int32_t>& ids);
  void NotePipelining(bool known) { pipelining_ = known; }

 private:
  struct Cached {
    bool found = false;
    emuproto::Value value;
  };
  using ObjectKey = std::pair<int32_t, int32_t>;

  static std::string CacheKey(int32_t type, int32_t id, const std::string& key, int32_t valueType, int32_t index);
  void Trim();
  bool Deliver(const Cached& c, int32_t valueType, void* out);
  int32_t ReadOne(int32_t type, int32_t id, const std::string& key, int32_t valueType, void* out, int32_t index);
  // The whole object, fetched on first use; null when it cannot be had (result then says why, and
  // nothing is kept, so that a later call tries again) or when the server reads value by value.
  const emuproto::TicketObject* Object(int32_t type, int32_t id, int& result);
  int FetchObjects(int32_t type, const std::vector<int32_t>& ids);
  // Every object of the type and their ids, in one round trip.
  int FetchType(int32_t type);
  int FetchObjectPaged(int32_t type, int32_t id);
  int FetchObjectIds(int32_t type, std::vector<int32_t>& ids);
  // Answers one read from the object copy: 1 delivered, 0 not, -1 when the key must be read alone.
  static int AnswerFromObject(const emuproto::TicketObject& object, const std::string& key, int32_t valueType,
                              void* out, int32_t index);

  Link& link_;
  bool cacheEnabled_ = true;
  bool objectFetch_ = true;  // false once the server turned the whole-object fetch down
  bool pipelining_ = false;  // learnt at login
  std::unordered_map<std::string, Cached> cache_;
  std::map<ObjectKey, emuproto::TicketObject> objects_;
  size_t objectBytes_ = 0;
  std::map<int32_t, std::vector<int32_t>> objectIds_;
};

}  // namespace comgui

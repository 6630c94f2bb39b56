#pragma once
// One logged-in session of the ComGUI stand-in: a TCP connection to the emulator, the credentials
// to log in again when the server dropped an idle connection, and a cache of answered reads.
//
// A session whose server let a call time out is marked unresponsive: for kUnresponsiveBackoffMs its
// calls fail at once with kErrTimeout, without touching the network; then one call may try again
// (reconnecting and logging in when needed), and an answer clears the mark.
//
// The server's ticket does not change while it runs, so the first read of an object fetches all
// that the object holds in one exchange (a few for a very large object) and every later read of it
// is answered from that copy, by the same rule the server applies. A server that does not know the
// whole-object fetch, and keys too large for one frame, are read value by value instead, and those
// answers (delivered or not) are kept too. Texts handed out point into the copies and stay valid at
// least until the next read on the session's container (copies are only dropped at the start of a
// call, when they have grown past their limit).
//
// Waiting is bounded per session, not only per call: answers that each took kSlowAnswerMs or more
// add up, and a session that has waited kCallBudgetMs on them within kUnresponsiveBackoffMs is
// marked unresponsive like one that timed out.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "ComGuiApi.h"
#include "EmuProtocol.h"
#include "NetIo.h"
#include "TicketObject.h"

namespace comgui {

struct LoginData {
  std::string host;
  int port = 0;
  std::string user;
  std::string password;
  int32_t requestNumber = 0;
  int32_t option = 0;
};

class ClientSession {
 public:
  ClientSession(int32_t handle, const LoginData& login);
  ~ClientSession();
  ClientSession(const ClientSession&) = delete;
  ClientSession& operator=(const ClientSession&) = delete;

  // Connects and logs in; 0 or a Code.
  int Open(const Deadline& deadline);

  int32_t Handle() const { return handle_; }
  bool IsOpen() const { return open_; }
  // False when the server's login reply said that this login is served no ticket.
  bool HasTicketContainer() const { return ticketContainer_; }
  ComClientContainer* Container() { return &container_; }

  // Container entries.
  int32_t Read(int32_t type, int32_t id, const char* key, int32_t valueType, void* out, int32_t index);
  int32_t BatchRead(int32_t type, int32_t id, ComBatchRecord* records);
  int32_t Enumerate(ComEnumCallback callback, void* userData, int32_t type);

  // Table entries.
  int32_t Upload(const char* localPath, const char* serverPath);
  int32_t Logout();

  std::mutex& Mutex() { return mutex_; }

 private:
  struct Cached {
    bool found = false;
    emuproto::Value value;
  };
  using ObjectKey = std::pair<int32_t, int32_t>;

  int Connect(const Deadline& deadline);
  void Disconnect();
  // One request and its reply, logging in again once when an idle connection had been dropped.
  int Exchange(uint8_t opcode, const std::vector<uint8_t>& payloadFrame, std::vector<uint8_t>& reply,
               const Deadline& deadline, bool mayRetry);
  int RoundTrip(uint8_t opcode, uint32_t seq, const std::vector<uint8_t>& frame, std::vector<uint8_t>& reply,
                const Deadline& deadline);
  uint32_t NextSeq() { return ++seq_; }
  bool InBackoff() const;
  // Records how a call that reached for the network ended.
  void NoteOutcome(int result);
  static std::string CacheKey(int32_t type, int32_t id, const std::string& key, int32_t valueType, int32_t index);
  void TrimCache();
  bool Deliver(const Cached& c, int32_t valueType, void* out);
  // One value read through the server's read request (and the per-value cache).
  int32_t ReadOne(int32_t type, int32_t id, const std::string& key, int32_t valueType, void* out, int32_t index);
  // The whole object, fetched on first use; null when it cannot be had (result then says why, and
  // nothing is kept, so that a later call tries again) or when the server reads value by value.
  const emuproto::TicketObject* Object(int32_t type, int32_t id, int& result);
  int FetchObject(int32_t type, int32_t id, emuproto::TicketObject& object, size_t& bytes);
  // Answers one read from the object copy: 1 delivered, 0 not, -1 when the key must be read alone.
  int FetchObjectIds(int32_t type, std::vector<int32_t>& ids);
  static int AnswerFromObject(const emuproto::TicketObject& object, const std::string& key, int32_t valueType,
                              void* out, int32_t index);

  std::mutex mutex_;
  int32_t handle_;
  LoginData login_;
  int fd_ = -1;
  bool open_ = false;
  bool ticketContainer_ = true;
  // Monotonic time in ms until which the server counts as unresponsive; 0 when it answers.
  int64_t unresponsiveUntilMs_ = 0;
  // Time waited on slow answers since slowWindowStartMs_.
  int64_t slowWindowStartMs_ = 0;
  int64_t slowWaitedMs_ = 0;
  uint32_t seq_ = 0;
  bool cacheEnabled_ = true;
  std::unordered_map<std::string, Cached> cache_;
  bool objectFetch_ = true;  // false once the server turned the whole-object fetch down
  std::map<ObjectKey, emuproto::TicketObject> objects_;
  size_t objectBytes_ = 0;
  std::map<int32_t, std::vector<int32_t>> objectIds_;
  ComClientContainer container_{};
};

}  // namespace comgui

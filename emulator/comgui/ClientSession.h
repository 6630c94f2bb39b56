#pragma once
// One logged-in session of the ComGUI stand-in: a TCP connection to the emulator, the credentials
// to log in again when the server dropped an idle connection, and a cache of answered reads.
//
// A session whose server let a call time out is marked unresponsive: for kUnresponsiveBackoffMs its
// calls fail at once with kErrTimeout, without touching the network; then one call may try again
// (reconnecting and logging in when needed), and an answer clears the mark.
//
// The server's ticket does not change while it runs, so every answer (delivered or not) is kept
// for the session; texts handed out point into the cache and stay valid at least until the next
// read on the session's container (the cache is only emptied at the start of a call, when it has
// grown past its limit).

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "ComGuiApi.h"
#include "EmuProtocol.h"
#include "NetIo.h"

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

  std::mutex mutex_;
  int32_t handle_;
  LoginData login_;
  int fd_ = -1;
  bool open_ = false;
  bool ticketContainer_ = true;
  // Monotonic time in ms until which the server counts as unresponsive; 0 when it answers.
  int64_t unresponsiveUntilMs_ = 0;
  uint32_t seq_ = 0;
  bool cacheEnabled_ = true;
  std::unordered_map<std::string, Cached> cache_;
  ComClientContainer container_{};
};

}  // namespace comgui

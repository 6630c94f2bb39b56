#pragma once
// One logged-in session of the ComGUI stand-in, put together from its concerns: the connection and
// its flights (Link), the ticket reads and their copies of the server's objects (TicketReads), and
// the uploads (Uploads). The entries of ComGui.cpp call it under its mutex.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ComGuiApi.h"
#include "Folders.h"
#include "Link.h"
#include "TicketReads.h"
#include "Uploads.h"

namespace comgui {

class ClientSession {
 public:
  ClientSession(int32_t handle, const LoginData& login);
  ClientSession(const ClientSession&) = delete;
  ClientSession& operator=(const ClientSession&) = delete;

  // Connects and logs in, the server's own object and the probe for pipelining behind the login;
  // 0 or a Code.
  int Open();

  int32_t Handle() const { return handle_; }
  bool IsOpen() const { return link_.IsOpen(); }
  // False when the server's login reply said that this login is served no ticket.
  bool HasTicketContainer() const { return link_.TicketContainer(); }
  ComClientContainer* Container() { return &container_; }

  // Container entries.
  int32_t Read(int32_t type, int32_t id, const char* key, int32_t valueType, void* out, int32_t index) {
    return reads_.Read(type, id, key, valueType, out, index);
  }
  int32_t BatchRead(int32_t type, int32_t id, ComBatchRecord* records) { return reads_.BatchRead(type, id, records); }
  int32_t Enumerate(ComEnumCallback callback, void* userData, int32_t type) {
    return reads_.Enumerate(callback, userData, type);
  }

  // Table entries.
  int32_t Upload(const std::vector<std::pair<std::string, std::string>>& files);
  void SetProgress(ComProgressFn callback, void* userData) { uploads_.SetProgress(callback, userData); }
  int32_t Logout();
  Folders& FolderCalls() { return folders_; }

  std::mutex& Mutex() { return mutex_; }

 private:
  std::mutex mutex_;
  int32_t handle_;
  Link link_;
  TicketReads reads_;
  Uploads uploads_;
  Folders folders_;
  ComClientContainer container_{};
};

}  // namespace comgui

/*
 * Builds a session from its parts: the Link shares the connection with the reads, the uploads and
 * the folder calls. Open logs in with the reads' prefetch, and uploads are checked for length and
 * then pipelined when the reads allow it.
 */
#include "ClientSession.h"

#include "ComGuiCodes.h"

namespace comgui {

ClientSession::ClientSession(int32_t handle, const LoginData& login)
    : handle_(handle), link_(login), reads_(link_), uploads_(link_), folders_(link_) {
  // The container's handle is the session itself, so container calls can find the session again.
  container_.handle = this;
}

int ClientSession::Open() {
  // The prefetch flight exists only for the duration of Open.
  std::unique_ptr<Flight> prefetch = reads_.LoginPrefetch();
  return link_.Open(prefetch.get());
}

int32_t ClientSession::Upload(const std::vector<std::pair<std::string, std::string>>& files) {
  if (!link_.IsOpen()) return kErrNoSession;
  for (const auto& f : files) {
    if (f.second.empty() || f.second.size() > emuproto::kMaxKeyBytes) return kErrArgument;
  }
  return uploads_.Send(files, reads_.Pipelining());
}

int32_t ClientSession::Logout() {
  if (!link_.IsOpen()) return kErrNoSession;
  link_.Close();
  reads_.Clear();
  return 0;
}

}  // namespace comgui

#pragma once
// The command's one server session: where the server is, the password it is given, and the login
// the main window performs (alive test, initialise, login on slot 0), logged as the window logs it.

#include <memory>
#include <string>

class CLogger;
class ComGUIManager;

namespace cli {

struct ServerAddress {
  std::string host;
  int port = 0;
  int serverType = 0;  // 0 Corvo Harbour, 1 KOV VQ
  // The window installs straight into the folder of a server on this computer.
  bool IsLocal() const { return host == "localhost" || host == "127.0.0.1"; }
};

// "HOST" or "HOST:PORT"; the kind's port when none is given. false with `error` for a bad text.
bool ParseServer(const std::string& text, const std::string& kind, ServerAddress& address, std::string& error);
// "harbour" (also "corvo") or "vq": 0 or 1; -1 for anything else.
int ServerTypeOfKind(const std::string& kind);

// The password from TRELLIS_PASSWORD (then wiped from the environment block and removed, so that
// neither /proc/PID/environ nor a child shows it), else from a prompt on the terminal with echo off.
// false when neither is available.
bool ReadPassword(std::string& password, std::string& error);

class Connection {
 public:
  explicit Connection(CLogger* logger);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Logs in; an exit status (kExitOk or kExitConnection) and a one-line `error`. The password is
  // wiped from `password` afterwards.
  int Open(const ServerAddress& address, const std::string& user, std::string& password, std::string& error);
  ComGUIManager* Manager() { return m_manager.get(); }

 private:
  CLogger* m_logger;
  std::unique_ptr<ComGUIManager> m_manager;
  bool m_loggedIn = false;
};

}  // namespace cli

/*
 * Turns --kind and --server into a server address, gets the password from the environment or a
 * hidden prompt, and opens the session. Open checks the library, then calls IsAlive, Initialize
 * and Login, then IsLoggedIn, stopping at the first failure with kExitConnection, a one-line
 * message and a log line. Connection owns the ComGUIManager and logs out in its destructor only
 * after a successful Open. Each copy of the password is wiped or cleared as soon as it is no
 * longer needed.
 */
#include "Connection.h"

#include "CLogger.h"
#include "ComGUIManager.h"
#include "Options.h"
#include "platform.h"

#include <cstddef>
#include <cstdlib>

namespace cli {

namespace {

const char kPasswordVariable[] = "TRELLIS_PASSWORD";
// Upper bound passed to the hidden prompt for the password's length.
constexpr size_t kMaxPasswordLength = 4096;

// clear alone leaves the bytes in the string's storage, so they are overwritten first through
// platform::WipeMemory.
void Wipe(std::string& text) {
  if (!text.empty()) platform::WipeMemory(&text[0], text.size());
  text.clear();
}

}  // namespace

int ServerTypeOfKind(const std::string& kind) {
  // No --kind means harbour.
  if (kind.empty() || kind == "harbour" || kind == "corvo") return 0;
  if (kind == "vq") return 1;
  return -1;
}

bool ParseServer(const std::string& text, const std::string& kind, ServerAddress& address, std::string& error) {
  address.serverType = ServerTypeOfKind(kind);
  if (address.serverType < 0) {
    error = "--kind must be harbour or vq, not '" + kind + "'";
    return false;
  }
  address.port = address.serverType == 1 ? ComGUIManager::kDefaultPortKov : ComGUIManager::kDefaultPortHarbour;
  address.host = text;
  // Splits at the last colon: "host:8080" gives host "host" and port 8080. "host:" fails because
  // the port text is empty.
  const size_t colon = text.rfind(':');
  if (colon != std::string::npos) {
    const std::string port = text.substr(colon + 1);
    char* end = nullptr;
    const long n = std::strtol(port.c_str(), &end, 10);
    // "80x" fails the end test; "0" and "70000" fail the range.
    if (port.empty() || *end != '\0' || n < 1 || n > 65535) {
      error = "--server: '" + port + "' is not a port (1 to 65535)";
      return false;
    }
    address.port = static_cast<int>(n);
    address.host = text.substr(0, colon);
  }
  // The login record holds at most 127 bytes of host.
  if (address.host.empty() || address.host.size() > 127) {
    error = "--server needs a host name or address of 1 to 127 characters";
    return false;
  }
  return true;
}

bool ReadPassword(std::string& password, std::string& error) {
  // The environment wins, and the terminal is asked only when the variable is not taken.
  if (platform::TakeSecretFromEnvironment(kPasswordVariable, password)) return true;
  switch (platform::ReadHiddenLine("Password: ", kMaxPasswordLength, password)) {
    case platform::kHiddenLineRead: return true;
    case platform::kHiddenLineNoTerminal:
      error = "no password: set TRELLIS_PASSWORD, or run on a terminal to be asked";
      return false;
    default:
      error = "no password: the terminal cannot hide it; set TRELLIS_PASSWORD";
      return false;
  }
}

Connection::Connection(CLogger* logger) : m_logger(logger) {}

Connection::~Connection() {
  // A failed or never-called Open leaves m_loggedIn false, so no logout is sent.
  if (m_manager && m_loggedIn) m_manager->Logout(0);
}

int Connection::Open(const ServerAddress& address, const std::string& user, std::string& password,
                     std::string& error) {
  m_manager = std::make_unique<ComGUIManager>(m_logger);
  const wxString host = wxString::FromUTF8(address.host);
  const wxString userText = wxString::FromUTF8(user);
  // From here on only passwordText holds the password; Fail or the step after Login clears it.
  wxString passwordText = wxString::FromUTF8(password);
  Wipe(password);
  // Logs the failing step with its code, builds the caller's message, clears the password and
  // yields the connection exit status.
  auto Fail = [&](const char* step, int code, const std::string& what) {
    if (m_logger) {
      m_logger->Log(wxString::Format(wxS("TrellisCli::LoginToServer(): m_pComGUIManager->%s() returned error %d"),
                                     wxString::FromAscii(step), code));
    }
    error = what + " (error " + std::to_string(code) + ")";
    passwordText.clear();
    return kExitConnection;
  };
  // Both the library check and hSTicketInstance must pass before any call reaches the server.
  if (!m_manager->IsLibraryLoaded() || !hSTicketInstance) {
    error = "the server library is not usable: " + m_manager->GetLibraryError();
    if (m_logger) {
      m_logger->Log(wxS("TrellisCli::LoginToServer(): ") + wxString::FromUTF8(m_manager->GetLibraryError()));
    }
    return kExitConnection;
  }
  const std::string where = address.host + ":" + std::to_string(address.port);
  int result = m_manager->IsAlive(host, address.port, 0);
  if (result != 0) return Fail("IsAlive", result, "no server answers at " + where);
  result = m_manager->Initialize(address.serverType, userText, passwordText, host, address.port, 0);
  if (result != 0) return Fail("Initialize", result, "the server at " + where + " refused the session");
  result = m_manager->Login(address.serverType, userText, passwordText, host, address.port, 0, 0);
  // Cleared whatever Login returned, since no later step needs it.
  passwordText.clear();
  if (result != 0) return Fail("Login", result, "login as '" + user + "' at " + where + " refused");
  // A zero result from Login is not enough; without ticket access the command could read nothing.
  if (!m_manager->IsLoggedIn()) {
    error = "login at " + where + " gave no ticket access";
    return kExitConnection;
  }
  // Only now will the destructor send the logout.
  m_loggedIn = true;
  return kExitOk;
}

}  // namespace cli

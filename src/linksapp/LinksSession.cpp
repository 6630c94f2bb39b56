/*
 * Finds the server to use, either from the connections file or from a name the user types, and
 * opens a session on it. Open loads the link library once and logs in through the manager. It then
 * stacks a ticket reader, a cache, a capability model, a local or remote link folder and a lister,
 * each built on the one before. Close takes them down in the reverse order before it logs out.
 * List rebuilds the cache, the model and the lister on every call. Remove and LocalFile answer
 * only while a lister or folder exists.
 */
#include "LinksSession.h"

#include "CachedTicketReader.h"
#include "CapabilityModel.h"
#include "ComGUIManager.h"
#include "ConnectionsFile.h"
#include "ControlChars.h"
#include "LinkFolder.h"
#include "LinkList.h"
#include "OrvInterface.h"
#include "OrvLibrary.h"
#include "RemoteLinkFolder.h"
#include "TicketReader.h"
#include "platform.h"

LinksServer CurrentServer(const wxString& preferencesFolder) {
  LinksServer server;
  ConnectionsFile file(preferencesFolder);
  wxString user, password, host;
  int port = 0;
  // Only a missing file leaves the LinksServer defaults in place; any other load result still goes
  // on to use what was read.
  if (file.LoadLoginSettings(user, password, host, port) == ConnectionsFile::kErrorNoFile) return server;
  server.serverType = file.IsServerVq() ? 1 : 0;
  // The port follows the server type and is replaced only by a stored port in 1 to 65535, so a
  // stored 0 or 70000 keeps the type's default.
  server.port = server.serverType == 1 ? ConnectionsFile::kPortVq : ConnectionsFile::kPortHarbour;
  if (port > 0 && port < 65536) server.port = port;
  if (!host.empty()) server.host = host;
  if (!user.empty()) server.user = user;
  // Unlike host and user, the stored password is taken even when empty, so an empty stored
  // password replaces the default one.
  server.password = password;
  return server;
}

bool NameServer(const wxString& text, LinksServer& server) {
  wxString host = text;
  host.Trim(true).Trim(false);
  // The type's default port is kept when the text has no colon.
  long port = server.serverType == 1 ? ConnectionsFile::kPortVq : ConnectionsFile::kPortHarbour;
  // The last colon is searched from the end: "printhost:50300" gives host "printhost" and port
  // 50300, while "printhost:" fails because an empty text does not parse as a number.
  const int colon = host.Find(wxUniChar(':'), true);
  if (colon != wxNOT_FOUND) {
    if (!host.Mid(colon + 1).ToLong(&port) || port < 1 || port > 65535) return false;
    host = host.Left(colon);
  }
  // Spaces, slashes and control characters would not form a host name, so the whole text is
  // refused and `server` is left untouched.
  if (host.empty() || host.find_first_of(wxS(" /")) != wxString::npos ||
      text::HasControlCharacters(std::string(host.utf8_str()))) {
    return false;
  }
  if (host != server.host) {
    // A password belongs to the server it was given for; the local server's default login serves.
    const LinksServer fresh;
    server.user = fresh.user;
    server.password = fresh.password;
  }
  server.host = host;
  server.port = static_cast<int>(port);
  return true;
}

wxString PreferencesFolder() {
  const wxString separator{wxUniChar(platform::PathSeparator())};
  wxString base = wxString::FromUTF8(platform::UserConfigFolder());
  if (base.empty()) base = wxString::FromUTF8(platform::CommonDataFolder());
  // Every part is joined with the platform separator and the result ends in one, as
  // CurrentServer's folder argument requires.
  return base + separator + wxS("KOV") + separator + wxS("Preferences") + separator;
}

LinksSession::LinksSession(const wxString& programFolder) : m_programFolder(programFolder) {}

LinksSession::~LinksSession() { Close(); }

// Objects go from the last built to the first, since each one refers to the one beneath it. Logout
// happens only after a successful Login. The library stays loaded for the next Open.
void LinksSession::Close() {
  m_lister.reset();
  m_folder.reset();
  m_model.reset();
  m_cache.reset();
  m_session.reset();
  if (m_manager && m_loggedIn) m_manager->Logout(0);
  m_loggedIn = false;
  m_manager.reset();
}

int LinksSession::Open(const LinksServer& server) {
  Close();
  // The library is loaded once per session object and reused by every later Open.
  if (!m_library) {
    m_library = std::make_unique<OrvLibrary>();
    m_library->Load(std::string((m_programFolder + wxS(ORV_LIBRARY_NAME)).fn_str()));
  }
  if (!m_library->HasReader()) return kNoReader;
  m_manager = std::make_unique<ComGUIManager>(nullptr, std::string(m_programFolder.utf8_str()), false);
  // Each step runs only when the one before returned 0. A nonzero code is returned as it stands,
  // and the manager is dropped without a logout because m_loggedIn is still false.
  int result = m_manager->IsAlive(server.host, server.port, 0);
  if (result == 0) {
    result = m_manager->Initialize(server.serverType, server.user, server.password, server.host, server.port, 0);
  }
  if (result == 0) {
    result = m_manager->Login(server.serverType, server.user, server.password, server.host, server.port, 0, 0);
  }
  if (result != 0) {
    m_manager.reset();
    return result;
  }
  // From here the early returns leave the login in place but no lister, so IsOpen is false and the
  // next Close or the destructor logs out.
  m_loggedIn = true;
  m_session = std::make_unique<capability::SessionTicketReader>(m_manager.get());
  m_cache = std::make_unique<capability::CachedTicketReader>(*m_session);
  m_model = std::make_unique<capability::CapabilityModel>(*m_cache);
  // A server on this computer is read in its folder; one elsewhere through its library's folder
  // entries, in the folder a remote install writes to.
  if (server.IsLocal()) {
    const std::string root = links::LocalProfilesFolder(*m_model);
    if (root.empty()) return kNoFolder;
    m_folder = std::make_unique<links::LocalLinkFolder>(root);
  } else {
    if (!m_manager->CanListFolders()) return kCannotList;
    const std::string root = links::RemoteProfilesFolder(*m_model);
    if (root.empty()) return kNoFolder;
    m_folder = std::make_unique<links::RemoteLinkFolder>(*m_manager, root);
  }
  m_lister = std::make_unique<links::LinkLister>(*m_folder, *m_library, *m_model);
  return 0;
}

int LinksSession::List(std::vector<links::Link>& out) {
  out.clear();
  if (!m_lister) return kCannotList;
  // Each listing reads today's lists afresh.
  m_cache = std::make_unique<capability::CachedTicketReader>(*m_session);
  // The model is built on the new cache, and the lister on the new model, in that order.
  m_model = std::make_unique<capability::CapabilityModel>(*m_cache);
  m_lister = std::make_unique<links::LinkLister>(*m_folder, *m_library, *m_model);
  const int result = m_lister->List(out);
  // A missing link folder counts as success with an empty list.
  return result == links::kFolderMissing ? 0 : result;
}

int LinksSession::Remove(const links::Link& link) { return m_lister ? m_lister->Remove(link) : kCannotList; }

wxString LinksSession::LocalFile(const links::Link& link) const {
  if (!m_folder) return wxString();
  // The link's own file is preferred, and its profile is used only when the link has none.
  const std::string& file = link.orvPath.empty() ? link.iccPath : link.orvPath;
  const std::string path = file.empty() ? std::string() : m_folder->LocalPath(file);
  return path.empty() ? wxString() : wxString(path.c_str(), *wxConvFileName);
}

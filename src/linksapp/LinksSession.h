#pragma once
// The window's side of a server: where it is (the connections file's current connection, or a
// name the user gives), the login, and its links through the links model. No controls here.

#include <wx/string.h>

#include <memory>
#include <string>
#include <vector>

class ComGUIManager;
class OrvLibrary;

namespace capability {
class SessionTicketReader;
class CachedTicketReader;
class CapabilityModel;
}  // namespace capability

namespace links {
struct Link;
class LinkFolderSource;
class LinkLister;
}  // namespace links

struct LinksServer {
  wxString host = wxS("localhost");
  int port = 50205;
  int serverType = 0;  // 0 Corvo Harbour, 1 KOV VQ
  wxString user = wxS("admin");
  wxString password = wxS("qorbe");
  bool IsLocal() const { return host == wxS("localhost") || host == wxS("127.0.0.1"); }
};

// The server Trellis last logged into, from the connections file in `preferencesFolder` (ending in
// a separator); localhost with the default login when there is none.
LinksServer CurrentServer(const wxString& preferencesFolder);

// "HOST" or "HOST:PORT" over `server`, keeping its login for the same host only. False for a text
// that names no host or a port outside 1 to 65535.
bool NameServer(const wxString& text, LinksServer& server);

// The per-user preferences folder as Trellis uses it, with its trailing separator.
wxString PreferencesFolder();

class LinksSession {
 public:
  enum : int {
    kCannotList = -2101,    // a remote server whose library or server has no folder entries
    kNoReader = -34,        // the profile-link library is missing or cannot read links
    kNoFolder = -2106,      // the server names no paper-profile folder this computer can reach
  };

  // `programFolder` holds ComGUI.Dll and ORV.dll, with its trailing separator.
  explicit LinksSession(const wxString& programFolder);
  ~LinksSession();
  LinksSession(const LinksSession&) = delete;
  LinksSession& operator=(const LinksSession&) = delete;

  // Logs out of any earlier server and into this one; 0, one of the codes above or the session's.
  int Open(const LinksServer& server);
  bool IsOpen() const { return m_lister != nullptr; }
  // The links, sorted by name: 0 or a code of the links model.
  int List(std::vector<links::Link>& out);
  int Remove(const links::Link& link);
  // The link's file on this computer (its link, else its profile); empty when it has none.
  wxString LocalFile(const links::Link& link) const;

 private:
  void Close();

  wxString m_programFolder;
  std::unique_ptr<ComGUIManager> m_manager;
  std::unique_ptr<capability::SessionTicketReader> m_session;
  std::unique_ptr<capability::CachedTicketReader> m_cache;
  std::unique_ptr<capability::CapabilityModel> m_model;
  std::unique_ptr<OrvLibrary> m_library;
  std::unique_ptr<links::LinkFolderSource> m_folder;
  std::unique_ptr<links::LinkLister> m_lister;
  bool m_loggedIn = false;
};

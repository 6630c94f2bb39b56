#pragma once
// The per-user connections file "Trellis Connections.xml" in the preferences folder: the server kind,
// the current connection, the login and the remote servers used before, kept as a local ticket file.
// It holds the login password in plain text, so it is written with the mode 0600 and replaced as a
// whole, never in place.

#include <wx/string.h>

#include <vector>

#include "ConnectionEntry.h"

class TicketDocument;

extern const wxChar kServerTypeHarbour[];  // "Corvo Harbour"
extern const wxChar kServerTypeVq[];       // "KOV VQ"

// What the login dialog starts from.
struct StoredConnections {
  std::vector<ConnectionEntry> entries;  // the local entry first, then the remembered servers in order
  wxString currentAddress;
  wxString currentHostName;
  wxString serverType;  // "PrnData/Type", empty when absent
  wxString user;        // "Login/user", "admin" when absent
  wxString password;    // "Login/pass", "qorbe" when absent
  // The address that password belongs to: "PrnData/CrtConectionIP", "127.0.0.1" when absent. Any
  // other address must never be given it.
  wxString passwordAddress;
};

// One connection as the dialog records it on "Connect".
struct ConnectionChoice {
  wxString address;
  wxString hostName;
  wxString serverType;
  wxString user;
  wxString password;
};

class ConnectionsFile {
 public:
  enum : int { kErrorNoFolder = -1, kErrorNoFile = -2 };
  enum : int { kPortHarbour = 50205, kPortVq = 50005 };
  enum : int { kFileMode = 0600 };

  // The folder ends in a path separator, or is empty when no preferences folder could be named.
  explicit ConnectionsFile(const wxString& preferencesFolder);

  // The folder followed by "Trellis Connections.xml".
  wxString GetPath() const;

  // Writes the kind of the identity ("KOV VQ" for 1 and 3, else "Corvo Harbour") into "PrnData/Type".
  // 0, or kErrorNoFolder. A failed write is not reported.
  int SaveServerType(int identity) const;

  // The login of the last connection; on kErrorNoFile nothing is written. An empty folder gives
  // kErrorNoFolder but still reads the bare file name.
  int LoadLoginSettings(wxString& user, wxString& password, wxString& host, int& port) const;

  // The kind the session logs in with: true only for a stored "PrnData/Type" other than
  // "Corvo Harbour" and empty; false when the file does not load.
  bool IsServerVq() const;

  // The same two readings from a document in memory: what the dialog recorded when the file could
  // not be written.
  static void ReadLoginSettings(const TicketDocument& document, wxString& user, wxString& password,
                                wxString& host, int& port);
  static bool IsServerVq(const TicketDocument& document);

  // The dialog's document, kept from the start of its run to the recording.
  bool Load(TicketDocument& document) const;
  // Atomic replacement by a file of this user with the mode 0600, whatever mode and owner the old
  // file had.
  bool Save(TicketDocument& document) const;

  // The dialog's view of a loaded document.
  static void Read(const TicketDocument& document, StoredConnections& out);

  // "Connect": the single keys take the non-empty values, a new remote server is appended to the
  // lists at its own position (after the last address; shorter lists are filled up to it, an earlier
  // server's values never change), and the document is saved. False when the save failed. An empty password for another
  // server than the stored one clears the stored password: it belongs to that other server.
  bool Record(TicketDocument& document, const ConnectionChoice& choice) const;

  // 50205 for "Corvo Harbour" and empty, 50005 for any other label.
  static int PortForServerType(const wxString& label);
  static wxString ServerTypeForIdentity(int identity);

 private:
  wxString m_folder;
};

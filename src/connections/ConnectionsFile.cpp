/*
 * Reads and writes the per-user connections file through a TicketDocument: Load narrows the file's
 * permission bits before reading, Save writes with kFileMode, and the readers supply defaults for
 * absent keys. Remembered servers are three parallel lists below "Previous" (Ip, Host, Type)
 * matched by position, so ReadList keeps empty elements and PutAt pads short lists. Read turns a
 * loaded document into the dialog's entries with the local entry first; Record writes the chosen
 * connection into that same document and saves it.
 */
#include "ConnectionsFile.h"

#include <wx/arrstr.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <sys/stat.h>

#include "KovXmlNode.h"
#include "TicketDocument.h"

const wxChar kServerTypeHarbour[] = wxS("Corvo Harbour");
const wxChar kServerTypeVq[] = wxS("KOV VQ");

namespace {

const wxChar kFileName[] = wxS("Trellis Connections.xml");
const wxChar kLocalAddress[] = wxS("127.0.0.1");
const wxChar kLocalHostName[] = wxS("localhost");

ConnectionEntry LocalEntry() {
  ConnectionEntry entry;
  entry.address = kLocalAddress;
  entry.hostName = kLocalHostName;
  entry.stored = true;
  return entry;
}

// Every element of the name below "Previous", empty ones included: position i of each list is
// server i, so an empty host or type must keep its place (TicketDocument::GetArray skips it).
wxArrayString ReadList(const TicketDocument& document, const wxString& name) {
  wxArrayString out;
  const KovXmlNode* parent = document.Find(wxS("Previous"));
  // Without a "Previous" element the loop never runs and the list is empty.
  for (const KovXmlNode* child = parent ? parent->GetChildren() : nullptr; child; child = child->GetNext()) {
    if (child->GetType() != KovXmlNode::Element || child->GetName() != name) continue;
    // The text is the first child's content when the element has children, else the element's own
    // content.
    out.Add(child->GetChildren() ? child->GetChildren()->GetContent() : child->GetContent());
  }
  return out;
}

// Puts the value at the position, filling the positions before it with empty values.
void PutAt(wxArrayString& list, size_t position, const wxString& value) {
  while (list.size() < position) list.Add(wxString());
  // Example: a list of 2 items and position 4 gets empty items at 2 and 3, then the value at 4; a
  // position inside the list overwrites that item.
  if (list.size() == position) {
    list.Add(value);
  } else {
    list[position] = value;
  }
}

}  // namespace

int ConnectionEntry::GetPort() const { return ConnectionsFile::PortForServerType(serverTypeLabel); }

ConnectionsFile::ConnectionsFile(const wxString& preferencesFolder) : m_folder(preferencesFolder) {}

// The folder must end in a separator; an empty folder gives the bare file name, relative to the
// working directory.
wxString ConnectionsFile::GetPath() const { return m_folder + kFileName; }

int ConnectionsFile::PortForServerType(const wxString& label) {
  return (label.empty() || label == kServerTypeHarbour) ? kPortHarbour : kPortVq;
}

wxString ConnectionsFile::ServerTypeForIdentity(int identity) {
  // Identities 0 and 2, and any other number, give the Harbour label.
  return (identity == 1 || identity == 3) ? wxString(kServerTypeVq) : wxString(kServerTypeHarbour);
}

bool ConnectionsFile::Load(TicketDocument& document) const {
  const wxString path = GetPath();
  // The file holds a password: one that an earlier version, a copy or an editor left readable by
  // others is narrowed as soon as it is seen.
  struct stat st;
  const wxCharBuffer narrow = path.fn_str();
  // Only a regular file with mode bits outside 0600 is changed. Example: 0644 has 0044 outside, so
  // chmod sets 0644 & 0600 = 0600; a file at 0400 is left alone. chmod's result is not checked,
  // and loading goes ahead either way.
  if (narrow.data() && ::stat(narrow.data(), &st) == 0 && S_ISREG(st.st_mode) &&
      (st.st_mode & 07777 & ~static_cast<mode_t>(kFileMode)) != 0) {
    ::chmod(narrow.data(), st.st_mode & kFileMode);
  }
  return document.Load(path);
}

bool ConnectionsFile::Save(TicketDocument& document) const { return document.Save(GetPath(), kFileMode); }

int ConnectionsFile::SaveServerType(int identity) const {
  if (m_folder.empty()) return kErrorNoFolder;
  TicketDocument document;
  // Loading first keeps the file's other keys when it loads; the load's result is not checked.
  Load(document);
  document.SetString(wxS("PrnData/Type"), ServerTypeForIdentity(identity));
  Save(document);
  return 0;
}

int ConnectionsFile::LoadLoginSettings(wxString& user, wxString& password, wxString& host,
                                       int& port) const {
  // An empty folder is recorded as kErrorNoFolder but reading still goes ahead, so the caller can
  // get both settings and the error; a file that exists but does not load leaves the outputs
  // untouched.
  int result = m_folder.empty() ? kErrorNoFolder : 0;
  const wxString path = GetPath();
  if (!wxFileName::FileExists(path)) return kErrorNoFile;

  TicketDocument document;
  if (Load(document)) ReadLoginSettings(document, user, password, host, port);
  return result;
}

void ConnectionsFile::ReadLoginSettings(const TicketDocument& document, wxString& user, wxString& password,
                                        wxString& host, int& port) {
  // Each absent key takes a default: the user "admin", a built-in password, the host "localhost"
  // and the kind "Corvo Harbour", which gives the port 50205.
  document.GetString(wxS("Login/user"), user, wxS("admin"));
  document.GetString(wxS("Login/pass"), password, wxS("qorbe"));
  document.GetString(wxS("PrnData/CrtConectionIP"), host, wxS("localhost"));
  wxString type;
  document.GetString(wxS("PrnData/Type"), type, kServerTypeHarbour);
  port = PortForServerType(type);
}

bool ConnectionsFile::IsServerVq() const {
  TicketDocument document;
  if (!Load(document)) return false;
  return IsServerVq(document);
}

bool ConnectionsFile::IsServerVq(const TicketDocument& document) {
  wxString type;
  document.GetString(wxS("PrnData/Type"), type, kServerTypeHarbour);
  // An empty label counts as Harbour, as in PortForServerType.
  return !type.empty() && type != kServerTypeHarbour;
}

void ConnectionsFile::Read(const TicketDocument& document, StoredConnections& out) {
  // The output is reset first, so nothing from an earlier call remains.
  out = StoredConnections();
  const wxArrayString ips = ReadList(document, wxS("Ip"));
  const wxArrayString hosts = ReadList(document, wxS("Host"));
  const wxArrayString types = ReadList(document, wxS("Type"));

  // The local entry always comes first, before any remembered server.
  out.entries.push_back(LocalEntry());
  // With no remembered addresses the current connection is the local one, whatever the file's
  // current keys say.
  if (ips.IsEmpty()) {
    out.currentAddress = kLocalAddress;
    out.currentHostName = kLocalHostName;
  } else {
    for (size_t i = 0; i < ips.GetCount(); ++i) {
      if (ips[i].empty()) continue;  // keeps its place in the lists, but names no server
      ConnectionEntry entry;
      entry.address = ips[i];
      // A missing or empty host name shows the address instead; a missing type leaves the label
      // empty, which counts as Harbour.
      entry.hostName = (i < hosts.GetCount() && !hosts[i].empty()) ? hosts[i] : ips[i];
      if (i < types.GetCount()) entry.serverTypeLabel = types[i];
      entry.stored = true;
      out.entries.push_back(entry);
    }
    document.GetString(wxS("PrnData/CrtConectionIP"), out.currentAddress, wxString());
    document.GetString(wxS("PrnData/CrtConectionHost"), out.currentHostName, wxString());
  }
  document.GetString(wxS("PrnData/Type"), out.serverType, wxString());
  document.GetString(wxS("Login/user"), out.user, wxS("admin"));
  document.GetString(wxS("Login/pass"), out.password, wxS("qorbe"));
  // The password is tied to the current address, the local address when the key is absent, so the
  // dialog can keep it from any other server.
  document.GetString(wxS("PrnData/CrtConectionIP"), out.passwordAddress, wxS("127.0.0.1"));
}

bool ConnectionsFile::Record(TicketDocument& document, const ConnectionChoice& choice) const {
  // Only a named folder that is missing is created, with its parents.
  if (!m_folder.empty() && !wxFileName::DirExists(m_folder)) {
    wxLogNull quiet;  // a folder that cannot be made shows up as a failed save
    wxFileName::Mkdir(m_folder, 0777, wxPATH_MKDIR_FULL);
  }

  wxString storedAddress;
  // The previous current address is read before it is overwritten, for the password test below.
  document.GetString(wxS("PrnData/CrtConectionIP"), storedAddress, wxString());
  document.SetString(wxS("PrnData/CrtConectionIP"), choice.address);
  document.SetString(wxS("PrnData/CrtConectionHost"), choice.hostName);
  document.SetString(wxS("PrnData/Type"), choice.serverType);
  document.SetString(wxS("Login/user"), choice.user);
  document.SetString(wxS("Login/pass"), choice.password);
  // Since the single keys take only non-empty values, an empty password would leave the old
  // server's one in place; when the address changed too, it is blanked directly in its text node.
  if (choice.password.empty() && storedAddress != choice.address) {
    if (KovXmlNode* pass = document.Find(wxS("Login/pass"))) {
      // The text is in the first child when the element has one, else in the element itself, as
      // ReadList reads it.
      KovXmlNode* text = pass->GetChildren() ? pass->GetChildren() : pass;
      text->SetContent(wxString());
    }
  }

  wxArrayString ips = ReadList(document, wxS("Ip"));
  wxArrayString hosts = ReadList(document, wxS("Host"));
  wxArrayString types = ReadList(document, wxS("Type"));

  // An empty address or host name names no server: it would match the empty places of the lists.
  if (!choice.address.empty() && !choice.hostName.empty() && ips.Index(choice.address, true) == wxNOT_FOUND &&
      hosts.Index(choice.hostName, true) == wxNOT_FOUND) {
    // A server is new only if neither its address nor its host name is already listed; the local
    // address or host name is never appended, but the lists are still written back.
    if (choice.address != kLocalAddress && choice.hostName != kLocalHostName) {
      // The new server's position is after the last address; shorter lists are filled up to it.
      const size_t position = ips.size();
      ips.Add(choice.address);
      PutAt(hosts, position, choice.hostName);
      PutAt(types, position, choice.serverType);
    }
    // The lists are written only in this branch, so a known server's places never change.
    document.SetArray(wxS("Previous/Ip"), ips);
    document.SetArray(wxS("Previous/Host"), hosts);
    document.SetArray(wxS("Previous/Type"), types);
  }
  // The result is the save's; the document in memory holds the choice even when the save fails.
  return Save(document);
}

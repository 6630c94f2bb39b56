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

}  // namespace

int ConnectionEntry::GetPort() const { return ConnectionsFile::PortForServerType(serverTypeLabel); }

ConnectionsFile::ConnectionsFile(const wxString& preferencesFolder) : m_folder(preferencesFolder) {}

wxString ConnectionsFile::GetPath() const { return m_folder + kFileName; }

int ConnectionsFile::PortForServerType(const wxString& label) {
  return (label.empty() || label == kServerTypeHarbour) ? kPortHarbour : kPortVq;
}

wxString ConnectionsFile::ServerTypeForIdentity(int identity) {
  return (identity == 1 || identity == 3) ? wxString(kServerTypeVq) : wxString(kServerTypeHarbour);
}

bool ConnectionsFile::Load(TicketDocument& document) const {
  const wxString path = GetPath();
  // The file holds a password: one that an earlier version, a copy or an editor left readable by
  // others is narrowed as soon as it is seen.
  struct stat st;
  const wxCharBuffer narrow = path.fn_str();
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
  Load(document);
  document.SetString(wxS("PrnData/Type"), ServerTypeForIdentity(identity));
  Save(document);
  return 0;
}

int ConnectionsFile::LoadLoginSettings(wxString& user, wxString& password, wxString& host,
                                       int& port) const {
  int result = m_folder.empty() ? kErrorNoFolder : 0;
  const wxString path = GetPath();
  if (!wxFileName::FileExists(path)) return kErrorNoFile;

  TicketDocument document;
  if (Load(document)) ReadLoginSettings(document, user, password, host, port);
  return result;
}

void ConnectionsFile::ReadLoginSettings(const TicketDocument& document, wxString& user, wxString& password,
                                        wxString& host, int& port) {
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
  return !type.empty() && type != kServerTypeHarbour;
}

void ConnectionsFile::Read(const TicketDocument& document, StoredConnections& out) {
  out = StoredConnections();
  wxArrayString ips, hosts, types;
  const wxArrayString none;
  document.GetArray(wxS("Previous/Ip"), ips, none);
  document.GetArray(wxS("Previous/Host"), hosts, none);
  document.GetArray(wxS("Previous/Type"), types, none);

  out.entries.push_back(LocalEntry());
  if (ips.IsEmpty()) {
    out.currentAddress = kLocalAddress;
    out.currentHostName = kLocalHostName;
  } else {
    for (size_t i = 0; i < ips.GetCount(); ++i) {
      ConnectionEntry entry;
      entry.address = ips[i];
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
}

bool ConnectionsFile::Record(TicketDocument& document, const ConnectionChoice& choice) const {
  if (!m_folder.empty() && !wxFileName::DirExists(m_folder)) {
    wxLogNull quiet;  // a folder that cannot be made shows up as a failed save
    wxFileName::Mkdir(m_folder, 0777, wxPATH_MKDIR_FULL);
  }

  wxString storedAddress;
  document.GetString(wxS("PrnData/CrtConectionIP"), storedAddress, wxString());
  document.SetString(wxS("PrnData/CrtConectionIP"), choice.address);
  document.SetString(wxS("PrnData/CrtConectionHost"), choice.hostName);
  document.SetString(wxS("PrnData/Type"), choice.serverType);
  document.SetString(wxS("Login/user"), choice.user);
  document.SetString(wxS("Login/pass"), choice.password);
  if (choice.password.empty() && storedAddress != choice.address) {
    if (KovXmlNode* pass = document.Find(wxS("Login/pass"))) {
      KovXmlNode* text = pass->GetChildren() ? pass->GetChildren() : pass;
      text->SetContent(wxString());
    }
  }

  wxArrayString ips, hosts, types;
  const wxArrayString none;
  document.GetArray(wxS("Previous/Ip"), ips, none);
  document.GetArray(wxS("Previous/Host"), hosts, none);
  document.GetArray(wxS("Previous/Type"), types, none);

  if (ips.Index(choice.address, true) == wxNOT_FOUND &&
      hosts.Index(choice.hostName, true) == wxNOT_FOUND) {
    if (choice.address != kLocalAddress && choice.hostName != kLocalHostName) {
      ips.Add(choice.address);
      hosts.Add(choice.hostName);
      types.Add(choice.serverType);
    }
    document.SetArray(wxS("Previous/Ip"), ips);
    document.SetArray(wxS("Previous/Host"), hosts);
    document.SetArray(wxS("Previous/Type"), types);
  }
  return Save(document);
}

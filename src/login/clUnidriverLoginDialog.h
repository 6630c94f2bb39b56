#pragma once
// The login dialog: the server type, a server from the stored and discovered ones or a typed address,
// and for "KOV VQ" a user and password. Created, run once and deleted by the login flow; it reads and
// records the connections file and keeps one document of it from the start of Run to the recording.

#include <wx/dialog.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ConnectionEntry.h"

class TicketDocument;
class clChoice;
class wxActivateEvent;
class wxCommandEvent;
class wxTextCtrl;

namespace discovery {
struct DiscoveredServer;
}

class clUnidriverLoginDialog : public wxDialog {
 public:
  enum : int {
    kIdConnection = 6000,
    kIdAddress = 6001,
    kIdServerType = 6002,
    kIdUser = 6003,
    kIdUserLabel = 6004,
    kIdPassword = 6005,
    kIdPasswordLabel = 6006
  };
  enum : uint32_t { kDiscoveryTimeoutMs = 2500 };

  // What a discovery run does; the default broadcasts on this computer's networks, so tests set one
  // of their own (an empty function restores the default).
  using DiscoveryFunction = std::function<bool(uint16_t port, uint32_t timeoutMs,
                                               std::vector<discovery::DiscoveredServer>& result)>;
  static void SetDiscoveryFunction(DiscoveryFunction function);

  clUnidriverLoginDialog(const wxString& folder, wxWindow* parent);
  ~clUnidriverLoginDialog() override;

  // Fills the dialog, shows it modally (through the program's dialog seam) and records the choice on
  // "Connect". wxID_OK or wxID_CANCEL.
  int Run();

  // Empties the user and password fields when disabling them; labels are only enabled or disabled.
  void EnableLoginFields(bool enable);

  // After "Connect": whether the choice reached the connections file, and the document holding it,
  // which is what the login must use when the file could not be written.
  bool WasRecorded() const { return m_recorded; }
  const TicketDocument* GetDocument() const { return m_document.get(); }

  // The entries the connection choice can show, stored ones first.
  const std::vector<std::unique_ptr<ConnectionEntry>>& GetConnections() const { return m_connections; }
  int GetServerKind() const { return m_serverKind; }

 private:
  void BuildControls();
  void AddRule(wxSizer* sizer);
  void DiscoverFor(const wxString& serverType);
  void AppendDiscovered();
  void RefillConnectionChoice();
  void PostConnectionSelected();
  void ApplyServerKind(const wxString& serverType);
  void InstallAddressFilter();
  void ApplyEntry(const ConnectionEntry& entry);
  // After every change of the address field, the dialog's own or the user's: "Connect" only with an
  // address, and the stored password only for the address it belongs to.
  void AfterAddressChanged();
  // The entry an item of the connection choice stands for: null for a separator, the custom item, an
  // index outside the choice or client data outside the connection list.
  const ConnectionEntry* EntryOfItem(int item) const;
  int FindCustomItem() const;
  int FindItem(const wxString& text) const;
  wxString SelectedServerType() const;

  void OnActivate(wxActivateEvent& event);
  void OnConnectionSelected(wxCommandEvent& event);
  void OnAddressChanged(wxCommandEvent& event);
  void OnServerTypeSelected(wxCommandEvent& event);
  void OnPasswordChanged(wxCommandEvent& event);

  clChoice* ConnectionControl() const;
  wxTextCtrl* AddressField() const;

  wxString m_folder;
  bool m_busy;
  wxString m_currentAddress;
  wxString m_currentHostName;
  wxString m_addressFilterStorage;
  std::vector<std::unique_ptr<ConnectionEntry>> m_connections;
  std::vector<std::unique_ptr<ConnectionEntry>> m_discovered;
  int m_serverKind;

  std::unique_ptr<TicketDocument> m_document;
  bool m_recorded;

  // The stored password and the address it belongs to; whether the password field holds it now,
  // whether it was taken out because another address is shown, and whether the user typed one.
  wxString m_storedPassword;
  wxString m_passwordAddress;
  bool m_passwordFromFile;
  bool m_passwordWithheld;
  bool m_passwordTyped;

  wxDECLARE_EVENT_TABLE();
};

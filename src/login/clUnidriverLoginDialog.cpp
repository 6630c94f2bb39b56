/*
 * Lets the user pick a server type and a connection, or type an address, plus a user and password.
 * It then records the choice in the connections file. Run loads the file's entries, adds servers
 * discovered on the type's port, fills the connection list and shows the dialog modally; Connect
 * writes the chosen connection back. m_busy is set while the code changes controls itself, so the
 * text handlers ignore those echoes. A stored password is shown only while the address equals the
 * one it was saved for, and a typed address unlike the current one adds a disabled "Custom IP
 * Address" item.
 */
#include "clUnidriverLoginDialog.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <utility>

#include "Accessibility.h"
#include "ConnectionsFile.h"
#include "DialogSeam.h"
#include "Discovery.h"
#include "LayoutDirection.h"
#include "TicketDocument.h"
#include "Translate.h"
#include "clChoice.h"
#include "platform.h"

namespace {

const int kBorder = 5;
// The one set of characters the address may hold, used by the validator and by the paste filter in
// OnAddressChanged.
const wxChar kAddressCharacters[] = wxS("0123456789.");

// A single function shared by every dialog, set through SetDiscoveryFunction; while it is empty,
// DiscoverFor runs the network discovery.
clUnidriverLoginDialog::DiscoveryFunction& Discover() {
  static clUnidriverLoginDialog::DiscoveryFunction function;
  return function;
}

// Discovered texts are 8-bit: the system code page first, then ISO 8859-1, then UTF-8.
wxString DiscoveredText(const std::string& bytes) {
  // Each conversion is tried only when the one before gave an empty text, so empty bytes come out
  // empty after all three.
  wxString text(bytes.c_str(), wxConvLibc);
  if (text.empty()) text = wxString(bytes.c_str(), wxConvISO8859_1);
  if (text.empty()) text = wxString::FromUTF8(bytes.c_str());
  return text;
}

bool IsAddressCharacter(wxUniChar c) { return wxString(kAddressCharacters).Find(c) != wxNOT_FOUND; }

// A grey rule between the dialog's groups: a line to look at, never a stop of the Tab order, and a
// separator to a screen reader.
class GreyRule : public wxPanel {
 public:
  // One pixel high; the sizer's wxEXPAND gives it its width.
  explicit GreyRule(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, 1)) {
    SetBackgroundColour(wxColour(128, 128, 128));
    SetCanFocus(false);
    ui::MarkAsSeparator(this);
  }
  bool AcceptsFocus() const override { return false; }
  bool AcceptsFocusRecursively() const override { return false; }
  bool AcceptsFocusFromKeyboard() const override { return false; }
};

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(clUnidriverLoginDialog, wxDialog)
  EVT_TEXT(clUnidriverLoginDialog::kIdAddress, clUnidriverLoginDialog::OnAddressChanged)
  EVT_CHOICE(clUnidriverLoginDialog::kIdConnection, clUnidriverLoginDialog::OnConnectionSelected)
  EVT_CHOICE(clUnidriverLoginDialog::kIdServerType, clUnidriverLoginDialog::OnServerTypeSelected)
  EVT_TEXT(clUnidriverLoginDialog::kIdPassword, clUnidriverLoginDialog::OnPasswordChanged)
  EVT_ACTIVATE(clUnidriverLoginDialog::OnActivate)
wxEND_EVENT_TABLE()
// clang-format on

void clUnidriverLoginDialog::SetDiscoveryFunction(DiscoveryFunction function) {
  Discover() = std::move(function);
}

// m_busy stays true while the controls are built, so the address field's initial text raises no
// custom item.
clUnidriverLoginDialog::clUnidriverLoginDialog(const wxString& folder, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, Translate(wxS("Enter network IP address")), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      m_busy(true),
      m_serverKind(-1),
      m_recorded(false),
      m_passwordFromFile(false),
      m_passwordWithheld(false),
      m_passwordTyped(false) {
  wxImage image(platform::ProgramIconXpm());
  if (image.IsOk()) {
    wxIcon icon;
    // The icon is set only when the image loads, scaled to 32 by 32.
    icon.CopyFromBitmap(wxBitmap(image.Scale(32, 32, wxIMAGE_QUALITY_HIGH)));
    SetIcon(icon);
  }
  m_folder = folder;
  m_currentAddress.clear();
  m_currentHostName.clear();
  m_addressFilterStorage.clear();
  ui::ApplyLayoutDirection(this);
  BuildControls();
  // Making Connect the default button lets Enter press it.
  if (wxWindow* connect = FindWindow(wxID_OK)) {
    if (auto* button = dynamic_cast<wxButton*>(connect)) button->SetDefault();
  }
  m_busy = false;
}

clUnidriverLoginDialog::~clUnidriverLoginDialog() = default;

void clUnidriverLoginDialog::AddRule(wxSizer* sizer) {
  sizer->Add(new GreyRule(this), 0, wxEXPAND | wxLEFT | wxRIGHT, kBorder);
}

void clUnidriverLoginDialog::BuildControls() {
  wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
  AddRule(top);

  wxBoxSizer* typeRow = new wxBoxSizer(wxHORIZONTAL);
  typeRow->Add(new wxStaticText(this, wxID_ANY, Translate(wxS("Type:"))), 0, wxALIGN_CENTER_VERTICAL | wxALL,
               kBorder);
  // The first label is index 0, which Run selects when the stored type is not found;
  // ApplyServerKind treats every other label as the second kind.
  wxString types[] = {kServerTypeHarbour, kServerTypeVq};
  typeRow->Add(new wxChoice(this, kIdServerType, wxDefaultPosition, wxDefaultSize, 2, types, 0), 0,
               wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  top->Add(typeRow, 0, wxALL, kBorder);

  wxBoxSizer* connectionRow = new wxBoxSizer(wxHORIZONTAL);
  wxStaticText* connectionLabel = new wxStaticText(this, wxID_ANY, Translate(wxS("Connection:")));
  connectionRow->Add(connectionLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  wxString local[] = {wxS("localhost")};
  // Until Run replaces them, the list holds one localhost item with no client data and the address
  // reads 127.0.0.1.
  clChoice* connection = new clChoice(this, kIdConnection, wxDefaultPosition, wxSize(120, -1), 1, local, 0,
                                      wxDefaultValidator, wxS("wxKovChoice"));
  connection->SetSelection(0);
  connectionRow->Add(connection, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  wxTextCtrl* address = new wxTextCtrl(this, kIdAddress, wxS("127.0.0.1"), wxDefaultPosition, wxSize(100, -1));
  connectionRow->Add(address, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  top->Add(connectionRow, 0, wxALL, kBorder);
  AddRule(top);

  // Two columns: each label, then its field.
  wxFlexGridSizer* login = new wxFlexGridSizer(2, 0, 0);
  login->Add(new wxStaticText(this, kIdUserLabel, Translate(wxS("User:"))), 0,
             wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  login->Add(new wxTextCtrl(this, kIdUser, wxString(), wxDefaultPosition, wxSize(120, -1)), 0, wxALL,
             kBorder);
  login->Add(new wxStaticText(this, kIdPasswordLabel, Translate(wxS("Password:"))), 0,
             wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  login->Add(new wxTextCtrl(this, kIdPassword, wxString(), wxDefaultPosition, wxSize(120, -1), wxTE_PASSWORD),
             0, wxALL, kBorder);
  top->Add(login, 0, wxALL, kBorder);
  AddRule(top);

  wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddSpacer(10);
  buttons->Add(new wxButton(this, wxID_OK, Translate(wxS("Connect")), wxDefaultPosition, wxSize(106, 23)), 0,
               wxALL, kBorder);
  buttons->AddSpacer(10);
  buttons->Add(new wxButton(this, wxID_CANCEL, Translate(wxS("Cancel")), wxDefaultPosition, wxSize(106, 23)),
               0, wxALL, kBorder);
  buttons->AddSpacer(10);
  top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, kBorder);

  SetSizer(top);
  top->SetSizeHints(this);
  // A screen reader names each field after its label; the address shares its row's label with the
  // connection list and is named for what it holds.
  ui::NameFieldsByTheirLabels(this);
  ui::NameField(address, Translate(wxS("IP address")), connectionLabel);
}

clChoice* clUnidriverLoginDialog::ConnectionControl() const {
  return dynamic_cast<clChoice*>(FindWindow(kIdConnection));
}

wxTextCtrl* clUnidriverLoginDialog::AddressField() const {
  return dynamic_cast<wxTextCtrl*>(FindWindow(kIdAddress));
}

wxString clUnidriverLoginDialog::SelectedServerType() const {
  auto* types = dynamic_cast<wxChoice*>(FindWindow(kIdServerType));
  return types ? types->GetStringSelection() : wxString();
}

// Disabling also disables the labels, empties the text fields and clears every password flag;
// enabling keeps whatever the fields hold.
void clUnidriverLoginDialog::EnableLoginFields(bool enable) {
  for (int id : {kIdUser, kIdUserLabel, kIdPassword, kIdPasswordLabel}) {
    wxWindow* window = FindWindow(id);
    if (!window) continue;
    if (!enable) {
      if (auto* text = dynamic_cast<wxTextCtrl*>(window)) text->ChangeValue(wxString());
    }
    window->Enable(enable);
  }
  if (!enable) m_passwordFromFile = m_passwordWithheld = m_passwordTyped = false;
}

void clUnidriverLoginDialog::ApplyServerKind(const wxString& serverType) {
  // An empty selection also counts as the second kind, since only the first label equals
  // kServerTypeHarbour.
  const bool isVq = serverType != kServerTypeHarbour;
  for (int id : {kIdUser, kIdPassword}) {
    wxWindow* window = FindWindow(id);
    if (!window) continue;
    // A disabled field must not keep a value that "Connect" would not use.
    if (!isVq) {
      if (auto* text = dynamic_cast<wxTextCtrl*>(window)) text->ChangeValue(wxString());
    }
    window->Enable(isVq);
  }
  if (!isVq) m_passwordFromFile = m_passwordWithheld = m_passwordTyped = false;
  m_serverKind = isVq ? 1 : 0;
}

void clUnidriverLoginDialog::DiscoverFor(const wxString& serverType) {
  m_discovered.clear();
  uint16_t port = 0;
  // An empty type is treated as the first kind. An unknown label returns with m_discovered empty
  // and leaves the login fields and m_serverKind as they were.
  if (serverType.empty() || serverType == kServerTypeHarbour) {
    port = discovery::kCorvoRequestPort;
  } else if (serverType == kServerTypeVq) {
    port = discovery::kVqRequestPort;
  } else {
    return;
  }
  std::vector<discovery::DiscoveredServer> found;
  if (Discover()) {
    Discover()(port, kDiscoveryTimeoutMs, found);
  } else {
    discovery::DiscoverServers(port, kDiscoveryTimeoutMs, found);
  }
  const bool isVq = port == discovery::kVqRequestPort;
  // Unlike ApplyServerKind, this also enables or disables the labels, and it empties both fields
  // when disabling.
  EnableLoginFields(isVq);
  m_serverKind = isVq ? 1 : 0;

  for (const discovery::DiscoveredServer& server : found) {
    auto entry = std::make_unique<ConnectionEntry>();
    entry->address = DiscoveredText(server.address);
    entry->hostName = DiscoveredText(server.hostName);
    entry->serverTypeLabel = DiscoveredText(server.typeLabel);
    // Unstored entries get the separator in RefillConnectionChoice and are the ones
    // OnServerTypeSelected drops.
    entry->stored = false;
    m_discovered.push_back(std::move(entry));
  }
}

void clUnidriverLoginDialog::AppendDiscovered() {
  // Copies, so that m_discovered and m_connections each own their own entries.
  for (const auto& entry : m_discovered) m_connections.push_back(std::make_unique<ConnectionEntry>(*entry));
}

int clUnidriverLoginDialog::FindItem(const wxString& text) const {
  clChoice* choice = ConnectionControl();
  if (!choice) return wxNOT_FOUND;
  for (unsigned int i = 0; i < choice->GetCount(); ++i) {
    // Items show host names, so an address matches only an entry whose host name is that address.
    // The match ignores case, and the first one wins.
    if (!choice->IsSeparator(i) && choice->GetString(i).IsSameAs(text, false)) return static_cast<int>(i);
  }
  return wxNOT_FOUND;
}

// The custom item is the one disabled item that is not a separator: a server may carry its text.
int clUnidriverLoginDialog::FindCustomItem() const {
  clChoice* choice = ConnectionControl();
  if (!choice) return wxNOT_FOUND;
  for (unsigned int i = 0; i < choice->GetCount(); ++i) {
    if (choice->IsItemDisabled(i) && !choice->IsSeparator(i)) return static_cast<int>(i);
  }
  return wxNOT_FOUND;
}

const ConnectionEntry* clUnidriverLoginDialog::EntryOfItem(int item) const {
  clChoice* choice = ConnectionControl();
  if (!choice || item < 0 || item >= static_cast<int>(choice->GetCount())) return nullptr;
  const unsigned int index = static_cast<unsigned int>(item);
  // The custom item and separators carry no entry. Client data holds an index into m_connections,
  // set by RefillConnectionChoice, and an index outside it gives null.
  if (choice->IsSeparator(index) || item == FindCustomItem() || !choice->HasClientUntypedData())
    return nullptr;
  const wxIntPtr entry = reinterpret_cast<wxIntPtr>(choice->GetClientData(index));
  if (entry < 0 || entry >= static_cast<wxIntPtr>(m_connections.size())) return nullptr;
  return m_connections[static_cast<size_t>(entry)].get();
}

void clUnidriverLoginDialog::RefillConnectionChoice() {
  clChoice* choice = ConnectionControl();
  if (!choice) return;
  choice->Clear();
  const wxString type = SelectedServerType();
  bool separated = false;
  for (size_t i = 0; i < m_connections.size(); ++i) {
    const ConnectionEntry& entry = *m_connections[i];
    // An entry with a type label appears only under the type with that label, ignoring case; an
    // entry without one appears under every type.
    if (!entry.serverTypeLabel.empty() && !entry.serverTypeLabel.IsSameAs(type, false)) continue;
    unsigned char separatorBefore = 0;
    // m_connections always holds the stored entries before the appended discovered ones, so this
    // single separator divides the two groups.
    if (!entry.stored && !separated) {
      separatorBefore = 1;
      separated = true;
    }
    choice->Append(entry.hostName, reinterpret_cast<void*>(static_cast<wxIntPtr>(i)), 0, separatorBefore);
  }
  // The current address is preferred, then the current host name, then localhost; when none
  // matches, the cleared list keeps no selection.
  int item = FindItem(m_currentAddress);
  if (item == wxNOT_FOUND) item = FindItem(m_currentHostName);
  if (item == wxNOT_FOUND) item = FindItem(wxS("localhost"));
  if (item != wxNOT_FOUND) choice->SetSelection(item);
}

void clUnidriverLoginDialog::PostConnectionSelected() {
  wxCommandEvent selected(wxEVT_CHOICE, kIdConnection);
  selected.SetEventObject(ConnectionControl());
  // The handler runs later from the event queue, after the caller's following steps. In Run that
  // means after the stored password is set, so the posted pick can still withhold it.
  wxPostEvent(this, selected);
}

void clUnidriverLoginDialog::InstallAddressFilter() {
  wxTextCtrl* address = AddressField();
  // The filter is installed only once, whether by Run or by OnActivate.
  if (!address || address->GetValidator()) return;
  wxTextValidator filter(wxFILTER_INCLUDE_CHAR_LIST, &m_addressFilterStorage);
  filter.SetCharIncludes(kAddressCharacters);
  filter.SetWindow(address);
  // The field's current text is copied into m_addressFilterStorage before the validator is handed
  // to the field.
  filter.TransferFromWindow();
  address->SetValidator(filter);
}

void clUnidriverLoginDialog::ApplyEntry(const ConnectionEntry& entry) {
  m_currentAddress = entry.address;
  m_currentHostName = entry.hostName;
  // Every caller has m_busy set here, so this SetValue's text event adds no custom item.
  if (wxTextCtrl* address = AddressField()) address->SetValue(entry.address);
  AfterAddressChanged();
}

void clUnidriverLoginDialog::AfterAddressChanged() {
  wxTextCtrl* address = AddressField();
  const wxString shown = address ? address->GetValue() : wxString();
  // Connect is enabled only while the address field is not empty.
  if (wxWindow* connect = FindWindow(wxID_OK)) connect->Enable(!shown.empty());

  auto* password = dynamic_cast<wxTextCtrl*>(FindWindow(kIdPassword));
  // A password the user typed is never changed by address changes.
  if (!password || m_passwordTyped) return;
  // A server picked from the list may be anyone's reply: it never gets the stored password.
  if (shown != m_passwordAddress) {
    if (m_passwordFromFile) {
      password->ChangeValue(wxString());
      m_passwordFromFile = false;
      m_passwordWithheld = true;
    }
  } else if (m_passwordWithheld && password->IsEnabled()) {
    password->ChangeValue(m_storedPassword);
    m_passwordFromFile = true;
    m_passwordWithheld = false;
  }
}

int clUnidriverLoginDialog::Run() {
  // Every piece of per-show state is reset, so the same dialog can be run more than once.
  m_busy = true;
  m_currentAddress.clear();
  m_currentHostName.clear();
  m_recorded = false;
  m_storedPassword.clear();
  m_passwordAddress.clear();
  m_passwordFromFile = m_passwordWithheld = m_passwordTyped = false;
  if (wxWindow* connect = FindWindow(wxID_OK)) connect->SetLabel(Translate(wxS("Connect")));

  const ConnectionsFile file(m_folder);
  m_document = std::make_unique<TicketDocument>();
  // When the file does not load, the else branch supplies a single localhost entry.
  if (file.Load(*m_document)) {
    StoredConnections stored;
    ConnectionsFile::Read(*m_document, stored);
    m_connections.clear();
    for (const ConnectionEntry& entry : stored.entries) {
      m_connections.push_back(std::make_unique<ConnectionEntry>(entry));
    }
    m_currentAddress = stored.currentAddress;
    m_currentHostName = stored.currentHostName;

    wxString serverType = stored.serverType;
    if (auto* types = dynamic_cast<wxChoice*>(FindWindow(kIdServerType))) {
      // The type is found ignoring case, and the choice's own text is then used so that discovery
      // and filtering match it exactly.
      const int index = types->FindString(stored.serverType, false);
      types->SetSelection(index == wxNOT_FOUND ? 0 : index);
      if (index != wxNOT_FOUND) serverType = types->GetString(static_cast<unsigned int>(index));
    }
    DiscoverFor(serverType);
    AppendDiscovered();

    RefillConnectionChoice();
    // m_busy is still true, so restoring the address adds no custom item.
    if (wxTextCtrl* address = AddressField()) address->SetValue(m_currentAddress);
    PostConnectionSelected();

    if (auto* user = dynamic_cast<wxTextCtrl*>(FindWindow(kIdUser))) user->SetValue(stored.user);
    if (auto* password = dynamic_cast<wxTextCtrl*>(FindWindow(kIdPassword))) {
      password->ChangeValue(stored.password);
      m_storedPassword = stored.password;
      m_passwordAddress = stored.passwordAddress;
      // ApplyServerKind and AfterAddressChanged below may still empty this or withhold it,
      // depending on the type and on whether the address equals passwordAddress.
      m_passwordFromFile = true;
    }
  } else {
    // The built-in content stands for the local server, as its item and address field say; the
    // address field's first echo must not read as typing.
    m_connections.clear();
    ConnectionEntry local;
    local.address = wxS("127.0.0.1");
    local.hostName = wxS("localhost");
    local.stored = true;
    m_connections.push_back(std::make_unique<ConnectionEntry>(local));
    m_currentAddress = local.address;
    m_currentHostName = local.hostName;
  }
  m_busy = false;

  // Runs after m_busy is cleared; with the first kind it empties the user and password just filled
  // in.
  ApplyServerKind(SelectedServerType());
  AfterAddressChanged();
  // Activation never comes without a window manager: the filter must not depend on it.
  InstallAddressFilter();

  Centre(wxBOTH);
  // The dialog opens on its first choice: the server type, or the connection list when the type
  // cannot be changed.
  for (int id : {static_cast<int>(kIdServerType), static_cast<int>(kIdConnection)}) {
    wxWindow* first = FindWindow(id);
    if (first && first->IsEnabled()) {
      first->SetFocus();
      break;
    }
  }
  const int result = ui::ShowModalDialog(*this);
  // m_busy is set again so the control changes made while reading the result raise no handlers'
  // side effects.
  m_busy = true;

  if (result == wxID_OK) {
    clChoice* choice = ConnectionControl();
    // The choice tells its parent about a pick only after a delay: "Connect" within it must still
    // record the server on screen.
    if (choice) {
      if (const ConnectionEntry* entry = EntryOfItem(choice->GetSelection())) {
        if (entry->address != m_currentAddress || entry->hostName != m_currentHostName) ApplyEntry(*entry);
      }
    }
    AfterAddressChanged();
    ConnectionChoice connection;
    connection.address = AddressField() ? AddressField()->GetValue() : wxString();
    // With the custom item selected, the typed address also serves as the host name.
    const bool custom =
        choice && choice->GetSelection() != wxNOT_FOUND && choice->GetSelection() == FindCustomItem();
    if (custom) {
      connection.hostName = connection.address;
    } else if (choice) {
      connection.hostName = choice->GetStringSelection();
    }
    if (choice) {
      const int customItem = FindCustomItem();
      // The custom item is removed once read, so the next Run starts without it.
      if (customItem != wxNOT_FOUND) choice->Delete(static_cast<unsigned int>(customItem));
    }
    connection.serverType = SelectedServerType();
    // Only the second kind sends what the fields hold; the first always sends the fixed default
    // login.
    if (m_serverKind != 0) {
      auto* user = dynamic_cast<wxTextCtrl*>(FindWindow(kIdUser));
      auto* password = dynamic_cast<wxTextCtrl*>(FindWindow(kIdPassword));
      connection.user = user ? user->GetValue() : wxString();
      connection.password = password ? password->GetValue() : wxString();
    } else {
      connection.user = wxS("admin");
      connection.password = wxS("qorbe");
    }
    // m_recorded holds whatever Record reports, and result is returned either way.
    m_recorded = file.Record(*m_document, connection);
  }
  m_busy = false;
  return result;
}

void clUnidriverLoginDialog::OnActivate(wxActivateEvent& event) {
  wxTextCtrl* address = AddressField();
  // Where Run installed the filter this does nothing. Otherwise it installs the filter and
  // re-selects the current item.
  if (address && !address->GetValidator()) {
    InstallAddressFilter();
    if (clChoice* choice = ConnectionControl()) choice->SetSelection(choice->GetSelection());
  }
  // Skip lets the default activation handling run as well.
  event.Skip();
}

void clUnidriverLoginDialog::OnConnectionSelected(wxCommandEvent& event) {
  m_busy = true;
  clChoice* choice = ConnectionControl();
  if (choice && event.GetId() == kIdConnection) {
    const int selection = choice->GetSelection();
    // Picking the disabled custom item changes nothing; any other pick applies its entry, if it
    // has one, and drops the custom item.
    if (selection == wxNOT_FOUND || selection != FindCustomItem()) {
      if (const ConnectionEntry* entry = EntryOfItem(selection)) ApplyEntry(*entry);
      const int customItem = FindCustomItem();
      if (customItem != wxNOT_FOUND) choice->Delete(static_cast<unsigned int>(customItem));
    }
  }
  m_busy = false;
}

void clUnidriverLoginDialog::OnAddressChanged(wxCommandEvent& /*event*/) {
  if (m_busy) return;
  wxTextCtrl* address = AddressField();
  if (!address) return;

  // Pasted text passes no character filter: it obeys the same rule as typing here.
  const wxString value = address->GetValue();
  wxString kept;
  long removedBeforeCursor = 0;
  const long cursor = address->GetInsertionPoint();
  // Example: "12a.3" with the cursor at 4 keeps "12.3" with one character removed before the
  // cursor, so the cursor goes to 3.
  for (size_t i = 0; i < value.length(); ++i) {
    if (IsAddressCharacter(value[i])) {
      kept += value[i];
    } else if (static_cast<long>(i) < cursor) {
      ++removedBeforeCursor;
    }
  }
  if (kept != value) {
    address->ChangeValue(kept);
    address->SetInsertionPoint(cursor - removedBeforeCursor);
  }

  clChoice* choice = ConnectionControl();
  // A custom item is added once, when there is no current address or the text differs from it, and
  // stays until a pick or Connect removes it.
  const bool differs = m_currentAddress.empty() || kept != m_currentAddress;
  if (choice && differs && FindCustomItem() == wxNOT_FOUND) {
    // It has no client data, so EntryOfItem never returns an entry for it.
    const int item = choice->Append(Translate(wxS("Custom IP Address")), 0, 0);
    choice->SetItemDisabled(static_cast<unsigned int>(item), true);
    choice->SetSelection(item);
  }
  AfterAddressChanged();
}

void clUnidriverLoginDialog::OnPasswordChanged(wxCommandEvent& /*event*/) {
  if (m_busy) return;
  // From now on AfterAddressChanged leaves the password alone.
  m_passwordTyped = true;
  m_passwordFromFile = m_passwordWithheld = false;
}

void clUnidriverLoginDialog::OnServerTypeSelected(wxCommandEvent& /*event*/) {
  m_busy = true;
  // Walking down from the end keeps the indexes not yet visited valid while unstored entries are
  // erased.
  for (size_t i = m_connections.size(); i-- > 0;) {
    if (!m_connections[i]->stored) m_connections.erase(m_connections.begin() + static_cast<long>(i));
  }
  m_discovered.clear();
  const wxString type = SelectedServerType();
  DiscoverFor(type);
  AppendDiscovered();
  ApplyServerKind(type);
  RefillConnectionChoice();
  PostConnectionSelected();
  // m_busy is still set, so putting the current address back adds no custom item.
  if (wxTextCtrl* address = AddressField()) address->SetValue(m_currentAddress);
  AfterAddressChanged();
  m_busy = false;
}

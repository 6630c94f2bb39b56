/*
 * The links window's controls: a server field with Connect, a filter, a sortable list, detail
 * fields, the diagram, and Reveal, Refresh and Remove buttons. Controls are found by ID each time
 * they are needed. m_links holds the session's listing, and m_shown holds indexes into it for the
 * rows that pass the filter, in sort order, so list row r is m_links[m_shown[r]]. Every change of
 * links, filter or sort goes through FillList. FillList rebuilds the rows, selects the first one
 * and refreshes the details and button states.
 */
#include "LinksPanel.h"

#include "Accessibility.h"
#include "ControlChars.h"
#include "DiagramPanel.h"
#include "DialogSeam.h"
#include "LinkList.h"
#include "Reveal.h"
#include "Translate.h"

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace {

// A server's or a file's text: its control characters shown escaped, as trellis-cli prints them.
wxString Wide(const std::string& utf8) {
  const std::string shown = text::EscapeForDisplay(utf8);
  // The size is passed explicitly, so the text is not cut at a null byte.
  return wxString::FromUTF8(shown.c_str(), shown.size());
}

// A label without its closing colon, as a column heading.
wxString Heading(const wxString& label) {
  wxString text = label;
  // Trailing blanks go first, so a label such as "Link: " still loses its colon.
  text.Trim();
  if (!text.empty() && (text.Last() == wxUniChar(':') || text.Last() == wxUniChar(0xFF1A))) text.RemoveLast();
  // French sets a blank before its colon, often a no-break one.
  while (!text.empty() && (wxIsspace(text.Last()) || text.Last() == wxUniChar(0xA0) || text.Last() == wxUniChar(0x202F))) {
    text.RemoveLast();
  }
  return text;
}

// Headings come from the same translated labels the fields use, with the colon taken off.
wxString ColumnHeading(int column) {
  switch (column) {
    case kColumnLink: return Heading(Translate(wxS("Link:")));
    case kColumnState: return Heading(Translate(wxS("State:")));
    case kColumnPrinter: return Heading(Translate(wxS("Printer name:")));
    case kColumnInk: return Heading(Translate(wxS("Ink type:")));
    case kColumnMediaType: return Heading(Translate(wxS("Media type:")));
    case kColumnMediaName: return Heading(Translate(wxS("Media name:")));
    case kColumnResolution: return Heading(Translate(wxS("Resolution:")));
    case kColumnPrintMode: return Heading(Translate(wxS("Print mode:")));
    case kColumnPrintDirection: return Heading(Translate(wxS("Print direction:")));
    case kColumnInstalled: return Heading(Translate(wxS("Installed:")));
    case kColumnProfile: return Heading(Translate(wxS("Profile:")));
  }
  return wxString();
}

// This one text per cell is what the list shows, the filter searches and the sort compares, so all
// three agree.
wxString Cell(const links::Link& l, int column) {
  switch (column) {
    case kColumnLink: return Wide(l.name);
    case kColumnState: return LinksPanel::StateText(static_cast<int>(l.state));
    case kColumnPrinter: return Wide(l.printer);
    case kColumnInk: return Wide(l.ink);
    case kColumnMediaType: return Wide(l.mediaType);
    case kColumnMediaName: return Wide(l.mediaName);
    case kColumnResolution: return Wide(l.resolution);
    case kColumnPrintMode: return Wide(l.printMode);
    case kColumnPrintDirection: return Wide(l.printDirection);
    case kColumnInstalled: return Wide(l.installTime);
    case kColumnProfile: return Wide(l.facts.description);
  }
  return wxString();
}

// The details' labels, in the order of their fields.
wxString DetailLabel(int index) {
  // The cases must follow the order of the values in ShowDetails and stay within kDetailCount.
  switch (index) {
    case 0: return Translate(wxS("Profile:"));
    case 1: return Translate(wxS("Profile class:"));
    case 2: return Translate(wxS("Colour space:"));
    case 3: return Translate(wxS("Version:"));
    case 4: return Translate(wxS("Creator:"));
    case 5: return Translate(wxS("Date:"));
    case 6: return Translate(wxS("Gamut area relative to sRGB:"));
  }
  return wxString();
}
// The detail fields take the IDs kIdLinksDetail through kIdLinksDetail + 6.
constexpr int kDetailCount = 7;

}  // namespace

// Enter in the server field connects, like the button. F5 arrives as a menu event with the Refresh
// ID. A deselection also updates the details, so they clear when no row is selected.
wxBEGIN_EVENT_TABLE(LinksPanel, wxPanel)
  EVT_BUTTON(kIdLinksConnect, LinksPanel::OnConnect)
  EVT_TEXT_ENTER(kIdLinksServer, LinksPanel::OnConnect)
  EVT_TEXT(kIdLinksFilter, LinksPanel::OnFilter)
  EVT_LIST_COL_CLICK(kIdLinksList, LinksPanel::OnColumnClick)
  EVT_LIST_ITEM_SELECTED(kIdLinksList, LinksPanel::OnSelected)
  EVT_LIST_ITEM_DESELECTED(kIdLinksList, LinksPanel::OnSelected)
  EVT_LIST_KEY_DOWN(kIdLinksList, LinksPanel::OnListKey)
  EVT_MENU(kIdLinksRefresh, LinksPanel::OnRefresh)
  EVT_BUTTON(kIdLinksRemove, LinksPanel::OnRemove)
  EVT_BUTTON(kIdLinksRefresh, LinksPanel::OnRefresh)
  EVT_BUTTON(kIdLinksReveal, LinksPanel::OnReveal)
wxEND_EVENT_TABLE()

LinksPanel::LinksPanel(wxWindow* parent, const wxString& programFolder, const LinksServer& server)
    : wxPanel(parent, wxID_ANY), m_session(programFolder), m_server(server) {
  // Build must run first, because connecting finds the server field and the list by their IDs.
  Build();
  ConnectToNamedServer();
}

LinksPanel::~LinksPanel() = default;

wxString LinksPanel::StateText(int state) {
  // The cases mirror LinkState, and any other value gives an empty text.
  switch (static_cast<links::LinkState>(state)) {
    case links::LinkState::kInUse: return Translate(wxS("in use"));
    case links::LinkState::kNotOffered: return Translate(wxS("no longer offered"));
    case links::LinkState::kProfileMissing: return Translate(wxS("profile missing"));
    case links::LinkState::kProfileWithoutLink: return Translate(wxS("profile without link"));
    case links::LinkState::kUnreadable: return Translate(wxS("unreadable link"));
  }
  return wxString();
}

void LinksPanel::Build() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* serverRow = new wxBoxSizer(wxHORIZONTAL);
  serverRow->Add(new wxStaticText(this, wxID_ANY, Translate(wxS("Server:"))), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  // The field shows "host:port", which NameServer parses back on Connect.
  const wxString shown = m_server.host + wxString::Format(wxS(":%d"), m_server.port);
  serverRow->Add(new wxTextCtrl(this, kIdLinksServer, shown, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER), 1,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  serverRow->Add(new wxButton(this, kIdLinksConnect, Translate(wxS("Connect"))), 0, wxRIGHT, 12);
  serverRow->Add(new wxStaticText(this, wxID_ANY, Translate(wxS("Filter:"))), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  serverRow->Add(new wxTextCtrl(this, kIdLinksFilter, wxString()), 1, wxALIGN_CENTER_VERTICAL);
  top->Add(serverRow, 0, wxEXPAND | wxALL, 8);

  // Single selection lets Selected read just the first selected row.
  auto* list = new wxListCtrl(this, kIdLinksList, wxDefaultPosition, wxSize(760, 240), wxLC_REPORT | wxLC_SINGLE_SEL);
  for (int c = 0; c < kColumnCount; ++c) list->AppendColumn(ColumnHeading(c));
  list->SetName(Translate(wxS("Trellis Links")));
  top->Add(list, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

  auto* lower = new wxBoxSizer(wxHORIZONTAL);
  // There are two columns, with gaps of 4 between rows and 8 between columns; only the field
  // column grows.
  auto* details = new wxFlexGridSizer(2, 4, 8);
  details->AddGrowableCol(1);
  for (int i = 0; i < kDetailCount; ++i) {
    details->Add(new wxStaticText(this, wxID_ANY, DetailLabel(i)), 0, wxALIGN_CENTER_VERTICAL);
    details->Add(new wxTextCtrl(this, kIdLinksDetail + i, wxString(), wxDefaultPosition, wxSize(260, -1), wxTE_READONLY),
                 1, wxEXPAND);
  }
  lower->Add(details, 1, wxALL, 8);
  auto* diagram = new DiagramPanel(this, kIdLinksDiagram);
  diagram->SetName(Translate(wxS("Chromaticity diagram")));
  lower->Add(diagram, 0, wxALL, 8);
  top->Add(lower, 0, wxEXPAND);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxStaticText(this, kIdLinksStatus, wxString()), 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  buttons->Add(new wxButton(this, kIdLinksReveal, Translate(wxS("Show in file manager"))), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, kIdLinksRefresh, Translate(wxS("Refresh"))), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, kIdLinksRemove, Translate(wxS("Remove..."))), 0);
  top->Add(buttons, 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(top);
  // F5 refreshes from anywhere in the window; Delete on the list removes (in a field it deletes text).
  wxAcceleratorEntry keys[] = {wxAcceleratorEntry(wxACCEL_NORMAL, WXK_F5, kIdLinksRefresh)};
  // Only F5 is bound window-wide. Delete is handled on the list alone, by OnListKey.
  SetAcceleratorTable(wxAcceleratorTable(1, keys));
  ui::NameFieldsByTheirLabels(this);
  // With no links yet, this clears the fields and disables Remove and Reveal.
  ShowDetails();
}

void LinksPanel::ShowStatus(const wxString& text) {
  if (auto* status = wxDynamicCast(FindWindow(kIdLinksStatus), wxStaticText)) status->SetLabel(text);
}

void LinksPanel::ConnectToNamedServer() {
  auto* field = wxDynamicCast(FindWindow(kIdLinksServer), wxTextCtrl);
  LinksServer named = m_server;
  // If the text names no server, the status says so and the previous links and rows stay as they
  // were.
  if (field && !NameServer(field->GetValue(), named)) {
    ShowStatus(Translate(wxS("Unable to connect to")) + wxS(" ") + field->GetValue());
    return;
  }
  m_server = named;
  const int result = m_session.Open(m_server);
  // Links are cleared before the result is judged, so each failure ends with an empty list through
  // FillList below.
  m_links.clear();
  if (result == LinksSession::kCannotList || result == LinksSession::kNoReader || result == LinksSession::kNoFolder) {
    ShowStatus(Translate(wxS("This server cannot list its profile links.")));
  } else if (result != 0) {
    ShowStatus(Translate(wxS("Unable to connect to")) + wxS(" ") + m_server.host + wxS(". ") + Translate(wxS("Error")) +
               wxString::Format(wxS(" %d"), result));
  } else {
    // Reload fills the list itself, hence the early return.
    Reload();
    return;
  }
  FillList();
}

void LinksPanel::Reload() {
  const int result = m_session.List(m_links);
  // A failed listing is only reported, and the list is filled from whatever m_links now holds.
  ShowStatus(result == 0 ? wxString() : Translate(wxS("This server cannot list its profile links.")));
  FillList();
}

std::vector<const links::Link*> LinksPanel::ShownLinks() const {
  std::vector<const links::Link*> shown;
  // These pointers stay valid only until m_links is next replaced.
  for (size_t i : m_shown) shown.push_back(&m_links[i]);
  return shown;
}

void LinksPanel::FillList() {
  auto* filterField = wxDynamicCast(FindWindow(kIdLinksFilter), wxTextCtrl);
  // The filter and each cell are both lowercased, so matching is a case-insensitive substring test
  // over every column. For example, "jet" matches the name "Jet/J_1".
  const wxString filter = filterField ? filterField->GetValue().Lower() : wxString();
  m_shown.clear();
  for (size_t i = 0; i < m_links.size(); ++i) {
    bool match = filter.empty();
    // The search stops at the first column that matches.
    for (int c = 0; c < kColumnCount && !match; ++c) match = Cell(m_links[i], c).Lower().Contains(filter);
    if (match) m_shown.push_back(i);
  }
  // A stable sort keeps rows with equal cells in their order in m_links.
  std::stable_sort(m_shown.begin(), m_shown.end(), [this](size_t a, size_t b) {
    const int order = Cell(m_links[a], m_sortColumn).CmpNoCase(Cell(m_links[b], m_sortColumn));
    // Descending order flips the test. Equal cells give false both ways, as the sort requires.
    return m_sortAscending ? order < 0 : order > 0;
  });
  auto* list = wxDynamicCast(FindWindow(kIdLinksList), wxListCtrl);
  if (list) {
    // Rows are rebuilt from scratch, which drops the selection, so the first row is selected again
    // below.
    list->DeleteAllItems();
    for (size_t row = 0; row < m_shown.size(); ++row) {
      const links::Link& l = m_links[m_shown[row]];
      list->InsertItem(static_cast<long>(row), Cell(l, 0));
      for (int c = 1; c < kColumnCount; ++c) list->SetItem(static_cast<long>(row), c, Cell(l, c));
    }
    for (int c = 0; c < kColumnCount; ++c) {
      // An empty list is sized by its headings, so the columns do not shrink to nothing.
      list->SetColumnWidth(c, m_shown.empty() ? wxLIST_AUTOSIZE_USEHEADER : wxLIST_AUTOSIZE);
    }
    if (!m_shown.empty()) list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  }
  // This runs even when no row is shown, so the fields clear and the buttons are disabled.
  ShowDetails();
}

const links::Link* LinksPanel::Selected() const {
  auto* list = wxDynamicCast(FindWindow(kIdLinksList), wxListCtrl);
  if (!list) return nullptr;
  // The search from -1 finds the first selected row. A row beyond m_shown gives null.
  const long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  return row >= 0 && static_cast<size_t>(row) < m_shown.size() ? &m_links[m_shown[static_cast<size_t>(row)]] : nullptr;
}

void LinksPanel::ShowDetails() {
  const links::Link* l = Selected();
  // The values follow DetailLabel's order. The area prints as a whole percent, so 1.12 gives "112
  // %".
  const wxString values[kDetailCount] = {
      l ? Wide(l->facts.description) : wxString(),
      l ? Wide(l->facts.deviceClass) : wxString(),
      l ? Wide(l->facts.colorSpace) : wxString(),
      l ? Wide(l->facts.version) : wxString(),
      l ? Wide(l->facts.creator) : wxString(),
      l ? Wide(l->facts.date) : wxString(),
      l && l->chromaticity.read ? wxString::Format(wxS("%.0f %%"), l->chromaticity.areaRelativeToSrgb * 100.0)
                                : wxString()};
  for (int i = 0; i < kDetailCount; ++i) {
    // ChangeValue sets a field without sending a text event.
    if (auto* field = wxDynamicCast(FindWindow(kIdLinksDetail + i), wxTextCtrl)) field->ChangeValue(values[i]);
  }
  if (auto* diagram = wxDynamicCast(FindWindow(kIdLinksDiagram), DiagramPanel)) {
    // The panel copies the chromaticity, so this pointer need not outlive the call.
    diagram->SetProfile(l ? &l->chromaticity : nullptr);
  }
  if (wxWindow* remove = FindWindow(kIdLinksRemove)) remove->Enable(l != nullptr);
  // Reveal is enabled only when the session names a local file for the link.
  if (wxWindow* reveal = FindWindow(kIdLinksReveal)) reveal->Enable(l && !m_session.LocalFile(*l).empty());
}

void LinksPanel::OnConnect(wxCommandEvent&) { ConnectToNamedServer(); }

void LinksPanel::OnFilter(wxCommandEvent&) { FillList(); }

void LinksPanel::OnColumnClick(wxListEvent& event) {
  const int column = event.GetColumn();
  if (column < 0 || column >= kColumnCount) return;
  // Clicking the sorted column again reverses its order, while a new column starts ascending.
  m_sortAscending = column == m_sortColumn ? !m_sortAscending : true;
  m_sortColumn = column;
  FillList();
}

void LinksPanel::OnSelected(wxListEvent&) { ShowDetails(); }

void LinksPanel::OnListKey(wxListEvent& event) {
  // Delete takes the same path as the Remove button, confirmation included.
  if (event.GetKeyCode() == WXK_DELETE) {
    wxCommandEvent remove(wxEVT_BUTTON, kIdLinksRemove);
    OnRemove(remove);
    return;
  }
  // Other keys keep the list's default handling.
  event.Skip();
}

void LinksPanel::OnRefresh(wxCommandEvent&) { Reload(); }

void LinksPanel::OnReveal(wxCommandEvent&) {
  if (const links::Link* l = Selected()) {
    const wxString file = m_session.LocalFile(*l);
    if (!file.empty()) ui::RevealInExplorer(file);
  }
}

void LinksPanel::OnRemove(wxCommandEvent&) {
  const links::Link* l = Selected();
  if (!l) return;
  wxString files;
  // Only paths that exist are listed, so a profile without a link shows just its copy.
  for (const std::string* path : {&l->orvPath, &l->iccPath}) {
    if (!path->empty()) files += wxS("\n") + Wide(*path);
  }
  wxMessageDialog confirm(this, Translate(wxS("Remove this link and its profile copy?")) + wxS("\n") + files,
                          Translate(wxS("Trellis Links")), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
  confirm.SetYesNoLabels(Translate(wxS("Remove")), Translate(wxS("Cancel")));
  if (ui::ShowModalDialog(confirm) != wxID_YES) return;
  const int result = m_session.Remove(*l);
  // The list is reloaded whether or not the removal succeeded, so a partly done removal shows as
  // it now stands.
  Reload();
  // The error is set after Reload, which would otherwise overwrite the status.
  if (result != 0) {
    ShowStatus(Translate(wxS("Could not remove the link.")) + wxS(" ") + Translate(wxS("Error")) +
               wxString::Format(wxS(" %d"), result));
  }
}

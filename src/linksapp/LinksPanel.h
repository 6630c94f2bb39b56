#pragma once
// The links window's content: the server, a filter, the sortable list of the server's links, the
// details of the selected one with its chromaticity diagram, and Remove, Refresh and Show in file
// manager. It finds its controls by id, as the main window's panel does.

#include "LinksSession.h"

#include <wx/panel.h>

#include <memory>
#include <string>
#include <vector>

class wxListEvent;

namespace links {
struct Link;
}

enum LinksControlId : int {
  kIdLinksServer = 13000,
  kIdLinksConnect,
  kIdLinksFilter,
  kIdLinksList,
  kIdLinksRemove,
  kIdLinksRefresh,
  kIdLinksReveal,
  kIdLinksStatus,
  kIdLinksDiagram,
  kIdLinksDetail,  // the details' value fields follow, one id each
};

// The list's columns, in order.
enum LinksColumn : int {
  kColumnLink, kColumnState, kColumnPrinter, kColumnInk, kColumnMediaType, kColumnMediaName,
  kColumnResolution, kColumnPrintMode, kColumnPrintDirection, kColumnInstalled, kColumnProfile, kColumnCount
};

class LinksPanel : public wxPanel {
 public:
  LinksPanel(wxWindow* parent, const wxString& programFolder, const LinksServer& server);
  ~LinksPanel() override;

  // Logs into the server the field names and lists its links.
  void ConnectToNamedServer();
  void Reload();
  // The links as the list shows them (filtered and sorted).
  std::vector<const links::Link*> ShownLinks() const;
  // The shown text of the state of a link, as the list shows it.
  static wxString StateText(int state);

 private:
  void OnConnect(wxCommandEvent& event);
  void OnFilter(wxCommandEvent& event);
  void OnColumnClick(wxListEvent& event);
  void OnSelected(wxListEvent& event);
  void OnListKey(wxListEvent& event);
  void OnRemove(wxCommandEvent& event);
  void OnRefresh(wxCommandEvent& event);
  void OnReveal(wxCommandEvent& event);

  void Build();
  void FillList();
  void ShowDetails();
  void ShowStatus(const wxString& text);
  const links::Link* Selected() const;

  LinksSession m_session;
  LinksServer m_server;
  std::vector<links::Link> m_links;
  std::vector<size_t> m_shown;
  int m_sortColumn = kColumnLink;
  bool m_sortAscending = true;
  wxDECLARE_EVENT_TABLE();
};

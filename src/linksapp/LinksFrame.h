#pragma once
// The "Trellis Links" window: a frame that holds the links panel and routes nothing else.

#include <wx/frame.h>

struct LinksServer;
class LinksPanel;

class LinksFrame : public wxFrame {
 public:
  LinksFrame(const wxString& programFolder, const LinksServer& server);
  LinksPanel* Panel() const { return m_pPanel; }

 private:
  void OnClose(wxCloseEvent& event);

  LinksPanel* m_pPanel;
  wxDECLARE_EVENT_TABLE();
};

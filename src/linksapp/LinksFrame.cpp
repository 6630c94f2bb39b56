/*
 * The frame holding a single links panel, sized to fit it. Closing the frame destroys it.
 */
#include "LinksFrame.h"

#include "LinksPanel.h"
#include "Translate.h"
#include "platform.h"

#include <wx/icon.h>
#include <wx/sizer.h>

wxBEGIN_EVENT_TABLE(LinksFrame, wxFrame)
  EVT_CLOSE(LinksFrame::OnClose)
wxEND_EVENT_TABLE()

LinksFrame::LinksFrame(const wxString& programFolder, const LinksServer& server)
    : wxFrame(nullptr, wxID_ANY, Translate(wxS("Trellis Links"))), m_pPanel(nullptr) {
  SetIcon(wxIcon(platform::ProgramIconXpm()));
  m_pPanel = new LinksPanel(this, programFolder, server);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_pPanel, 1, wxEXPAND);
  SetSizerAndFit(sizer);
}

// The close is never vetoed, and the frame goes at once.
void LinksFrame::OnClose(wxCloseEvent&) { Destroy(); }

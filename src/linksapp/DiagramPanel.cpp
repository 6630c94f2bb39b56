/*
 * Paints the chromaticity diagram. SetProfile keeps the panel's own copy of the profile's
 * chromaticity, or none. Each paint asks LayoutDiagram for the shapes, white point and labels
 * fitted to the current client size, then draws them with a pen for each role. Resizing always
 * repaints the whole panel.
 */
#include "DiagramPanel.h"

#include "Chromaticity.h"
#include "Diagram.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include <vector>

wxBEGIN_EVENT_TABLE(DiagramPanel, wxPanel)
  EVT_PAINT(DiagramPanel::OnPaint)
  EVT_SIZE(DiagramPanel::OnSize)
wxEND_EVENT_TABLE()

DiagramPanel::DiagramPanel(wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxSize(260, 260), wxFULL_REPAINT_ON_RESIZE) {
  // This paint background style lets wxAutoBufferedPaintDC draw the whole panel, so the system
  // does not erase it first.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetMinSize(wxSize(260, 260));
}

DiagramPanel::~DiagramPanel() = default;

void DiagramPanel::SetProfile(const links::Chromaticity* chromaticity) {
  // A copy is kept because the links the pointer comes from can be replaced by a reload. A
  // chromaticity that was not read counts as none.
  m_profile = chromaticity && chromaticity->read ? std::make_unique<links::Chromaticity>(*chromaticity) : nullptr;
  Refresh();
}

void DiagramPanel::OnSize(wxSizeEvent& event) {
  Refresh();
  event.Skip();
}

void DiagramPanel::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  const wxSize size = GetClientSize();
  // The geometry is recomputed on every paint from the current size and is not cached.
  const links::DiagramGeometry g = links::LayoutDiagram(m_profile.get(), size.x, size.y);
  // The transparent brush leaves closed shapes as outlines.
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  for (const links::DiagramShape& shape : g.shapes) {
    wxColour colour(0, 0, 0);
    int width = 1;
    switch (shape.role) {
      case links::DiagramRole::kAxis: break;
      case links::DiagramRole::kGrid: colour = wxColour(208, 208, 208); break;
      case links::DiagramRole::kLocus: colour = wxColour(64, 64, 64); break;
      case links::DiagramRole::kSrgb: colour = wxColour(128, 128, 128); break;
      case links::DiagramRole::kProfile: colour = wxColour(192, 0, 0); width = 2; break;
    }
    dc.SetPen(wxPen(colour, width));
    std::vector<wxPoint> points;
    for (const links::DiagramPoint& p : shape.points) points.emplace_back(wxRound(p.x), wxRound(p.y));
    if (points.empty()) continue;
    if (shape.closed) {
      dc.DrawPolygon(static_cast<int>(points.size()), points.data());
    } else {
      dc.DrawLines(static_cast<int>(points.size()), points.data());
    }
  }
  if (g.hasWhite) {
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawCircle(wxRound(g.white.x), wxRound(g.white.y), 3);
  }
  dc.SetTextForeground(*wxBLACK);
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Smaller());
  for (const links::DiagramLabel& label : g.labels) {
    const wxString text = wxString::FromUTF8(label.text);
    // Each label is raised by one character height, so its text sits above its point.
    dc.DrawText(text, wxRound(label.at.x), wxRound(label.at.y) - dc.GetCharHeight());
  }
}

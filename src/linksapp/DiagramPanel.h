#pragma once
// The chromaticity diagram of the selected link's profile, drawn from the links model's geometry.

#include <wx/panel.h>

#include <memory>

namespace links {
struct Chromaticity;
}

class DiagramPanel : public wxPanel {
 public:
  DiagramPanel(wxWindow* parent, wxWindowID id);
  ~DiagramPanel() override;
  // Null: the spectral locus and sRGB alone.
  void SetProfile(const links::Chromaticity* chromaticity);

 private:
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);

  std::unique_ptr<links::Chromaticity> m_profile;
  wxDECLARE_EVENT_TABLE();
};

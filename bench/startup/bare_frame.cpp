// The floor of the start-up benchmark: the least a wxWidgets program does to show one frame.

#include <wx/app.h>
#include <wx/frame.h>

class BareApp : public wxApp {
 public:
  bool OnInit() override {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxS("Trellis floor"));
    frame->SetSize(500, 414);
    frame->Centre(wxBOTH);
    frame->Show(true);
    return true;
  }
};

wxIMPLEMENT_APP(BareApp);

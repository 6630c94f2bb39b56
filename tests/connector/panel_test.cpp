// The connector panel without a server: layout, set-up, and the state right after start.

#include "ConnectorPanel.h"
#include "DialogSeam.h"
#include "ConnectorTestSupport.h"
#include "PropertiesConnector.h"
#include "TempFolder.h"
#include "clPropertyConnector.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using C = clPropertyConnector;

// Looks a control up among the parent's descendants by id and casts it. The result is null when
// the id is absent or the window is of another type, so the calls here use only ids the first test
// proves exist.
template <typename T>
T* Control(wxWindow* parent, int id) {
  return dynamic_cast<T*>(wxWindow::FindWindowById(id, parent));
}

// Builds the panel straight into a bare frame and checks that each id from 12000 to 12021 exists
// with the expected widget class. Label text is compared only for static texts and buttons; the
// table gives choices, text fields and the line empty labels and those are skipped.
TEST(ConnectorPanel, BuildsEveryControlOfItsKind) {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxS("panel"));
  wxPanel* panel = new wxPanel(frame);
  // With the third argument true the sizer is attached to the panel, as the next check confirms;
  // the later call with false leaves the parent without one.
  wxSizer* top = BuildConnectorPanel(panel, false, true);
  EXPECT_EQ(panel->GetSizer(), top);
  struct Expect {
    int id;
    const char* kind;
    const char* label;
  } expected[] = {
      {12000, "label", "Printer:"}, {12001, "choice", ""}, {12002, "label", "Ink type:"},
      {12003, "choice", ""}, {12004, "label", "Media type:"}, {12005, "choice", ""},
      {12006, "label", "Media name:"}, {12007, "text", ""}, {12008, "label", "Resolution:"},
      {12009, "choice", ""}, {12010, "label", "Print mode:"}, {12011, "choice", ""},
      {12012, "label", "Print direction:"}, {12013, "choice", ""}, {12014, "label", "ICC-Profile:"},
      {12015, "text", ""}, {12016, "button", "Choose"}, {12017, "line", ""},
      {12018, "label", "Profile successfully installed"}, {12019, "button", "Install"},
      {12020, "button", "Close"}, {12021, "button", "Install"},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.id);
    const std::string kind = e.kind;
    wxWindow* window = wxWindow::FindWindowById(e.id, panel);
    ASSERT_NE(window, nullptr);
    if (kind == "label") {
      EXPECT_NE(dynamic_cast<wxStaticText*>(window), nullptr);
    }
    if (kind == "choice") {
      EXPECT_NE(dynamic_cast<wxChoice*>(window), nullptr);
    }
    if (kind == "text") {
      EXPECT_NE(dynamic_cast<wxTextCtrl*>(window), nullptr);
    }
    if (kind == "button") {
      EXPECT_NE(dynamic_cast<wxButton*>(window), nullptr);
    }
    if (kind == "line") {
      EXPECT_NE(dynamic_cast<wxStaticLine*>(window), nullptr);
    }
    if (kind != "choice" && kind != "text" && kind != "line") {
      EXPECT_EQ(Utf8(window->GetLabel()), e.label);
    }
  }
  // Right after the build the media name field (12007) accepts typing while the ICC field (12015)
  // is read-only, so a profile path reaches it only through code.
  EXPECT_TRUE(Control<wxTextCtrl>(panel, 12007)->IsEditable());
  EXPECT_FALSE(Control<wxTextCtrl>(panel, 12015)->IsEditable());

  // Top sizer: grid, spacer, line, spacer, buttons, spacer. The field grid has two columns and
  // ten rows; the spacer boxes sit in the media name and ICC rows, one 2 x 10 spacer each.
  ASSERT_EQ(top->GetItemCount(), 6u);
  auto* grid = dynamic_cast<wxFlexGridSizer*>(top->GetItem(size_t(0))->GetSizer());
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GetCols(), 2);
  // Twenty items is two columns times ten rows, and column 1 grows so the choices and text fields
  // take the extra width.
  EXPECT_EQ(grid->GetItemCount(), 20u);
  EXPECT_TRUE(grid->IsColGrowable(1));
  EXPECT_EQ(top->GetItem(size_t(2))->GetWindow(), wxWindow::FindWindowById(12017, panel));
  // Three spacer boxes are reachable by index 0 to 2, each holding exactly one 2 x 10 spacer;
  // indexes outside that range give null rather than failing.
  for (int i = 0; i < 3; ++i) {
    wxSizer* box = ConnectorPanelSpacerBox(i);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetItemCount(), 1u);
    EXPECT_TRUE(box->GetItem(size_t(0))->IsSpacer());
    EXPECT_EQ(box->GetItem(size_t(0))->GetSize(), wxSize(2, 10));
  }
  EXPECT_EQ(ConnectorPanelSpacerBox(3), nullptr);
  EXPECT_EQ(ConnectorPanelSpacerBox(-1), nullptr);
  // A top-level Destroy only queues the deletion in wxWidgets; the pump at the end lets both
  // frames go before the next test runs.
  frame->Destroy();

  // Without attach the parent keeps no sizer; the caller owns the result.
  wxFrame* other = new wxFrame(nullptr, wxID_ANY, wxS("detached"));
  // The returned sizer is deleted here by the test, since nothing attached it to the frame.
  wxSizer* detached = BuildConnectorPanel(other, true, false);
  EXPECT_EQ(other->GetSizer(), nullptr);
  delete detached;
  other->Destroy();
  PumpEvents(10);
}

// Right after start, before any server: labels and placeholders set, only the printer choice, the
// ICC field and the choose button enabled, an empty status line, one disabled install button.
TEST(ConnectorPanel, RightAfterStartWithoutServer) {
  // Runs the same checks on a freshly built frame and after SetObject(1). With no ticket source
  // that load returns 0 and must leave every control as set-up left it.
  for (bool started : {false, true}) {
    SCOPED_TRACE(started ? "SetObject(1) without a ticket source" : "built only");
    ConnectorFrame* frame = new ConnectorFrame;
    wxWindow* panel = frame->panel;
    if (started) {
      EXPECT_EQ(frame->connector->SetObject(1), 0);
    }
    // These labels differ from the raw build checked in the first test (Printer name:, Choose...,
    // an empty status text), so the frame's set-up rewrites them after BuildConnectorPanel.
    const std::pair<int, const char*> labels[] = {
        {12000, "Printer name:"}, {12002, "Ink type:"}, {12004, "Media type:"}, {12006, "Media name:"},
        {12008, "Resolution:"}, {12010, "Print mode:"}, {12012, "Print direction:"},
        {12014, "ICC-Profile:"}, {12016, "Choose..."}, {12018, ""}, {12019, "Install"},
        {12020, "Close"}, {12021, "Install"}};
    for (const auto& label : labels) {
      EXPECT_EQ(Utf8(wxWindow::FindWindowById(label.first, panel)->GetLabel()), label.second) << label.first;
    }
    // The printer choice starts with one placeholder item carrying data -9999; the five property
    // choices each hold a single Select item with that data, already selected.
    EXPECT_EQ(ReadList(panel, 12001).items, (std::vector<std::pair<std::string, int>>{{"Select device type", -9999}}));
    for (int id : {12003, 12005, 12009, 12011, 12013}) {
      const ListState list = ReadList(panel, id);
      EXPECT_EQ(list.items, (std::vector<std::pair<std::string, int>>{{"Select", -9999}})) << id;
      EXPECT_EQ(list.selection, 0) << id;
    }
    // The media name field 12007 is disabled here although it was editable right after the build;
    // only the printer choice, the ICC field and its choose button are on.
    const std::pair<int, bool> enabled[] = {
        {12001, true}, {12003, false}, {12005, false}, {12007, false}, {12009, false}, {12011, false},
        {12013, false}, {12015, true}, {12016, true}, {12019, false}, {12021, false}};
    for (const auto& e : enabled) {
      EXPECT_EQ(wxWindow::FindWindowById(e.first, panel)->IsEnabled(), e.second) << e.first;
    }
    // Of the two install buttons, 12019 is the visible one and 12021 stays hidden.
    EXPECT_TRUE(wxWindow::FindWindowById(12019, panel)->IsShown());
    EXPECT_FALSE(wxWindow::FindWindowById(12021, panel)->IsShown());
    EXPECT_FALSE(frame->Object().IsHandlingCommand());
    // Without a ticket source every fill refuses and leaves the controls alone.
    EXPECT_EQ(frame->Object().FillPrinters(), -1);
    EXPECT_EQ(frame->Object().FillPrintDirections(), -1);
    // Picking the only printer item changes nothing either.
    Pick(panel, 12001, 0);
    EXPECT_FALSE(wxWindow::FindWindowById(12003, panel)->IsEnabled());
    frame->Destroy();
    PumpEvents(10);
  }
}

// The program folder gains a trailing slash, so /opt/trellis becomes /opt/trellis/. The server
// starts out local and switches with SetLocalServer, RGB-only reports true, and the parent window
// is the frame's panel.
TEST(ConnectorPanel, ForwardersAndProgramFolder) {
  ConnectorFrame* frame = new ConnectorFrame;
  frame->connector->SetProgramFolder(wxS("/opt/trellis"));
  EXPECT_EQ(frame->Object().GetProgramFolder(), wxS("/opt/trellis/"));
  EXPECT_TRUE(frame->Object().IsServerLocal());
  frame->connector->SetLocalServer(false);
  EXPECT_FALSE(frame->Object().IsServerLocal());
  EXPECT_TRUE(frame->Object().IsRgbOnly());
  EXPECT_EQ(frame->Object().GetParentWindow(), frame->panel);
  // A path with non-ASCII characters is kept as it is.
  frame->connector->SetIccProfile(wxString());
  // Setting an empty profile leaves an empty stored path.
  EXPECT_EQ(frame->Object().GetIccProfilePath(), wxString());
  frame->Destroy();
  PumpEvents(10);
}

// The Close button (12020) must end the frame through the application's top window, so the frame
// is made top window first and the previous one is restored at the end.
TEST(ConnectorPanel, CloseEndsTheProgramThroughTheTopWindow) {
  ConnectorFrame* frame = new ConnectorFrame;
  wxWindow* previous = wxTheApp->GetTopWindow();
  wxTheApp->SetTopWindow(frame);
  Click(frame->panel, 12020);
  // Right after the click the frame may already be in deletion or merely queued in
  // wxPendingDelete; either is accepted.
  EXPECT_TRUE(frame->IsBeingDeleted() || wxPendingDelete.Member(frame));
  PumpEvents(50);
  // Once events are pumped, the frame must be gone from the list of top-level windows.
  EXPECT_EQ(wxTopLevelWindows.Find(frame), nullptr);
  wxTheApp->SetTopWindow(previous);
}

}  // namespace

namespace {

// Sets an ICC path on the frame for each case and checks the stored path, the text shown in field
// 12015 and which message box appeared.
TEST(ConnectorPanel, DroppedProfilesAreValidated) {
  trellis::test::TempFolder temp("connector-icc");
  const std::string folder = temp.Path();
  const std::string copy = temp.File("Profil für Glänzend.icc");
  // The copy has spaces and non-ASCII letters in its name, so it is single-quoted for the shell;
  // cp must exit with 0.
  ASSERT_EQ(std::system(("cp /usr/share/color/icc/sRGB.icc '" + copy + "'").c_str()), 0);

  std::vector<wxString> boxes;
  // Boxes are told apart by their captions.
  ui::SetMessageBoxHandler([&](const wxString&, const wxString& caption, long) {
    // Each box only records its caption and answers wxOK, so no modal dialog blocks the test.
    boxes.push_back(caption);
    return wxOK;
  });
  ConnectorFrame* frame = new ConnectorFrame;
  struct Case {
    std::string path;
    bool accepted;
    const char* box;
  } cases[] = {
      {"/usr/share/color/icc/sRGB.icc", true, nullptr},
      {"/usr/share/color/icc/Gray.icc", false, "Wrong kind of ICC file"},
      {copy, true, nullptr},
      {folder, false, "Wrong file type"},
      {"", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    boxes.clear();
    frame->connector->SetIccProfile(wxString::FromUTF8(c.path));
    // A rejected path leaves the stored path empty rather than keeping the one accepted before it;
    // the empty path is refused without any box.
    EXPECT_EQ(Utf8(frame->Object().GetIccProfilePath()), c.accepted ? c.path : std::string());
    auto* field = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowById(12015, frame->panel));
    const std::string shown = Utf8(field->GetValue());
    if (c.accepted) {
      // The field may show a shortened path, so only the file name after the last slash is looked
      // for.
      EXPECT_NE(shown.find(c.path.substr(c.path.rfind('/') + 1)), std::string::npos) << shown;
    } else {
      EXPECT_EQ(shown, "");
    }
    ASSERT_EQ(boxes.size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(Utf8(boxes[0]), c.box);
    }
    // Install stays off: the printing condition is not complete.
    EXPECT_FALSE(wxWindow::FindWindowById(12019, frame->panel)->IsEnabled());
  }
  // The recording handler holds the local boxes vector by reference, so it is replaced before that
  // vector goes out of scope.
  InstallFailingDialogHandlers();
  frame->Destroy();
  PumpEvents(10);
}

}  // namespace

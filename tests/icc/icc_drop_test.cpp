// A real drag and drop of three files inside a private X server: the drag is started from a window of
// this process and the pointer is moved by xdotool, as a user's would be.
#include "IccChooser.h"
#include "clDropTarget.h"
#include "DialogSeam.h"
#include "GuiTestMain.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Starts one copy-only drag of its file list when pressed, so a real pointer can carry several
// files onto a drop target.
class DragSource : public wxPanel {
 public:
  DragSource(wxWindow* parent, const wxArrayString& files) : wxPanel(parent), files_(files) {}
  bool started = false;

 private:
  void OnLeftDown(wxMouseEvent&) {
    // Only the first press starts a drag; the flag also lets the test check that the press reached
    // this window.
    if (started) return;
    started = true;
    wxFileDataObject data;
    for (const auto& f : files_) data.AddFile(f);
    wxDropSource source(data, this);
    // DoDragDrop runs until the drop ends, so the drop target's callback runs inside this handler.
    source.DoDragDrop(wxDrag_CopyOnly);
  }
  wxArrayString files_;
  wxDECLARE_EVENT_TABLE();
};

wxBEGIN_EVENT_TABLE(DragSource, wxPanel)
  EVT_LEFT_DOWN(DragSource::OnLeftDown)
wxEND_EVENT_TABLE()

bool HaveXdotool() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }

// Pumps events in 10 ms steps until done() is true or limitMs passes. It does not report a
// timeout, so callers must check the outcome with their own assertions.
void RunEventsUntil(const std::function<bool()>& done, long limitMs) {
  wxStopWatch watch;
  while (!done() && watch.Time() < limitMs) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
}

TEST(IccRealDrop, OnlyTheFirstOfThreeDroppedFilesCounts) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
  std::vector<wxString> boxes;
  ui::SetMessageBoxHandler([&](const wxString&, const wxString& caption, long) {
    boxes.push_back(caption);
    return wxOK;
  });

  wxArrayString files;
  // The first file is a gray profile, so the RGB check must reject the only file the target hands
  // on.
  files.Add(wxS("/usr/share/color/icc/Gray.icc"));
  files.Add(wxS("/usr/share/color/icc/sRGB.icc"));
  files.Add(wxS("/usr/share/color/icc/ITULab.icc"));

  auto* frame = new wxFrame(nullptr, wxID_ANY, wxS("drop"), wxPoint(0, 0), wxSize(400, 200));
  auto* source = new DragSource(frame, files);
  auto* target = new wxPanel(frame);
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(source, 1, wxEXPAND);
  sizer->Add(target, 1, wxEXPAND);
  frame->SetSizer(sizer);

  std::vector<wxString> received;
  wxString stored = wxS("previous");
  target->SetDropTarget(new clDropTarget([&](const wxString& path) {
    received.push_back(path);
    stored = ValidateIccProfile(path, true);
  }));
  frame->Show();
  // Waits up to 5 s for the frame to be on screen and laid out, then 300 ms more, so the screen
  // positions read below are final.
  RunEventsUntil([&] { return frame->IsShownOnScreen() && target->GetSize().x > 0; }, 5000);
  RunEventsUntil([] { return false; }, 300);

  const wxPoint from = source->GetScreenPosition() + wxPoint(50, 50);
  const wxPoint to = target->GetScreenPosition() + wxPoint(80, 80);
  // The script runs in the background (&), so std::system returns at once and this thread can keep
  // pumping the events the drag needs. The small relative moves after the press get the drag
  // started before the pointer jumps to the target.
  const std::string script = "(xdotool mousemove " + std::to_string(from.x) + " " +
                             std::to_string(from.y) + " sleep 0.2 mousedown 1 sleep 0.3" +
                             " mousemove_relative 10 10 sleep 0.2 mousemove_relative 20 0 sleep 0.2" +
                             " mousemove " + std::to_string(to.x) + " " + std::to_string(to.y) +
                             " sleep 0.4 mousemove_relative 5 5 sleep 0.4 mouseup 1) >/dev/null 2>&1 &";
  ASSERT_EQ(std::system(script.c_str()), 0);
  // Up to 15 s for the drop to arrive, then 500 ms more so any further callbacks would be counted.
  RunEventsUntil([&] { return !received.empty(); }, 15000);
  RunEventsUntil([] { return false; }, 500);

  EXPECT_TRUE(source->started);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], files[0]);
  // The gray profile fails validation, so "previous" is replaced by an empty string, and exactly
  // one message box appears.
  EXPECT_EQ(stored, wxString());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], wxS("Wrong kind of ICC file"));

  // The handler captures the local vector of captions, so it must be removed before the test
  // returns.
  ui::SetMessageBoxHandler(nullptr);
  frame->Destroy();
  RunEventsUntil([] { return false; }, 100);
}

}  // namespace

int main(int argc, char** argv) { return trellis::test::RunGuiTests(argc, argv); }

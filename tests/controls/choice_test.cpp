// The drop-down choice with its own popup list, in a real X server with a window manager (keys
// and clicks go to the active window) and simulated input through XTest.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "GuiTestMain.h"
#include "clChoice.h"
#include "clChoicePopup.h"

extern char** environ;

using trellis::test::PumpEvents;

namespace {

// The items as text: "-" a separator, "*" after a disabled item's text, "|" between items.
std::string Describe(const clChoice* c) {
  std::string out;
  for (unsigned int i = 0; i < c->GetCount(); ++i) {
    if (i) out += "|";
    out += c->IsSeparator(i) ? std::string("-") : std::string(c->GetString(i).utf8_str());
    if (c->IsItemDisabled(i) && !c->IsSeparator(i)) out += "*";
    if (c->IsSeparator(i) && (!c->IsItemDisabled(i) || c->GetString(i) != clChoice::kSeparatorText)) out += "?";
  }
  return out;
}

// Fills from the same notation. A separator with no item after it is left by deleting the item
// alone through the plain container interface.
void Fill(clChoice* c, const std::string& items) {
  c->Clear();
  std::vector<std::string> parts;
  for (size_t start = 0; !items.empty() && start <= items.size();) {
    const size_t end = std::min(items.find('|', start), items.size());
    parts.push_back(items.substr(start, end - start));
    start = end + 1;
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] == "-") {
      if (i + 1 == parts.size() || parts[i + 1] == "-") {
        c->Append(wxT("x"), 0, 1);
        c->wxItemContainer::Delete(c->GetCount() - 1);
      }
      continue;
    }
    std::string text = parts[i];
    const bool disabled = !text.empty() && text.back() == '*';
    if (disabled) text.pop_back();
    c->Append(wxString::FromUTF8(text.c_str()), disabled ? 1 : 0, i > 0 && parts[i - 1] == "-" ? 1 : 0);
  }
}

class WindowManager {
 public:
  WindowManager() {
    char name[] = "openbox";
    char* argv[] = {name, nullptr};
    if (posix_spawnp(&pid_, "openbox", nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    PumpEvents(700);
  }
  ~WindowManager() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  bool Running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

WindowManager* g_windowManager = nullptr;

// A frame holding one choice; it counts the notifications its parent hears.
class ChoiceFrame : public wxFrame {
 public:
  ChoiceFrame() : wxFrame(nullptr, wxID_ANY, wxT("clChoice test"), wxPoint(100, 100), wxSize(420, 300)) {
    panel = new wxPanel(this);
    choice = new clChoice(panel, 7001, wxDefaultPosition, wxSize(300, -1));
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(choice, 0, wxALL, 20);
    next = new wxButton(panel, wxID_ANY, wxT("Next"));
    sizer->Add(next, 0, wxALL, 20);
    panel->SetSizer(sizer);
    panel->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
      notifications.push_back(e.GetId());
      selections.push_back(choice->GetSelection());
    });
    Show();
    Raise();
    PumpEvents(300);
  }
  wxPanel* panel;
  clChoice* choice;
  wxButton* next;
  std::vector<int> notifications;
  std::vector<int> selections;
};

// Each test gets a fresh frame with one choice, destroyed afterwards.
class ChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new ChoiceFrame;
    c = frame->choice;
  }
  void TearDown() override {
    if (!frame) return;
    frame->Destroy();
    PumpEvents(50);
  }
  ChoiceFrame* frame = nullptr;
  clChoice* c = nullptr;
};

// Tests of simulated keys and clicks, which go to the window the window manager activates.
class ChoiceInputTest : public ChoiceTest {
 protected:
  void SetUp() override {
    if (!g_windowManager->Running()) GTEST_SKIP() << "openbox is not installed";
    ChoiceTest::SetUp();
  }
};

size_t PopupChildren(clChoice* c) {
  size_t n = 0;
  for (wxWindow* child : c->GetChildren()) n += dynamic_cast<KovPopupTransientWindow*>(child) != nullptr;
  return n;
}

wxPoint ControlCentre(clChoice* c) { return c->ClientToScreen(wxPoint(c->GetSize().x / 2, c->GetSize().y / 2)); }

void Click(const wxPoint& screen) {
  wxUIActionSimulator sim;
  sim.MouseMove(screen + wxPoint(3, 2));
  PumpEvents(30);
  sim.MouseMove(screen);
  PumpEvents(50);
  sim.MouseClick();
  PumpEvents(150);
}

// The centre of a row of the open popup, in screen coordinates.
wxPoint RowCentre(clChoice* c, int row) {
  clChoicePopup* list = c->GetPopupList();
  const wxPoint inList = list->CalcScrolledPosition(wxPoint(40, row * list->GetRowHeight() + list->GetRowHeight() / 2));
  return list->ClientToScreen(inList);
}

TEST_F(ChoiceTest, FlagsFollowEveryWayItemsComeAndGo) {
  struct Case {
    const char* name;
    std::function<void(clChoice&)> change;
    std::string expect;
  } cases[] = {
      {"append with flags", [](clChoice& x) {
         x.Append(wxT("A"), 0, 0);
         x.Append(wxT("B"), 1, 1);
         x.Append(wxT("C"), 2, 0);  // only exactly 1 disables
       }, "A|-|B*|C"},
      {"deleting the item after a separator takes the separator too", [](clChoice& x) {
         Fill(&x, "A|-|B|C");
         x.Delete(2);
       }, "A|C"},
      {"deleting the first item after a separator", [](clChoice& x) {
         Fill(&x, "-|B|C");
         x.Delete(1);
       }, "C"},
      {"deleting an item without a separator before it", [](clChoice& x) {
         Fill(&x, "A|-|B*|C");
         x.Delete(3);
       }, "A|-|B*"},
      {"out-of-range delete", [](clChoice& x) {
         Fill(&x, "A|-|B");
         x.Delete(3);
         x.Delete(static_cast<unsigned int>(-1));
       }, "A|-|B"},
      {"insert through the container interface", [](clChoice& x) {
         Fill(&x, "A|-|B*");
         x.Insert(wxT("X"), 1);
         x.Insert(wxT("Y"), 0);
       }, "Y|A|X|-|B*"},
      {"append an array", [](clChoice& x) {
         Fill(&x, "A*");
         wxArrayString more;
         more.Add(wxT("B"));
         more.Add(wxT("C"));
         x.Append(more);
       }, "A*|B|C"},
      {"set and clear the disabled flag", [](clChoice& x) {
         Fill(&x, "A|B|C");
         EXPECT_TRUE(x.SetItemDisabled(0, true));
         EXPECT_TRUE(x.SetItemDisabled(2, true));
         EXPECT_TRUE(x.SetItemDisabled(2, false));
         EXPECT_FALSE(x.SetItemDisabled(3, true));
       }, "A*|B|C"},
      {"clear", [](clChoice& x) {
         Fill(&x, "A|-|B*");
         x.Clear();
         x.Append(wxT("Z"), 0, 0);
       }, "Z"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    c->Clear();
    k.change(*c);
    EXPECT_EQ(Describe(c), k.expect);
  }

  Fill(c, "A|-|B|C");
  EXPECT_FALSE(c->IsAfterSeparator(0));
  EXPECT_FALSE(c->IsAfterSeparator(1));
  EXPECT_TRUE(c->IsAfterSeparator(2));
  EXPECT_FALSE(c->IsAfterSeparator(3));
  EXPECT_FALSE(c->IsAfterSeparator(4));

  // Client data and the selection stay with their items.
  c->Clear();
  c->Append(wxT("A"), reinterpret_cast<void*>(static_cast<wxIntPtr>(-9999)), 0, 0);
  c->Append(wxT("B"), reinterpret_cast<void*>(static_cast<wxIntPtr>(12)), 0, 1);
  c->Append(wxT("C"), reinterpret_cast<void*>(static_cast<wxIntPtr>(13)), 0, 0);
  EXPECT_EQ(static_cast<int>(reinterpret_cast<wxIntPtr>(c->GetClientData(0))), -9999);
  EXPECT_EQ(c->GetClientData(1), nullptr);
  EXPECT_EQ(static_cast<int>(reinterpret_cast<wxIntPtr>(c->GetClientData(2))), 12);
  c->SetSelection(3);
  c->Delete(2);
  EXPECT_EQ(c->GetSelection(), 1);
  EXPECT_EQ(c->GetStringSelection(), wxT("C"));
  EXPECT_EQ(static_cast<int>(reinterpret_cast<wxIntPtr>(c->GetClientData(1))), 13);
  c->Delete(1);
  EXPECT_EQ(c->GetSelection(), wxNOT_FOUND);
}

TEST_F(ChoiceTest, SkipSeparatorsButNotDisabledItems) {
  struct Case {
    const char* items;
    int from, direction, expect;
  } cases[] = {
      {"A|-|B*|C|-", -1, 1, 0},  {"A|-|B*|C|-", -1, -1, -1}, {"A|-|B*|C|-", 0, -1, 0},
      {"A|-|B*|C|-", 0, 1, 2},   {"A|-|B*|C|-", 2, -1, 0},   {"A|-|B*|C|-", 2, 1, 3},
      {"A|-|B*|C|-", 3, 1, 3},   {"-|A|B", -1, 1, 1},        {"-|A|B", 1, -1, 1},
      {"A|-|-|B", 0, 1, 3},      {"A|-|-|B", 3, -1, 0},      {"", -1, 1, -1},
      {"", -1, -1, -1},          {"A|B", 1, 1, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.items) + " from " + std::to_string(k.from) + " by " + std::to_string(k.direction));
    Fill(c, k.items);
    c->SetSelection(k.from);
    c->MoveSelection(k.direction);
    EXPECT_EQ(c->GetSelection(), k.expect);
  }
}

TEST_F(ChoiceTest, WheelMovesWhenEnabledAndClosedBothWays) {
  Fill(c, "A|-|B|C");
  auto wheel = [&](int rotation) {
    wxMouseEvent e(wxEVT_MOUSEWHEEL);
    e.m_wheelRotation = rotation;
    e.m_wheelDelta = 120;
    e.SetEventObject(c);
    c->GetEventHandler()->ProcessEvent(e);
  };
  struct Case {
    bool enabled;
    int from, rotation, expect;
  } cases[] = {
      {true, 0, -120, 2}, {true, 2, 120, 0}, {true, 3, -120, 3}, {true, 0, 120, 0},
      {false, 0, -120, 0}, {false, 2, 120, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.from) + (k.enabled ? " enabled " : " disabled ") + std::to_string(k.rotation));
    c->Enable(k.enabled);
    c->SetSelection(k.from);
    wheel(k.rotation);
    EXPECT_EQ(c->GetSelection(), k.expect);
  }
  c->Enable(true);
}

TEST_F(ChoiceInputTest, ThreeQuickKeysGiveOneNotificationAfterTheLast) {
  Fill(c, "A|B|-|C|D");
  c->SetSelection(0);
  c->SetFocus();
  PumpEvents(200);
  if (!c->HasFocus()) GTEST_SKIP() << "the window manager gave the frame no focus";
  wxUIActionSimulator sim;
  for (int i = 0; i < 3; ++i) {
    sim.Char(WXK_DOWN);
    PumpEvents(60);
  }
  EXPECT_EQ(c->GetSelection(), 4);
  EXPECT_TRUE(frame->notifications.empty()) << "heard before the delay ran out";
  PumpEvents(800);
  ASSERT_EQ(frame->notifications.size(), 1u);
  EXPECT_EQ(frame->notifications[0], 7001);
  EXPECT_EQ(frame->selections[0], 4);
  // Other keys pass on and move nothing; Tab still moves the focus on.
  sim.Char('x');
  PumpEvents(700);
  EXPECT_EQ(frame->notifications.size(), 1u);
  EXPECT_EQ(c->GetSelection(), 4);
  sim.Char(WXK_TAB);
  PumpEvents(200);
  EXPECT_EQ(wxWindow::FindFocus(), frame->next);
}

TEST_F(ChoiceInputTest, ShowsOneToTenRows) {
  struct Case {
    int items, rows;
    bool scrolls;
  } cases[] = {{0, 1, false}, {3, 3, false}, {25, 10, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.items);
    c->Clear();
    for (int i = 0; i < k.items; ++i) c->Append(wxString::Format(wxT("Server %d"), i), 0, 0);
    Click(ControlCentre(c));
    ASSERT_TRUE(c->IsPopupOpen());
    clChoicePopup* list = c->GetPopupList();
    EXPECT_EQ(list->GetSize().y, k.rows * list->GetRowHeight() + 2);
    EXPECT_EQ(list->GetSize().x, c->GetSize().x);
    EXPECT_EQ(list->GetVirtualSize().y > list->GetClientSize().y, k.scrolls);
    // Directly below the control, left edges aligned.
    const wxPoint below = c->ClientToScreen(wxPoint(0, c->GetSize().y));
    EXPECT_EQ(list->GetParent()->GetScreenPosition(), below);
    c->ClosePopup();
    PumpEvents(100);
    EXPECT_FALSE(c->IsPopupOpen());
    EXPECT_EQ(PopupChildren(c), 0u) << "a closed popup is destroyed";
  }

  // Opened on a selection, the list starts with that row at the top (as far as it scrolls) and
  // hovers it; the wheel then scrolls the list a row at a time and leaves the selection alone.
  c->SetSelection(20);
  Click(ControlCentre(c));
  ASSERT_TRUE(c->IsPopupOpen());
  clChoicePopup* list = c->GetPopupList();
  const int h = list->GetRowHeight();
  EXPECT_EQ(list->GetHoverIndex(), 20);
  auto viewTop = [&] {
    int x = 0, y = 0;
    list->GetViewStart(&x, &y);
    return y;
  };
  const int last = list->GetVirtualSize().y - list->GetClientSize().y;
  EXPECT_EQ(viewTop(), std::min(20 * h, last));
  struct Turn {
    int rotation, expectTop;
  } turns[] = {{120, last - h}, {120, last - 2 * h}, {-120, last - h}, {-120, last}, {-120, last}};
  for (const Turn& t : turns) {
    wxMouseEvent e(wxEVT_MOUSEWHEEL);
    e.m_wheelRotation = t.rotation;
    e.m_wheelDelta = 120;
    c->GetEventHandler()->ProcessEvent(e);
    EXPECT_EQ(viewTop(), t.expectTop) << t.rotation;
  }
  EXPECT_EQ(c->GetSelection(), 20);
  c->ClosePopup();
  PumpEvents(50);
}

TEST_F(ChoiceInputTest, PicksOnlyEnabledItems) {
  Fill(c, "Stored|-|Found|Custom IP Address*");
  c->SetSelection(0);
  Click(ControlCentre(c));
  ASSERT_TRUE(c->IsPopupOpen());
  for (int row : {1, 3}) {
    SCOPED_TRACE(row);
    Click(RowCentre(c, row));
    EXPECT_TRUE(c->IsPopupOpen());
    EXPECT_EQ(c->GetSelection(), 0);
  }
  Click(RowCentre(c, 2));
  EXPECT_FALSE(c->IsPopupOpen());
  EXPECT_EQ(c->GetSelection(), 2);
  PumpEvents(700);
  EXPECT_EQ(frame->notifications.size(), 1u);
  EXPECT_EQ(PopupChildren(c), 0u);
  Click(ControlCentre(c));
  EXPECT_TRUE(c->IsPopupOpen()) << "opens again after a pick";
  c->ClosePopup();
  // The program and the arrow keys may still select the disabled item.
  c->MoveSelection(1);
  EXPECT_EQ(c->GetSelection(), 3);
}

TEST_F(ChoiceInputTest, AClickOnTheControlClosesItWithoutReopening) {
  Fill(c, "A|B|C");
  Click(ControlCentre(c));
  ASSERT_TRUE(c->IsPopupOpen());
  Click(ControlCentre(c));
  EXPECT_FALSE(c->IsPopupOpen());
  PumpEvents(100);
  EXPECT_EQ(PopupChildren(c), 0u);
  Click(ControlCentre(c));
  EXPECT_TRUE(c->IsPopupOpen()) << "the next click opens it again";
  // A click elsewhere closes it too.
  Click(frame->panel->ClientToScreen(wxPoint(10, frame->panel->GetSize().y - 10)));
  EXPECT_FALSE(c->IsPopupOpen());
  PumpEvents(100);
  EXPECT_EQ(PopupChildren(c), 0u);
  Click(ControlCentre(c));
  EXPECT_TRUE(c->IsPopupOpen());
  c->ClosePopup();
}

TEST_F(ChoiceInputTest, DestroyingTheControlWithItsPopupOpenIsSafe) {
  Fill(frame->choice, "A|B");
  Click(ControlCentre(frame->choice));
  ASSERT_TRUE(frame->choice->IsPopupOpen());
  frame->choice->MoveSelection(1);  // a notification pending as well
  frame->choice->Destroy();
  frame->choice = nullptr;
  PumpEvents(700);
  EXPECT_TRUE(frame->notifications.empty());
}

TEST_F(ChoiceTest, TextIsShortenedFromTheEnd) {
  wxClientDC dc(frame->choice);
  dc.SetFont(frame->choice->GetFont());
  const wxString text = wxT("A rather long server name");
  const int full = dc.GetTextExtent(text).x;
  EXPECT_EQ(clChoicePopup::ShortenToWidth(dc, text, full), text);
  const wxString cut = clChoicePopup::ShortenToWidth(dc, text, full / 2);
  EXPECT_TRUE(text.StartsWith(cut));
  EXPECT_LE(dc.GetTextExtent(cut).x, full / 2);
  EXPECT_GT(dc.GetTextExtent(text.Left(cut.length() + 1)).x, full / 2);
  EXPECT_EQ(clChoicePopup::ShortenToWidth(dc, text, 0), wxString());
  EXPECT_EQ(clChoicePopup::ShortenToWidth(dc, text, -30), wxString());
  EXPECT_EQ(clChoicePopup::ShortenToWidth(dc, wxString(), -30), wxString());
}

}  // namespace

int main(int argc, char** argv) {
  trellis::test::GuiTestOptions options;
  options.privateHome = true;
  options.beforeTests = [] { g_windowManager = new WindowManager; };
  const int result = trellis::test::RunGuiTests(argc, argv, options);
  delete g_windowManager;
  return result;
}

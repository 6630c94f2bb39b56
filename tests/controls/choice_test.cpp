// The drop-down choice with its own popup list, in a real X server with a window manager (keys
// and clicks go to the active window) and simulated input through XTest.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <atk/atk.h>
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Accessibility.h"
#include "GuiTestMain.h"
#include "clChoice.h"
#include "clChoicePopup.h"

// Declared here so posix_spawnp can pass the test's own environment (including the display) to
// openbox.
extern char** environ;

using trellis::test::PumpEvents;

namespace {

// The items as text: "-" a separator, "*" after a disabled item's text, "|" between items.
std::string Describe(const clChoice* c) {
  // Example: items A, a separator, disabled B and C give "A|-|B*|C".
  std::string out;
  for (unsigned int i = 0; i < c->GetCount(); ++i) {
    if (i) out += "|";
    out += c->IsSeparator(i) ? std::string("-") : std::string(c->GetString(i).utf8_str());
    // No "*" on separators, which are expected to be disabled anyway.
    if (c->IsItemDisabled(i) && !c->IsSeparator(i)) out += "*";
    // "?" marks a separator that is enabled or whose text is not kSeparatorText. No expected
    // string contains "?", so such a separator fails the comparison.
    if (c->IsSeparator(i) && (!c->IsItemDisabled(i) || c->GetString(i) != clChoice::kSeparatorText)) out += "?";
  }
  return out;
}

// Fills from the same notation. A separator with no item after it is left by deleting the item
// alone through the plain container interface.
void Fill(clChoice* c, const std::string& items) {
  c->Clear();
  std::vector<std::string> parts;
  // `start <= size` keeps a trailing empty part ("A|" gives "A" and ""). An empty string gives no
  // parts.
  for (size_t start = 0; !items.empty() && start <= items.size();) {
    // find returns npos for the last part; the min turns that into the string's end.
    const size_t end = std::min(items.find('|', start), items.size());
    parts.push_back(items.substr(start, end - start));
    start = end + 1;
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] == "-") {
      // A separator at the end, or one followed by another, has no item to carry it. Appending "x"
      // with the after-separator flag creates separator and item, and deleting only the item
      // leaves the separator. clChoice::Delete would also remove the separator (first cases of
      // FlagsFollowEveryWayItemsComeAndGo).
      if (i + 1 == parts.size() || parts[i + 1] == "-") {
        c->Append(wxT("x"), 0, 1);
        c->wxItemContainer::Delete(c->GetCount() - 1);
      }
      // A separator followed by an item is made by that item's flag below.
      continue;
    }
    std::string text = parts[i];
    const bool disabled = !text.empty() && text.back() == '*';
    if (disabled) text.pop_back();
    // The third argument is 1 when the previous part was "-", which puts a separator before this
    // item. The second is 1 for a trailing "*".
    c->Append(wxString::FromUTF8(text.c_str()), disabled ? 1 : 0, i > 0 && parts[i - 1] == "-" ? 1 : 0);
  }
}

// Runs openbox for the binary's lifetime, so simulated keys and clicks reach the activated window.
class WindowManager {
 public:
  WindowManager() {
    char name[] = "openbox";
    char* argv[] = {name, nullptr};
    // On a spawn error pid_ stays -1, Running() is false and the input tests skip.
    if (posix_spawnp(&pid_, "openbox", nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    // Gives openbox time to take over the display before the first window appears.
    PumpEvents(700);
  }
  ~WindowManager() {
    if (pid_ <= 0) return;
    // SIGTERM, then waitpid to reap the child before the binary exits.
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  bool Running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// Created in main's beforeTests and deleted after all tests have run.
WindowManager* g_windowManager = nullptr;

// A frame holding one choice; it counts the notifications its parent hears.
class ChoiceFrame : public wxFrame {
 public:
  ChoiceFrame() : wxFrame(nullptr, wxID_ANY, wxT("clChoice test"), wxPoint(100, 100), wxSize(420, 300)) {
    panel = new wxPanel(this);
    // Id 7001 is what the notification checks expect.
    choice = new clChoice(panel, 7001, wxDefaultPosition, wxSize(300, -1));
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(choice, 0, wxALL, 20);
    next = new wxButton(panel, wxID_ANY, wxT("Next"));
    sizer->Add(next, 0, wxALL, 20);
    panel->SetSizer(sizer);
    // wxEVT_CHOICE is a command event, so it propagates from the choice to the panel. The
    // selection is recorded as it stands when the event arrives.
    panel->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
      notifications.push_back(e.GetId());
      selections.push_back(choice->GetSelection());
    });
    Show();
    Raise();
    // Shown, raised and pumped so the window is mapped before a test sends input to it.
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
    // Guards against a frame that was never created.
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
    // Skipped before the base SetUp, so no frame exists and TearDown returns at once.
    if (!g_windowManager->Running()) GTEST_SKIP() << "openbox is not installed";
    ChoiceTest::SetUp();
  }
};

size_t PopupChildren(clChoice* c) {
  size_t n = 0;
  // Counts popup windows still attached to the control. Tests expect 0 after a close, which shows
  // a closed popup is destroyed.
  for (wxWindow* child : c->GetChildren()) n += dynamic_cast<KovPopupTransientWindow*>(child) != nullptr;
  return n;
}

wxPoint ControlCentre(clChoice* c) { return c->ClientToScreen(wxPoint(c->GetSize().x / 2, c->GetSize().y / 2)); }

void Click(const wxPoint& screen) {
  wxUIActionSimulator sim;
  // Moves near the target first, then onto it, so the pointer really moves onto the spot even if
  // it already rests there.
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
  // Row centre in the list's logical coordinates (for example row 2 with 20-pixel rows gives y
  // 50), shifted by the scroll, 40 pixels in from the left.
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
         // Items are A, separator, B, C. Deleting B at index 2 removes the separator before it as
         // well.
         Fill(&x, "A|-|B|C");
         x.Delete(2);
       }, "A|C"},
      {"deleting the first item after a separator", [](clChoice& x) {
         // Items are separator, B, C. Deleting B at index 1 removes the leading separator too,
         // leaving only C.
         Fill(&x, "-|B|C");
         x.Delete(1);
       }, "C"},
      {"deleting an item without a separator before it", [](clChoice& x) {
         Fill(&x, "A|-|B*|C");
         // C at index 3 has no separator before it, so only C goes.
         x.Delete(3);
       }, "A|-|B*"},
      {"out-of-range delete", [](clChoice& x) {
         Fill(&x, "A|-|B");
         // With three items, index 3 and the wrapped -1 are out of range and change nothing.
         x.Delete(3);
         x.Delete(static_cast<unsigned int>(-1));
       }, "A|-|B"},
      {"insert through the container interface", [](clChoice& x) {
         Fill(&x, "A|-|B*");
         // Plain inserts carry no flags. X at 1 lands before the separator, and B keeps its
         // disabled flag as it shifts.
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
         // Index 3 is past the three items, so SetItemDisabled refuses it with false.
         EXPECT_TRUE(x.SetItemDisabled(0, true));
         EXPECT_TRUE(x.SetItemDisabled(2, true));
         EXPECT_TRUE(x.SetItemDisabled(2, false));
         EXPECT_FALSE(x.SetItemDisabled(3, true));
       }, "A*|B|C"},
      {"clear", [](clChoice& x) {
         Fill(&x, "A|-|B*");
         x.Clear();
         // Z appended after Clear shows no leftover separator or disabled state.
         x.Append(wxT("Z"), 0, 0);
       }, "Z"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case starts from an empty control.
    c->Clear();
    k.change(*c);
    EXPECT_EQ(Describe(c), k.expect);
  }

  // Indexes: 0 A, 1 separator, 2 B, 3 C. Only B follows a separator, and index 4 is out of range.
  Fill(c, "A|-|B|C");
  EXPECT_FALSE(c->IsAfterSeparator(0));
  EXPECT_FALSE(c->IsAfterSeparator(1));
  EXPECT_TRUE(c->IsAfterSeparator(2));
  EXPECT_FALSE(c->IsAfterSeparator(3));
  EXPECT_FALSE(c->IsAfterSeparator(4));

  // Client data and the selection stay with their items.
  c->Clear();
  // The four-argument Append takes client data before the disabled and after-separator flags. B's
  // flag inserts a separator at 1, so B sits at 2 and C at 3.
  c->Append(wxT("A"), reinterpret_cast<void*>(static_cast<wxIntPtr>(-9999)), 0, 0);
  c->Append(wxT("B"), reinterpret_cast<void*>(static_cast<wxIntPtr>(12)), 0, 1);
  c->Append(wxT("C"), reinterpret_cast<void*>(static_cast<wxIntPtr>(13)), 0, 0);
  EXPECT_EQ(static_cast<int>(reinterpret_cast<wxIntPtr>(c->GetClientData(0))), -9999);
  // The inserted separator carries no client data.
  EXPECT_EQ(c->GetClientData(1), nullptr);
  EXPECT_EQ(static_cast<int>(reinterpret_cast<wxIntPtr>(c->GetClientData(2))), 12);
  c->SetSelection(3);
  // Deleting B at 2 also removes the separator at 1. C moves to index 1, and the selection and C's
  // data 13 move with it.
  c->Delete(2);
  EXPECT_EQ(c->GetSelection(), 1);
  EXPECT_EQ(c->GetStringSelection(), wxT("C"));
  EXPECT_EQ(static_cast<int>(reinterpret_cast<wxIntPtr>(c->GetClientData(1))), 13);
  // Deleting the selected item leaves no selection.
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
    // A `from` of -1 is wxNOT_FOUND, no selection.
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
    // Sent straight to the control's handler, so no X server input is involved.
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
  // Re-enabled so the last disabled case does not affect TearDown.
  c->Enable(true);
}

TEST_F(ChoiceInputTest, ThreeQuickKeysGiveOneNotificationAfterTheLast) {
  // A 0, B 1, separator 2, C 3, D 4. Three Downs from 0 visit 1, 3 and 4.
  Fill(c, "A|B|-|C|D");
  c->SetSelection(0);
  c->SetFocus();
  PumpEvents(200);
  if (!c->HasFocus()) GTEST_SKIP() << "the window manager gave the frame no focus";
  wxUIActionSimulator sim;
  for (int i = 0; i < 3; ++i) {
    sim.Char(WXK_DOWN);
    // The keys come 60 ms apart, closer than the notification delay, so each key restarts the wait
    // and only the last one is heard.
    PumpEvents(60);
  }
  EXPECT_EQ(c->GetSelection(), 4);
  EXPECT_TRUE(frame->notifications.empty()) << "heard before the delay ran out";
  // Long enough for the delay to run out after the last key.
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
    // Ten rows of 20 pixels would give 202: two pixels beyond the rows.
    EXPECT_EQ(list->GetSize().y, k.rows * list->GetRowHeight() + 2);
    EXPECT_EQ(list->GetSize().x, c->GetSize().x);
    EXPECT_EQ(list->GetVirtualSize().y > list->GetClientSize().y, k.scrolls);
    // Directly below the control, left edges aligned.
    const wxPoint below = c->ClientToScreen(wxPoint(0, c->GetSize().y));
    // The list's parent is the popup window, placed at the control's bottom-left corner.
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
  // Furthest scroll position, compared with pixel offsets, as are the turns below.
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
  // Scrolling in the open list never changes the selection.
  EXPECT_EQ(c->GetSelection(), 20);
  c->ClosePopup();
  PumpEvents(50);
}

TEST_F(ChoiceInputTest, PicksOnlyEnabledItems) {
  // Stored 0, separator 1, Found 2, disabled Custom 3.
  Fill(c, "Stored|-|Found|Custom IP Address*");
  c->SetSelection(0);
  Click(ControlCentre(c));
  ASSERT_TRUE(c->IsPopupOpen());
  // Clicks on the separator and on the disabled row keep the list open and select nothing.
  for (int row : {1, 3}) {
    SCOPED_TRACE(row);
    Click(RowCentre(c, row));
    EXPECT_TRUE(c->IsPopupOpen());
    EXPECT_EQ(c->GetSelection(), 0);
  }
  Click(RowCentre(c, 2));
  EXPECT_FALSE(c->IsPopupOpen());
  EXPECT_EQ(c->GetSelection(), 2);
  // The pick's notification arrives only after the delay.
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
  // A click on the control while it is open closes the list, and that click must not reopen it.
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
  // Starts the notification delay, so the test also checks that a pending notification dies with
  // the control.
  frame->choice->MoveSelection(1);  // a notification pending as well
  frame->choice->Destroy();
  // Nulled so the frame keeps no dangling pointer. The frame itself is still destroyed by
  // TearDown.
  frame->choice = nullptr;
  PumpEvents(700);
  EXPECT_TRUE(frame->notifications.empty());
}

TEST_F(ChoiceTest, TextIsShortenedFromTheEnd) {
  wxClientDC dc(frame->choice);
  dc.SetFont(frame->choice->GetFont());
  const wxString text = wxT("A rather long server name");
  const int full = dc.GetTextExtent(text).x;
  // Text that fits at its full width comes back unchanged.
  EXPECT_EQ(clChoicePopup::ShortenToWidth(dc, text, full), text);
  const wxString cut = clChoicePopup::ShortenToWidth(dc, text, full / 2);
  EXPECT_TRUE(text.StartsWith(cut));
  EXPECT_LE(dc.GetTextExtent(cut).x, full / 2);
  // The cut is the longest prefix that fits: one more character would overflow. A zero or negative
  // width, or empty text, gives an empty string.
  EXPECT_GT(dc.GetTextExtent(text.Left(cut.length() + 1)).x, full / 2);
  EXPECT_EQ(clChoicePopup::ShortenToWidth(dc, text, 0), wxString());
  EXPECT_EQ(clChoicePopup::ShortenToWidth(dc, text, -30), wxString());
  EXPECT_EQ(clChoicePopup::ShortenToWidth(dc, wxString(), -30), wxString());
}


// --- keyboard, accessibility and right-to-left drawing

AtkObject* AccessibleOf(wxWindow* window) {
  // For a scrolled window, such as the popup list, the accessible belongs to its child widget.
  GtkWidget* widget = static_cast<GtkWidget*>(window->GetHandle());
  if (GTK_IS_SCROLLED_WINDOW(widget) && gtk_bin_get_child(GTK_BIN(widget))) {
    widget = gtk_bin_get_child(GTK_BIN(widget));
  }
  return gtk_widget_get_accessible(widget);
}

// ATK may return null names. They are compared as empty strings.
std::string Text(const gchar* text) { return text ? text : ""; }

// An accessible's children as "role:name" with "*" for a disabled item and "!" for a selected one,
// "|" between them, the way Describe notes the control's items.
std::string DescribeAccessibleChildren(AtkObject* parent) {
  std::string out;
  const int n = atk_object_get_n_accessible_children(parent);
  for (int i = 0; i < n; ++i) {
    AtkObject* child = atk_object_ref_accessible_child(parent, i);
    if (i) out += "|";
    if (!child) {
      out += "null";
      continue;
    }
    AtkStateSet* states = atk_object_ref_state_set(child);
    const AtkRole role = atk_object_get_role(child);
    // Separators are written "-", list items by name, and any other role as "?".
    out += role == ATK_ROLE_SEPARATOR ? "-" : role == ATK_ROLE_LIST_ITEM ? Text(atk_object_get_name(child)) : "?";
    if (role == ATK_ROLE_LIST_ITEM && !atk_state_set_contains_state(states, ATK_STATE_ENABLED)) out += "*";
    if (atk_state_set_contains_state(states, ATK_STATE_SELECTED)) out += "!";
    // Each child must report its own index and this parent, so the tree stays consistent as items
    // change.
    EXPECT_EQ(atk_object_get_index_in_parent(child), i);
    EXPECT_EQ(atk_object_get_parent(child), parent);
    // Both the state set and the child were returned with a reference, released here.
    g_object_unref(states);
    g_object_unref(child);
  }
  return out;
}

// The selected children as AtkSelection reports them, "," between indexes.
std::string SelectedChildren(AtkObject* parent) {
  std::string out;
  // A sentinel text instead of an empty string, so a missing interface fails any comparison
  // readably.
  if (!ATK_IS_SELECTION(parent)) return "no selection interface";
  for (int i = 0; i < atk_object_get_n_accessible_children(parent); ++i) {
    if (!atk_selection_is_child_selected(ATK_SELECTION(parent), i)) continue;
    if (!out.empty()) out += ",";
    out += std::to_string(i);
  }
  return out;
}

std::string ValueText(AtkObject* accessible) {
  if (!ATK_IS_VALUE(accessible)) return "no value interface";
  gdouble value = 0;
  gchar* text = nullptr;
  // The text comes back newly allocated and is freed with g_free.
  atk_value_get_value_and_text(ATK_VALUE(accessible), &value, &text);
  const std::string out = Text(text);
  g_free(text);
  return out;
}

// Counts the announcements a screen reader hears from an accessible.
struct Announcements {
  explicit Announcements(AtkObject* accessible) : object(accessible) {
    // The swapped connect passes the counter's address as the callback's only argument. Unary +
    // turns each captureless lambda into a function pointer.
    ids.push_back(g_signal_connect_swapped(object, "selection-changed", G_CALLBACK(+[](int* n) { ++*n; }),
                                           &selectionChanged));
    ids.push_back(g_signal_connect_swapped(object, "property-change::accessible-description",
                                           G_CALLBACK(+[](int* n) { ++*n; }), &descriptionChanged));
    ids.push_back(g_signal_connect_swapped(object, "active-descendant-changed", G_CALLBACK(+[](int* n) { ++*n; }),
                                           &activeDescendantChanged));
  }
  ~Announcements() {
    // Disconnected so the handlers never write to counters of a destroyed Announcements. Its
    // lifetime must stay within the object's.
    for (gulong id : ids) g_signal_handler_disconnect(object, id);
  }
  AtkObject* object;
  std::vector<gulong> ids;
  int selectionChanged = 0;
  int descriptionChanged = 0;
  int activeDescendantChanged = 0;
};

TEST_F(ChoiceTest, ScreenReadersSeeAComboBoxNamedByItsLabelWithItsItems) {
  // Labelled as the login dialog labels its connection list.
  wxStaticText* label = new wxStaticText(frame->panel, wxID_ANY, wxT("Connection:"));
  clChoice* choice = new clChoice(frame->panel, 7002, wxDefaultPosition, wxSize(200, -1));
  frame->panel->GetSizer()->Add(label);
  frame->panel->GetSizer()->Add(choice);
  Fill(choice, "Stored|-|Found|Custom IP Address*");
  choice->SetSelection(0);
  // Returns how many fields were named. The label's colon is dropped from the name checked below.
  EXPECT_GE(ui::NameFieldsByTheirLabels(frame->panel), 1);

  AtkObject* accessible = AccessibleOf(choice);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_COMBO_BOX);
  EXPECT_EQ(Text(atk_object_get_name(accessible)), "Connection");
  // Description and value both mirror the selected item's text.
  EXPECT_EQ(Text(atk_object_get_description(accessible)), "Stored");
  EXPECT_EQ(ValueText(accessible), "Stored");
  EXPECT_EQ(DescribeAccessibleChildren(accessible), "Stored!|-|Found|Custom IP Address*");
  EXPECT_EQ(SelectedChildren(accessible), "0");

  // Counting starts here, after the initial state.
  Announcements heard(accessible);
  // A program's SetSelection announces once as a selection change and once as a description
  // change.
  choice->SetSelection(2);
  EXPECT_EQ(Text(atk_object_get_description(accessible)), "Found");
  EXPECT_EQ(ValueText(accessible), "Found");
  EXPECT_EQ(DescribeAccessibleChildren(accessible), "Stored|-|Found!|Custom IP Address*");
  EXPECT_EQ(SelectedChildren(accessible), "2");
  EXPECT_EQ(heard.selectionChanged, 1);
  EXPECT_EQ(heard.descriptionChanged, 1);

  // A screen reader's own selection picks like the user: enabled items only, notified as a pick.
  ASSERT_TRUE(ATK_IS_SELECTION(accessible));
  // Index 3 is disabled and index 1 is a separator, so both are refused. Index 0 is accepted and
  // selected.
  EXPECT_FALSE(atk_selection_add_selection(ATK_SELECTION(accessible), 3));
  EXPECT_FALSE(atk_selection_add_selection(ATK_SELECTION(accessible), 1));
  EXPECT_TRUE(atk_selection_add_selection(ATK_SELECTION(accessible), 0));
  EXPECT_EQ(choice->GetSelection(), 0);
  PumpEvents(700);
  // Filtered by 7002 because the panel also hears the frame's own choice, 7001.
  EXPECT_EQ(std::count(frame->notifications.begin(), frame->notifications.end(), 7002), 1);

  // Items come and go in the accessible tree with the control's.
  choice->Append(wxT("Later"), 0, 1);
  EXPECT_EQ(DescribeAccessibleChildren(accessible), "Stored!|-|Found|Custom IP Address*|-|Later");
  choice->Delete(5);
  EXPECT_EQ(DescribeAccessibleChildren(accessible), "Stored!|-|Found|Custom IP Address*");
  choice->Clear();
  EXPECT_EQ(atk_object_get_n_accessible_children(accessible), 0);
  // With no items, the description becomes empty.
  EXPECT_EQ(Text(atk_object_get_description(accessible)), "");

  // One action, "press", which opens the list.
  ASSERT_TRUE(ATK_IS_ACTION(accessible));
  ASSERT_EQ(atk_action_get_n_actions(ATK_ACTION(accessible)), 1);
  EXPECT_EQ(Text(atk_action_get_name(ATK_ACTION(accessible), 0)), "press");
}

// A dialog holding a choice and a button: Escape there cancels (hides) the dialog unless the
// control keeps it.
class ChoiceDialog : public wxDialog {
 public:
  ChoiceDialog() : wxDialog(nullptr, wxID_ANY, wxT("clChoice dialog"), wxPoint(120, 120), wxSize(420, 300)) {
    choice = new clChoice(this, 7003, wxDefaultPosition, wxSize(300, -1));
    button = new wxButton(this, wxID_OK, wxT("OK"));
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(choice, 0, wxALL, 20);
    sizer->Add(button, 0, wxALL, 20);
    SetSizer(sizer);
    // Counts only this choice's notifications.
    Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
      if (e.GetId() == 7003) ++notifications;
    });
    Show();
    Raise();
    PumpEvents(300);
  }
  clChoice* choice;
  wxButton* button;
  int notifications = 0;
};

class ChoiceDialogTest : public ChoiceInputTest {
 protected:
  void SetUp() override {
    ChoiceInputTest::SetUp();
    // GTEST_SKIP in the base SetUp only returns from that function, so the dialog must not be
    // built after a skip.
    if (IsSkipped()) return;
    dialog = new ChoiceDialog;
  }
  void TearDown() override {
    // The frame built by ChoiceTest is destroyed by the base TearDown.
    if (dialog) dialog->Destroy();
    PumpEvents(50);
    ChoiceInputTest::TearDown();
  }
  // Starts from a closed list with the selection at `from` and the focus on the control.
  bool Reset(int from) {
    dialog->choice->ClosePopup();
    // Escape on the closed list hides the dialog, so it is shown again for the next case.
    if (!dialog->IsShown()) dialog->Show();
    dialog->Raise();
    dialog->choice->SetSelection(from);
    dialog->choice->SetFocus();
    PumpEvents(150);
    // Zeroed after pumping, so only notifications caused by the keys that follow are counted.
    dialog->notifications = 0;
    // Callers skip the test when the window manager gave the dialog no focus.
    return dialog->choice->HasFocus();
  }
  ChoiceDialog* dialog = nullptr;
};

struct Key {
  int code;
  int modifiers;
};
const Key kAltDown{WXK_DOWN, wxMOD_ALT};

void Press(const std::vector<Key>& keys) {
  wxUIActionSimulator sim;
  for (const Key& k : keys) {
    sim.Char(k.code, k.modifiers);
    // 80 ms between keys lets each key be handled before the next.
    PumpEvents(80);
  }
}

TEST_F(ChoiceDialogTest, KeysOnTheClosedAndTheOpenList) {
  clChoice* choice = dialog->choice;
  // 0 Alpha, 1 Beta, 2 separator, 3 Gamma, 4 Delta (disabled), 5 Echo, 6 Foxtrot.
  Fill(choice, "Alpha|Beta|-|Gamma|Delta*|Echo|Foxtrot");
  enum Focus { kOnChoice, kOnButton };
  struct Case {
    const char* name;
    int from;
    std::vector<Key> keys;
    bool open;
    int selection, hover;  // hover only checked while open
    Focus focus;
  } cases[] = {
      {"Alt+Down opens", 0, {kAltDown}, true, 0, 0, kOnChoice},
      {"Alt+Up opens", 1, {{WXK_UP, wxMOD_ALT}}, true, 1, 1, kOnChoice},
      {"F4 opens", 0, {{WXK_F4, 0}}, true, 0, 0, kOnChoice},
      {"Space opens", 0, {{WXK_SPACE, 0}}, true, 0, 0, kOnChoice},
      {"Enter opens", 0, {{WXK_RETURN, 0}}, true, 0, 0, kOnChoice},
      {"Down moves the closed list over the separator", 1, {{WXK_DOWN, 0}}, false, 3, -1, kOnChoice},
      {"Up moves the closed list", 3, {{WXK_UP, 0}}, false, 1, -1, kOnChoice},
      {"Down in the open list skips the separator", 1, {kAltDown, {WXK_DOWN, 0}}, true, 1, 3, kOnChoice},
      {"Down in the open list skips a disabled item", 3, {kAltDown, {WXK_DOWN, 0}}, true, 3, 5, kOnChoice},
      {"Up in the open list skips a disabled item", 5, {kAltDown, {WXK_UP, 0}}, true, 5, 3, kOnChoice},
      {"Up stops at the first row", 0, {kAltDown, {WXK_UP, 0}}, true, 0, 0, kOnChoice},
      {"End", 0, {kAltDown, {WXK_END, 0}}, true, 0, 6, kOnChoice},
      {"Home", 6, {kAltDown, {WXK_HOME, 0}}, true, 6, 0, kOnChoice},
      {"Page down", 0, {kAltDown, {WXK_PAGEDOWN, 0}}, true, 0, 6, kOnChoice},
      {"Page up", 6, {kAltDown, {WXK_PAGEUP, 0}}, true, 6, 0, kOnChoice},
      {"A typed letter", 0, {kAltDown, {'e', 0}}, true, 0, 5, kOnChoice},
      {"A typed prefix", 0, {kAltDown, {'f', 0}, {'o', 0}}, true, 0, 6, kOnChoice},
      {"A disabled item's letter", 0, {kAltDown, {'d', 0}}, true, 0, 0, kOnChoice},
      {"Enter picks", 0, {kAltDown, {WXK_DOWN, 0}, {WXK_RETURN, 0}}, false, 1, -1, kOnChoice},
      {"Escape closes only the list", 0, {kAltDown, {WXK_DOWN, 0}, {WXK_ESCAPE, 0}}, false, 0, -1, kOnChoice},
      {"Tab closes and moves on", 0, {kAltDown, {WXK_DOWN, 0}, {WXK_TAB, 0}}, false, 0, -1, kOnButton},
      {"F4 closes", 0, {kAltDown, {WXK_F4, 0}}, false, 0, -1, kOnChoice},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    if (!Reset(k.from)) GTEST_SKIP() << "the window manager gave the dialog no focus";
    Press(k.keys);
    // Every key must be handled by the control. A key reaching the dialog, Escape in particular,
    // would hide it.
    EXPECT_TRUE(dialog->IsShown()) << "the dialog saw the key";
    EXPECT_EQ(choice->IsPopupOpen(), k.open);
    EXPECT_EQ(choice->GetSelection(), k.selection);
    // Hover is read only when the list really is open. A wrong open state is already reported
    // above.
    if (k.open && choice->IsPopupOpen()) {
      EXPECT_EQ(choice->GetPopupList()->GetHoverIndex(), k.hover);
    }
    // The cast gives both branches of the conditional a common pointer type.
    EXPECT_EQ(wxWindow::FindFocus(), k.focus == kOnChoice ? static_cast<wxWindow*>(choice) : dialog->button);
  }

  // A pick by Enter notifies the parent as a click does.
  ASSERT_TRUE(Reset(0));
  // End hovers Foxtrot at 6, and Enter picks it.
  Press({kAltDown, {WXK_END, 0}, {WXK_RETURN, 0}});
  PumpEvents(700);
  EXPECT_EQ(choice->GetSelection(), 6);
  EXPECT_EQ(dialog->notifications, 1);

  // On the closed list Escape is the dialog's: it cancels it.
  ASSERT_TRUE(Reset(0));
  Press({{WXK_ESCAPE, 0}});
  // With the list closed the control keeps no key, so Escape cancels the dialog.
  EXPECT_FALSE(dialog->IsShown());
}

TEST_F(ChoiceDialogTest, ScreenReadersFollowTheOpenListAndAKeyboardPick) {
  clChoice* choice = dialog->choice;
  Fill(choice, "Stored|-|Found|Custom IP Address*");
  if (!Reset(0)) GTEST_SKIP() << "the window manager gave the dialog no focus";
  AtkObject* accessible = AccessibleOf(choice);
  EXPECT_EQ(ValueText(accessible), "Stored");
  EXPECT_EQ(SelectedChildren(accessible), "0");
  AtkStateSet* states = atk_object_ref_state_set(accessible);
  EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_FOCUSED));
  // Expandable but not expanded while closed. Opening sets the expanded state.
  EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_EXPANDABLE));
  EXPECT_FALSE(atk_state_set_contains_state(states, ATK_STATE_EXPANDED));
  g_object_unref(states);

  Press({kAltDown});
  ASSERT_TRUE(choice->IsPopupOpen());
  states = atk_object_ref_state_set(accessible);
  EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_EXPANDED));
  g_object_unref(states);
  AtkObject* list = AccessibleOf(choice->GetPopupList());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(atk_object_get_role(list), ATK_ROLE_LIST);
  EXPECT_EQ(DescribeAccessibleChildren(list), "Stored!|-|Found|Custom IP Address*");
  {
    Announcements heardInList(list);
    Press({{WXK_DOWN, 0}});
    // Down moves the list's selected child and announces one active-descendant change.
    EXPECT_EQ(DescribeAccessibleChildren(list), "Stored|-|Found!|Custom IP Address*");
    EXPECT_EQ(SelectedChildren(list), "2");
    EXPECT_EQ(heardInList.activeDescendantChanged, 1);
  }
  // The combo box value stays on the old item until a pick.
  EXPECT_EQ(ValueText(accessible), "Stored") << "moving in the list is not a pick";

  Announcements heard(accessible);
  // Enter commits the hovered item, announced on the combo box as one selection change and one
  // description change.
  Press({{WXK_RETURN, 0}});
  EXPECT_FALSE(choice->IsPopupOpen());
  EXPECT_EQ(ValueText(accessible), "Found");
  EXPECT_EQ(Text(atk_object_get_description(accessible)), "Found");
  EXPECT_EQ(DescribeAccessibleChildren(accessible), "Stored|-|Found!|Custom IP Address*");
  EXPECT_EQ(heard.selectionChanged, 1);
  EXPECT_EQ(heard.descriptionChanged, 1);

  // The "press" action opens the list.
  ASSERT_TRUE(atk_action_do_action(ATK_ACTION(accessible), 0));
  PumpEvents(150);
  EXPECT_TRUE(choice->IsPopupOpen());
  choice->ClosePopup();
}

// The control's pixels as the X server shows them (what a screenshot shows).
wxImage Grab(wxWindow* window) {
  GdkWindow* drawn = gtk_widget_get_window(static_cast<GtkWidget*>(window->GetHandle()));
  const wxSize size = window->GetSize();
  // Reads the drawn pixels back from the window. Without a window or pixbuf the result is an
  // invalid image.
  GdkPixbuf* pixels = drawn ? gdk_pixbuf_get_from_window(drawn, 0, 0, size.x, size.y) : nullptr;
  if (!pixels) return wxImage();
  wxImage image(size.x, size.y);
  const int stride = gdk_pixbuf_get_rowstride(pixels);
  const int channels = gdk_pixbuf_get_n_channels(pixels);
  const guchar* data = gdk_pixbuf_get_pixels(pixels);
  for (int y = 0; y < size.y; ++y) {
    for (int x = 0; x < size.x; ++x) {
      // Rows are `stride` bytes apart and pixels `channels` bytes apart, so a fourth alpha byte is
      // skipped.
      const guchar* p = data + y * stride + x * channels;
      image.SetRGB(x, y, p[0], p[1], p[2]);
    }
  }
  g_object_unref(pixels);
  return image;
}

TEST_F(ChoiceDialogTest, TheFocusIsDrawn) {
  Fill(dialog->choice, "Alpha|Beta");
  if (!Reset(0)) GTEST_SKIP() << "the window manager gave the dialog no focus";
  dialog->choice->Update();
  PumpEvents(100);
  // Grabbed with the focus on the control.
  const wxImage focused = Grab(dialog->choice);
  dialog->button->SetFocus();
  PumpEvents(150);
  ASSERT_FALSE(dialog->choice->HasFocus());
  // Paints what losing the focus invalidated (nothing, if it invalidated nothing).
  dialog->choice->Update();
  PumpEvents(100);
  const wxImage unfocused = Grab(dialog->choice);
  // An invalid grab of the focused state fails here rather than in the comparison.
  ASSERT_TRUE(focused.IsOk());
  ASSERT_EQ(focused.GetSize(), unfocused.GetSize());
  int differing = 0;
  for (int y = 0; y < focused.GetHeight(); ++y) {
    for (int x = 0; x < focused.GetWidth(); ++x) {
      // A pixel counts as different when its red or its blue value differs.
      differing += focused.GetRed(x, y) != unfocused.GetRed(x, y) || focused.GetBlue(x, y) != unfocused.GetBlue(x, y);
    }
  }
  EXPECT_GT(differing, 20) << "the focused and the unfocused control look the same";
}

// Dark pixels (the arrow's, with no item selected; the rows' text) in the left and in the right
// half, a border of `margin` pixels left out.
std::pair<int, int> DarkPixelsLeftAndRight(const wxImage& image, int margin = 0) {
  std::pair<int, int> dark{0, 0};
  for (int y = margin; y < image.GetHeight() - margin; ++y) {
    for (int x = margin; x < image.GetWidth() - margin; ++x) {
      // A pixel is dark when its three channels sum to at most 300. For example, (90, 100, 100)
      // sums to 290 and counts.
      if (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) > 3 * 100) continue;
      (x < image.GetWidth() / 2 ? dark.first : dark.second)++;
    }
  }
  return dark;
}

TEST_F(ChoiceTest, RightToLeftPutsTheArrowAtTheLeftEnd) {
  Fill(c, "Alpha|Beta");
  const wxRect area = c->GetClientRect();
  struct Case {
    wxLayoutDirection direction;
    bool arrowLeft;
  } cases[] = {{wxLayout_LeftToRight, false}, {wxLayout_RightToLeft, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.arrowLeft ? "right to left" : "left to right");
    c->SetLayoutDirection(k.direction);
    const wxRect arrow = c->ArrowRect();
    const wxRect text = c->TextRect();
    // Left to right, the arrow lies wholly in the right half. Right to left, it lies wholly in the
    // left half, and it never overlaps the text.
    EXPECT_EQ(arrow.GetRight() < area.width / 2, k.arrowLeft);
    EXPECT_EQ(arrow.x > area.width / 2, !k.arrowLeft);
    EXPECT_FALSE(arrow.Intersects(text));
    // The text keeps the same margin at the end it starts from.
    if (k.arrowLeft) {
      // 8-pixel text margin at the end the text starts from: the right end when right to left.
      EXPECT_EQ(area.GetRight() - text.GetRight(), 8);
    } else {
      EXPECT_EQ(text.x - area.x, 8);
    }
    // And on the screen: with nothing selected the arrow is all that is dark.
    c->SetSelection(wxNOT_FOUND);
    c->Refresh();
    c->Update();
    PumpEvents(100);
    const std::pair<int, int> dark = DarkPixelsLeftAndRight(Grab(c));
    EXPECT_GT(k.arrowLeft ? dark.first : dark.second, 10);
    EXPECT_EQ(k.arrowLeft ? dark.second : dark.first, 0);
    // The open list's rows start at the same end as the text.
    c->TogglePopup();
    ASSERT_TRUE(c->IsPopupOpen());
    c->GetPopupList()->Update();
    PumpEvents(100);
    // The 3-pixel margin leaves the popup's border out of the count.
    const std::pair<int, int> rows = DarkPixelsLeftAndRight(Grab(c->GetPopupList()), 3);
    EXPECT_GT(k.arrowLeft ? rows.second : rows.first, 10);
    EXPECT_EQ(k.arrowLeft ? rows.first : rows.second, 0);
    c->ClosePopup();
    PumpEvents(50);
  }
  // Restored so no later code sees the right-to-left layout.
  c->SetLayoutDirection(wxLayout_LeftToRight);
}

}  // namespace

int main(int argc, char** argv) {
  trellis::test::GuiTestOptions options;
  options.privateHome = true;
  // Starts openbox once the GUI is up and before the first test. Input tests check Running() and
  // skip without it.
  options.beforeTests = [] { g_windowManager = new WindowManager; };
  const int result = trellis::test::RunGuiTests(argc, argv, options);
  // Deleting it terminates and reaps openbox after all tests.
  delete g_windowManager;
  return result;
}

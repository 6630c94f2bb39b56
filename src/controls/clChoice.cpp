/*
 * Implements a self-drawn drop-down choice on wxControlWithItems, keeping item text, client data,
 * disabled flags and separator flags in four parallel arrays that every insert, delete and clear
 * keeps the same length, with the selection index shifted to follow its item. Keys, the wheel and
 * presses either move the selection directly or open a transient popup whose list is steered from
 * here through HandleOpenListKey and PickFromPopup. Each user-made change posts a wxEVT_CHOICE to
 * the control itself, which restarts a one-shot timer; when it fires, a second event carrying the
 * final selection is passed on to the parent. Closed popups are deleted later through CallAfter,
 * and every change of items, selection or popup state is reported to clChoiceAccessible.
 */
#include "clChoice.h"

#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/time.h>
#include <wx/timer.h>

#include <algorithm>

#include "clChoiceAccessible.h"
#include "clChoicePopup.h"

// Stored as a separator's text only so the item arrays stay uniform; separators are recognised by
// m_separatorFlags, not by this text, and are skipped when measuring and painting.
const wxString clChoice::kSeparatorText = wxT("WinLine");

namespace {

// Quiet time after the last user-made selection change before the parent hears of it; each change
// restarts the timer, so presses 100 ms apart give one notification, 500 ms after the last.
constexpr int kNotifyDelayMs = 500;
// Id of the notification the timer posts; the control turns it into its own id and passes it on.
constexpr int kDelayedNotificationId = -1;
// How long after a dismissal by a click on the control a press still counts as that click.
constexpr int kReopenGuardMs = 250;
// Letters typed within this time of each other make one prefix to look for.
constexpr int kTypeAheadMs = 1000;
// Gap between the arrow box and the end edge of the client area.
constexpr int kArrowMargin = 4;
// Indent of the selected text from the start edge.
constexpr int kTextMargin = 8;
// Room the text leaves for the arrow and the margins.
constexpr int kTextReserve = 40;

// The rectangle as drawn under a right-to-left layout: mirrored within the client area.
wxRect Mirrored(const wxRect& r, const wxRect& area) {
  // Reflects the x offset within the area and keeps y and size: with a 200-wide area at x 0, an
  // arrow at x 171 of width 24 lands at 200 - 171 - 24 = 5.
  return wxRect(area.x + area.width - (r.x - area.x) - r.width, r.y, r.width, r.height);
}

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(clChoice, wxControl);

// Every mouse event goes to OnMouse, which never skips one, so none reaches the default handling;
// EVT_CHOICE catches both the control's own posts and the timer's delayed event.
wxBEGIN_EVENT_TABLE(clChoice, wxControl)
  EVT_PAINT(clChoice::OnPaint)
  EVT_LEFT_DOWN(clChoice::OnMouse)
  EVT_LEFT_UP(clChoice::OnMouse)
  EVT_MIDDLE_DOWN(clChoice::OnMouse)
  EVT_MIDDLE_UP(clChoice::OnMouse)
  EVT_RIGHT_DOWN(clChoice::OnMouse)
  EVT_RIGHT_UP(clChoice::OnMouse)
  EVT_MOTION(clChoice::OnMouse)
  EVT_LEFT_DCLICK(clChoice::OnMouse)
  EVT_MIDDLE_DCLICK(clChoice::OnMouse)
  EVT_RIGHT_DCLICK(clChoice::OnMouse)
  EVT_LEAVE_WINDOW(clChoice::OnMouse)
  EVT_ENTER_WINDOW(clChoice::OnMouse)
  EVT_MOUSEWHEEL(clChoice::OnMouse)
  EVT_KEY_DOWN(clChoice::OnKeyDown)
  EVT_CHAR_HOOK(clChoice::OnCharHook)
  EVT_TIMER(wxID_ANY, clChoice::OnTimer)
  EVT_CHOICE(wxID_ANY, clChoice::OnSelected)
  EVT_SET_FOCUS(clChoice::OnFocus)
  EVT_KILL_FOCUS(clChoice::OnFocus)
wxEND_EVENT_TABLE()

clChoice::clChoice() {}

clChoice::clChoice(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, int n,
                   const wxString choices[], long style, const wxValidator& validator, const wxString& name) {
  Create(parent, id, pos, size, n, choices, style, validator, name);
}

bool clChoice::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, int n,
                      const wxString choices[], long style, const wxValidator& validator, const wxString& name) {
  // The border is forced off because OnPaint draws the whole frame itself.
  if (!wxControl::Create(parent, id, pos, size, style | wxBORDER_NONE, validator, name)) return false;
  // Nothing is erased before painting, so OnPaint clears the whole area first.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Attached before the initial items go in, so ItemsChanged already finds it for them.
  clChoiceAccessible::Attach(this);
  // Goes through DoInsertItems, which grows the flag arrays alongside; a null choices array adds
  // nothing whatever n is.
  for (int i = 0; i < n && choices; ++i) wxItemContainer::Append(choices[i]);
  // With wxDefaultSize the missing dimensions come from DoGetBestSize.
  SetInitialSize(size);
  return true;
}

clChoice::~clChoice() {
  // A popup is a child of the control; it goes first, while the control can still be named.
  if (m_pPopupWindow) {
    clChoiceAccessible::PopupClosing(this, m_pPopupList);
    m_pPopupWindow->Detach();
    delete m_pPopupWindow;
    ForgetPopup();
  }
  // Popups dismissed earlier may still be queued for their deferred DestroyClosedPopups call; they
  // are deleted now along with the control.
  DestroyClosedPopups();
  delete m_pNotifyTimer;
  // Clears the accessible's owner, so later queries from assistive tools report it defunct instead
  // of reaching this control.
  clChoiceAccessible::Detach(this);
}

// The separator is an ordinary item flagged both separator and disabled, so the returned index is
// one past it: on a list of 3, Append with separatorBefore 1 puts the separator at 3 and returns
// 4.
int clChoice::Append(const wxString& text, unsigned char disabled, unsigned char separatorBefore) {
  if (separatorBefore != 0) {
    const int separator = wxItemContainer::Append(kSeparatorText);
    m_separatorFlags[separator] = 1;
    m_disabledFlags[separator] = 1;
  }
  const int index = wxItemContainer::Append(text);
  // Values other than 0 and 1 leave the item enabled.
  m_disabledFlags[index] = disabled == 1 ? 1 : 0;
  return index;
}

int clChoice::Append(const wxString& text, void* clientData, unsigned char disabled, unsigned char separatorBefore) {
  const int index = Append(text, disabled, separatorBefore);
  SetClientData(static_cast<unsigned int>(index), clientData);
  return index;
}

bool clChoice::SetItemDisabled(unsigned int index, bool disabled) {
  // Out of range returns false without touching the flags.
  if (index >= GetCount()) return false;
  m_disabledFlags[index] = disabled ? 1 : 0;
  Refresh();
  return true;
}

bool clChoice::IsItemDisabled(unsigned int index) const { return index < GetCount() && m_disabledFlags[index] > 0; }

bool clChoice::IsSeparator(unsigned int index) const { return index < GetCount() && m_separatorFlags[index] > 0; }

bool clChoice::IsAfterSeparator(unsigned int index) const {
  // Index 0 has nothing before it; the range check also keeps index - 1 valid.
  return index != 0 && index < GetCount() && IsSeparator(index - 1);
}

void clChoice::Delete(unsigned int index) {
  if (index >= GetCount()) return;
  // Checked before deleting, while index still names the item.
  const bool separatorBefore = IsAfterSeparator(index);
  // The item first: deleting the separator first would move the item onto index - 1.
  wxItemContainer::Delete(index);
  if (separatorBefore) wxItemContainer::Delete(index - 1);
}

unsigned int clChoice::GetCount() const { return static_cast<unsigned int>(m_items.size()); }

wxString clChoice::GetString(unsigned int n) const { return n < GetCount() ? m_items[n] : wxString(); }

void clChoice::SetString(unsigned int n, const wxString& s) {
  if (n >= GetCount()) return;
  m_items[n] = s;
  // Item names are read through GetString on demand, so the accessible only needs the change
  // announced.
  clChoiceAccessible::ItemsChanged(this);
  Refresh();
}

void clChoice::SetSelection(int n) {
  // Only wxNOT_FOUND or an existing index is accepted; anything else is ignored. No wxEVT_CHOICE
  // is posted here: only user paths call PostSelection, so a program's own SetSelection does not
  // notify the parent.
  if (n != wxNOT_FOUND && (n < 0 || n >= static_cast<int>(GetCount()))) return;
  const bool changed = n != m_selection;
  m_selection = n;
  Refresh();
  // Listeners hear only real changes; setting the same index again still repaints.
  if (changed) clChoiceAccessible::SelectionChanged(this);
}

int clChoice::GetSelection() const { return m_selection; }

int clChoice::DoInsertItems(const wxArrayStringsAdapter& items, unsigned int pos, void** clientData,
                            wxClientDataType type) {
  // pos may equal the count, which appends.
  if (pos > GetCount()) return wxNOT_FOUND;
  for (unsigned int i = 0; i < items.GetCount(); ++i) {
    const unsigned int at = pos + i;
    m_items.Insert(items[i], at);
    m_clientData.insert(m_clientData.begin() + at, nullptr);
    m_disabledFlags.Insert(0, at);
    m_separatorFlags.Insert(0, at);
    // An insert at or before the selected item pushes the selection down so it keeps naming the
    // same item: with the selection at 3, inserting at 3 moves it to 4.
    if (m_selection != wxNOT_FOUND && static_cast<int>(at) <= m_selection) ++m_selection;
    // Runs after the arrays have grown, so the slot for index at exists when client data is
    // stored.
    AssignNewItemClientData(at, clientData, i, type);
  }
  InvalidateBestSize();
  Refresh();
  clChoiceAccessible::ItemsChanged(this);
  // Index of the last inserted item, or wxNOT_FOUND when nothing was inserted.
  return items.GetCount() == 0 ? wxNOT_FOUND : static_cast<int>(pos + items.GetCount() - 1);
}

void clChoice::DoSetItemClientData(unsigned int n, void* clientData) {
  if (n < m_clientData.size()) m_clientData[n] = clientData;
}

void* clChoice::DoGetItemClientData(unsigned int n) const { return n < m_clientData.size() ? m_clientData[n] : nullptr; }

void clChoice::DoClear() {
  m_items.clear();
  m_clientData.clear();
  m_disabledFlags.clear();
  m_separatorFlags.clear();
  m_selection = wxNOT_FOUND;
  InvalidateBestSize();
  Refresh();
  clChoiceAccessible::ItemsChanged(this);
}

void clChoice::DoDeleteOneItem(unsigned int pos) {
  if (pos >= GetCount()) return;
  m_items.RemoveAt(pos);
  m_clientData.erase(m_clientData.begin() + pos);
  m_disabledFlags.RemoveAt(pos);
  m_separatorFlags.RemoveAt(pos);
  // Deleting the selected item leaves no selection; deleting one before it shifts the selection
  // down to follow its item.
  if (m_selection == static_cast<int>(pos)) {
    m_selection = wxNOT_FOUND;
  } else if (m_selection > static_cast<int>(pos)) {
    --m_selection;
  }
  InvalidateBestSize();
  Refresh();
  clChoiceAccessible::ItemsChanged(this);
}

wxSize clChoice::DoGetBestSize() const {
  // As tall as the platform's own choice, measured once.
  static int nativeHeight = 0;
  // The probe needs a parent; until there is one the height comes from the font alone and
  // measuring waits for a later call. The static is shared by every clChoice in the process.
  if (nativeHeight == 0 && GetParent()) {
    wxChoice* probe = new wxChoice(GetParent(), wxID_ANY);
    nativeHeight = probe->GetBestSize().y;
    probe->Destroy();
  }
  int widest = 0;
  wxClientDC dc(const_cast<clChoice*>(this));
  dc.SetFont(GetFont());
  for (unsigned int i = 0; i < GetCount(); ++i) {
    // Separators take no width.
    if (!IsSeparator(i)) widest = std::max(widest, dc.GetTextExtent(m_items[i]).x);
  }
  // Text width of at least 40 plus 50 for the arrow and margins, so a widest item of 30 px gives
  // 90; the height is the native choice's or the character height plus 12, whichever is larger.
  return wxSize(std::max(widest, 40) + 50, std::max(nativeHeight, GetCharHeight() + 12));
}

wxRect clChoice::ArrowRect() const {
  const wxRect area = GetClientRect();
  // The arrow box is square up to 24 px: a 200 by 30 client area at x 0 gives width 24 at x 199 -
  // 24 - 4 = 171.
  const int width = std::min(area.height, 24);
  const wxRect arrow(area.GetRight() - width - kArrowMargin, area.y, width, area.height);
  return GetLayoutDirection() == wxLayout_RightToLeft ? Mirrored(arrow, area) : arrow;
}

wxRect clChoice::TextRect() const {
  const wxRect area = GetClientRect();
  // Starts 8 px in and leaves 40 px for the arrow and margins: a width of 200 gives 160 at x 8,
  // and very narrow controls get 0.
  const wxRect text(area.x + kTextMargin, area.y, std::max(0, area.width - kTextReserve), area.height);
  return GetLayoutDirection() == wxLayout_RightToLeft ? Mirrored(text, area) : text;
}

void clChoice::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  // The area around the drawn button takes the parent's colour, or the control's own when it has
  // no parent.
  dc.SetBackground(wxBrush(GetParent() ? GetParent()->GetBackgroundColour() : GetBackgroundColour()));
  dc.Clear();
  const wxRect rect = GetClientRect();
  // GTK's paint DC of a right-to-left window mirrors what is drawn; the rectangles are in screen
  // order already, so they are mirrored back for it.
  const bool dcMirrors = dc.GetLayoutDirection() == wxLayout_RightToLeft;
  // Whether the text runs right to left, independent of what the DC does.
  const bool rightToLeft = GetLayoutDirection() == wxLayout_RightToLeft;
  const wxRect arrowArea = dcMirrors ? Mirrored(ArrowRect(), rect) : ArrowRect();
  const wxRect textArea = dcMirrors ? Mirrored(TextRect(), rect) : TextRect();
  // Renderer state: disabled, focused, and pressed while the popup is open.
  int flags = 0;
  if (!IsEnabled()) flags |= wxCONTROL_DISABLED;
  if (HasFocus()) flags |= wxCONTROL_FOCUSED;
  if (IsPopupOpen()) flags |= wxCONTROL_PRESSED;
  // GTK's renderer draws a choice as its arrow button alone, so the frame of a native drop-down
  // (a button holding the text and the arrow) is drawn here as a button with an arrow at its end.
  wxRendererNative& renderer = wxRendererNative::Get();
  renderer.DrawPushButton(this, dc, rect, flags);
  renderer.DrawDropArrow(this, dc, arrowArea, flags);
  // GTK's push button shows no focus of its own; its theme's focus outline goes round the text.
  if (HasFocus() && !IsPopupOpen()) renderer.DrawFocusRect(this, dc, wxRect(textArea).Inflate(2, -4), 0);
  // No text for no selection or a selected separator; the frame and arrow are drawn either way.
  if (m_selection == wxNOT_FOUND || IsSeparator(static_cast<unsigned int>(m_selection))) return;
  dc.SetFont(GetFont());
  dc.SetTextForeground(wxSystemSettings::GetColour(IsEnabled() ? wxSYS_COLOUR_WINDOWTEXT : wxSYS_COLOUR_GRAYTEXT));
  // Long text is cut at the end with an ellipsis to fit the text area.
  const wxString text = wxControl::Ellipsize(m_items[m_selection], dc, wxELLIPSIZE_END, textArea.width);
  // Right-aligned when the window is right to left and the DC does not mirror; when the DC
  // mirrors, it flips left alignment to the right itself. A left-to-right window always gets left
  // alignment.
  const int align = rightToLeft != dcMirrors ? wxALIGN_RIGHT : wxALIGN_LEFT;
  dc.DrawLabel(text, textArea, align | wxALIGN_CENTER_VERTICAL);
}

void clChoice::OnFocus(wxFocusEvent& event) {
  // Repaints to show or hide the focus outline; skipped so default focus handling still runs.
  Refresh();
  event.Skip();
}

void clChoice::OnMouse(wxMouseEvent& event) {
  if (event.LeftDown() && IsEnabled()) {
    if (GetParent() && GetParent()->GetParent()) GetParent()->GetParent()->SetFocus();
    // GTK's popup grab swallows the press that dismisses the popup; where a platform passes it
    // on, it arrives at once. A later press is the user's next click.
    const bool guarded = m_reopenGuard && wxGetLocalTimeMillis() - m_reopenGuardSetAt < kReopenGuardMs;
    // The guard covers only the first press after a dismissal, whether that press was swallowed or
    // not.
    m_reopenGuard = false;
    // A dismissal by a press on the control sets the guard; if that press then arrives here 30 ms
    // later it is swallowed instead of reopening the list, while a press 300 ms later opens it.
    if (!guarded) OpenPopup();
  }
  // Only non-zero wheel turns go further; everything else ends here.
  if (event.GetEventType() != wxEVT_MOUSEWHEEL || event.GetWheelRotation() == 0) return;
  if (m_pPopupList) {
    m_pPopupList->OnWheel(event);
  } else if (IsEnabled()) {
    // Turning the wheel down (negative rotation) moves to the next item.
    MoveSelection(event.GetWheelRotation() < 0 ? 1 : -1);
  }
  // Never skipped: nothing below may open a list of its own.
}

void clChoice::MoveSelection(int direction) {
  const int count = static_cast<int>(GetCount());
  // Walks from the item after the selection: with no selection (-1), a step of 1 starts at 0 while
  // -1 starts at -2 and finds nothing. Reaching an end without a non-separator leaves the
  // selection as it was.
  for (int i = m_selection + direction; i >= 0 && i < count; i += direction) {
    if (!IsSeparator(static_cast<unsigned int>(i))) {
      SetSelection(i);
      break;
    }
  }
  // Posted even when nothing moved, which restarts the notify timer.
  PostSelection();
}

bool clChoice::IsSelectable(int index) const {
  return index >= 0 && index < static_cast<int>(GetCount()) && !IsSeparator(static_cast<unsigned int>(index)) &&
         !IsItemDisabled(static_cast<unsigned int>(index));
}

int clChoice::NearestSelectable(int from, int direction) const {
  const int count = static_cast<int>(GetCount());
  // from is clamped into range first; with no items it becomes 0 and both passes end at once,
  // giving wxNOT_FOUND.
  from = std::max(0, std::min(from, count - 1));
  // The second pass reverses direction from the same start: with 5 items, from 7 and direction -1,
  // the search runs 4 down to 0, then 4 upward.
  for (int pass = 0; pass < 2; ++pass, direction = -direction) {
    for (int i = from; i >= 0 && i < count; i += direction) {
      if (IsSelectable(i)) return i;
    }
  }
  return wxNOT_FOUND;
}

void clChoice::OnKeyDown(wxKeyEvent& event) {
  // Alt alone counts; Alt with another modifier makes a plain arrow move.
  const bool alt = event.GetModifiers() == wxMOD_ALT;
  switch (event.GetKeyCode()) {
    case WXK_UP:
    case WXK_DOWN:
      if (alt) {
        OpenPopup();
      } else {
        MoveSelection(event.GetKeyCode() == WXK_UP ? -1 : 1);
      }
      break;
    case WXK_LEFT:
    case WXK_PAGEUP:
      MoveSelection(-1);
      break;
    case WXK_RIGHT:
    case WXK_PAGEDOWN:
      MoveSelection(1);
      break;
    case WXK_F4:
    case WXK_SPACE:
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      OpenPopup();
      break;
    default:
      event.Skip();
  }
}

void clChoice::OnCharHook(wxKeyEvent& event) {
  // The hook runs before the dialog's own (Escape cancels a dialog there), and before the popup's
  // focus handler, which closes the popup on any character it is not given.
  if (!IsPopupOpen() || !HandleOpenListKey(event)) event.Skip();
}

bool clChoice::HandleOpenListKey(const wxKeyEvent& event) {
  // Only reached while the popup is open, so the list pointer is set here.
  clChoicePopup* list = m_pPopupList;
  const int hover = list->GetHoverIndex();
  const int count = static_cast<int>(GetCount());
  const int modifiers = event.GetModifiers();
  const int code = event.GetKeyCode();
  // Alt+Up or Alt+Down closes the list, as the same keys open it in OnKeyDown.
  if (modifiers == wxMOD_ALT && (code == WXK_UP || code == WXK_DOWN)) {
    ClosePopup();
    return true;
  }
  // Ctrl, Alt and other combinations pass on; Shift stays for Shift+Tab and typed capitals.
  if (modifiers != wxMOD_NONE && modifiers != wxMOD_SHIFT) return false;
  // Next selectable row that way, skipping separators and disabled rows; at an end it stays on the
  // current row.
  auto step = [&](int direction) {
    for (int i = hover + direction; i >= 0 && i < count; i += direction) {
      if (IsSelectable(i)) return i;
    }
    return hover;
  };
  switch (code) {
    case WXK_UP:
      // With nothing highlighted, Up starts from the last selectable row and Down from the first.
      list->SetHoverIndex(hover < 0 ? NearestSelectable(count - 1, -1) : step(-1));
      return true;
    case WXK_DOWN:
      list->SetHoverIndex(hover < 0 ? NearestSelectable(0, 1) : step(1));
      return true;
    case WXK_HOME:
      list->SetHoverIndex(NearestSelectable(0, 1));
      return true;
    case WXK_END:
      list->SetHoverIndex(NearestSelectable(count - 1, -1));
      return true;
    case WXK_PAGEUP:
      // A page is kMaxVisibleRows rows, clamped by NearestSelectable: from row 3, Page Up asks for
      // -7, which becomes row 0 or the nearest selectable after it.
      list->SetHoverIndex(NearestSelectable(std::max(hover, 0) - kMaxVisibleRows, -1));
      return true;
    case WXK_PAGEDOWN:
      list->SetHoverIndex(NearestSelectable(std::max(hover, 0) + kMaxVisibleRows, 1));
      return true;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_SPACE:
      // PickFromPopup ignores an invalid hover, so Enter with no row highlighted keeps the list
      // open.
      PickFromPopup(hover);
      return true;
    case WXK_ESCAPE:
    case WXK_F4:
      ClosePopup();
      return true;
    case WXK_TAB:
      ClosePopup();
      // ClosePopup has given the focus back to the control, so navigation moves on from it.
      Navigate(modifiers == wxMOD_SHIFT ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
      return true;
    default:
      return TypeAhead(event);
  }
}

bool clChoice::TypeAhead(const wxKeyEvent& event) {
  const wxChar typed = event.GetUnicodeKey();
  // Control characters and Delete are not typed text; returning false lets them pass.
  if (typed == WXK_NONE || typed < WXK_SPACE || typed == WXK_DELETE) return false;
  const wxLongLong now = wxGetLocalTimeMillis();
  // A pause of more than a second starts a new prefix.
  if (now - m_typedAt > kTypeAheadMs) m_typed.clear();
  m_typedAt = now;
  // Matching ignores case: both the prefix and the item texts are lowered.
  m_typed += wxString(typed).Lower();
  const int count = static_cast<int>(GetCount());
  const int hover = m_pPopupList->GetHoverIndex();
  // One letter looks from the row after the highlighted one, so repeating it walks the matches;
  // a longer prefix may still match the highlighted row itself.
  auto find = [&](const wxString& prefix, int start) {
    for (int k = 0; k < count; ++k) {
      // Wraps round the list; the double modulo also maps a start of -1 to the last row, e.g. with
      // 5 rows -1 % 5 + 5 = 4.
      const int i = ((start + k) % count + count) % count;
      if (IsSelectable(i) && GetString(static_cast<unsigned int>(i)).Lower().StartsWith(prefix)) return i;
    }
    return static_cast<int>(wxNOT_FOUND);
  };
  int found = find(m_typed, m_typed.length() == 1 ? hover + 1 : hover);
  // A run of one repeated letter that matches nothing as a whole, such as "bbb", falls back to
  // cycling through the items that start with that letter.
  if (found == wxNOT_FOUND && m_typed.find_first_not_of(m_typed[0]) == wxString::npos) {
    found = find(m_typed.Left(1), hover + 1);
  }
  if (found != wxNOT_FOUND) m_pPopupList->SetHoverIndex(found);
  // Printable keys are consumed even without a match, so the popup does not close on them.
  return true;
}

void clChoice::PostSelection() {
  wxCommandEvent selected(wxEVT_CHOICE, GetId());
  selected.SetEventObject(this);
  // Posted rather than processed, so it is handled after the current handler returns.
  wxPostEvent(this, selected);
}

void clChoice::OnSelected(wxCommandEvent& event) {
  // The control's own posts only restart the one-shot timer and are not skipped, so the parent
  // never sees them and a quick series ends in a single notification.
  if (event.GetId() == GetId()) {
    if (!m_pNotifyTimer) m_pNotifyTimer = new wxTimer(this);
    m_pNotifyTimer->StartOnce(kNotifyDelayMs);
    return;
  }
  // The timer's event becomes a normal one with the control's id and the current selection in
  // GetInt.
  if (event.GetId() == kDelayedNotificationId) {
    event.SetId(GetId());
    event.SetInt(m_selection);
  }
  // Skipped so the event travels on to the parent.
  event.Skip();
}

void clChoice::OnTimer(wxTimerEvent&) {
  // A reserved id, so OnSelected can tell this event from the control's own posts.
  wxCommandEvent notification(wxEVT_CHOICE, kDelayedNotificationId);
  notification.SetEventObject(this);
  wxPostEvent(this, notification);
}

void clChoice::OpenPopup() {
  // At most one popup at a time, and none on a disabled control.
  if (m_pPopupWindow || !IsEnabled()) return;
  m_pPopupWindow = new KovPopupTransientWindow(this, wxBORDER_NONE);
  // Between 1 and kMaxVisibleRows rows tall; an empty control still gets one row.
  const int rows = std::min(std::max(static_cast<int>(GetCount()), 1), kMaxVisibleRows);
  wxClientDC dc(this);
  dc.SetFont(GetFont());
  // Row height is the font's text height, at least 1 so sizing and scrolling never use zero.
  const int rowHeight = std::max(1, dc.GetTextExtent(wxT("test")).y);
  const wxSize size = GetSize();
  // The control's screen origin with a zero-width size of the control's height is the area the
  // popup is placed against.
  m_pPopupWindow->Position(ClientToScreen(wxPoint(0, 0)), wxSize(0, size.y));

  m_pPopupList = new clChoicePopup(m_pPopupWindow, this, rowHeight);
  m_pPopupList->SetBackgroundColour(GetBackgroundColour());
  m_pPopupList->SetSize(size.x, rows * rowHeight + 2);
  m_pPopupList->SetMinSize(wxSize(size.x, rows * rowHeight + 2));
  // Scroll units are pixels, so the offsets below are in pixels.
  m_pPopupList->SetScrollRate(1, 1);
  // The virtual height holds every row; more than kMaxVisibleRows rows make the list scroll.
  m_pPopupList->SetVirtualSize(std::max(size.x - 100, 0), static_cast<int>(GetCount()) * rowHeight);
  // Starts with the selected row at the top: selection 12 with 17 px rows scrolls to 204.
  if (m_selection > 0) m_pPopupList->Scroll(0, m_selection * rowHeight);

  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_pPopupList, 1, wxEXPAND);
  m_pPopupWindow->SetSizerAndFit(sizer);
  // Announced before Popup, so the list's accessible exists once it shows.
  clChoiceAccessible::PopupOpened(this, m_pPopupList);
  // Each opening starts type-ahead afresh.
  m_typed.clear();
  m_pPopupWindow->Popup(this);
  Refresh();
}

void clChoice::TogglePopup() {
  if (IsPopupOpen()) {
    ClosePopup();
  } else if (IsEnabled()) {
    OpenPopup();
  }
}

void clChoice::ForgetPopup() {
  // Clears both pointers that IsPopupOpen and the key hook test; the objects are not freed here,
  // callers delete or queue them.
  m_pPopupWindow = nullptr;
  m_pPopupList = nullptr;
  Refresh();
}

void clChoice::ClosePopup() {
  if (!m_pPopupWindow) return;
  KovPopupTransientWindow* popup = m_pPopupWindow;
  clChoiceAccessible::PopupClosing(this, m_pPopupList);
  popup->Detach();
  popup->Dismiss();
  ForgetPopup();
  // Not deleted now: ClosePopup can run inside the popup's own handlers, such as a pick, so
  // deletion waits for CallAfter.
  m_closedPopups.push_back(popup);
  CallAfter(&clChoice::DestroyClosedPopups);
  // Focus returns to the control so its keys work again.
  SetFocus();
}

void clChoice::OnPopupDismissed(KovPopupTransientWindow* popup) {
  // Ignores a popup that is no longer the current one, such as one already closed through
  // ClosePopup.
  if (popup != m_pPopupWindow) return;
  const wxPoint mouse = ScreenToClient(wxGetMousePosition());
  // With the mouse over the control, the dismissing press may still arrive at the control; the
  // guard stops it from reopening the list.
  m_reopenGuard = GetClientRect().Contains(mouse);
  m_reopenGuardSetAt = wxGetLocalTimeMillis();
  clChoiceAccessible::PopupClosing(this, m_pPopupList);
  popup->Detach();
  ForgetPopup();
  m_closedPopups.push_back(popup);
  CallAfter(&clChoice::DestroyClosedPopups);
}

void clChoice::DestroyClosedPopups() {
  std::vector<KovPopupTransientWindow*> closed;
  // Swapped out first, so a second queued call finds an empty list and nothing is deleted twice.
  closed.swap(m_closedPopups);
  for (KovPopupTransientWindow* popup : closed) delete popup;
}

void clChoice::PickFromPopup(int index) {
  // Invalid, disabled and separator rows are ignored and the list stays open.
  if (index < 0 || index >= static_cast<int>(GetCount()) || IsItemDisabled(static_cast<unsigned int>(index)) ||
      IsSeparator(static_cast<unsigned int>(index)))
    return;
  SetSelection(index);
  // Closed after selecting; the parent hears of it through the delayed notification.
  ClosePopup();
  PostSelection();
}

void clChoice::PickItem(int index) {
  // Unlike PickFromPopup, it leaves the popup as it is.
  if (!IsSelectable(index)) return;
  SetSelection(index);
  PostSelection();
}

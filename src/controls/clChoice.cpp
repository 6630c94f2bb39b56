#include "clChoice.h"

#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/time.h>
#include <wx/timer.h>

#include <algorithm>

#include "clChoicePopup.h"

const wxString clChoice::kSeparatorText = wxT("WinLine");

namespace {

constexpr int kNotifyDelayMs = 500;
// Id of the notification the timer posts; the control turns it into its own id and passes it on.
constexpr int kDelayedNotificationId = -1;
// How long after a dismissal by a click on the control a press still counts as that click.
constexpr int kReopenGuardMs = 250;

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(clChoice, wxControl);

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
  if (!wxControl::Create(parent, id, pos, size, style | wxBORDER_NONE, validator, name)) return false;
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  for (int i = 0; i < n && choices; ++i) wxItemContainer::Append(choices[i]);
  SetInitialSize(size);
  return true;
}

clChoice::~clChoice() {
  // A popup is a child of the control; it goes first, while the control can still be named.
  if (m_pPopupWindow) {
    m_pPopupWindow->Detach();
    delete m_pPopupWindow;
    ForgetPopup();
  }
  DestroyClosedPopups();
  delete m_pNotifyTimer;
}

int clChoice::Append(const wxString& text, unsigned char disabled, unsigned char separatorBefore) {
  if (separatorBefore != 0) {
    const int separator = wxItemContainer::Append(kSeparatorText);
    m_separatorFlags[separator] = 1;
    m_disabledFlags[separator] = 1;
  }
  const int index = wxItemContainer::Append(text);
  m_disabledFlags[index] = disabled == 1 ? 1 : 0;
  return index;
}

int clChoice::Append(const wxString& text, void* clientData, unsigned char disabled, unsigned char separatorBefore) {
  const int index = Append(text, disabled, separatorBefore);
  SetClientData(static_cast<unsigned int>(index), clientData);
  return index;
}

bool clChoice::SetItemDisabled(unsigned int index, bool disabled) {
  if (index >= GetCount()) return false;
  m_disabledFlags[index] = disabled ? 1 : 0;
  Refresh();
  return true;
}

bool clChoice::IsItemDisabled(unsigned int index) const { return index < GetCount() && m_disabledFlags[index] > 0; }

bool clChoice::IsSeparator(unsigned int index) const { return index < GetCount() && m_separatorFlags[index] > 0; }

bool clChoice::IsAfterSeparator(unsigned int index) const {
  return index != 0 && index < GetCount() && IsSeparator(index - 1);
}

void clChoice::Delete(unsigned int index) {
  if (index >= GetCount()) return;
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
  Refresh();
}

void clChoice::SetSelection(int n) {
  if (n != wxNOT_FOUND && (n < 0 || n >= static_cast<int>(GetCount()))) return;
  m_selection = n;
  Refresh();
}

int clChoice::GetSelection() const { return m_selection; }

int clChoice::DoInsertItems(const wxArrayStringsAdapter& items, unsigned int pos, void** clientData,
                            wxClientDataType type) {
  if (pos > GetCount()) return wxNOT_FOUND;
  for (unsigned int i = 0; i < items.GetCount(); ++i) {
    const unsigned int at = pos + i;
    m_items.Insert(items[i], at);
    m_clientData.insert(m_clientData.begin() + at, nullptr);
    m_disabledFlags.Insert(0, at);
    m_separatorFlags.Insert(0, at);
    if (m_selection != wxNOT_FOUND && static_cast<int>(at) <= m_selection) ++m_selection;
    AssignNewItemClientData(at, clientData, i, type);
  }
  InvalidateBestSize();
  Refresh();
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
}

void clChoice::DoDeleteOneItem(unsigned int pos) {
  if (pos >= GetCount()) return;
  m_items.RemoveAt(pos);
  m_clientData.erase(m_clientData.begin() + pos);
  m_disabledFlags.RemoveAt(pos);
  m_separatorFlags.RemoveAt(pos);
  if (m_selection == static_cast<int>(pos)) {
    m_selection = wxNOT_FOUND;
  } else if (m_selection > static_cast<int>(pos)) {
    --m_selection;
  }
  InvalidateBestSize();
  Refresh();
}

wxSize clChoice::DoGetBestSize() const {
  // As tall as the platform's own choice, measured once.
  static int nativeHeight = 0;
  if (nativeHeight == 0 && GetParent()) {
    wxChoice* probe = new wxChoice(GetParent(), wxID_ANY);
    nativeHeight = probe->GetBestSize().y;
    probe->Destroy();
  }
  int widest = 0;
  wxClientDC dc(const_cast<clChoice*>(this));
  dc.SetFont(GetFont());
  for (unsigned int i = 0; i < GetCount(); ++i) {
    if (!IsSeparator(i)) widest = std::max(widest, dc.GetTextExtent(m_items[i]).x);
  }
  return wxSize(std::max(widest, 40) + 50, std::max(nativeHeight, GetCharHeight() + 12));
}

void clChoice::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.SetBackground(wxBrush(GetParent() ? GetParent()->GetBackgroundColour() : GetBackgroundColour()));
  dc.Clear();
  const wxRect rect = GetClientRect();
  int flags = 0;
  if (!IsEnabled()) flags |= wxCONTROL_DISABLED;
  if (HasFocus()) flags |= wxCONTROL_FOCUSED;
  if (IsPopupOpen()) flags |= wxCONTROL_PRESSED;
  // GTK's renderer draws a choice as its arrow button alone, so the frame of a native drop-down
  // (a button holding the text and the arrow) is drawn here as a button with an arrow at its end.
  wxRendererNative& renderer = wxRendererNative::Get();
  renderer.DrawPushButton(this, dc, rect, flags);
  const int arrowWidth = std::min(rect.height, 24);
  renderer.DrawDropArrow(this, dc, wxRect(rect.GetRight() - arrowWidth - 4, rect.y, arrowWidth, rect.height), flags);
  if (m_selection == wxNOT_FOUND || IsSeparator(static_cast<unsigned int>(m_selection))) return;
  dc.SetFont(GetFont());
  dc.SetTextForeground(wxSystemSettings::GetColour(IsEnabled() ? wxSYS_COLOUR_WINDOWTEXT : wxSYS_COLOUR_GRAYTEXT));
  const wxRect textArea(rect.x + 8, rect.y, std::max(0, rect.width - 40), rect.height);
  const wxString text = wxControl::Ellipsize(m_items[m_selection], dc, wxELLIPSIZE_END, textArea.width);
  dc.DrawLabel(text, textArea, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
}

void clChoice::OnFocus(wxFocusEvent& event) {
  Refresh();
  event.Skip();
}

void clChoice::OnMouse(wxMouseEvent& event) {
  if (event.LeftDown() && IsEnabled()) {
    if (GetParent() && GetParent()->GetParent()) GetParent()->GetParent()->SetFocus();
    // GTK's popup grab swallows the press that dismisses the popup; where a platform passes it
    // on, it arrives at once. A later press is the user's next click.
    const bool guarded = m_reopenGuard && wxGetLocalTimeMillis() - m_reopenGuardSetAt < kReopenGuardMs;
    m_reopenGuard = false;
    if (!guarded) OpenPopup();
  }
  if (event.GetEventType() != wxEVT_MOUSEWHEEL || event.GetWheelRotation() == 0) return;
  if (m_pPopupList) {
    m_pPopupList->OnWheel(event);
  } else if (IsEnabled()) {
    MoveSelection(event.GetWheelRotation() < 0 ? 1 : -1);
  }
  // Never skipped: nothing below may open a list of its own.
}

void clChoice::MoveSelection(int direction) {
  const int count = static_cast<int>(GetCount());
  for (int i = m_selection + direction; i >= 0 && i < count; i += direction) {
    if (!IsSeparator(static_cast<unsigned int>(i))) {
      SetSelection(i);
      break;
    }
  }
  PostSelection();
}

void clChoice::OnKeyDown(wxKeyEvent& event) {
  switch (event.GetKeyCode()) {
    case WXK_UP:
    case WXK_LEFT:
    case WXK_PAGEUP:
      MoveSelection(-1);
      break;
    case WXK_DOWN:
    case WXK_RIGHT:
    case WXK_PAGEDOWN:
      MoveSelection(1);
      break;
    default:
      event.Skip();
  }
}

void clChoice::PostSelection() {
  wxCommandEvent selected(wxEVT_CHOICE, GetId());
  selected.SetEventObject(this);
  wxPostEvent(this, selected);
}

void clChoice::OnSelected(wxCommandEvent& event) {
  if (event.GetId() == GetId()) {
    if (!m_pNotifyTimer) m_pNotifyTimer = new wxTimer(this);
    m_pNotifyTimer->StartOnce(kNotifyDelayMs);
    return;
  }
  if (event.GetId() == kDelayedNotificationId) {
    event.SetId(GetId());
    event.SetInt(m_selection);
  }
  event.Skip();
}

void clChoice::OnTimer(wxTimerEvent&) {
  wxCommandEvent notification(wxEVT_CHOICE, kDelayedNotificationId);
  notification.SetEventObject(this);
  wxPostEvent(this, notification);
}

void clChoice::OpenPopup() {
  if (m_pPopupWindow) return;
  m_pPopupWindow = new KovPopupTransientWindow(this, wxBORDER_NONE);
  const int rows = std::min(std::max(static_cast<int>(GetCount()), 1), kMaxVisibleRows);
  wxClientDC dc(this);
  dc.SetFont(GetFont());
  const int rowHeight = std::max(1, dc.GetTextExtent(wxT("test")).y);
  const wxSize size = GetSize();
  m_pPopupWindow->Position(ClientToScreen(wxPoint(0, 0)), wxSize(0, size.y));

  m_pPopupList = new clChoicePopup(m_pPopupWindow, this, rowHeight);
  m_pPopupList->SetBackgroundColour(GetBackgroundColour());
  m_pPopupList->SetSize(size.x, rows * rowHeight + 2);
  m_pPopupList->SetMinSize(wxSize(size.x, rows * rowHeight + 2));
  m_pPopupList->SetScrollRate(1, 1);
  m_pPopupList->SetVirtualSize(std::max(size.x - 100, 0), static_cast<int>(GetCount()) * rowHeight);
  if (m_selection > 0) m_pPopupList->Scroll(0, m_selection * rowHeight);

  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_pPopupList, 1, wxEXPAND);
  m_pPopupWindow->SetSizerAndFit(sizer);
  m_pPopupWindow->Popup(this);
  Refresh();
}

void clChoice::ForgetPopup() {
  m_pPopupWindow = nullptr;
  m_pPopupList = nullptr;
  Refresh();
}

void clChoice::ClosePopup() {
  if (!m_pPopupWindow) return;
  KovPopupTransientWindow* popup = m_pPopupWindow;
  popup->Detach();
  popup->Dismiss();
  ForgetPopup();
  m_closedPopups.push_back(popup);
  CallAfter(&clChoice::DestroyClosedPopups);
  SetFocus();
}

void clChoice::OnPopupDismissed(KovPopupTransientWindow* popup) {
  if (popup != m_pPopupWindow) return;
  const wxPoint mouse = ScreenToClient(wxGetMousePosition());
  m_reopenGuard = GetClientRect().Contains(mouse);
  m_reopenGuardSetAt = wxGetLocalTimeMillis();
  popup->Detach();
  ForgetPopup();
  m_closedPopups.push_back(popup);
  CallAfter(&clChoice::DestroyClosedPopups);
}

void clChoice::DestroyClosedPopups() {
  std::vector<KovPopupTransientWindow*> closed;
  closed.swap(m_closedPopups);
  for (KovPopupTransientWindow* popup : closed) delete popup;
}

void clChoice::PickFromPopup(int index) {
  if (index < 0 || index >= static_cast<int>(GetCount()) || IsItemDisabled(static_cast<unsigned int>(index)) ||
      IsSeparator(static_cast<unsigned int>(index)))
    return;
  SetSelection(index);
  ClosePopup();
  PostSelection();
}

/*
 * Draws the popup list of clChoice and turns mouse input on it into hover, picks and scrolling.
 * KovPopupTransientWindow reports its dismissal to the owning clChoice until Detach is called.
 * clChoicePopup reads every item, separator flag, disabled flag and the font from that owner on
 * each paint, and keeps only the hover index and the row height itself. Hover starts at the
 * owner's selection. Each hover change repaints the old and new rows, scrolls the new one into
 * view and tells the accessibility layer. A left press hands the row under the pointer to the
 * owner's PickFromPopup.
 */
#include "clChoicePopup.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>

#include "clChoice.h"
#include "clChoiceAccessible.h"

namespace {

// Room the list leaves beside an item's text (the scroll bar and the margins).
constexpr int kTextWidthMargin = 26;
constexpr int kTextX = 2;

}  // namespace

KovPopupTransientWindow::KovPopupTransientWindow(clChoice* owner, int style)
    : wxPopupTransientWindow(owner, style), m_pOwner(owner) {}

void KovPopupTransientWindow::OnDismiss() {
  if (m_pOwner) m_pOwner->OnPopupDismissed(this);
}

wxBEGIN_EVENT_TABLE(clChoicePopup, wxScrolledWindow)
  EVT_PAINT(clChoicePopup::OnPaint)
  EVT_LEFT_DOWN(clChoicePopup::OnMouse)
  EVT_LEFT_UP(clChoicePopup::OnMouse)
  EVT_MIDDLE_DOWN(clChoicePopup::OnMouse)
  EVT_MIDDLE_UP(clChoicePopup::OnMouse)
  EVT_RIGHT_DOWN(clChoicePopup::OnMouse)
  EVT_RIGHT_UP(clChoicePopup::OnMouse)
  EVT_MOTION(clChoicePopup::OnMouse)
  EVT_LEFT_DCLICK(clChoicePopup::OnMouse)
  EVT_MIDDLE_DCLICK(clChoicePopup::OnMouse)
  EVT_RIGHT_DCLICK(clChoicePopup::OnMouse)
  EVT_LEAVE_WINDOW(clChoicePopup::OnMouse)
  EVT_ENTER_WINDOW(clChoicePopup::OnMouse)
  EVT_MOUSEWHEEL(clChoicePopup::OnMouse)
wxEND_EVENT_TABLE()

clChoicePopup::clChoicePopup(wxWindow* parent, clChoice* owner, int rowHeight)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxBORDER_SIMPLE),
      m_pOwner(owner),
      m_hoverIndex(owner->GetSelection()),
      m_rowHeight(rowHeight) {
  // OnPaint fills the whole area itself, so the default background erase is turned off.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
}

wxString clChoicePopup::ShortenToWidth(wxDC& dc, const wxString& text, int maxWidth) {
  if (maxWidth < 0) maxWidth = 0;
  // Drops one character at a time from the end and measures again, so a text three characters too
  // wide is measured four times.
  wxString shortened = text;
  while (!shortened.empty() && dc.GetTextExtent(shortened).x > maxWidth) shortened.RemoveLast();
  return shortened;
}

// With the owner 150 px wide, text may take at most 124 px.
int clChoicePopup::TextWidthLimit() const { return m_pOwner->GetSize().x - kTextWidthMargin; }

void clChoicePopup::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  // Shifts the origin by the scroll position, so rows can be drawn at their unscrolled y.
  DoPrepareDC(dc);
  dc.SetFont(m_pOwner->GetFont());
  const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  const wxColour grey = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
  dc.SetBrush(wxBrush(window));
  dc.SetPen(*wxTRANSPARENT_PEN);
  const wxSize virtualSize = GetVirtualSize();
  const wxSize client = GetClientSize();
  // Covers the larger of the virtual and client sizes, so the space below a short list is painted
  // too.
  dc.DrawRectangle(0, 0, std::max(virtualSize.x, client.x), std::max(virtualSize.y, client.y));
  const int count = static_cast<int>(m_pOwner->GetCount());
  for (int i = 0; i < count; ++i) {
    const int y = i * m_rowHeight;
    if (m_pOwner->IsSeparator(static_cast<unsigned int>(i))) {
      dc.SetPen(wxPen(grey, 1));
      // With a row height of 20, row 3's line runs at y 70.
      dc.DrawLine(0, y + m_rowHeight / 2, 1000, y + m_rowHeight / 2);
      continue;
    }
    const wxString& text = m_pOwner->GetString(static_cast<unsigned int>(i));
    // A row with empty text stays blank.
    if (text.empty()) continue;
    dc.SetTextForeground(m_pOwner->IsItemDisabled(static_cast<unsigned int>(i))
                             ? grey
                             : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    const wxString shown = ShortenToWidth(dc, text, TextWidthLimit());
    dc.DrawText(shown, TextX(dc, shown), y);
  }
  // The hover row is drawn last, over its plain rendering.
  if (m_hoverIndex >= 0) DrawRow(dc, m_hoverIndex, true);
}

void clChoicePopup::DrawRow(wxDC& dc, int index, bool highlighted) {
  if (index < 0 || index >= static_cast<int>(m_pOwner->GetCount())) return;
  const unsigned int item = static_cast<unsigned int>(index);
  // Separators and disabled rows never get a highlight, even while hovered.
  if (m_pOwner->IsSeparator(item) || m_pOwner->IsItemDisabled(item)) return;
  const int y = index * m_rowHeight;
  const wxColour back = wxSystemSettings::GetColour(highlighted ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_WINDOW);
  dc.SetBrush(wxBrush(back));
  dc.SetPen(wxPen(back));
  // Reaches past the row on both sides and 2 px below it; RefreshRow invalidates the same extra 2
  // px.
  dc.DrawRectangle(-10, y, GetVirtualSize().x + GetClientSize().x + 20, m_rowHeight + 2);
  dc.SetFont(m_pOwner->GetFont());
  dc.SetTextForeground(wxSystemSettings::GetColour(highlighted ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_WINDOWTEXT));
  const wxString shown = ShortenToWidth(dc, m_pOwner->GetString(item), TextWidthLimit());
  dc.DrawText(shown, TextX(dc, shown), y);
}

void clChoicePopup::RefreshRow(int index) {
  if (index < 0) return;
  // Converts the row's list position to window coordinates before invalidating it.
  const wxPoint top = CalcScrolledPosition(wxPoint(0, index * m_rowHeight));
  RefreshRect(wxRect(top.x, top.y, GetClientSize().x, m_rowHeight + 2));
}

int clChoicePopup::TextX(wxDC& dc, const wxString& text) const {
  // GTK's paint DC of a right-to-left window mirrors what is drawn, the start of a row included.
  const bool dcMirrors = dc.GetLayoutDirection() == wxLayout_RightToLeft;
  // Starts at the margin when the owner's right-to-left layout matches the DC's mirroring.
  // Otherwise the text is right-aligned: a client width of 200 and text 50 px wide give x 148.
  if ((m_pOwner->GetLayoutDirection() == wxLayout_RightToLeft) == dcMirrors) return kTextX;
  return GetClientSize().x - kTextX - dc.GetTextExtent(text).x;
}

void clChoicePopup::SetHoverIndex(int index) {
  // An out-of-range index clears the hover. An unchanged index causes no repaint and no
  // notification.
  if (index < 0 || index >= static_cast<int>(m_pOwner->GetCount())) index = -1;
  if (index == m_hoverIndex) return;
  // Both rows are repainted by OnPaint, which draws the hover row highlighted.
  RefreshRow(m_hoverIndex);
  m_hoverIndex = index;
  // Scrolls before invalidating the new row, so its rectangle is computed at the new scroll
  // position.
  ScrollToRow(index);
  RefreshRow(index);
  clChoiceAccessible::HoverChanged(this);
}

void clChoicePopup::ScrollToRow(int index) {
  if (index < 0) return;
  int x = 0, top = 0;
  GetViewStart(&x, &top);
  const int rowTop = index * m_rowHeight;
  const int visible = GetClientSize().y;
  // A row above the view goes to the top and a row below it to the bottom edge. With row height
  // 20, 100 visible and top 0, row 6 (120..140) scrolls to 40.
  if (rowTop < top) {
    Scroll(x, rowTop);
  } else if (rowTop + m_rowHeight > top + visible) {
    Scroll(x, rowTop + m_rowHeight - visible);
  }
}

void clChoicePopup::OnMouse(wxMouseEvent& event) {
  // Entering the list repaints all of it.
  if (event.Entering()) {
    Refresh();
    return;
  }
  if (event.GetEventType() == wxEVT_MOUSEWHEEL) {
    OnWheel(event);
    return;
  }
  const wxPoint at = event.GetPosition();
  const wxSize client = GetClientSize();
  // Positions on or outside the client edges, y 0 included, are ignored.
  if (at.y <= 0 || at.y >= client.y || at.x < 0 || at.x >= client.x) return;
  // With row height 20 and the list scrolled by 40, a pointer at y 15 gives (55 / 20) row 2.
  const int row = CalcUnscrolledPosition(at).y / m_rowHeight;
  if (row < 0 || row >= static_cast<int>(m_pOwner->GetCount())) return;
  if (row != m_hoverIndex) SetHoverIndex(row);
  // Separator and disabled rows also become hovered and picked here; only a left press picks.
  if (event.LeftDown()) m_pOwner->PickFromPopup(row);
}

void clChoicePopup::OnWheel(wxMouseEvent& event) {
  if (event.GetWheelRotation() == 0) return;
  int x = 0, y = 0;
  GetViewStart(&x, &y);
  // With a virtual height of 300 and a client height of 100, the view can start at most at 200.
  const int last = std::max(0, GetVirtualSize().y - GetClientSize().y);
  // A positive rotation moves one row up, a negative one one row down.
  y += event.GetWheelRotation() > 0 ? -m_rowHeight : m_rowHeight;
  Scroll(x, std::max(0, std::min(y, last)));
}

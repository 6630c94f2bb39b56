#pragma once
// The popup of clChoice: a borderless transient window that tells its choice when it is dismissed,
// and the scrolled list inside it that draws the items and takes clicks and wheel turns.

#include <wx/popupwin.h>
#include <wx/scrolwin.h>

class clChoice;
class wxDC;

class KovPopupTransientWindow : public wxPopupTransientWindow {
 public:
  KovPopupTransientWindow(clChoice* owner, int style);
  // After this the popup no longer reports to its owner.
  void Detach() { m_pOwner = nullptr; }

 protected:
  void OnDismiss() override;

 private:
  clChoice* m_pOwner;
};

class clChoicePopup : public wxScrolledWindow {
 public:
  clChoicePopup(wxWindow* parent, clChoice* owner, int rowHeight);

  int GetHoverIndex() const { return m_hoverIndex; }
  // Highlights the row (none for an index out of range), scrolled into view.
  void SetHoverIndex(int index);
  // Where a row's text starts in the DC: at the left margin on the screen, or right-aligned under
  // the owner's right-to-left layout.
  int TextX(wxDC& dc, const wxString& text) const;
  int GetRowHeight() const { return m_rowHeight; }
  // Scrolls by one row, up for a positive rotation, within the list.
  void OnWheel(wxMouseEvent& event);

  // Cuts the text from its end until it is at most maxWidth wide (a negative width counts as 0);
  // the empty string at worst.
  static wxString ShortenToWidth(wxDC& dc, const wxString& text, int maxWidth);

 private:
  void OnPaint(wxPaintEvent& event);
  void OnMouse(wxMouseEvent& event);
  void DrawRow(wxDC& dc, int index, bool highlighted);
  void RefreshRow(int index);
  void ScrollToRow(int index);
  int TextWidthLimit() const;

  clChoice* m_pOwner;
  int m_hoverIndex;
  int m_rowHeight;

  wxDECLARE_EVENT_TABLE();
};

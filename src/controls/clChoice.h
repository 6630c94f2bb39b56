#pragma once
// A drop-down choice that opens a list of its own (clChoicePopup) instead of the platform's, so that
// it can show separator lines and disabled items. It delays and merges its selection notifications:
// the parent hears wxEVT_CHOICE 500 ms after the last of a quick series of changes, and then asks
// the control for its selection.
//
// A native wxChoice on GTK is a GtkComboBox that opens its own list and never lets a mouse press
// through, so the control is a wxControlWithItems that draws itself as a choice. Items added or
// removed in any way keep the per-item flags in step.

#include <wx/ctrlsub.h>
#include <wx/longlong.h>

#include <vector>

class KovPopupTransientWindow;
class clChoicePopup;
class wxTimer;
class wxTimerEvent;

class clChoice : public wxControlWithItems {
 public:
  // Text of a separator item; never shown.
  static const wxString kSeparatorText;
  // Rows the popup shows at most.
  static constexpr int kMaxVisibleRows = 10;

  clChoice();
  clChoice(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize, int n = 0, const wxString choices[] = nullptr, long style = 0,
           const wxValidator& validator = wxDefaultValidator, const wxString& name = wxT("clChoice"));
  ~clChoice() override;
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, int n = 0, const wxString choices[] = nullptr, long style = 0,
              const wxValidator& validator = wxDefaultValidator, const wxString& name = wxT("clChoice"));

  using wxItemContainer::Append;
  // Appends a separator first when separatorBefore is non-zero; the item is disabled when disabled
  // is exactly 1. Returns the item's index.
  int Append(const wxString& text, unsigned char disabled, unsigned char separatorBefore);
  int Append(const wxString& text, void* clientData, unsigned char disabled, unsigned char separatorBefore);

  bool SetItemDisabled(unsigned int index, bool disabled);
  bool IsItemDisabled(unsigned int index) const;
  bool IsSeparator(unsigned int index) const;
  bool IsAfterSeparator(unsigned int index) const;
  // Deletes the item and the separator right before it, if any. Out-of-range indexes do nothing.
  void Delete(unsigned int index);

  // Dismisses and destroys an open popup and gives the focus back to the control.
  void ClosePopup();
  // Opens the popup when it is closed and the control enabled, closes it when open.
  void TogglePopup();
  bool IsPopupOpen() const { return m_pPopupWindow != nullptr; }
  // The open popup's list, or null.
  clChoicePopup* GetPopupList() const { return m_pPopupList; }

  // Moves the selection by one item as the arrow keys and the wheel do; separators are skipped,
  // disabled items are not. Posts the selection event.
  void MoveSelection(int direction);

  unsigned int GetCount() const override;
  wxString GetString(unsigned int n) const override;
  void SetString(unsigned int n, const wxString& s) override;
  void SetSelection(int n) override;
  int GetSelection() const override;

  // Called by the popup: it was dismissed by the platform, or its list picked an item.
  void OnPopupDismissed(KovPopupTransientWindow* popup);
  void PickFromPopup(int index);
  // Selects an enabled item as a user's pick does (assistive technology's selection), popup or not.
  void PickItem(int index);

  bool IsSelectable(int index) const;
  // The first selectable item from `from` on in `direction` (+1 or -1), else the first the other
  // way, else wxNOT_FOUND.
  int NearestSelectable(int from, int direction) const;

  // Where the arrow and the selected text are drawn, in client coordinates: the arrow at the end
  // the text runs towards (the left end under a right-to-left layout).
  wxRect ArrowRect() const;
  wxRect TextRect() const;

 protected:
  wxSize DoGetBestSize() const override;
  int DoInsertItems(const wxArrayStringsAdapter& items, unsigned int pos, void** clientData,
                    wxClientDataType type) override;
  void DoSetItemClientData(unsigned int n, void* clientData) override;
  void* DoGetItemClientData(unsigned int n) const override;
  void DoClear() override;
  void DoDeleteOneItem(unsigned int pos) override;

 private:
  void OpenPopup();
  void ForgetPopup();
  void DestroyClosedPopups();
  void PostSelection();

  void OnPaint(wxPaintEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnCharHook(wxKeyEvent& event);
  // The keys of the open list; false for keys it leaves alone.
  bool HandleOpenListKey(const wxKeyEvent& event);
  bool TypeAhead(const wxKeyEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnSelected(wxCommandEvent& event);
  void OnFocus(wxFocusEvent& event);

  wxArrayString m_items;
  std::vector<void*> m_clientData;
  int m_selection = wxNOT_FOUND;

  wxArrayInt m_disabledFlags;
  wxArrayInt m_separatorFlags;
  clChoicePopup* m_pPopupList = nullptr;
  KovPopupTransientWindow* m_pPopupWindow = nullptr;
  bool m_reopenGuard = false;
  wxLongLong m_reopenGuardSetAt = 0;
  wxTimer* m_pNotifyTimer = nullptr;
  wxString m_typed;
  wxLongLong m_typedAt = 0;
  // Dismissed popups, destroyed once their own event handling has returned.
  std::vector<KovPopupTransientWindow*> m_closedPopups;

  wxDECLARE_DYNAMIC_CLASS(clChoice);
  wxDECLARE_EVENT_TABLE();
};

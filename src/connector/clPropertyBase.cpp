/*
 * Shared base that mirrors a job ticket into controls, found by window id under a parent window.
 * SetObject drives the load: it reads step-and-repeat and printer-model state, then runs the
 * LoadFromTicket, AfterLoad and UpdateControls hooks with m_loading set, and ends with an empty
 * change set. ApplyChanges runs BeforeApply and SaveToTicket with m_applying set. Edits reach the
 * change set through OnCommand, which records the event's id only for controls that exist. Ticket
 * reads go through wrappers that fall back to a default when no ticket source is set and count
 * library calls in m_libraryCalls.
 */
#include "clPropertyBase.h"

#include "CLogger.h"
#include "ComGUIManager.h"
#include "SizerWalk.h"

#include <wx/bitmap.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>
#include <wx/valtext.h>
#include <wx/window.h>

#include <algorithm>
#include <cmath>

namespace {

// The ticket's flag for a job whose input is a step-and-repeat layout.
constexpr int kStepRepeatFileType = 4096;

// Returns null for a null parent, for an id not found under it, or for a window that is not a T,
// so callers treat a control of the wrong kind as missing.
template <typename T>
T* FindAs(wxWindow* parent, int id) {
  if (!parent) return nullptr;
  return dynamic_cast<T*>(wxWindow::FindWindowById(id, parent));
}

}  // namespace

// Mode 1 starts as object type 3 and any other mode as type 2. An id of -1 means no object is
// loaded and no control range is set yet.
clPropertyBase::clPropertyBase(uint8_t mode, CLogger* logger)
    : m_mode(mode),
      m_pParentWindow(nullptr),
      m_pTicketSource(nullptr),
      m_pLogger(logger),
      m_loading(false),
      m_applying(false),
      m_handlingCommand(false),
      m_ownStepRepeat(false),
      m_parentStepRepeat(false),
      m_objectType(mode == 1 ? 3 : 2),
      m_objectId(-1),
      m_effectiveId(-1),
      m_printerModel(0),
      m_firstControlId(-1),
      m_lastControlId(-1),
      m_controlsEnabled(true),
      m_readOnly(false),
      m_libraryCalls(0) {}

clPropertyBase::~clPropertyBase() {
  m_pTicketSource = nullptr;
  m_pLogger = nullptr;
  m_changed.Clear();
}

void clPropertyBase::Log(const wxString& message) const {
  if (m_pLogger) m_pLogger->Log(message);
}

// ---- load protocol and change set ----

clPropertyBase* clPropertyBase::SetTicketSource(ComGUIManager* manager) {
  m_pTicketSource = manager;
  return this;
}

int clPropertyBase::SetObject(int id) {
  // In mode 1, a call with -1 while already on type 2 with controls disabled returns at once,
  // before m_objectId changes, so nothing is toggled or reloaded.
  if (m_mode == 1 && m_objectType == 2 && !m_controlsEnabled && id == -1) return 0;
  m_objectId = id;
  // Mode 1 maps a negative id to object type 2 with the control range disabled, and a non-negative
  // id to type 3 with it enabled.
  if (m_mode == 1) {
    int newType = 3;
    if (id < 0) {
      id = 1;
      newType = 2;
    }
    if (newType != m_objectType || m_controlsEnabled != (newType == 3)) {
      m_controlsEnabled = (newType == 3);
      // The range is walked only once both bounds are set; bounds of 10 and 12 toggle the three
      // ids 10, 11 and 12.
      if (m_firstControlId >= 0 && m_lastControlId >= 0) {
        for (int i = m_firstControlId; i <= m_lastControlId; ++i) {
          EnableControl(m_pParentWindow, i, m_controlsEnabled);
        }
      }
    }
    m_objectType = newType;
  }
  // A negative object id ends here with -1, after any enable change but before any ticket read.
  if (m_objectId < 0) return -1;
  // m_loading stays true for the whole load sequence. ClearChanged runs after UpdateControls, so
  // ids marked while controls were being filled do not count as edits.
  m_loading = true;
  ReadStepRepeatState();
  ReadPrinterModel();
  LoadFromTicket();
  AfterLoad();
  UpdateControls();
  ClearChanged();
  m_loading = false;
  return 0;
}

// Always returns 0, whatever SaveToTicket reports; the change set is emptied after saving.
int clPropertyBase::ApplyChanges() {
  m_applying = true;
  BeforeApply();
  SaveToTicket();
  ClearChanged();
  m_applying = false;
  return 0;
}

unsigned clPropertyBase::GetChangedCount() const { return static_cast<unsigned>(m_changed.GetCount()); }

// An id counts only while its control still exists under the parent window, so a removed control's
// id drops out even though it stays recorded.
bool clPropertyBase::IsChanged(int id) const {
  return m_changed.Index(id) != wxNOT_FOUND && ControlExists(m_pParentWindow, id);
}

void clPropertyBase::MarkChanged(int id) {
  // Duplicates are not stored and ids without a control are ignored, so GetChangedCount counts
  // distinct controls that existed when they were marked.
  if (m_changed.Index(id) == wxNOT_FOUND && ControlExists(m_pParentWindow, id)) m_changed.Add(id);
}

void clPropertyBase::UnmarkChanged(int id) {
  const int index = m_changed.Index(id);
  if (index != wxNOT_FOUND) m_changed.RemoveAt(index);
}

void clPropertyBase::ClearChanged() { m_changed.Clear(); }

void clPropertyBase::OnCommand(wxCommandEvent& event) { MarkChanged(event.GetId()); }

clPropertyBase* clPropertyBase::SetParentWindow(wxWindow* window) {
  m_pParentWindow = window;
  return this;
}

void clPropertyBase::UpdateControls() {}
void clPropertyBase::EmptyHook() {}

clPropertyBase* clPropertyBase::SetReadOnlyFlag(bool readOnly) {
  m_readOnly = readOnly;
  return this;
}

void clPropertyBase::BeforeApply() {}
void clPropertyBase::AfterLoad() {}
// The base versions only report whether a ticket source is set: 0 with one, -1 without.
int clPropertyBase::LoadFromTicket() { return m_pTicketSource ? 0 : -1; }
int clPropertyBase::SaveToTicket() { return m_pTicketSource ? 0 : -1; }
bool clPropertyBase::IsReadOnlyFlag() const { return m_readOnly; }

// Resolves which ticket object carries the layout. For type 3 with a source, General/ParentID
// decides: with a parent, m_effectiveId becomes that parent, and the parent flag is set when its
// file type is kStepRepeatFileType and StepRepeat/Active is 0. With no parent (-1), the object's
// own fields set the own flag. Otherwise m_effectiveId stays the object id and both flags stay
// false.
bool clPropertyBase::ReadStepRepeatState() {
  m_ownStepRepeat = false;
  m_parentStepRepeat = false;
  m_effectiveId = m_objectId;
  if (m_pTicketSource && m_objectType == 3) {
    const int parent = TicketInt(3, m_objectId, "General/ParentID", -1);
    m_effectiveId = parent;
    if (parent != -1) {
      if (TicketInt(3, parent, "Input/FileType", -1) == kStepRepeatFileType &&
          TicketInt(3, parent, "StepRepeat/Active", 0) == 0) {
        m_parentStepRepeat = true;
      }
    } else {
      if (TicketInt(m_objectType, m_objectId, "Input/FileType", -1) == kStepRepeatFileType &&
          TicketInt(m_objectType, m_objectId, "StepRepeat/Active", 0) == 0) {
        m_ownStepRepeat = true;
      }
      m_effectiveId = m_objectId;
    }
  }
  return m_ownStepRepeat || m_parentStepRepeat;
}

// Without a source the previous model is kept. Type 2 reads its connected printer's id and then
// reads the model from that printer as type 7. Other types read the model from the object itself;
// the default is 0.
int clPropertyBase::ReadPrinterModel() {
  if (!m_pTicketSource) return m_printerModel;
  if (m_objectType == 2) {
    const int connected = TicketInt(2, m_objectId, "Workflow/ConnectedPrinter/ID", 0);
    m_printerModel = TicketInt(7, connected, "Output/Prn/Printer/Model", 0);
  } else {
    m_printerModel = TicketInt(m_objectType, m_objectId, "Output/Prn/Printer/Model", 0);
  }
  return m_printerModel;
}

// ---- ticket reads ----

int clPropertyBase::TicketInt(int type, int id, const std::string& key, int defaultValue) {
  // The counter rises only for calls that reach the ticket source.
  if (!m_pTicketSource) return defaultValue;
  ++m_libraryCalls;
  return m_pTicketSource->GetTicketInt(type, id, key, defaultValue);
}

wxString clPropertyBase::TicketString(int type, int id, const std::string& key,
                                      const wxString& defaultValue) {
  if (!m_pTicketSource) return defaultValue;
  ++m_libraryCalls;
  return m_pTicketSource->GetTicketString(type, id, key, defaultValue);
}

int clPropertyBase::TicketValueCount(int type, int id, const std::string& key) {
  if (!m_pTicketSource) return 0;
  ++m_libraryCalls;
  return m_pTicketSource->GetTicketValueCount(type, id, key);
}

bool clPropertyBase::TicketHasKey(int type, int id, const std::string& key, int index) {
  if (!m_pTicketSource) return false;
  ++m_libraryCalls;
  return m_pTicketSource->HasTicketKey(type, id, key, index);
}

// An array read is one count read, then one batch read when the count is not 0.
bool clPropertyBase::TicketIntArray(int type, int id, const std::string& key, std::vector<int>& out) {
  if (!m_pTicketSource) return false;
  const bool found = m_pTicketSource->GetTicketIntArray(type, id, key, out);
  m_libraryCalls += found ? 2 : 1;
  return found;
}

bool clPropertyBase::TicketDoubleArray(int type, int id, const std::string& key,
                                       std::vector<double>& out) {
  if (!m_pTicketSource) return false;
  const bool found = m_pTicketSource->GetTicketDoubleArray(type, id, key, out);
  m_libraryCalls += found ? 2 : 1;
  return found;
}

bool clPropertyBase::TicketStringArray(int type, int id, const std::string& key, wxArrayString& out) {
  if (!m_pTicketSource) return false;
  const bool found = m_pTicketSource->GetTicketStringArray(type, id, key, out);
  m_libraryCalls += found ? 2 : 1;
  return found;
}

int clPropertyBase::TicketObjectIds(int type, std::vector<int>& out) {
  // Without a source, out is emptied and the manager's no-session code is returned, so a caller
  // does not keep ids from an earlier call.
  if (!m_pTicketSource) {
    out.clear();
    return ComGUIManager::kErrorNoSession;
  }
  ++m_libraryCalls;
  return m_pTicketSource->GetTicketObjectIds(type, out);
}

// ---- control lookup ----

wxWindow* clPropertyBase::FindControl(wxWindow* parent, int id) {
  if (!parent) return nullptr;
  return wxWindow::FindWindowById(id, parent);
}

wxItemContainer* clPropertyBase::FindChoice(wxWindow* parent, int id) {
  return FindAs<wxItemContainer>(parent, id);
}

// Client data holds the int itself cast to a pointer, so it is read back by casting the pointer to
// an integer. Out-of-range indexes, including -1 for no selection, give the default.
int clPropertyBase::ItemData(wxItemContainer* choice, int index, int defaultValue) {
  if (!choice || index < 0 || static_cast<unsigned>(index) >= choice->GetCount()) return defaultValue;
  // A list filled without client data has none to give.
  if (!choice->HasClientUntypedData()) return defaultValue;
  return static_cast<int>(reinterpret_cast<wxIntPtr>(choice->GetClientData(index)));
}

// ---- getters ----

wxString clPropertyBase::GetChoiceText(wxWindow* parent, int id, const wxString& defaultValue) const {
  wxItemContainer* choice = FindChoice(parent, id);
  if (!choice) return defaultValue;
  const int selection = choice->GetSelection();
  // No selection (-1) yields the default.
  if (selection < 0 || static_cast<unsigned>(selection) >= choice->GetCount()) return defaultValue;
  return choice->GetString(selection);
}

bool clPropertyBase::GetCheckValue(wxWindow* parent, int id, bool defaultValue) const {
  wxCheckBox* box = FindAs<wxCheckBox>(parent, id);
  return box ? box->GetValue() : defaultValue;
}

void clPropertyBase::EnableControl(wxWindow* parent, int id, bool enable) {
  if (wxWindow* window = FindControl(parent, id)) window->Enable(enable);
}

bool clPropertyBase::IsControlEnabled(wxWindow* parent, int id) const {
  wxWindow* window = FindControl(parent, id);
  return window && window->IsEnabled();
}

unsigned clPropertyBase::GetItemCount(wxWindow* parent, int id, unsigned defaultValue) const {
  wxItemContainer* choice = FindChoice(parent, id);
  return choice ? choice->GetCount() : defaultValue;
}

int clPropertyBase::GetSelection(wxWindow* parent, int id, int defaultValue) const {
  wxItemContainer* choice = FindChoice(parent, id);
  return choice ? choice->GetSelection() : defaultValue;
}

// Linear search for the first item whose stored int equals data; a list without client data yields
// the default.
int clPropertyBase::FindItemByData(wxWindow* parent, int id, int data, int defaultValue) const {
  wxItemContainer* choice = FindChoice(parent, id);
  if (!choice || !choice->HasClientUntypedData()) return defaultValue;
  const unsigned count = choice->GetCount();
  for (unsigned i = 0; i < count; ++i) {
    if (static_cast<int>(reinterpret_cast<wxIntPtr>(choice->GetClientData(i))) == data) {
      return static_cast<int>(i);
    }
  }
  return defaultValue;
}

int clPropertyBase::GetSelectedData(wxWindow* parent, int id, int defaultValue) const {
  wxItemContainer* choice = FindChoice(parent, id);
  if (!choice || choice->IsEmpty()) return defaultValue;
  return ItemData(choice, choice->GetSelection(), defaultValue);
}

wxString clPropertyBase::GetSelectedTextRaw(wxWindow* parent, int id,
                                            const wxString& defaultValue) const {
  return GetChoiceText(parent, id, defaultValue);
}

// Differs from GetSelectedData only in skipping the empty-list test, which ItemData's range check
// covers anyway: an empty list selects -1.
int clPropertyBase::GetSelectedDataRaw(wxWindow* parent, int id, int defaultValue) const {
  wxItemContainer* choice = FindChoice(parent, id);
  if (!choice) return defaultValue;
  return ItemData(choice, choice->GetSelection(), defaultValue);
}

int clPropertyBase::GetSpinInt(wxWindow* parent, int id, int defaultValue) const {
  wxSpinCtrlDouble* spin = FindAs<wxSpinCtrlDouble>(parent, id);
  // Truncates toward zero, so 2.9 gives 2 and -2.9 gives -2.
  return spin ? static_cast<int>(std::trunc(spin->GetValue())) : defaultValue;
}

double clPropertyBase::GetSpinDouble(wxWindow* parent, int id, double defaultValue) const {
  wxSpinCtrlDouble* spin = FindAs<wxSpinCtrlDouble>(parent, id);
  return spin ? spin->GetValue() : defaultValue;
}

int clPropertyBase::GetIntValue(wxWindow* parent, int id, int defaultValue) const {
  wxSpinCtrl* spin = FindAs<wxSpinCtrl>(parent, id);
  return spin ? spin->GetValue() : defaultValue;
}

wxString clPropertyBase::GetText(wxWindow* parent, int id, const wxString& defaultValue) const {
  wxTextCtrl* text = FindAs<wxTextCtrl>(parent, id);
  return text ? text->GetValue() : defaultValue;
}

wxString clPropertyBase::GetLabelText(wxWindow* parent, int id, const wxString& defaultValue) const {
  wxWindow* window = FindControl(parent, id);
  return window ? window->GetLabel() : defaultValue;
}

wxBitmap clPropertyBase::GetBitmap(wxWindow* parent, int id, const wxBitmap& defaultValue) const {
  wxStaticBitmap* bitmap = FindAs<wxStaticBitmap>(parent, id);
  return bitmap ? bitmap->GetBitmap() : defaultValue;
}

bool clPropertyBase::ConstantGetter(int, int, bool defaultValue) const { return defaultValue; }

bool clPropertyBase::GetStyleBit(wxWindow* parent, int id) const {
  wxWindow* window = FindControl(parent, id);
  // Tests only the lowest bit of the window's style flags.
  return window && (window->GetWindowStyleFlag() & 1) != 0;
}

// ---- setters ----

void clPropertyBase::SetCheckValue(wxWindow* parent, int id, bool value) {
  if (wxCheckBox* box = FindAs<wxCheckBox>(parent, id)) box->SetValue(value);
}

void clPropertyBase::SetSelection(wxWindow* parent, int id, int index) {
  wxItemContainer* choice = FindChoice(parent, id);
  if (!choice) return;
  // wxNOT_FOUND clears the selection; any other out-of-range index leaves the current selection
  // unchanged.
  if (index != wxNOT_FOUND && (index < 0 || static_cast<unsigned>(index) >= choice->GetCount())) return;
  choice->SetSelection(index);
}

void clPropertyBase::SelectByData(wxWindow* parent, int id, int data) {
  wxItemContainer* choice = FindChoice(parent, id);
  if (!choice) return;
  // Data that no item carries clears the selection, because FindItemByData then returns
  // wxNOT_FOUND.
  choice->SetSelection(FindItemByData(parent, id, data, wxNOT_FOUND));
}

int clPropertyBase::SelectText(wxWindow* parent, int id, const wxString& text) {
  wxItemContainer* choice = FindChoice(parent, id);
  if (!choice) return -1;
  // The match ignores case. When nothing matches, the first item is selected if there is one, yet
  // -1 is returned, so a caller can tell the fallback from a real match.
  const int found = choice->FindString(text, false);
  if (found != wxNOT_FOUND) {
    choice->SetSelection(found);
  } else if (!choice->IsEmpty()) {
    choice->SetSelection(0);
  }
  return found;
}

void clPropertyBase::AppendUniqueWithData(wxWindow* parent, int id, const wxString& text, int data) {
  wxItemContainer* choice = FindChoice(parent, id);
  if (!choice) return;
  // An existing item with the same text, ignoring case, is reselected and keeps its old data; data
  // is stored only for a newly appended item.
  int index = choice->FindString(text, false);
  if (index == wxNOT_FOUND) {
    index = choice->Append(text, reinterpret_cast<void*>(static_cast<wxIntPtr>(data)));
  }
  choice->SetSelection(index);
}

void clPropertyBase::SelectTextNoResult(wxWindow* parent, int id, const wxString& text) {
  SelectText(parent, id, text);
}

void clPropertyBase::AppendUnique(wxWindow* parent, int id, const wxString& text) {
  wxItemContainer* choice = FindChoice(parent, id);
  if (!choice) return;
  int index = choice->FindString(text, false);
  if (index == wxNOT_FOUND) {
    // A list that carries client data keeps carrying it; the new item gets none (0).
    index = choice->HasClientUntypedData() ? choice->Append(text, static_cast<void*>(nullptr))
                                           : choice->Append(text);
  }
  choice->SetSelection(index);
}

void clPropertyBase::SetSpinFromInt(wxWindow* parent, int id, int value) {
  if (wxSpinCtrlDouble* spin = FindAs<wxSpinCtrlDouble>(parent, id)) spin->SetValue(value);
}

void clPropertyBase::SetSpinDouble(wxWindow* parent, int id, double value) {
  if (wxSpinCtrlDouble* spin = FindAs<wxSpinCtrlDouble>(parent, id)) spin->SetValue(value);
}

void clPropertyBase::SetIntValue(wxWindow* parent, int id, int value) {
  if (wxSpinCtrl* spin = FindAs<wxSpinCtrl>(parent, id)) spin->SetValue(value);
}

void clPropertyBase::SetText(wxWindow* parent, int id, const wxString& text) {
  if (wxTextCtrl* control = FindAs<wxTextCtrl>(parent, id)) control->SetValue(text);
}

void clPropertyBase::SetLabelText(wxWindow* parent, int id, const wxString& text) {
  if (wxWindow* window = FindControl(parent, id)) window->SetLabel(text);
}

void clPropertyBase::SetBitmap(wxWindow* parent, int id, const wxBitmap& bitmap) {
  if (wxStaticBitmap* control = FindAs<wxStaticBitmap>(parent, id)) control->SetBitmap(bitmap);
}

void clPropertyBase::EmptySetter(wxWindow*, int, int, int) {}

void clPropertyBase::SetValidatorCopy(wxWindow* parent, int id, const wxTextValidator& validator) {
  if (wxWindow* window = FindControl(parent, id)) window->SetValidator(validator);
}

void clPropertyBase::SetCharFilter(wxWindow* parent, int id, const wxString& characters, int mode) {
  wxTextCtrl* control = FindAs<wxTextCtrl>(parent, id);
  if (!control) return;
  // Mode 1 allows only the given characters; any other mode forbids them.
  wxTextValidator validator(mode == 1 ? wxFILTER_INCLUDE_CHAR_LIST : wxFILTER_EXCLUDE_CHAR_LIST);
  // wx 3.2 keeps one-character entries as a character list; each character of the string is one.
  if (mode == 1) {
    validator.SetCharIncludes(characters);
  } else {
    validator.SetCharExcludes(characters);
  }
  control->SetValidator(validator);
}

void clPropertyBase::SetSpinValidator(wxWindow* parent, int id, const SpinSettings& settings) {
  wxSpinCtrlDouble* spin = FindAs<wxSpinCtrlDouble>(parent, id);
  if (!spin) return;
  spin->SetDigits(settings.digits);
  spin->SetRange(settings.minimum, settings.maximum);
  spin->SetIncrement(settings.increment);
}

// Each preset keeps a step of one unit in the last shown decimal: 1, 0.1 or 0.01.
void clPropertyBase::SetSpinFormatWhole(wxWindow* parent, int id) { SetSpinFormat(parent, id, 0, 1); }
void clPropertyBase::SetSpinFormatOneDecimal(wxWindow* parent, int id) {
  SetSpinFormat(parent, id, 1, 1);
}
void clPropertyBase::SetSpinFormatTwoDecimals(wxWindow* parent, int id) {
  SetSpinFormat(parent, id, 2, 1);
}

void clPropertyBase::SetSpinDigitsPreset(wxWindow* parent, int id) {
  wxSpinCtrlDouble* spin = FindAs<wxSpinCtrlDouble>(parent, id);
  if (!spin) return;
  spin->SetDigits(0);
  spin->SetIncrement(1.0);
}

void clPropertyBase::SetSpinFormat(wxWindow* parent, int id, int digits, int steps) {
  wxSpinCtrlDouble* spin = FindAs<wxSpinCtrlDouble>(parent, id);
  if (!spin) return;
  // wxSpinCtrlDouble shows at most 20 decimals.
  if (digits < 0) digits = 0;
  if (digits > 20) digits = 20;
  // A step count below 1 becomes 1, so the increment never reaches zero or goes negative.
  if (steps < 1) steps = 1;
  spin->SetDigits(static_cast<unsigned>(digits));
  // The increment is steps units of the last shown decimal: digits 2 with steps 5 gives 5 × 10^-2
  // = 0.05.
  spin->SetIncrement(steps * std::pow(10.0, -digits));
}

void clPropertyBase::SetSpinRange(wxWindow* parent, int id, double minimum, double maximum) {
  if (wxSpinCtrlDouble* spin = FindAs<wxSpinCtrlDouble>(parent, id)) spin->SetRange(minimum, maximum);
}

void clPropertyBase::SetSpinIncrement(wxWindow* parent, int id, double increment) {
  if (wxSpinCtrlDouble* spin = FindAs<wxSpinCtrlDouble>(parent, id)) spin->SetIncrement(increment);
}

void clPropertyBase::EnableAndClear(wxWindow* parent, int id, bool enable) {
  wxWindow* window = FindControl(parent, id);
  if (!window) return;
  // Enabling only enables. Disabling first empties the value: spin and text fields get an empty
  // string, and choices lose their selection. Other kinds are only disabled.
  if (!enable) {
    // By exact class name, as the kinds that are emptied are named; wx 3.2 calls the floating-point
    // spin control wxSpinCtrlDouble.
    const wxString kind = window->GetClassInfo()->GetClassName();
    if (kind == wxS("wxSpinCtrlDouble") || kind == wxS("wxSpinCtrlDbl")) {
      if (wxSpinCtrlDouble* spin = dynamic_cast<wxSpinCtrlDouble*>(window)) spin->SetValue(wxString());
    } else if (kind == wxS("wxTextCtrl")) {
      if (wxTextCtrl* text = dynamic_cast<wxTextCtrl*>(window)) text->SetValue(wxString());
    } else if (kind == wxS("wxChoice") || kind == wxS("clChoice")) {
      if (wxItemContainer* choice = dynamic_cast<wxItemContainer*>(window)) choice->SetSelection(wxNOT_FOUND);
    }
  }
  window->Enable(enable);
}

void clPropertyBase::ShowControl(wxWindow* parent, int id, bool show) {
  if (wxWindow* window = FindControl(parent, id)) window->Show(show);
}

bool clPropertyBase::IsControlShown(wxWindow* parent, int id) const {
  wxWindow* window = FindControl(parent, id);
  return window && window->IsShown();
}

bool clPropertyBase::ControlExists(wxWindow* parent, int id) const {
  return FindControl(parent, id) != nullptr;
}

void clPropertyBase::RemoveRowOfWindowId(wxWindow* parent, int id) {
  if (parent) ui::RemoveRowOfWindowId(parent, id);
}

// Lays out only the sizer that directly holds the control; a window outside any sizer is left as
// it is.
void clPropertyBase::RelayoutControl(wxWindow* parent, int id) {
  wxWindow* window = FindControl(parent, id);
  if (!window) return;
  if (wxSizer* sizer = window->GetContainingSizer()) sizer->Layout();
}

void clPropertyBase::SetToolTipText(wxWindow* parent, int id, const wxString& text, int maximumWidth) {
  wxWindow* window = FindControl(parent, id);
  if (!window) return;
  window->SetToolTip(text);
  // GTK wraps tool tips by itself and offers no width limit, so a maximum width has nothing to set.
  static_cast<void>(maximumWidth);
}

void clPropertyBase::FitControl(wxWindow* parent, int id) {
  // SetInitialSize with the effective minimum resizes the control to its fitted size and records
  // that size as its minimum.
  if (wxWindow* window = FindControl(parent, id)) window->SetInitialSize(window->GetEffectiveMinSize());
}

void clPropertyBase::SetEditable(wxWindow* parent, int id, bool editable) {
  if (wxTextCtrl* text = FindAs<wxTextCtrl>(parent, id)) text->SetEditable(editable);
}

void clPropertyBase::SetTextColour(wxWindow* parent, int id, const wxColour& colour) {
  if (wxWindow* window = FindControl(parent, id)) window->SetForegroundColour(colour);
}

void clPropertyBase::SetLinkTarget(wxWindow* parent, int id, const wxString& url) {
  if (wxHyperlinkCtrl* link = FindAs<wxHyperlinkCtrl>(parent, id)) link->SetURL(url);
}

void clPropertyBase::SetShortenedPath(wxWindow* parent, int id, const wxString& text, wxChar separator,
                                      bool stopAtLastSeparator) {
  wxTextCtrl* control = FindAs<wxTextCtrl>(parent, id);
  if (!control) return;
  // Four characters or fewer are shown as they are, with no lead-in.
  if (text.length() <= 4) {
    control->SetValue(text);
    return;
  }
  // The text field's own padding and border, which GTK's theme sets (about 9 pixels a side), so
  // that the tail of the path stays inside the visible part of the field.
  const int padding = std::max(4, control->GetSizeFromTextSize(0, -1).GetWidth());
  // available is the field width minus its padding; the loop compares the lead-in plus the path
  // against it.
  const int available = control->GetSize().GetWidth() - padding;
  wxString path = text;
  // Forward slashes become the chosen separator, so the loop below cuts on one character only.
  path.Replace(wxString::FromAscii("/"), wxString(separator));
  const wxString leadIn = wxString(separator) + wxString::FromAscii("...") + wxString(separator);
  wxClientDC dc(parent);
  dc.SetFont(control->GetFont());
  const int leadInWidth = dc.GetTextExtent(leadIn).GetWidth();
  // The lead-in ends in a separator already; an absolute path would otherwise show two in a row.
  if (path.StartsWith(wxString(separator))) path.erase(0, 1);
  bool tooWide = true;
  // Without a separator left there is nothing more to drop, whatever the stop flag says.
  while (tooWide) {
    tooWide = dc.GetTextExtent(path).GetWidth() + leadInWidth > available;
    if (!tooWide) break;
    // Drops leading components one at a time: 'a/b/c.icc' that does not fit becomes 'b/c.icc',
    // then 'c.icc', until it fits or no separator remains.
    const size_t cut = path.find(separator);
    if (cut == wxString::npos) break;
    path.erase(0, cut + 1);
    if (stopAtLastSeparator && path.find(separator) == wxString::npos) break;
  }
  // The lead-in is prefixed even when nothing was cut.
  control->SetValue(leadIn + path);
}

void clPropertyBase::WrapLabel(wxWindow* parent, int id, int width) {
  // Widths of 10 or less are ignored and leave the label unwrapped.
  if (width < 11) return;
  if (wxStaticText* label = FindAs<wxStaticText>(parent, id)) label->Wrap(width);
}

void clPropertyBase::WrapToParent(wxWindow* parent, int id, int margin) {
  wxStaticText* label = FindAs<wxStaticText>(parent, id);
  if (!label) return;
  // Falls back to the label's own width when the parent reports none, and wraps only when more
  // than 10 pixels remain after the margin.
  int width = parent->GetSize().GetWidth();
  if (width < 1) width = label->GetSize().GetWidth();
  if (width - margin > 10) label->Wrap(width - margin);
}

// ---- text helpers ----

wxString clPropertyBase::FileNamePart(const wxString& path) const {
  // Takes the text after the last '/', or after the last '\' only when there is no '/';
  // 'dir/a.icc' gives 'a.icc', and a path with neither gives an empty string, not the whole name.
  size_t cut = path.rfind(wxUniChar('/'));
  if (cut == wxString::npos) cut = path.rfind(wxUniChar('\\'));
  if (cut == wxString::npos) return wxString();
  return path.substr(cut + 1);
}

wxString clPropertyBase::IntToText(int value) const { return wxString::Format(L"%d", value); }

long clPropertyBase::TextToInt(const wxString& text) const {
  long value = 0;
  // Text that is not a whole base-10 number gives 0, the same result as the text '0'.
  if (!text.ToLong(&value, 10)) return 0;
  return value;
}

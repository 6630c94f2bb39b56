#pragma once
// Binds the controls of one window to one object of the server's ticket. The object never keeps a
// pointer to a control: every access looks the control up by id below the parent window, and a null
// parent or a missing control is not an error (getters give the caller's default, setters do nothing).
// A control of another kind than the accessor expects is treated like a missing one.

#include <wx/arrstr.h>
#include <wx/dynarray.h>
#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

class CLogger;
class ComGUIManager;
class wxBitmap;
class wxColour;
class wxCommandEvent;
class wxItemContainer;
class wxTextValidator;
class wxValidator;
class wxWindow;

class clPropertyBase {
 public:
  // Client data of the first item of a capability list.
  enum : int { kPlaceholderData = -9999 };

  // Settings installed by SetSpinValidator on a floating-point spin control.
  struct SpinSettings {
    double minimum;
    double maximum;
    double increment;
    unsigned digits;
  };

  // mode 1: the object type follows the attached id; any other mode: fixed type 2.
  clPropertyBase(uint8_t mode, CLogger* logger);
  virtual ~clPropertyBase();
  clPropertyBase(const clPropertyBase&) = delete;
  clPropertyBase& operator=(const clPropertyBase&) = delete;

  virtual clPropertyBase* SetTicketSource(ComGUIManager* manager);
  virtual int SetObject(int id);
  virtual int ApplyChanges();
  virtual unsigned GetChangedCount() const;
  virtual bool IsChanged(int id) const;
  virtual void MarkChanged(int id);
  virtual void UnmarkChanged(int id);
  virtual void ClearChanged();
  virtual void OnCommand(wxCommandEvent& event);
  virtual clPropertyBase* SetParentWindow(wxWindow* window);
  virtual void UpdateControls();
  virtual void EmptyHook();
  virtual clPropertyBase* SetReadOnlyFlag(bool readOnly);

  virtual wxString GetChoiceText(wxWindow* parent, int id, const wxString& defaultValue) const;
  virtual bool GetCheckValue(wxWindow* parent, int id, bool defaultValue) const;
  virtual void EnableControl(wxWindow* parent, int id, bool enable);
  virtual bool IsControlEnabled(wxWindow* parent, int id) const;
  virtual void BeforeApply();
  virtual void AfterLoad();
  virtual int LoadFromTicket();
  virtual int SaveToTicket();
  virtual bool IsReadOnlyFlag() const;
  virtual bool ReadStepRepeatState();
  virtual int ReadPrinterModel();

  virtual unsigned GetItemCount(wxWindow* parent, int id, unsigned defaultValue) const;
  virtual int GetSelection(wxWindow* parent, int id, int defaultValue) const;
  virtual int FindItemByData(wxWindow* parent, int id, int data, int defaultValue) const;
  virtual int GetSelectedData(wxWindow* parent, int id, int defaultValue) const;
  // The raw pair reads at the current selection; a selection outside the list gives the default.
  virtual wxString GetSelectedTextRaw(wxWindow* parent, int id, const wxString& defaultValue) const;
  virtual int GetSelectedDataRaw(wxWindow* parent, int id, int defaultValue) const;
  virtual int GetSpinInt(wxWindow* parent, int id, int defaultValue) const;
  virtual double GetSpinDouble(wxWindow* parent, int id, double defaultValue) const;
  virtual int GetIntValue(wxWindow* parent, int id, int defaultValue) const;
  virtual wxString GetText(wxWindow* parent, int id, const wxString& defaultValue) const;
  virtual wxString GetLabelText(wxWindow* parent, int id, const wxString& defaultValue) const;
  virtual wxBitmap GetBitmap(wxWindow* parent, int id, const wxBitmap& defaultValue) const;
  virtual bool ConstantGetter(int x, int y, bool defaultValue) const;
  // Lowest bit of the window's style word.
  virtual bool GetStyleBit(wxWindow* parent, int id) const;
  virtual void SetCheckValue(wxWindow* parent, int id, bool value);
  // Indexes outside the list other than -1 (nothing selected) are ignored.
  virtual void SetSelection(wxWindow* parent, int id, int index);
  virtual void SelectByData(wxWindow* parent, int id, int data);
  virtual int SelectText(wxWindow* parent, int id, const wxString& text);
  virtual void AppendUniqueWithData(wxWindow* parent, int id, const wxString& text, int data);
  virtual void SelectTextNoResult(wxWindow* parent, int id, const wxString& text);
  virtual void AppendUnique(wxWindow* parent, int id, const wxString& text);
  virtual void SetSpinFromInt(wxWindow* parent, int id, int value);
  virtual void SetSpinDouble(wxWindow* parent, int id, double value);
  virtual void SetIntValue(wxWindow* parent, int id, int value);
  virtual void SetText(wxWindow* parent, int id, const wxString& text);
  virtual void SetLabelText(wxWindow* parent, int id, const wxString& text);
  virtual void SetBitmap(wxWindow* parent, int id, const wxBitmap& bitmap);
  virtual void EmptySetter(wxWindow* parent, int id, int a, int b);
  virtual void SetValidatorCopy(wxWindow* parent, int id, const wxTextValidator& validator);
  // mode 1: only the characters of `characters` may be typed; otherwise they may not.
  virtual void SetCharFilter(wxWindow* parent, int id, const wxString& characters, int mode);
  virtual void SetSpinValidator(wxWindow* parent, int id, const SpinSettings& settings);
  // Text-format presets of the floating-point spin control: whole numbers, one and two decimals.
  virtual void SetSpinFormatWhole(wxWindow* parent, int id);
  virtual void SetSpinFormatOneDecimal(wxWindow* parent, int id);
  virtual void SetSpinFormatTwoDecimals(wxWindow* parent, int id);
  // Whole numbers stepping by 1.0.
  virtual void SetSpinDigitsPreset(wxWindow* parent, int id);
  // `digits` decimals, stepping by `steps` units of the last shown digit.
  virtual void SetSpinFormat(wxWindow* parent, int id, int digits, int steps);
  virtual void SetSpinRange(wxWindow* parent, int id, double minimum, double maximum);
  virtual void SetSpinIncrement(wxWindow* parent, int id, double increment);
  virtual void EnableAndClear(wxWindow* parent, int id, bool enable);
  virtual void ShowControl(wxWindow* parent, int id, bool show);
  virtual bool IsControlShown(wxWindow* parent, int id) const;
  virtual bool ControlExists(wxWindow* parent, int id) const;
  virtual void RemoveRowOfWindowId(wxWindow* parent, int id);
  virtual void RelayoutControl(wxWindow* parent, int id);
  virtual void SetToolTipText(wxWindow* parent, int id, const wxString& text, int maximumWidth);
  virtual void FitControl(wxWindow* parent, int id);
  virtual void SetEditable(wxWindow* parent, int id, bool editable);
  virtual void SetTextColour(wxWindow* parent, int id, const wxColour& colour);
  virtual void SetLinkTarget(wxWindow* parent, int id, const wxString& url);
  // Shows a path in a one-line text control so that its tail stays visible, behind a lead-in of
  // separator, "..." and separator.
  virtual void SetShortenedPath(wxWindow* parent, int id, const wxString& text, wxChar separator,
                                bool stopAtLastSeparator);
  virtual void WrapLabel(wxWindow* parent, int id, int width);
  virtual void WrapToParent(wxWindow* parent, int id, int margin);
  virtual wxString FileNamePart(const wxString& path) const;
  virtual wxString IntToText(int value) const;
  virtual long TextToInt(const wxString& text) const;

  // State, for the owner and for tests.
  wxWindow* GetParentWindow() const { return m_pParentWindow; }
  ComGUIManager* GetTicketSource() const { return m_pTicketSource; }
  CLogger* GetLogger() const { return m_pLogger; }
  int GetObjectType() const { return m_objectType; }
  int GetObjectId() const { return m_objectId; }
  int GetEffectiveId() const { return m_effectiveId; }
  int GetPrinterModel() const { return m_printerModel; }
  bool IsLoading() const { return m_loading; }
  bool IsApplying() const { return m_applying; }
  bool IsHandlingCommand() const { return m_handlingCommand; }
  bool AreControlsEnabled() const { return m_controlsEnabled; }
  bool HasOwnStepRepeat() const { return m_ownStepRepeat; }
  bool HasParentStepRepeat() const { return m_parentStepRepeat; }
  const wxArrayInt& GetChangeSet() const { return m_changed; }
  // Number of server-library calls the ticket reads of this object have made so far.
  uint64_t GetLibraryCallCount() const { return m_libraryCalls; }

 protected:
  void SetControlRange(int first, int last) {
    m_firstControlId = first;
    m_lastControlId = last;
  }
  void Log(const wxString& message) const;

  // Ticket reads through the ticket source, each falling back like the source does when it is absent.
  int TicketInt(int type, int id, const std::string& key, int defaultValue);
  wxString TicketString(int type, int id, const std::string& key, const wxString& defaultValue);
  int TicketValueCount(int type, int id, const std::string& key);
  bool TicketHasKey(int type, int id, const std::string& key, int index);
  bool TicketIntArray(int type, int id, const std::string& key, std::vector<int>& out);
  bool TicketDoubleArray(int type, int id, const std::string& key, std::vector<double>& out);
  bool TicketStringArray(int type, int id, const std::string& key, wxArrayString& out);
  int TicketObjectIds(int type, std::vector<int>& out);

  static wxWindow* FindControl(wxWindow* parent, int id);
  static wxItemContainer* FindChoice(wxWindow* parent, int id);
  static int ItemData(wxItemContainer* choice, int index, int defaultValue);

  const uint8_t m_mode;
  wxWindow* m_pParentWindow;
  ComGUIManager* m_pTicketSource;
  CLogger* m_pLogger;
  bool m_loading;
  bool m_applying;
  bool m_handlingCommand;
  bool m_ownStepRepeat;
  bool m_parentStepRepeat;
  int m_objectType;
  int m_objectId;
  int m_effectiveId;
  int m_printerModel;
  int m_firstControlId;
  int m_lastControlId;
  bool m_controlsEnabled;
  bool m_readOnly;
  wxArrayInt m_changed;
  uint64_t m_libraryCalls;
};

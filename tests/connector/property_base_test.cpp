// The property base on real controls in a real frame, without a server.

#include "ConnectorTestSupport.h"
#include "clPropertyBase.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>
#include <wx/valtext.h>

#include <string>
#include <vector>

namespace {

// Control ids for the fixture frame; kRowA and kRowB share one horizontal sizer row, and no
// control ever gets kMissing.
enum : int {
  kChoice = 100, kText = 101, kCheck = 102, kSpinDouble = 103, kSpinInt = 104, kLink = 105,
  kBitmap = 106, kLabel = 107, kRowA = 108, kRowB = 109, kMissing = 999
};

// Records the hook sequence of the load protocol.
class RecordingProperty : public clPropertyBase {
 public:
  // Passes the mode through with a null second argument, like the plain base the fixture uses.
  explicit RecordingProperty(uint8_t mode) : clPropertyBase(mode, nullptr) {}
  // Hook names in call order, prefixed L: while the base reports loading and A: while it reports
  // applying.
  std::vector<std::string> calls;
  // Each override defers to the base so its default result is kept, and only adds a record.
  bool ReadStepRepeatState() override { return Record("step", clPropertyBase::ReadStepRepeatState()); }
  int ReadPrinterModel() override { return Record("model", clPropertyBase::ReadPrinterModel()); }
  int LoadFromTicket() override { return Record("load", clPropertyBase::LoadFromTicket()); }
  void AfterLoad() override { calls.push_back(loading() + "after"); }
  void UpdateControls() override { calls.push_back(loading() + "update"); }
  void BeforeApply() override { calls.push_back(applying() + "before"); }
  int SaveToTicket() override { return Record("save", clPropertyBase::SaveToTicket()); }
  // Gives the tests access to SetControlRange; they pass kChoice to kText, which covers ids 100
  // and 101 only.
  void Range(int first, int last) { SetControlRange(first, last); }

 private:
  std::string loading() const { return IsLoading() ? "L:" : ""; }
  std::string applying() const { return IsApplying() ? "A:" : ""; }
  template <typename T>
  T Record(const char* name, T result) {
    // The applying prefix wins over the loading one, so a hook called while both are set records
    // as A:.
    calls.push_back((IsApplying() ? applying() : loading()) + name);
    return result;
  }
};

// Fixture frame with one control of each kind the accessors handle, plus a horizontal row of two
// labels for the row-removal check.
class PropertyBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, wxS("base"));
    auto* top = new wxBoxSizer(wxVERTICAL);
    choice = new wxChoice(frame, kChoice);
    text = new wxTextCtrl(frame, kText, wxString(), wxDefaultPosition, wxSize(200, -1));
    check = new wxCheckBox(frame, kCheck, wxS("c"));
    spin = new wxSpinCtrlDouble(frame, kSpinDouble);
    spinInt = new wxSpinCtrl(frame, kSpinInt);
    link = new wxHyperlinkCtrl(frame, kLink, wxS("link"), wxS("https://example.invalid/a"));
    bitmap = new wxStaticBitmap(frame, kBitmap, wxBitmap(4, 4));
    label = new wxStaticText(frame, kLabel, wxS("label"));
    for (wxWindow* w : std::vector<wxWindow*>{choice, text, check, spin, spinInt, link, bitmap, label}) {
      top->Add(w, 0, wxEXPAND);
    }
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(frame, kRowA, wxS("a")));
    row->Add(new wxStaticText(frame, kRowB, wxS("b")));
    top->Add(row);
    frame->SetSizer(top);
    // A fixed client size gives the text field a known width for the path-shortening test, and the
    // frame is shown so visibility checks report real state.
    frame->SetClientSize(400, 400);
    frame->Layout();
    frame->Show();
  }
  void TearDown() override {
    frame->Destroy();
    PumpEvents(10);
  }
  void Fill(const std::vector<std::pair<const char*, int>>& items) {
    choice->Clear();
    for (const auto& item : items) {
      // Each item's int is stored as its client data pointer through wxIntPtr, which is what the
      // data accessors read back as 12, 14 and so on.
      choice->Append(wxString::FromUTF8(item.first), reinterpret_cast<void*>(static_cast<wxIntPtr>(item.second)));
    }
  }

  // A mode 0 base with no parent window of its own; each accessor call names its parent.
  clPropertyBase base{0, nullptr};
  wxFrame* frame = nullptr;
  wxChoice* choice = nullptr;
  wxTextCtrl* text = nullptr;
  wxCheckBox* check = nullptr;
  wxSpinCtrlDouble* spin = nullptr;
  wxSpinCtrl* spinInt = nullptr;
  wxHyperlinkCtrl* link = nullptr;
  wxStaticBitmap* bitmap = nullptr;
  wxStaticText* label = nullptr;
};

// In mode 0 the object type is 2; a negative id returns -1 yet is still stored, and the load hooks
// are skipped.
TEST(PropertyBaseLoad, NegativeIdOnModeZeroStoresIdRunsNoHook) {
  RecordingProperty property(0);
  EXPECT_EQ(property.GetObjectType(), 2);
  EXPECT_EQ(property.SetObject(-4), -1);
  EXPECT_EQ(property.GetObjectId(), -4);
  EXPECT_TRUE(property.calls.empty());
}

TEST(PropertyBaseLoad, HooksRunInOrderWhileLoadingAndClearTheChangeSet) {
  RecordingProperty property(0);
  EXPECT_EQ(property.SetObject(1), 0);
  EXPECT_EQ(property.GetObjectType(), 2);
  // The five hooks run in this order, all while IsLoading is true, and the flag is down again once
  // SetObject returns.
  const std::vector<std::string> expected{"L:step", "L:model", "L:load", "L:after", "L:update"};
  EXPECT_EQ(property.calls, expected);
  EXPECT_FALSE(property.IsLoading());
  // Without a ticket source nothing is read: the hooks keep their defaults.
  EXPECT_EQ(property.GetEffectiveId(), 1);
  EXPECT_EQ(property.GetPrinterModel(), 0);
  EXPECT_EQ(property.LoadFromTicket(), -1);

  property.calls.clear();
  // Applying runs BeforeApply and then SaveToTicket, both with IsApplying true, and the flag drops
  // afterwards.
  EXPECT_EQ(property.ApplyChanges(), 0);
  const std::vector<std::string> apply{"A:before", "A:save"};
  EXPECT_EQ(property.calls, apply);
  EXPECT_FALSE(property.IsApplying());
}

// Mode 1 starts as object type 3, and the range 100..101 is the part of the frame that follows the
// object's kind.
TEST_F(PropertyBaseTest, ModeOneFollowsTheIdAndSwitchesTheControlRange) {
  RecordingProperty property(1);
  property.SetParentWindow(frame);
  property.Range(kChoice, kText);
  EXPECT_EQ(property.GetObjectType(), 3);

  // A negative id makes the object a plain job: the range is disabled and no hook runs.
  EXPECT_EQ(property.SetObject(-5), -1);
  // A negative id turns the type to 2 and disables only the range; the checkbox (102) lies outside
  // it and stays enabled.
  EXPECT_EQ(property.GetObjectType(), 2);
  EXPECT_FALSE(property.AreControlsEnabled());
  EXPECT_FALSE(choice->IsEnabled());
  EXPECT_FALSE(text->IsEnabled());
  EXPECT_TRUE(check->IsEnabled());
  EXPECT_TRUE(property.calls.empty());

  // Once disabled as a plain job, a further -1 changes nothing.
  EXPECT_EQ(property.SetObject(-1), 0);
  EXPECT_EQ(property.GetObjectId(), -5);

  // A positive id restores type 3, enables the range again and runs all five load hooks.
  EXPECT_EQ(property.SetObject(7), 0);
  EXPECT_EQ(property.GetObjectType(), 3);
  EXPECT_TRUE(property.AreControlsEnabled());
  EXPECT_TRUE(choice->IsEnabled());
  EXPECT_TRUE(text->IsEnabled());
  EXPECT_EQ(property.calls.size(), 5u);
}

// Marks are kept once per id and only for ids naming an existing control under the parent; a
// choice command event passed to OnCommand marks its source id as well.
TEST_F(PropertyBaseTest, ChangeSetHoldsExistingControlsOnce) {
  base.SetParentWindow(frame);
  base.MarkChanged(kMissing);
  EXPECT_EQ(base.GetChangedCount(), 0u);
  base.MarkChanged(kText);
  base.MarkChanged(kText);
  EXPECT_EQ(base.GetChangedCount(), 1u);
  EXPECT_TRUE(base.IsChanged(kText));
  wxCommandEvent event(wxEVT_CHOICE, kChoice);
  base.OnCommand(event);
  EXPECT_TRUE(base.IsChanged(kChoice));
  base.UnmarkChanged(kText);
  // Unmarking an id that is no longer marked is harmless and leaves the count at 1.
  base.UnmarkChanged(kText);
  EXPECT_FALSE(base.IsChanged(kText));
  EXPECT_EQ(base.GetChangedCount(), 1u);
  base.ClearChanged();
  EXPECT_EQ(base.GetChangedCount(), 0u);
  // A marked id whose control has gone is no longer reported as changed.
  base.MarkChanged(kLabel);
  label->Destroy();
  EXPECT_FALSE(base.IsChanged(kLabel));
}

// Runs every accessor twice, once with a null parent and once with an id no control has; each
// getter must return the default passed to it.
TEST_F(PropertyBaseTest, MissingParentMissingControlOrOtherKindGiveDefaults) {
  const wxString fallback = wxS("default");
  for (wxWindow* parent : std::vector<wxWindow*>{nullptr, frame}) {
    const int id = parent ? kMissing : kChoice;
    SCOPED_TRACE(parent ? "missing control" : "null parent");
    EXPECT_EQ(base.GetChoiceText(parent, id, fallback), fallback);
    EXPECT_TRUE(base.GetCheckValue(parent, id, true));
    EXPECT_FALSE(base.IsControlEnabled(parent, id));
    EXPECT_EQ(base.GetItemCount(parent, id, 77u), 77u);
    EXPECT_EQ(base.GetSelection(parent, id, -3), -3);
    EXPECT_EQ(base.FindItemByData(parent, id, 1, -3), -3);
    EXPECT_EQ(base.GetSelectedData(parent, id, -3), -3);
    EXPECT_EQ(base.GetSelectedDataRaw(parent, id, -3), -3);
    EXPECT_EQ(base.GetSelectedTextRaw(parent, id, fallback), fallback);
    EXPECT_EQ(base.GetSpinInt(parent, id, 9), 9);
    EXPECT_EQ(base.GetSpinDouble(parent, id, 9.5), 9.5);
    EXPECT_EQ(base.GetIntValue(parent, id, 9), 9);
    EXPECT_EQ(base.GetText(parent, id, fallback), fallback);
    EXPECT_EQ(base.GetLabelText(parent, id, fallback), fallback);
    EXPECT_FALSE(base.GetBitmap(parent, id, wxNullBitmap).IsOk());
    EXPECT_EQ(base.SelectText(parent, id, wxS("x")), -1);
    EXPECT_FALSE(base.ControlExists(parent, id));
    EXPECT_FALSE(base.IsControlShown(parent, id));
    // Setters do nothing and do not fail.
    base.SetText(parent, id, wxS("x"));
    base.SetSelection(parent, id, 0);
    base.AppendUniqueWithData(parent, id, wxS("x"), 1);
    base.EnableAndClear(parent, id, false);
    base.SetShortenedPath(parent, id, wxS("/a/b/c/d"), '/', true);
    base.SetSpinDouble(parent, id, 1.0);
    base.SetLinkTarget(parent, id, wxS("x"));
    base.RemoveRowOfWindowId(parent, id);
  }
  // Controls of another kind than the accessor expects count as missing.
  EXPECT_EQ(base.GetText(frame, kChoice, fallback), fallback);
  EXPECT_EQ(base.GetItemCount(frame, kText, 5u), 5u);
  EXPECT_EQ(base.GetSpinDouble(frame, kSpinInt, 1.5), 1.5);
  EXPECT_EQ(base.GetIntValue(frame, kSpinDouble, 4), 4);
  // ConstantGetter hands back its third argument whatever the first two are.
  EXPECT_TRUE(base.ConstantGetter(1, 2, true));
  EXPECT_FALSE(base.ConstantGetter(1, 2, false));
}

TEST_F(PropertyBaseTest, ChoiceAccessors) {
  Fill({{"Select", -9999}, {"Glossy", 12}, {"Matte", 14}});
  EXPECT_EQ(base.GetSelectedData(frame, kChoice, -1), -1);  // nothing selected yet
  EXPECT_EQ(base.GetChoiceText(frame, kChoice, wxS("none")), wxS("none"));

  struct SelectCase {
    const char* text;
    int result;
    int selection;
  } selectCases[] = {{"matte", 2, 2}, {"GLOSSY", 1, 1}, {"Canvas", -1, 0}};
  for (const auto& c : selectCases) {
    SCOPED_TRACE(c.text);
    choice->SetSelection(wxNOT_FOUND);
    EXPECT_EQ(base.SelectText(frame, kChoice, wxString::FromUTF8(c.text)), c.result);
    EXPECT_EQ(choice->GetSelection(), c.selection);
  }

  // FindItemByData returns the index of the item with that data, or the default when no item has
  // it.
  EXPECT_EQ(base.FindItemByData(frame, kChoice, 14, -1), 2);
  EXPECT_EQ(base.FindItemByData(frame, kChoice, 99, -1), -1);
  base.SelectByData(frame, kChoice, 12);
  EXPECT_EQ(choice->GetSelection(), 1);
  EXPECT_EQ(base.GetSelectedData(frame, kChoice, -1), 12);
  EXPECT_EQ(base.GetSelectedDataRaw(frame, kChoice, -1), 12);
  EXPECT_EQ(base.GetChoiceText(frame, kChoice, wxString()), wxS("Glossy"));
  EXPECT_EQ(base.GetSelectedTextRaw(frame, kChoice, wxString()), wxS("Glossy"));
  // Unknown data clears the selection rather than keeping the previous one.
  base.SelectByData(frame, kChoice, 99);
  EXPECT_EQ(choice->GetSelection(), wxNOT_FOUND);

  // Indexes outside the list leave the selection alone; -1 clears it.
  base.SetSelection(frame, kChoice, 2);
  base.SetSelection(frame, kChoice, 3);
  base.SetSelection(frame, kChoice, -2);
  EXPECT_EQ(choice->GetSelection(), 2);
  base.SetSelection(frame, kChoice, -1);
  EXPECT_EQ(choice->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(base.GetSelectedDataRaw(frame, kChoice, -7), -7);

  // A case-insensitive match of existing text adds no item; it selects the existing Matte and
  // keeps its data 14, not 55.
  base.AppendUniqueWithData(frame, kChoice, wxS("MATTE"), 55);
  EXPECT_EQ(choice->GetCount(), 3u);
  EXPECT_EQ(choice->GetSelection(), 2);
  EXPECT_EQ(base.GetSelectedData(frame, kChoice, -1), 14);
  // New text is appended with its data and selected at once.
  base.AppendUniqueWithData(frame, kChoice, wxS("Canvas"), 21);
  EXPECT_EQ(choice->GetCount(), 4u);
  EXPECT_EQ(choice->GetSelection(), 3);
  EXPECT_EQ(base.GetSelectedData(frame, kChoice, -1), 21);
  // AppendUnique adds the text at the end without data.
  base.AppendUnique(frame, kChoice, wxS("Paper"));
  EXPECT_EQ(choice->GetCount(), 5u);
  EXPECT_EQ(choice->GetString(4), wxS("Paper"));
  EXPECT_EQ(base.GetItemCount(frame, kChoice, 0), 5u);
  base.SelectTextNoResult(frame, kChoice, wxS("glossy"));
  EXPECT_EQ(base.GetSelection(frame, kChoice, -1), 1);

  // An empty list: no selection, the default, and selecting the first item selects nothing.
  choice->Clear();
  EXPECT_EQ(base.GetSelectedData(frame, kChoice, -5), -5);
  // SelectText still returns -1, as for any unmatched text.
  EXPECT_EQ(base.SelectText(frame, kChoice, wxS("x")), -1);
  EXPECT_EQ(choice->GetSelection(), wxNOT_FOUND);
}

// Each setter is checked through its matching getter or the control itself.
TEST_F(PropertyBaseTest, ValueAccessorsOfEachKind) {
  base.SetText(frame, kText, wxS("Glossy"));
  EXPECT_EQ(base.GetText(frame, kText, wxString()), wxS("Glossy"));
  base.SetCheckValue(frame, kCheck, true);
  EXPECT_TRUE(base.GetCheckValue(frame, kCheck, false));
  base.SetLabelText(frame, kLabel, wxS("Printer name:"));
  EXPECT_EQ(base.GetLabelText(frame, kLabel, wxString()), wxS("Printer name:"));
  base.SetBitmap(frame, kBitmap, wxBitmap(7, 5));
  EXPECT_EQ(base.GetBitmap(frame, kBitmap, wxNullBitmap).GetWidth(), 7);
  base.SetIntValue(frame, kSpinInt, 42);
  EXPECT_EQ(base.GetIntValue(frame, kSpinInt, 0), 42);
  base.SetLinkTarget(frame, kLink, wxS("https://example.invalid/b"));
  EXPECT_EQ(link->GetURL(), wxS("https://example.invalid/b"));

  // The range includes negatives so that -2.75 below is kept.
  base.SetSpinRange(frame, kSpinDouble, -100.0, 100.0);
  base.SetSpinFormatTwoDecimals(frame, kSpinDouble);
  EXPECT_EQ(spin->GetDigits(), 2u);
  struct SpinCase {
    double value;
    int whole;
  } spinCases[] = {{2.75, 2}, {-2.75, -2}, {0.5, 0}, {99.99, 99}};
  for (const auto& c : spinCases) {
    base.SetSpinDouble(frame, kSpinDouble, c.value);
    EXPECT_DOUBLE_EQ(base.GetSpinDouble(frame, kSpinDouble, 0.0), c.value);
    EXPECT_EQ(base.GetSpinInt(frame, kSpinDouble, 0), c.whole);
  }
  base.SetSpinFromInt(frame, kSpinDouble, 7);
  EXPECT_DOUBLE_EQ(spin->GetValue(), 7.0);
  // After narrowing to 0..10, setting 50 must leave the value at or below 10.
  base.SetSpinRange(frame, kSpinDouble, 0.0, 10.0);
  base.SetSpinDouble(frame, kSpinDouble, 50.0);
  EXPECT_LE(spin->GetValue(), 10.0);
  // With the arguments 1 and 5 the control shows one decimal and steps by 0.5.
  base.SetSpinFormat(frame, kSpinDouble, 1, 5);
  EXPECT_EQ(spin->GetDigits(), 1u);
  EXPECT_DOUBLE_EQ(spin->GetIncrement(), 0.5);
  // The preset goes back to whole numbers stepping by 1.
  base.SetSpinDigitsPreset(frame, kSpinDouble);
  EXPECT_EQ(spin->GetDigits(), 0u);
  EXPECT_DOUBLE_EQ(spin->GetIncrement(), 1.0);
  base.SetSpinIncrement(frame, kSpinDouble, 0.25);
  EXPECT_DOUBLE_EQ(spin->GetIncrement(), 0.25);
  base.SetSpinFormatOneDecimal(frame, kSpinDouble);
  EXPECT_EQ(spin->GetDigits(), 1u);
  base.SetSpinFormatWhole(frame, kSpinDouble);
  EXPECT_EQ(spin->GetDigits(), 0u);
  // The validator settings carry minimum 1, maximum 3 and increment 0.5, and all three land on the
  // control.
  base.SetSpinValidator(frame, kSpinDouble, {1.0, 3.0, 0.5, 1});
  EXPECT_DOUBLE_EQ(spin->GetMin(), 1.0);
  EXPECT_DOUBLE_EQ(spin->GetMax(), 3.0);
  EXPECT_DOUBLE_EQ(spin->GetIncrement(), 0.5);
}

TEST_F(PropertyBaseTest, WindowAccessors) {
  base.EnableControl(frame, kCheck, false);
  EXPECT_FALSE(base.IsControlEnabled(frame, kCheck));
  base.ShowControl(frame, kLabel, false);
  EXPECT_FALSE(base.IsControlShown(frame, kLabel));
  base.ShowControl(frame, kLabel, true);
  EXPECT_TRUE(base.IsControlShown(frame, kLabel));
  EXPECT_TRUE(base.ControlExists(frame, kLabel));
  base.SetEditable(frame, kText, false);
  EXPECT_FALSE(text->IsEditable());
  base.SetTextColour(frame, kLabel, *wxRED);
  EXPECT_EQ(label->GetForegroundColour(), *wxRED);
  // The tip holds the full path for both numeric arguments, 30 and 475.
  base.SetToolTipText(frame, kText, wxS("/a/b.icc"), 30);
  ASSERT_NE(text->GetToolTip(), nullptr);
  EXPECT_EQ(text->GetToolTip()->GetTip(), wxS("/a/b.icc"));
  base.SetToolTipText(frame, kText, wxS("/c.icc"), 475);
  EXPECT_EQ(text->GetToolTip()->GetTip(), wxS("/c.icc"));
  // After fitting, the label's minimum size equals its effective minimum size.
  base.FitControl(frame, kLabel);
  EXPECT_EQ(label->GetMinSize(), label->GetEffectiveMinSize());
  base.RelayoutControl(frame, kLabel);

  // Mode 1 sets an include list of allowed characters, and mode 0 below sets an exclude list.
  base.SetCharFilter(frame, kText, wxS("0123456789."), 1);
  auto* validator = dynamic_cast<wxTextValidator*>(text->GetValidator());
  ASSERT_NE(validator, nullptr);
  EXPECT_TRUE(validator->HasFlag(wxFILTER_INCLUDE_CHAR_LIST));
  EXPECT_EQ(validator->GetCharIncludes(), wxS("0123456789."));
  base.SetCharFilter(frame, kText, wxS("/\\"), 0);
  validator = dynamic_cast<wxTextValidator*>(text->GetValidator());
  ASSERT_NE(validator, nullptr);
  EXPECT_TRUE(validator->HasFlag(wxFILTER_EXCLUDE_CHAR_LIST));
  EXPECT_EQ(validator->GetCharExcludes(), wxS("/\\"));
  // The validator passed is a temporary; the control must end up with one of its own carrying the
  // digits flag.
  base.SetValidatorCopy(frame, kText, wxTextValidator(wxFILTER_DIGITS));
  validator = dynamic_cast<wxTextValidator*>(text->GetValidator());
  ASSERT_NE(validator, nullptr);
  EXPECT_TRUE(validator->HasFlag(wxFILTER_DIGITS));

  // Removing the row of kRowA also removes kRowB, its neighbour in the same horizontal sizer.
  base.RemoveRowOfWindowId(frame, kRowA);
  EXPECT_FALSE(base.ControlExists(frame, kRowA));
  EXPECT_FALSE(base.ControlExists(frame, kRowB));
}

// Enabling leaves values alone. Disabling clears the text, the choice selection and the spin text,
// while a static label keeps its text, and every control ends disabled.
TEST_F(PropertyBaseTest, EnableAndClearEmptiesOnlyWhenDisabling) {
  Fill({{"Select", -9999}, {"Glossy", 12}});
  choice->SetSelection(1);
  text->ChangeValue(wxS("Glossy"));
  spin->SetValue(3.0);
  base.EnableAndClear(frame, kText, true);
  base.EnableAndClear(frame, kChoice, true);
  EXPECT_EQ(text->GetValue(), wxS("Glossy"));
  EXPECT_EQ(choice->GetSelection(), 1);

  base.EnableAndClear(frame, kText, false);
  base.EnableAndClear(frame, kChoice, false);
  base.EnableAndClear(frame, kSpinDouble, false);
  base.EnableAndClear(frame, kLabel, false);
  EXPECT_EQ(text->GetValue(), wxString());
  EXPECT_EQ(choice->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(spin->GetTextValue(), wxString());
  EXPECT_EQ(label->GetLabel(), wxS("label"));
  for (wxWindow* w : std::vector<wxWindow*>{text, choice, spin, label}) EXPECT_FALSE(w->IsEnabled());
}

TEST_F(PropertyBaseTest, ShortenedPathKeepsTheTail) {
  // The field is 200 pixels wide, which the width check below measures against.
  text->SetSize(200, -1);
  // Four characters or fewer stand as they are.
  base.SetShortenedPath(frame, kText, wxS("/a/b"), '/', true);
  EXPECT_EQ(text->GetValue(), wxS("/a/b"));
  // A short path that fits still gets the lead-in; slashes become the separator, and the root's
  // separator is not doubled behind the lead-in.
  base.SetShortenedPath(frame, kText, wxS("/p/x.icc"), '\\', true);
  EXPECT_EQ(text->GetValue(), wxS("\\...\\p\\x.icc"));
  base.SetShortenedPath(frame, kText, wxS("/usr/x.icc"), '/', true);
  EXPECT_EQ(text->GetValue(), wxS("/.../usr/x.icc"));
  // A relative path has no root separator, yet it gets the same lead-in: rel/x.icc becomes
  // /.../rel/x.icc.
  base.SetShortenedPath(frame, kText, wxS("rel/x.icc"), '/', true);
  EXPECT_EQ(text->GetValue(), wxS("/.../rel/x.icc"));

  wxString longPath;
  // Thirty folder levels make the path far wider than the field, so components must be dropped
  // from the front.
  for (int i = 0; i < 30; ++i) longPath += wxString::Format(L"/folder%02d", i);
  longPath += wxS("/profile.icc");
  base.SetShortenedPath(frame, kText, longPath, '/', true);
  const wxString shown = text->GetValue();
  EXPECT_TRUE(shown.StartsWith(wxS("/.../"))) << Utf8(shown);
  EXPECT_TRUE(shown.EndsWith(wxS("/profile.icc"))) << Utf8(shown);
  // The shown text, measured in the field's font, must fit in the field width less 4 pixels.
  wxClientDC dc(frame);
  dc.SetFont(text->GetFont());
  EXPECT_LE(dc.GetTextExtent(shown).GetWidth(), text->GetSize().GetWidth() - 4);

  // A last component wider than the field: with the stop flag it stays whole; without it, the loop
  // ends too, since nothing is left to drop.
  const wxString wide = wxS("/a/") + wxString(wxUniChar('W'), 200);
  for (bool stop : {true, false}) {
    base.SetShortenedPath(frame, kText, wide, '/', stop);
    EXPECT_EQ(text->GetValue(), wxS("/.../") + wxString(wxUniChar('W'), 200));
  }
}

// FileNamePart returns what follows the last slash or backslash, and an empty string when there is
// no separator or nothing follows it.
TEST(PropertyBaseText, FileNamePartAndNumbers) {
  clPropertyBase base(0, nullptr);
  const std::pair<const char*, const char*> names[] = {
      {"/srv/profiles/a.icc", "a.icc"}, {"C:\\x\\b.icm", "b.icm"}, {"/mixed\\dir/c.icc", "c.icc"},
      {"plain.icc", ""}, {"/", ""}, {"", ""}};
  for (const auto& c : names) {
    EXPECT_EQ(Utf8(base.FileNamePart(wxString::FromUTF8(c.first))), c.second) << c.first;
  }
  EXPECT_EQ(base.IntToText(-12), wxS("-12"));
  EXPECT_EQ(base.IntToText(0), wxS("0"));
  // TextToInt gives 0 for anything that is not a whole number, including trailing letters as in
  // 12x and the empty string.
  const std::pair<const char*, long> numbers[] = {{"42", 42}, {"-7", -7}, {"x", 0}, {"12x", 0}, {"", 0}};
  for (const auto& c : numbers) EXPECT_EQ(base.TextToInt(wxString::FromUTF8(c.first)), c.second) << c.first;
}

}  // namespace

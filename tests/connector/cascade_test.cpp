// The capability cascade against the emulator with a small description written for these rules, and
// the connector panel's enabling, media name, status line and profile choice.

#include "ComGUIManager.h"
#include "ConnectorTestSupport.h"
#include "DialogSeam.h"
#include "OrvFile.h"
#include "PropertiesConnector.h"
#include "TempFolder.h"
#include "clPropertyConnector.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using C = clPropertyConnector;
using Items = std::vector<std::pair<std::string, int>>;
// Prefix shared by every capability key written in the descriptions below.
const std::string kInfo = "Output/Prn/Info/";
// Accepted as the condition's profile in every test that enables install.
const std::string kRgbProfile = "/usr/share/color/icc/sRGB.icc";
// Offered through the file dialog where the test expects the file to be refused with a message
// box.
const std::string kGrayProfile = "/usr/share/color/icc/Gray.icc";
// Adding 30 to 1 << 28 sets bit 28; ResolveMediaIdentity then reports the donor id (77 for
// Canvas), while the lists keep carrying this raw id.
constexpr int kCanvasId = 268435456 + 30;  // a media type that borrows its donor's id

// Writes the printer's id, list name and short name; the short name is what GetPrinterShortName
// returns, e.g. "JR" for Jet RGB.
std::string Manufacturer(int prnId, const std::string& name, const std::string& shortName) {
  return Value(kInfo + "Manufacturer/PrnID", "int", std::to_string(prnId)) +
         Value(kInfo + "Manufacturer/PrnName", "text", name) +
         Value(kInfo + "Manufacturer/PrnShortname", "text", shortName);
}

// Two options, ids 3 and 1, each with two supported entries. Names and indexes pair by position,
// so option 3 takes Off and On, and option 1 takes Unidirectional and Bidirectional. The panel's
// direction list shows option 1's pair and preselects Bidirectional, the entry its default 1
// points at.
std::string Directions() {
  return IntList(kInfo + "Option/ID", "3 1") + IntList(kInfo + "Option/Default", "0 1") +
         IntList(kInfo + "Option/NumOfSup", "2 2") +
         TextList(kInfo + "Option/Sup/Name", {"Off", "On", "Unidirectional", "Bidirectional"}) +
         IntList(kInfo + "Option/Sup/Index", "0 1 22 23");
}

// Two inks; Glossy for ink 1, Matte for ink 2, Canvas for both; resolution keys only for Glossy.
std::string JetRgb() {
  const std::string media = kInfo + "Media/Spec/";
  // The name carries outer blanks that the printer list drops. Quality/Index holds three entries
  // per resolution: 720 x 720 gets Draft and Normal, 1440 x 720 gets Fine, 360 x 360 gets Draft
  // and Normal; -1 and 7 add nothing. Glossy's TypeID10/0 and TypeID10/1 keys limit it to the
  // first two resolutions, with modes 3, 1 and 2.
  return PrinterXml(201,
      Manufacturer(201, "  Jet RGB ", "JR") + IntList(kInfo + "Color/LinMode", "1 37") +
      IntList(kInfo + "Halftone/Version", "3 4") + IntList(kInfo + "Ink/Value", "1 2") +
      TextList(kInfo + "Ink/Name", {"CMYK", "Light"}) +
      IntList(media + "TypeID", "10 20 " + std::to_string(kCanvasId)) +
      TextList(media + "TypeName", {"Glossy", "Matte", "Canvas"}) +
      TextList(media + "TypeUniqueID", {"U10", "U20", "U30"}) +
      TextList(media + "TypeDonorID", {"5", "6", "77"}) +
      IntList(media + "TypeID10/InkType", "1") + IntList(media + "TypeID20/InkType", "2") +
      IntList(media + "TypeID10/0", "3 1") + IntList(media + "TypeID10/1", "2") +
      DoubleList(kInfo + "Resolution/X", "720 1440 360") + DoubleList(kInfo + "Resolution/Y", "720 720 360") +
      IntList(kInfo + "Quality/Value", "1 2 3") + TextList(kInfo + "Quality/Name", {"Draft", "Normal", "Fine"}) +
      IntList(kInfo + "Quality/Index", "0 1 -1 2 -1 -1 0 7 1") + Directions());
}

// Shares ink 1, Glossy, 720 x 720 and Fine with Jet RGB; its donor list is one short.
std::string KappaRgb() {
  const std::string media = kInfo + "Media/Spec/";
  // Film gets no donor because the donor list has one entry for two media types. Glossy has no ink
  // type here, so both inks list it.
  return PrinterXml(209,
      Manufacturer(209, "Kappa RGB", "KR") + IntList(kInfo + "Color/LinMode", "37") +
      IntList(kInfo + "Ink/Value", "1 3") + TextList(kInfo + "Ink/Name", {"CMYK", "Orange"}) +
      IntList(media + "TypeID", "10 50") + TextList(media + "TypeName", {"Glossy", "Film"}) +
      TextList(media + "TypeUniqueID", {"K10", "K50"}) + TextList(media + "TypeDonorID", {"8"}) +
      IntList(media + "TypeID10/0", "1 3") +
      DoubleList(kInfo + "Resolution/X", "720 360") + DoubleList(kInfo + "Resolution/Y", "720 360") +
      IntList(kInfo + "Quality/Value", "1 3") + TextList(kInfo + "Quality/Name", {"Draft", "Fine"}) +
      Directions());
}

std::string AlphaSingle() {
  const std::string media = kInfo + "Media/Spec/";
  // Every list holds a single item, so the panel shows each one alone and selected. The one option
  // is id 1, offering Bidirectional only.
  return PrinterXml(207,
      Manufacturer(207, "Alpha RGB Single", "AS") + IntList(kInfo + "Color/LinMode", "37") +
      IntList(kInfo + "Ink/Value", "4") + TextList(kInfo + "Ink/Name", {"Pigment"}) +
      IntList(media + "TypeID", "40") + TextList(media + "TypeName", {"Only Paper"}) +
      IntList(media + "TypeID40/InkType", "9") +
      DoubleList(kInfo + "Resolution/X", "600") + DoubleList(kInfo + "Resolution/Y", "600") +
      IntList(kInfo + "Quality/Value", "5") + TextList(kInfo + "Quality/Name", {"Standard"}) +
      IntList(kInfo + "Quality/Index", "0") + IntList(kInfo + "Option/ID", "1") +
      IntList(kInfo + "Option/Default", "0") + IntList(kInfo + "Option/NumOfSup", "1") +
      TextList(kInfo + "Option/Sup/Name", {"Bidirectional"}) + IntList(kInfo + "Option/Sup/Index", "23"));
}

// A printer with no capability lists, only lin modes; No Lin RGB is the one without 37.
std::string Printer(int id, int prnId, const std::string& name, const std::string& linModes) {
  return PrinterXml(id, Manufacturer(prnId, name, "X") + IntList(kInfo + "Color/LinMode", linModes));
}

// root-path="yes" places the paper-profile folder under the emulator's root, where the file dialog
// starts and Install writes its links. OEM id 21 adds Photo Master to the printer list.
std::string Description(int oemId) {
  return DescriptionXml(
      Value("System/OEMID", "int", std::to_string(oemId)) +
          "    <value key=\"System/Folders/PaperProfiles\" type=\"text\" root-path=\"yes\">"
          "System/Folders/PaperProfiles</value>\n",
      {Printer(99, 99, "Low RGB", "37"), JetRgb(), Printer(202, 202, "jet rgb", "37"),
       Printer(203, 203, "   ", "37"), Printer(204, 204, "No Lin RGB", "1 2"),
       Printer(205, 205, "Studio rgb", "37"), Printer(206, 206, "Photo Master", "37"), AlphaSingle(),
       Printer(208, 208, "Zeta RGB Empty", "37"), KappaRgb()});
}

// A list holding only its placeholder. -9999 is also what the object's getters return for an
// unchosen level, e.g. GetPrinterId right after start.
const Items kPlaceholderOnly{{"Select", -9999}};

// The enabled state of the rows below the printer, in panel order.
struct Enabled {
  // Install stands last; it turns on only once the condition is complete and a profile is set.
  bool ink, media, name, resolution, mode, direction, install;
};

Enabled ReadEnabled(wxWindow* panel) {
  // Looks each control up by id inside the panel.
  auto on = [panel](int id) { return wxWindow::FindWindowById(id, panel)->IsEnabled(); };
  return {on(C::kIdInk), on(C::kIdMediaType), on(C::kIdMediaName), on(C::kIdResolution),
          on(C::kIdPrintMode), on(C::kIdPrintDirection), on(C::kIdInstall)};
}

// Each row is compared on its own, so a failure names the row rather than the whole struct.
void ExpectEnabled(wxWindow* panel, const Enabled& want) {
  const Enabled got = ReadEnabled(panel);
  EXPECT_EQ(got.ink, want.ink) << "ink";
  EXPECT_EQ(got.media, want.media) << "media type";
  EXPECT_EQ(got.name, want.name) << "media name";
  EXPECT_EQ(got.resolution, want.resolution) << "resolution";
  EXPECT_EQ(got.mode, want.mode) << "print mode";
  EXPECT_EQ(got.direction, want.direction) << "print direction";
  EXPECT_EQ(got.install, want.install) << "install";
}

wxString Text(wxWindow* panel, int id) {
  // Value of the text control with this id, e.g. the media name or the shortened profile path.
  return dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowById(id, panel))->GetValue();
}

wxStaticText* StatusLine(wxWindow* panel) {
  return dynamic_cast<wxStaticText*>(wxWindow::FindWindowById(C::kIdStatus, panel));
}

// Each test starts on Description(0) with a fresh emulator and frame; Open replaces both for tests
// that bring their own description.
class CascadeTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(0); }
  void Start(int oemId) { Open(Description(oemId)); }
  // A fresh server with this description and a fresh panel on it.
  void Open(const std::string& description) {
    // wxWidgets deletes a destroyed frame only when events run, so the pump lets the panel go
    // while its server session still exists.
    if (frame) frame->Destroy();
    frame = nullptr;
    PumpEvents(10);  // the old panel goes before the server session it reads from
    emulator.reset(new EmulatorSession(description));
    ASSERT_TRUE(emulator->LoggedIn());
    frame = new ConnectorFrame;
    // The ticket source and local-server flag come first, because SetObject reads the printer list
    // from that source; it returns 0 on success.
    frame->connector->SetTicketSource(emulator->Manager());
    frame->connector->SetLocalServer(true);
    ASSERT_EQ(frame->connector->SetObject(1), 0);
  }
  void TearDown() override {
    // Replaces handlers a test installed, whose lambdas capture that test's locals, before the
    // frame is destroyed.
    InstallFailingDialogHandlers();
    if (frame) frame->Destroy();
    PumpEvents(10);
    // Reset last, after the frame and its panel are gone.
    emulator.reset();
  }
  wxWindow* Panel() { return frame->panel; }
  // Items and the selected text are read fresh on each call, never cached.
  Items List(int id) { return ReadList(Panel(), id).items; }
  std::string Selected(int id) { return ReadList(Panel(), id).SelectedText(); }
  // Jet RGB, CMYK, Glossy, 720 x 720, Fine.
  void PickJetCondition() {
    // Each pick fills the next list, so the order matters; the print direction then defaults to
    // Bidirectional.
    PickText(Panel(), C::kIdPrinter, wxS("Jet RGB"));
    PickText(Panel(), C::kIdInk, wxS("CMYK"));
    PickText(Panel(), C::kIdMediaType, wxS("Glossy"));
    PickText(Panel(), C::kIdResolution, wxS("720 x 720 dpi"));
    PickText(Panel(), C::kIdPrintMode, wxS("Fine"));
  }

  std::unique_ptr<EmulatorSession> emulator;
  // Freed through Destroy, never by delete.
  ConnectorFrame* frame = nullptr;
};

TEST_F(CascadeTest, PrintersListedByNameRulesSortedWithoutCaseDuplicates) {
  // Four of the ten printers remain, sorted by name after the placeholder. The blank name, the
  // lowercase "jet rgb" duplicate, No Lin RGB, Low RGB, Studio rgb and Photo Master are left out,
  // and Jet RGB's outer blanks are trimmed.
  const Items withoutPhoto{{"Select device type", -9999}, {"Alpha RGB Single", 207}, {"Jet RGB", 201},
                           {"Kappa RGB", 209}, {"Zeta RGB Empty", 208}};
  EXPECT_EQ(List(C::kIdPrinter), withoutPhoto);
  EXPECT_EQ(ReadList(Panel(), C::kIdPrinter).selection, 0);

  // With the photo maker's OEM id, names holding "Photo" are listed as well.
  frame->Destroy();
  // Cleared so that Open, called by Start, does not destroy the frame a second time.
  frame = nullptr;
  Start(21);
  Items withPhoto = withoutPhoto;
  // Photo Master sorts between Kappa RGB and Zeta RGB Empty, so it lands at index 4.
  withPhoto.insert(withPhoto.begin() + 4, {"Photo Master", 206});
  EXPECT_EQ(List(C::kIdPrinter), withPhoto);
}

TEST_F(CascadeTest, RightAfterStartEveryListShowsItsPlaceholder) {
  // Each level below the printer starts as a lone placeholder with index 0 selected.
  for (int id : {C::kIdInk, C::kIdMediaType, C::kIdResolution, C::kIdPrintMode, C::kIdPrintDirection}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(List(id), kPlaceholderOnly);
    EXPECT_EQ(ReadList(Panel(), id).selection, 0);
  }
  EXPECT_TRUE(ReadList(Panel(), C::kIdPrinter).enabled);
  ExpectEnabled(Panel(), {false, false, false, false, false, false, false});
  EXPECT_EQ(StatusLine(Panel())->GetLabel(), wxString());
  EXPECT_EQ(frame->Object().GetPrinterId(), -9999);
}

// Each pick fills the level below it; what it fills and what the panel then enables.
TEST_F(CascadeTest, EachPickFillsTheLevelBelow) {
  // One pick, the list it fills, that list's expected items and selection, and the panel's enabled
  // rows afterwards.
  struct Step {
    const char* what;
    std::function<void()> pick;
    int filled;
    Items items;
    const char* selected;
    Enabled enabled;
  };
  // A media type pick enables the name and resolution rows together. The direction list comes
  // preselected, so install then waits only for the profile.
  const std::vector<Step> steps{
      {"printer", [&] { PickText(Panel(), C::kIdPrinter, wxS("Jet RGB")); }, C::kIdInk,
       {{"Select", -9999}, {"CMYK", 1}, {"Light", 2}}, "Select",
       {true, false, false, false, false, false, false}},
      {"ink", [&] { PickText(Panel(), C::kIdInk, wxS("CMYK")); }, C::kIdMediaType,
       {{"Select", -9999}, {"Glossy", 10}, {"Canvas", kCanvasId}}, "Select",
       {true, true, false, false, false, false, false}},
      {"media type", [&] { PickText(Panel(), C::kIdMediaType, wxS("Glossy")); }, C::kIdResolution,
       {{"Select", -9999}, {"720 x 720 dpi", 7200720}, {"1440 x 720 dpi", 14400720}}, "Select",
       {true, true, true, true, false, false, false}},
      {"resolution", [&] { PickText(Panel(), C::kIdResolution, wxS("720 x 720 dpi")); }, C::kIdPrintMode,
       {{"Select", -9999}, {"Fine", 3}, {"Draft", 1}}, "Select",
       {true, true, true, true, true, false, false}},
      {"print mode", [&] { PickText(Panel(), C::kIdPrintMode, wxS("Fine")); }, C::kIdPrintDirection,
       {{"Select", -9999}, {"Unidirectional", 0}, {"Bidirectional", 1}}, "Bidirectional",
       {true, true, true, true, true, true, false}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.pick();
    // Writing the media name during the media pick raises a text event on GTK that must not count
    // as the user's change.
    EXPECT_FALSE(frame->Object().IsChanged(C::kIdMediaName));
    EXPECT_EQ(List(step.filled), step.items);
    EXPECT_EQ(Selected(step.filled), step.selected);
    ExpectEnabled(Panel(), step.enabled);
  }
  const clPropertyConnector& object = frame->Object();
  EXPECT_EQ(object.GetPrinterId(), 201);
  EXPECT_EQ(Utf8(object.GetPrinterName()), "Jet RGB");
  EXPECT_EQ(Utf8(object.GetPrinterShortName()), "JR");
  // Read from Halftone/Version; the other getters below echo the picks made by the steps.
  EXPECT_EQ(object.GetHalftoneVersions(), (std::vector<int>{3, 4}));
  EXPECT_EQ(object.GetInkValue(), 1);
  EXPECT_EQ(Utf8(object.GetInkName()), "CMYK");
  EXPECT_EQ(object.GetMediaTypeId(), 10);
  EXPECT_EQ(Utf8(object.GetMediaTypeName()), "Glossy");
  EXPECT_EQ(object.GetResolutionX(), 720.0);
  EXPECT_EQ(object.GetResolutionY(), 720.0);
  EXPECT_EQ(Utf8(object.GetResolutionText()), "720 x 720 dpi");
  EXPECT_EQ(object.GetPrintModeValue(), 3);
  EXPECT_EQ(Utf8(object.GetPrintModeName()), "Fine");
  EXPECT_EQ(object.GetPrintDirectionValue(), 1);

  // The profile completes the condition.
  frame->connector->SetIccProfile(wxString::FromUTF8(kRgbProfile));
  // With a profile the condition is complete and install turns on; the second install button stays
  // hidden.
  ExpectEnabled(Panel(), {true, true, true, true, true, true, true});
  EXPECT_FALSE(wxWindow::FindWindowById(C::kIdInstall2, Panel())->IsShown());
}

TEST_F(CascadeTest, ListsFollowTheInkAndTheMediaType) {
  PickText(Panel(), C::kIdPrinter, wxS("Jet RGB"));
  PickText(Panel(), C::kIdInk, wxS("Light"));
  // Ink 2 lists Matte, which is limited to it, and Canvas, which has no ink type and so follows
  // any ink. Glossy, limited to ink 1, drops out.
  EXPECT_EQ(List(C::kIdMediaType), (Items{{"Select", -9999}, {"Matte", 20}, {"Canvas", kCanvasId}}));
  // No resolution key for Matte: every resolution is offered.
  PickText(Panel(), C::kIdMediaType, wxS("Matte"));
  // Client data is X * 10000 + Y, e.g. 1440 x 720 gives 14400720.
  const Items all{{"Select", -9999}, {"720 x 720 dpi", 7200720}, {"1440 x 720 dpi", 14400720},
                  {"360 x 360 dpi", 3600360}};
  EXPECT_EQ(List(C::kIdResolution), all);

  // Without an allowed list, the quality index list names the modes of each resolution; entries
  // that are negative or name no quality give nothing.
  const std::map<std::string, Items> modes{
      {"720 x 720 dpi", {{"Select", -9999}, {"Draft", 1}, {"Normal", 2}}},
      {"1440 x 720 dpi", {{"Fine", 3}}},
      {"360 x 360 dpi", {{"Select", -9999}, {"Draft", 1}, {"Normal", 2}}},
  };
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.first);
    PickText(Panel(), C::kIdResolution, wxString::FromUTF8(mode.first));
    EXPECT_EQ(List(C::kIdPrintMode), mode.second);
  }
  // Glossy's own allowed list for its second resolution.
  PickText(Panel(), C::kIdInk, wxS("CMYK"));
  PickText(Panel(), C::kIdMediaType, wxS("Glossy"));
  PickText(Panel(), C::kIdResolution, wxS("1440 x 720 dpi"));
  EXPECT_EQ(List(C::kIdPrintMode), (Items{{"Normal", 2}}));
  EXPECT_EQ(Selected(C::kIdPrintMode), "Normal");
}

TEST_F(CascadeTest, PreviousChoicesAreKeptWhereTheyStillExist) {
  PickJetCondition();
  Type(Panel(), C::kIdMediaName, wxS("My Glossy"));
  // Kappa RGB also has CMYK, Glossy, 720 x 720 and Fine, so each pick survives the switch.
  PickText(Panel(), C::kIdPrinter, wxS("Kappa RGB"));
  EXPECT_EQ(Selected(C::kIdInk), "CMYK");
  EXPECT_EQ(Selected(C::kIdMediaType), "Glossy");
  EXPECT_EQ(Selected(C::kIdResolution), "720 x 720 dpi");
  EXPECT_EQ(Selected(C::kIdPrintMode), "Fine");
  // Kappa's own TypeID10/0 list, 1 3, gives Draft and Fine.
  EXPECT_EQ(List(C::kIdPrintMode), (Items{{"Select", -9999}, {"Draft", 1}, {"Fine", 3}}));
  EXPECT_EQ(Selected(C::kIdPrintDirection), "Bidirectional");
  // The media name is the user's and stays.
  EXPECT_EQ(Text(Panel(), C::kIdMediaName), wxS("My Glossy"));
  EXPECT_EQ(Utf8(frame->Object().GetMediaName()), "My Glossy");
  // The identity fields follow the new printer even though the picks below were kept.
  EXPECT_EQ(Utf8(frame->Object().GetPrinterShortName()), "KR");

  // An earlier choice that the new list lacks falls back to the placeholder.
  PickText(Panel(), C::kIdInk, wxS("Orange"));
  EXPECT_EQ(List(C::kIdMediaType), (Items{{"Select", -9999}, {"Glossy", 10}, {"Film", 50}}));
  PickText(Panel(), C::kIdMediaType, wxS("Film"));
  PickText(Panel(), C::kIdPrinter, wxS("Jet RGB"));
  EXPECT_EQ(Selected(C::kIdInk), "Select");
  EXPECT_EQ(frame->Object().GetInkValue(), -9999);
  ExpectEnabled(Panel(), {true, false, false, false, false, false, false});

  // Going back to the printer placeholder leaves only the printer choice usable.
  PickJetCondition();
  Pick(Panel(), C::kIdPrinter, 0);
  ExpectEnabled(Panel(), {false, false, false, false, false, false, false});
}

TEST_F(CascadeTest, SingleItemsStandAloneAndCountAsChosen) {
  // Alpha RGB Single has one item in every list.
  PickText(Panel(), C::kIdPrinter, wxS("Alpha RGB Single"));
  const std::vector<std::pair<int, Items>> lists{
      {C::kIdInk, {{"Pigment", 4}}},
      {C::kIdMediaType, {{"Only Paper", 40}}},  // one ink: no ink filter
      {C::kIdResolution, {{"600 x 600 dpi", 6000600}}},
      {C::kIdPrintMode, {{"Standard", 5}}},
      {C::kIdPrintDirection, {{"Bidirectional", 1}}},
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(list.first);
    EXPECT_EQ(List(list.first), list.second);
    // Index 0 is the lone item itself, not a placeholder.
    EXPECT_EQ(ReadList(Panel(), list.first).selection, 0);
  }
  // All rows count as chosen; install waits only for the profile.
  ExpectEnabled(Panel(), {true, true, true, true, true, true, false});
  // The media name is filled only by a pick of the media type.
  EXPECT_EQ(Text(Panel(), C::kIdMediaName), wxString());
  frame->connector->SetIccProfile(wxString::FromUTF8(kRgbProfile));
  ExpectEnabled(Panel(), {true, true, true, true, true, true, true});
}

TEST_F(CascadeTest, PrinterWithoutCapabilitiesOffersOnlyPlaceholders) {
  PickText(Panel(), C::kIdPrinter, wxS("Zeta RGB Empty"));
  EXPECT_EQ(List(C::kIdInk), kPlaceholderOnly);
  PickText(Panel(), C::kIdInk, wxS("Select"));
  for (int id : {C::kIdMediaType, C::kIdResolution, C::kIdPrintMode, C::kIdPrintDirection}) {
    EXPECT_EQ(List(id), kPlaceholderOnly) << id;
  }
  ExpectEnabled(Panel(), {true, false, false, false, false, false, false});
}

TEST_F(CascadeTest, MediaNameFollowsTheMediaTypePick) {
  // Each media pick writes the type's name over whatever was typed; the placeholder writes an
  // empty name.
  PickText(Panel(), C::kIdPrinter, wxS("Jet RGB"));
  PickText(Panel(), C::kIdInk, wxS("CMYK"));
  struct Case {
    const char* pick;
    const char* name;
  } cases[] = {{"Glossy", "Glossy"}, {"Canvas", "Canvas"}, {"Select", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pick);
    Type(Panel(), C::kIdMediaName, wxS("typed"));
    PickText(Panel(), C::kIdMediaType, wxString::FromUTF8(c.pick));
    EXPECT_EQ(Utf8(Text(Panel(), C::kIdMediaName)), c.name);
    EXPECT_EQ(Utf8(frame->Object().GetMediaName()), c.name);
  }
  // Typing changes the name; blanks are a name too.
  PickText(Panel(), C::kIdMediaType, wxS("Glossy"));
  // Typed text is stored as it stands, blanks and the empty string included.
  for (const char* typed : {"Glossy/Matte", "   ", ""}) {
    Type(Panel(), C::kIdMediaName, wxString::FromUTF8(typed));
    EXPECT_EQ(Utf8(frame->Object().GetMediaName()), typed);
  }
  // Writing the name during the media pick raised a text event the handler dropped: the changed
  // set holds what the user touched.
  EXPECT_TRUE(frame->Object().IsChanged(C::kIdMediaType));
  EXPECT_FALSE(frame->Object().IsHandlingCommand());
}

TEST_F(CascadeTest, PrintDirectionDefaultIsSelectedOnEveryFill) {
  // The direction list is filled again after each print mode pick, so a user's Unidirectional is
  // replaced by the default.
  PickJetCondition();
  EXPECT_EQ(Selected(C::kIdPrintDirection), "Bidirectional");
  PickText(Panel(), C::kIdPrintDirection, wxS("Unidirectional"));
  EXPECT_EQ(frame->Object().GetPrintDirectionValue(), 0);
  PickText(Panel(), C::kIdPrintMode, wxS("Draft"));
  EXPECT_EQ(Selected(C::kIdPrintDirection), "Bidirectional");
  EXPECT_EQ(frame->Object().GetPrintDirectionValue(), 1);
  // Picking the placeholder stores its data unchanged and disables install.
  frame->connector->SetIccProfile(wxString::FromUTF8(kRgbProfile));
  EXPECT_TRUE(ReadEnabled(Panel()).install);
  Pick(Panel(), C::kIdPrintDirection, 0);
  EXPECT_EQ(frame->Object().GetPrintDirectionValue(), -9999);
  EXPECT_FALSE(ReadEnabled(Panel()).install);
}

TEST_F(CascadeTest, ResolveMediaIdentityUsesDonorsAndUniqueIds) {
  struct Case {
    const char* printer;
    const char* media;
    int id;
    const char* donor;
    const char* unique;
  } cases[] = {
      {"Jet RGB", "Glossy", 10, "5", "U10"},
      {"Jet RGB", "Canvas", 77, "77", "U30"},   // bit 28 set: the donor's id is used
      {"Kappa RGB", "Film", 50, "", "K50"},     // donor list one short: id and donor unchanged
  };
  // Glossy keeps its own id 10 and donor 5. Canvas has bit 28 set, so donor 77 becomes the
  // resolved id. Kappa's Film has no donor entry and keeps 50. Each case starts from a fresh frame
  // so no pick carries over.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.media);
    frame->Destroy();
    frame = new ConnectorFrame;
    frame->connector->SetTicketSource(emulator->Manager());
    frame->connector->SetObject(1);
    PickText(Panel(), C::kIdPrinter, wxString::FromUTF8(c.printer));
    PickText(Panel(), C::kIdInk, wxS("CMYK"));
    PickText(Panel(), C::kIdMediaType, wxString::FromUTF8(c.media));
    const int before = frame->Object().GetMediaTypeId();
    frame->Object().ResolveMediaIdentity();
    EXPECT_EQ(frame->Object().GetResolvedMediaTypeId(), c.id);
    EXPECT_EQ(Utf8(frame->Object().GetDonorId()), c.donor);
    EXPECT_EQ(Utf8(frame->Object().GetUniqueId()), c.unique);
    // The chosen id, which the lists below read by, never changes.
    EXPECT_EQ(frame->Object().GetMediaTypeId(), before);
  }
  // A media type name that is not among the type names changes nothing.
  PickText(Panel(), C::kIdMediaType, wxS("Select"));
  frame->Object().ResolveMediaIdentity();
  EXPECT_EQ(frame->Object().GetResolvedMediaTypeId(), -9999);
  // Nothing was resolved for the placeholder, so the unique id from the last case, Kappa's Film,
  // remains.
  EXPECT_EQ(Utf8(frame->Object().GetUniqueId()), "K50");
}

TEST_F(CascadeTest, DonorIdsAreReadAsNumbersWithinInt) {
  const std::string media = kInfo + "Media/Spec/";
  // Every type id here has bit 28 set, so the donor text decides the resolved id.
  Open(DescriptionXml(
      "", {PrinterXml(302, Manufacturer(302, "Donor RGB", "DR") + IntList(kInfo + "Color/LinMode", "37") +
                               IntList(kInfo + "Ink/Value", "1") + TextList(kInfo + "Ink/Name", {"Dye"}) +
                               IntList(media + "TypeID", "268435457 268435458 268435459") +
                               TextList(media + "TypeName", {"Huge", "Lead", "Text"}) +
                               TextList(media + "TypeUniqueID", {"U1", "U2", "U3"}) +
                               TextList(media + "TypeDonorID", {"99999999999", " 12abc", "none"}))}));
  PickText(Panel(), C::kIdPrinter, wxS("Donor RGB"));
  const struct {
    const char* media;
    int id;
  } cases[] = {{"Huge", 0}, {"Lead", 12}, {"Text", 0}};
  for (const auto& c : cases) {
    PickText(Panel(), C::kIdMediaType, wxString::FromUTF8(c.media));
    frame->Object().ResolveMediaIdentity();
    EXPECT_EQ(frame->Object().GetResolvedMediaTypeId(), c.id) << c.media;
  }
}

TEST_F(CascadeTest, InstallLeavesTheListsAsTheyWere) {
  PickText(Panel(), C::kIdPrinter, wxS("Jet RGB"));
  PickText(Panel(), C::kIdInk, wxS("CMYK"));
  PickText(Panel(), C::kIdMediaType, wxS("Canvas"));
  PickText(Panel(), C::kIdResolution, wxS("720 x 720 dpi"));
  // Canvas has no resolution keys, so its mode list comes from the quality index list.
  const Items modes = List(C::kIdPrintMode);
  PickText(Panel(), C::kIdPrintMode, wxS("Normal"));
  frame->connector->SetIccProfile(wxString::FromUTF8(kRgbProfile));
  ASSERT_TRUE(ReadEnabled(Panel()).install);

  // Install resolves Canvas to donor 77 but keeps the chosen id, which the lists read by.
  Click(Panel(), C::kIdInstall);
  EXPECT_EQ(StatusLine(Panel())->GetLabel(), wxS("Profile successfully connected"));
  EXPECT_EQ(frame->Object().GetResolvedMediaTypeId(), 77);
  EXPECT_EQ(frame->Object().GetMediaTypeId(), kCanvasId);
  // Picking the resolution again lists the same print modes as before the Install.
  PickText(Panel(), C::kIdResolution, wxS("720 x 720 dpi"));
  EXPECT_EQ(List(C::kIdPrintMode), modes);
}

TEST_F(CascadeTest, PlaceholderAloneIsNoChoice) {
  // Studio holds two inks and one medium, limited to ink 2: with ink 1 the media list holds only
  // its placeholder, which must not count as a single chosen item.
  const std::string media = kInfo + "Media/Spec/";
  // One medium limited to ink 2, under two inks.
  Open(DescriptionXml(
      "", {PrinterXml(301, Manufacturer(301, "Studio RGB", "ST") + IntList(kInfo + "Color/LinMode", "37") +
                               IntList(kInfo + "Ink/Value", "1 2") + TextList(kInfo + "Ink/Name", {"Dye", "Pigment"}) +
                               IntList(media + "TypeID", "40") + TextList(media + "TypeName", {"Satin"}) +
                               IntList(media + "TypeID40/InkType", "2") +
                               DoubleList(kInfo + "Resolution/X", "600") + DoubleList(kInfo + "Resolution/Y", "600") +
                               IntList(kInfo + "Quality/Value", "5") + TextList(kInfo + "Quality/Name", {"Standard"}) +
                               IntList(kInfo + "Quality/Index", "0") + Directions())}));
  // Set before the picks, so install can turn on as soon as the lists allow it.
  frame->connector->SetIccProfile(wxString::FromUTF8(kRgbProfile));
  PickText(Panel(), C::kIdPrinter, wxS("Studio RGB"));
  PickText(Panel(), C::kIdInk, wxS("Dye"));
  EXPECT_EQ(List(C::kIdMediaType), kPlaceholderOnly);
  // A media level holding only a placeholder leaves the selection incomplete at the resolution
  // level.
  EXPECT_FALSE(frame->Object().IsSelectionComplete(C::kLevelResolution));
  ExpectEnabled(Panel(), {true, true, false, false, false, false, false});
  // With ink 2 the one medium stands alone and is chosen.
  PickText(Panel(), C::kIdInk, wxS("Pigment"));
  EXPECT_EQ(List(C::kIdMediaType), (Items{{"Satin", 40}}));
  EXPECT_TRUE(ReadEnabled(Panel()).install);
}

TEST_F(CascadeTest, PrinterWithoutPrintDirectionsInstallsWithoutOne) {
  Open(PlainPrinterWithoutDirectionsXml());
  frame->connector->SetIccProfile(wxString::FromUTF8(kRgbProfile));
  PickText(Panel(), C::kIdPrinter, wxS("Plain RGB"));
  // A single media type does not fill the name, so it is typed.
  Type(Panel(), C::kIdMediaName, wxS("Satin"));
  // With no directions the list keeps its placeholder, yet install is enabled.
  EXPECT_EQ(List(C::kIdPrintDirection), kPlaceholderOnly);
  ExpectEnabled(Panel(), {true, true, true, true, true, true, true});

  // Picking the lone placeholder again changes nothing: the link still carries no direction.
  for (bool pickPlaceholder : {false, true}) {
    SCOPED_TRACE(pickPlaceholder ? "placeholder picked" : "as filled");
    if (pickPlaceholder) Pick(Panel(), C::kIdPrintDirection, 0);
    ASSERT_TRUE(ReadEnabled(Panel()).install);
    Click(Panel(), C::kIdInstall);
    EXPECT_EQ(Utf8(StatusLine(Panel())->GetLabel()), "Profile successfully connected");
    int links = 0;
    for (const auto& [path, bytes] : trellis::test::FilesBelow(emulator->Root() + "/System/Folders/PaperProfiles")) {
      // Only files ending in .orv count as links.
      if (path.size() < 4 || path.compare(path.size() - 4, 4, ".orv") != 0) continue;
      ++links;
      orvfile::Contents c;
      ASSERT_EQ(orvfile::Decode(bytes.data(), bytes.size(), c), orvfile::kOk);
      EXPECT_EQ(c.block.printDirection, -1);
    }
    EXPECT_EQ(links, 1);
    // Removing the installed folder keeps the second run's count at one.
    trellis::test::RemoveTree(emulator->Root() + "/System/Folders/PaperProfiles/My Profiles");
  }
}

TEST_F(CascadeTest, PickWithANegativeIdEmptiesTheListsBelow) {
  // Ink -3 and media type -7 are items of the server's lists, but ids below zero choose nothing.
  const std::string media = kInfo + "Media/Spec/";
  Open(DescriptionXml(
      "", {PrinterXml(320, Manufacturer(320, "Minus RGB", "MI") + IntList(kInfo + "Color/LinMode", "37") +
                               IntList(kInfo + "Ink/Value", "1 -3") + TextList(kInfo + "Ink/Name", {"CMYK", "Minus"}) +
                               IntList(media + "TypeID", "10 -7") + TextList(media + "TypeName", {"Glossy", "Void"}) +
                               DoubleList(kInfo + "Resolution/X", "720 360") +
                               DoubleList(kInfo + "Resolution/Y", "720 360") + IntList(kInfo + "Quality/Value", "1 3") +
                               TextList(kInfo + "Quality/Name", {"Draft", "Fine"}) +
                               IntList(kInfo + "Quality/Index", "0 1 0 1") + Directions())}));
  // The lists below each negative pick; c.first points into this array, so the check runs from
  // there to its end.
  const int below[] = {C::kIdMediaType, C::kIdResolution, C::kIdPrintMode, C::kIdPrintDirection};
  const struct {
    int id;
    const char* negative;
    const int* first;  // the first list below the pick
  } cases[] = {{C::kIdInk, "Minus", &below[0]}, {C::kIdMediaType, "Void", &below[1]}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.negative);
    PickText(Panel(), C::kIdPrinter, wxS("Minus RGB"));
    PickText(Panel(), C::kIdInk, wxS("CMYK"));
    PickText(Panel(), C::kIdMediaType, wxS("Glossy"));
    PickText(Panel(), C::kIdResolution, wxS("720 x 720 dpi"));
    PickText(Panel(), C::kIdPrintMode, wxS("Fine"));
    // Placeholder plus two directions, which shows the whole cascade is filled before the negative
    // pick.
    ASSERT_EQ(List(C::kIdPrintDirection).size(), 3u);
    PickText(Panel(), c.id, wxString::FromUTF8(c.negative));
    // Every list from the first one below the pick to the last holds only its placeholder.
    for (const int* id = c.first; id != std::end(below); ++id) EXPECT_EQ(List(*id), kPlaceholderOnly) << *id;
    EXPECT_FALSE(ReadEnabled(Panel()).install);
  }
}

TEST_F(CascadeTest, ShowStatusTexts) {
  // Status 1 is success, and 2 is failure with its code appended when nonzero. Any other status
  // clears the line.
  struct Case {
    int status;
    int code;
    const char* text;
  } cases[] = {{1, 0, "Profile successfully connected"}, {2, 0, "Could not connect profile"},
               {2, -22, "Could not connect profile. Error -22"}, {0, 5, ""}, {7, 0, ""}};
  for (const auto& c : cases) {
    frame->Object().ShowStatus(c.status, c.code);
    EXPECT_EQ(Utf8(StatusLine(Panel())->GetLabel()), c.text) << c.status << " " << c.code;
    // Failure is shown in red, every other status in black.
    EXPECT_EQ(StatusLine(Panel())->GetForegroundColour(), c.status == 2 ? *wxRED : *wxBLACK);
  }
}

TEST_F(CascadeTest, ChooseShowsTheProfileOrClearsIt) {
  PickJetCondition();
  std::vector<wxString> folders;
  wxString answer = wxString::FromUTF8(kRgbProfile);
  bool accept = true;
  // Records the folder the dialog starts in and answers with `answer`, or cancels when `accept` is
  // false.
  ui::SetFileDialogHandler([&](const ui::FileRequest& request, wxString& path) {
    folders.push_back(*request.defaultFolder);
    path = answer;
    return accept;
  });
  std::vector<wxString> boxes;
  // Records each message box and closes it with OK.
  ui::SetMessageBoxHandler([&](const wxString& message, const wxString&, long) {
    boxes.push_back(message);
    return wxOK;
  });

  Click(Panel(), C::kIdChoose);
  EXPECT_EQ(Utf8(frame->Object().GetIccProfilePath()), kRgbProfile);
  // The field may show a shortened path, so only its end is checked; the tooltip holds the full
  // path.
  EXPECT_TRUE(Text(Panel(), C::kIdIccPath).EndsWith(wxS("sRGB.icc")));
  ASSERT_NE(wxWindow::FindWindowById(C::kIdIccPath, Panel())->GetToolTip(), nullptr);
  EXPECT_EQ(Utf8(wxWindow::FindWindowById(C::kIdIccPath, Panel())->GetToolTip()->GetTip()), kRgbProfile);
  EXPECT_TRUE(ReadEnabled(Panel()).install);
  // The dialog starts in the server's paper-profile folder.
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(Utf8(folders[0]), emulator->Root() + "/System/Folders/PaperProfiles");

  // A refused file and a cancelled dialog both leave no profile.
  answer = wxString::FromUTF8(kGrayProfile);
  Click(Panel(), C::kIdChoose);
  EXPECT_EQ(frame->Object().GetIccProfilePath(), wxString());
  EXPECT_EQ(boxes.size(), 1u);
  // A profile set first shows that cancelling clears it too.
  frame->connector->SetIccProfile(wxString::FromUTF8(kRgbProfile));
  accept = false;
  Click(Panel(), C::kIdChoose);
  EXPECT_EQ(frame->Object().GetIccProfilePath(), wxString());
  EXPECT_EQ(Text(Panel(), C::kIdIccPath), wxString());
  EXPECT_FALSE(ReadEnabled(Panel()).install);
  // A profile chosen before the condition is complete leaves install disabled.
  Pick(Panel(), C::kIdPrintMode, 0);
  frame->connector->SetIccProfile(wxString::FromUTF8(kRgbProfile));
  EXPECT_FALSE(ReadEnabled(Panel()).install);
}

TEST_F(CascadeTest, ServerThatDiesAfterLoginAnswersOnlyWhatWasReadBefore) {
  PickJetCondition();
  emulator->Kill();
  // Start-up read every printer's description, and a server's ticket does not change while it runs:
  // the library still answers from what it fetched.
  PickText(Panel(), C::kIdPrinter, wxS("Kappa RGB"));
  EXPECT_EQ(List(C::kIdInk), (Items{{"Select", -9999}, {"CMYK", 1}, {"Orange", 3}}));
  EXPECT_EQ(Utf8(frame->Object().GetPrinterShortName()), "KR");
  // A session that dies before anything was read fills nothing: every read fails at once and the
  // lists keep their placeholders.
  EmulatorSession dead(Description(0));
  ASSERT_TRUE(dead.LoggedIn());
  dead.Kill();
  // The frame switches to the dead session, drops its printer choice and reads again through
  // SetObject, which now finds no printers.
  frame->connector->SetTicketSource(dead.Manager());
  Pick(Panel(), C::kIdPrinter, 0);
  frame->connector->SetObject(1);
  EXPECT_EQ(List(C::kIdPrinter), (Items{{"Select device type", -9999}}));
  EXPECT_EQ(Utf8(frame->Object().GetPrinterShortName()), "");
  EXPECT_TRUE(frame->Object().GetHalftoneVersions().empty());
  ExpectEnabled(Panel(), {false, false, false, false, false, false, false});
  // Points the frame back at the fixture's manager before `dead` is destroyed at the end of the
  // test.
  frame->connector->SetTicketSource(emulator->Manager());
}

}  // namespace

namespace {

// At the window's least width no status text covers a button, and the profile field keeps the
// file name at the end of a long path inside its visible part.
TEST_F(CascadeTest, StatusLineAndProfileFieldFitTheLeastWidth) {
  // The window's least client size, with the panel sized and laid out to match.
  frame->SetClientSize(400, 420);
  Panel()->SetSize(frame->GetClientSize());
  Panel()->Layout();
  wxWindow* install = wxWindow::FindWindowById(C::kIdInstall, Panel());
  // -2147483647 - 1 is the smallest int and gives the longest code text; it is written this way
  // because 2147483648 alone is no int.
  for (int code : {-20, -2147483647 - 1, -113}) {
    frame->Object().ShowStatus(C::kStatusFailure, code);
    Panel()->Layout();
    const wxRect status = StatusLine(Panel())->GetRect();
    // The status line ends before the install button starts whatever the code's length, and its
    // tooltip keeps the full text.
    EXPECT_LE(status.GetRight(), install->GetRect().GetLeft()) << code;
    EXPECT_GE(install->GetRect().GetLeft(), 0);
    ASSERT_NE(StatusLine(Panel())->GetToolTip(), nullptr);
    EXPECT_EQ(Utf8(StatusLine(Panel())->GetToolTip()->GetTip()),
              "Could not connect profile. Error " + std::to_string(code));
  }
  // Install and Close do not overlap either.
  EXPECT_LE(install->GetRect().GetRight(), wxWindow::FindWindowById(C::kIdClose, Panel())->GetRect().GetLeft());

  trellis::test::TempFolder temp("fit");
  // A path long enough to need shortening in the field.
  const std::string path = temp.File("Colour Management/Profiles/Customer Jobs/2026/December/sRGB.icc");
  trellis::test::WriteFile(path, trellis::test::ReadFile(kRgbProfile));
  frame->connector->SetIccProfile(wxString::FromUTF8(path));
  auto* field = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowById(C::kIdIccPath, Panel()));
  const wxString shown = field->GetValue();
  EXPECT_TRUE(shown.EndsWith(wxS("/sRGB.icc"))) << Utf8(shown);
  // The leading folders are replaced by "/.../" and the file name is kept.
  EXPECT_TRUE(shown.StartsWith(wxS("/.../"))) << Utf8(shown);
  wxClientDC dc(field);
  dc.SetFont(field->GetFont());
  // Width of the field with empty text, i.e. its borders and margins, added to the text width
  // below.
  const int padding = field->GetSizeFromTextSize(0, -1).GetWidth();
  EXPECT_LE(dc.GetTextExtent(shown).GetWidth() + padding, field->GetSize().GetWidth()) << Utf8(shown);
}

}  // namespace

// The cascade on the shipped sample description (data/sample-server.xml), as tables.

#include "ConnectorTestSupport.h"
#include "PropertiesConnector.h"
#include "clPropertyConnector.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

namespace {

using C = clPropertyConnector;
using Items = std::vector<std::pair<std::string, int>>;
// Client data that the media-type list is expected to carry for the custom canvas medium; the
// tests only compare it as it stands.
constexpr int kCustomCanvas = 0x1000000C;
// ICC profile path handed to SetIccProfile in the enabling rows whose profile flag is set; once it
// is set in a row, it stays set for every later row of that test.
const std::string kRgbProfile = "/usr/share/color/icc/sRGB.icc";

// Shares one emulator across the whole suite and builds a fresh connector frame for each test,
// attached to job 1.
class SampleTest : public ::testing::Test {
 protected:
  // Runs once for all the tests. release() moves ownership from the returned pointer into the raw
  // static, which TearDownTestSuite deletes.
  static void SetUpTestSuite() {
    emulator = EmulatorSession::FromFile(Source("data/sample-server.xml")).release();
  }
  static void TearDownTestSuite() {
    delete emulator;
    // Reset to null so a later start of the suite begins from the same state that SetUp checks
    // for.
    emulator = nullptr;
  }
  void SetUp() override {
    // An ASSERT in SetUp ends the test before it touches the frame when the emulator failed to
    // start or to log in.
    ASSERT_TRUE(emulator && emulator->LoggedIn());
    frame = new ConnectorFrame;
    // The ticket source is set before SetObject, the same order every test in these files follows.
    frame->connector->SetTicketSource(emulator->Manager());
    // Attaches job 1 and expects 0. PrintersListed shows this job is connected to the 1600 model.
    ASSERT_EQ(frame->connector->SetObject(1), 0);
  }
  void TearDown() override {
    // Destroy on a top-level window only schedules its deletion, so events are pumped for the
    // deletion to run before the next test.
    frame->Destroy();
    PumpEvents(10);
  }
  wxWindow* Panel() { return frame->panel; }
  // Each item is its shown text with its integer client data. The placeholder carries -9999.
  Items List(int id) { return ReadList(Panel(), id).items; }
  std::string Selected(int id) { return ReadList(Panel(), id).SelectedText(); }
  // Picks by text, in cascade order; an empty text skips the level.
  void PickPath(const std::vector<const char*>& texts) {
    // The list ids in cascade order: texts[i] is picked in ids[i].
    const int ids[] = {C::kIdPrinter, C::kIdInk, C::kIdMediaType, C::kIdResolution, C::kIdPrintMode,
                       C::kIdPrintDirection};
    // Texts past the sixth level are ignored.
    for (size_t i = 0; i < texts.size() && i < 6; ++i) {
      // An empty text leaves that level as it stands, whether picked earlier or selected by the
      // cascade itself. For example, {"", "", "Poster Paper 200g"} picks only the media type.
      if (texts[i][0]) PickText(Panel(), ids[i], wxString::FromUTF8(texts[i]));
    }
  }

  static EmulatorSession* emulator;
  ConnectorFrame* frame = nullptr;
};

EmulatorSession* SampleTest::emulator = nullptr;

TEST_F(SampleTest, PrintersListed) {
  // The placeholder comes first with -9999. The printers follow with their ids as client data.
  const Items expected{{"Select device type", -9999}, {"Canvas RGB 44", 150},
                       {"Harbour Jet 1600 RGB", 120}, {"Harbour Jet 2400 RGB", 121},
                       {"Photo Lab 24", 160}};
  EXPECT_EQ(List(C::kIdPrinter), expected);
  EXPECT_EQ(Selected(C::kIdPrinter), "Select device type");
  // The job attached at start is connected to the 1600.
  EXPECT_EQ(frame->Object().GetPrinterModel(), 1600);
}

// What a path of picks fills into one list, and what that list then selects.
TEST_F(SampleTest, WhatEachPickFills) {
  // The media list before any ink is picked holds only its placeholder.
  const Items placeholder{{"Select", -9999}};
  struct Case {
    std::vector<const char*> path;
    int list;
    Items items;
    const char* selected;
  };
  // Read from the table: a list with a single real item has no placeholder and selects that item
  // (the 2400's one ink, the 44's one CMYK medium). Otherwise the placeholder leads and "Select"
  // is shown. The direction list is the exception: it shows the ticket's default.
  const std::vector<Case> cases{
      {{"Harbour Jet 1600 RGB"}, C::kIdInk, {{"Select", -9999}, {"CMYK", 1}, {"CMYK Lc Lm", 2}}, "Select"},
      {{"Harbour Jet 1600 RGB"}, C::kIdMediaType, placeholder, "Select"},
      // Media by ink: Backlit Film needs the light inks, Vinyl needs CMYK, the custom medium goes with both.
      {{"Harbour Jet 1600 RGB", "CMYK"}, C::kIdMediaType,
       {{"Select", -9999}, {"Glossy Photo Paper 260g", 10}, {"Matte Coated Paper 180g", 11},
        {"Canvas Satin (custom)", kCustomCanvas}, {"Self-adhesive Vinyl", 14}}, "Select"},
      {{"Harbour Jet 1600 RGB", "CMYK Lc Lm"}, C::kIdMediaType,
       {{"Select", -9999}, {"Glossy Photo Paper 260g", 10}, {"Matte Coated Paper 180g", 11},
        {"Backlit Film", 12}, {"Canvas Satin (custom)", kCustomCanvas}}, "Select"},
      // Resolutions by media key; Backlit Film has none, so all are shown.
      {{"Harbour Jet 1600 RGB", "CMYK", "Glossy Photo Paper 260g"}, C::kIdResolution,
       {{"Select", -9999}, {"360 x 360 dpi", 3600360}, {"720 x 720 dpi", 7200720},
        {"1440 x 1440 dpi", 14401440}}, "Select"},
      {{"Harbour Jet 1600 RGB", "CMYK Lc Lm", "Backlit Film"}, C::kIdResolution,
       {{"Select", -9999}, {"360 x 360 dpi", 3600360}, {"720 x 720 dpi", 7200720},
        {"720 x 1440 dpi", 7201440}, {"1440 x 1440 dpi", 14401440}}, "Select"},
      {{"Harbour Jet 1600 RGB", "CMYK", "Canvas Satin (custom)"}, C::kIdResolution,
       {{"Select", -9999}, {"720 x 720 dpi", 7200720}, {"720 x 1440 dpi", 7201440}}, "Select"},
      // Print modes: an empty allowed list takes the index list; a filled one gives its order.
      {{"Harbour Jet 1600 RGB", "CMYK", "Glossy Photo Paper 260g", "360 x 360 dpi"}, C::kIdPrintMode,
       {{"Select", -9999}, {"Draft 4 pass", 1}, {"Standard 8 pass", 2}}, "Select"},
      {{"Harbour Jet 1600 RGB", "CMYK", "Glossy Photo Paper 260g", "720 x 720 dpi"}, C::kIdPrintMode,
       {{"Select", -9999}, {"Standard 8 pass", 2}, {"Quality 12 pass", 3}}, "Select"},
      {{"Harbour Jet 1600 RGB", "CMYK", "Glossy Photo Paper 260g", "1440 x 1440 dpi"}, C::kIdPrintMode,
       {{"Select", -9999}, {"Max Quality 16 pass", 4}, {"Quality 12 pass", 3}}, "Select"},
      {{"Harbour Jet 1600 RGB", "CMYK Lc Lm", "Backlit Film", "720 x 1440 dpi"}, C::kIdPrintMode,
       {{"Select", -9999}, {"Quality 12 pass", 3}, {"Max Quality 16 pass", 4}}, "Select"},
      {{"Harbour Jet 1600 RGB", "CMYK", "Canvas Satin (custom)", "720 x 720 dpi"}, C::kIdPrintMode,
       {{"Standard 8 pass", 2}}, "Standard 8 pass"},
      // Print direction: the ticket's default is selected.
      {{"Harbour Jet 1600 RGB", "CMYK", "Glossy Photo Paper 260g", "720 x 720 dpi", "Quality 12 pass"},
       C::kIdPrintDirection, {{"Select", -9999}, {"Unidirectional", 0}, {"Bidirectional", 1}}, "Bidirectional"},
      // One ink: it stands alone, and no medium is filtered by ink.
      {{"Harbour Jet 2400 RGB"}, C::kIdInk, {{"Pigment RGB+", 3}}, "Pigment RGB+"},
      {{"Harbour Jet 2400 RGB"}, C::kIdMediaType,
       {{"Select", -9999}, {"Fine Art Rag 310g", 20}, {"Poster Paper 200g", 21}, {"Polyester Banner", 22}},
       "Select"},
      {{"Harbour Jet 2400 RGB", "", "Poster Paper 200g"}, C::kIdResolution, {{"600 x 600 dpi", 6000600}},
       "600 x 600 dpi"},
      {{"Harbour Jet 2400 RGB", "", "Poster Paper 200g"}, C::kIdPrintMode, {{"Production", 1}}, "Production"},
      {{"Harbour Jet 2400 RGB", "", "Poster Paper 200g"}, C::kIdPrintDirection,
       {{"Select", -9999}, {"Unidirectional", 0}, {"Bidirectional", 1}}, "Unidirectional"},
      {{"Canvas RGB 44", "CMYK"}, C::kIdMediaType, {{"Canvas Matte 400g", 30}}, "Canvas Matte 400g"},
      {{"Canvas RGB 44", "CMYK"}, C::kIdPrintDirection,
       {{"Select", -9999}, {"Unidirectional", 0}, {"Bidirectional", 1}}, "Bidirectional"},
      {{"Canvas RGB 44", "CMYK Orange Green"}, C::kIdMediaType,
       {{"Select", -9999}, {"Canvas Matte 400g", 30}, {"Canvas Gloss 380g", 31}}, "Select"},
      {{"Photo Lab 24", "Photo 8 colour"}, C::kIdMediaType, {{"Lustre Photo 260g", 41}}, "Lustre Photo 260g"},
      {{"Photo Lab 24", "Photo 8 colour"}, C::kIdResolution, {{"2400 x 1200 dpi", 24001200}},
       "2400 x 1200 dpi"},
      {{"Photo Lab 24", "Photo 8 colour"}, C::kIdPrintMode,
       {{"Select", -9999}, {"Photo", 1}, {"Gallery", 2}}, "Select"},
      {{"Photo Lab 24", "Photo 8 colour", "", "", "Gallery"}, C::kIdPrintDirection, {{"Unidirectional", 0}},
       "Unidirectional"},
      {{"Photo Lab 24", "Photo 10 colour"}, C::kIdMediaType,
       {{"Select", -9999}, {"Baryta Photo 315g", 40}, {"Lustre Photo 260g", 41}}, "Select"},
  };
  // Each case starts from a new frame, because picks carry over between printers
  // (PreviousChoicesKeptAcrossPrinters). Without that, one case's picks would leak into the next
  // case.
  for (const Case& c : cases) {
    std::string trace;
    // Builds the failure trace, for example "Harbour Jet 1600 RGB / CMYK / ".
    for (const char* step : c.path) trace += std::string(step) + " / ";
    SCOPED_TRACE(trace);
    // Replaces the fixture's frame. TearDown destroys whichever frame is left after the last case.
    frame->Destroy();
    frame = new ConnectorFrame;
    frame->connector->SetTicketSource(emulator->Manager());
    frame->connector->SetObject(1);
    PickPath(c.path);
    EXPECT_EQ(List(c.list), c.items) << "list " << c.list;
    EXPECT_EQ(Selected(c.list), c.selected) << "list " << c.list;
  }
}

// All rows run in one frame, so each row adds to the picks and the profile left by the rows before
// it.
TEST_F(SampleTest, EnablingFollowsEachLevel) {
  struct Row {
    std::vector<const char*> path;
    bool profile;
    // Expected enabled state of each control below the printer. The install flag covers both
    // install controls.
    bool ink, media, name, resolution, mode, direction, install;
  };
  // Row 2 sets a profile with no printer picked, and nothing below the printer enables. Row 7
  // enables install because that profile is still set. Row 8 picks the direction placeholder, and
  // install goes off. Row 10 picks the media placeholder, which disables every level below the
  // media type. The last row picks the printer placeholder, which disables all the levels.
  const std::vector<Row> rows{
      {{}, false, false, false, false, false, false, false, false},
      {{}, true, false, false, false, false, false, false, false},
      {{"Harbour Jet 1600 RGB"}, false, true, false, false, false, false, false, false},
      {{"", "CMYK"}, false, true, true, false, false, false, false, false},
      {{"", "", "Matte Coated Paper 180g"}, false, true, true, true, true, false, false, false},
      {{"", "", "", "720 x 720 dpi"}, false, true, true, true, true, true, false, false},
      // The profile chosen in the second row completes the condition.
      {{"", "", "", "", "Quality 12 pass"}, false, true, true, true, true, true, true, true},
      {{"", "", "", "", "", "Select"}, true, true, true, true, true, true, true, false},
      {{"", "", "", "", "", "Unidirectional"}, true, true, true, true, true, true, true, true},
      {{"", "", "Select"}, true, true, true, false, false, false, false, false},
      // A single medium counts as chosen before it is touched.
      {{"Canvas RGB 44", "CMYK"}, true, true, true, true, true, true, true, true},
      {{"Select device type"}, true, false, false, false, false, false, false, false},
  };
  // Row index shown in the failure trace.
  int line = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(line++);
    PickPath(row.path);
    // The profile is set after the row's picks.
    if (row.profile) frame->connector->SetIccProfile(wxString::FromUTF8(kRgbProfile));
    auto on = [this](int id) { return wxWindow::FindWindowById(id, Panel())->IsEnabled(); };
    // The printer list, the ICC path and the choose control are expected enabled in every row.
    EXPECT_TRUE(on(C::kIdPrinter));
    EXPECT_TRUE(on(C::kIdIccPath));
    EXPECT_TRUE(on(C::kIdChoose));
    EXPECT_EQ(on(C::kIdInk), row.ink);
    EXPECT_EQ(on(C::kIdMediaType), row.media);
    EXPECT_EQ(on(C::kIdMediaName), row.name);
    EXPECT_EQ(on(C::kIdResolution), row.resolution);
    EXPECT_EQ(on(C::kIdPrintMode), row.mode);
    EXPECT_EQ(on(C::kIdPrintDirection), row.direction);
    // Both install controls are expected to follow the same flag.
    EXPECT_EQ(on(C::kIdInstall), row.install);
    EXPECT_EQ(on(C::kIdInstall2), row.install);
  }
}

TEST_F(SampleTest, PreviousChoicesKeptAcrossPrinters) {
  struct Case {
    std::vector<const char*> before;
    const char* printer;
    std::vector<const char*> selected;  // ink, media type, resolution, print mode
  };
  // Each case picks `before`, switches printer, and expects the ink, media type, resolution and
  // print mode selections shown.
  const std::vector<Case> cases{
      {{"Harbour Jet 1600 RGB", "CMYK", "Glossy Photo Paper 260g"}, "Canvas RGB 44",
       {"CMYK", "Canvas Matte 400g", "720 x 720 dpi", "Normal"}},
      // The media type falls back to its placeholder; the lists below it keep their old items,
      // disabled, until a media type is picked.
      {{"Canvas RGB 44", "CMYK"}, "Harbour Jet 1600 RGB", {"CMYK", "Select", "720 x 720 dpi", "Normal"}},
      {{"Harbour Jet 1600 RGB", "CMYK Lc Lm"}, "Harbour Jet 2400 RGB", {"Pigment RGB+", "Select", "Select", "Select"}},
      {{"Harbour Jet 2400 RGB", "", "Fine Art Rag 310g", "600 x 600 dpi", "Fine Art"}, "Harbour Jet 1600 RGB",
       {"Select", "Fine Art Rag 310g", "600 x 600 dpi", "Fine Art"}},
  };
  // A fresh frame per case, so only the case's own picks exist before the switch.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printer);
    frame->Destroy();
    frame = new ConnectorFrame;
    frame->connector->SetTicketSource(emulator->Manager());
    frame->connector->SetObject(1);
    PickPath(c.before);
    PickText(Panel(), C::kIdPrinter, wxString::FromUTF8(c.printer));
    // Same order as the expected `selected` entries.
    const int ids[] = {C::kIdInk, C::kIdMediaType, C::kIdResolution, C::kIdPrintMode};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(Selected(ids[i]), c.selected[i]) << ids[i];
      // Where the list above shows its placeholder, this list must be disabled. In the second case
      // the media type is "Select", so the resolution list, though it still shows "720 x 720 dpi",
      // is expected disabled.
      if (i > 0 && std::string(c.selected[i - 1]) == "Select") {
        EXPECT_FALSE(ReadList(Panel(), ids[i]).enabled) << ids[i];
      }
    }
  }
}

// One frame for all cases. The printer is picked once, then each case picks an ink and a medium on
// top of the previous case.
TEST_F(SampleTest, MediaNameAndMediaIdentity) {
  struct Case {
    const char* ink;
    const char* media;
    int id;
    const char* donor;
    // The resolved media type id, the donor id and the unique id expected after
    // ResolveMediaIdentity. The custom canvas resolves to id 12 although its list item carries
    // kCustomCanvas.
    const char* unique;
  } cases[] = {
      {"CMYK", "Glossy Photo Paper 260g", 10, "10", "HJ1600-GL260"},
      {"CMYK", "Canvas Satin (custom)", 12, "12", "HJ1600-CUST-0001"},
      {"CMYK Lc Lm", "Backlit Film", 12, "12", "HJ1600-BLF"},
  };
  PickText(Panel(), C::kIdPrinter, wxS("Harbour Jet 1600 RGB"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.media);
    PickText(Panel(), C::kIdInk, wxString::FromUTF8(c.ink));
    PickText(Panel(), C::kIdMediaType, wxString::FromUTF8(c.media));
    // The media name control is a text field that takes the picked medium's text.
    auto* name = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowById(C::kIdMediaName, Panel()));
    EXPECT_EQ(Utf8(name->GetValue()), c.media);
    EXPECT_EQ(Utf8(frame->Object().GetMediaName()), c.media);
    // The identity getters are read only after this call.
    frame->Object().ResolveMediaIdentity();
    EXPECT_EQ(frame->Object().GetResolvedMediaTypeId(), c.id);
    EXPECT_EQ(Utf8(frame->Object().GetDonorId()), c.donor);
    EXPECT_EQ(Utf8(frame->Object().GetUniqueId()), c.unique);
  }
}

}  // namespace

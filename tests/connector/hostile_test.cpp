// Hostile printer descriptions: values that do not fit the lists' encodings, absurd counts and very
// many printers are left out or cut, and nothing else happens: no box, no stray log line, no
// undefined behaviour (the sanitizer run covers the last).

#include "CLogger.h"
#include "ConnectorTestSupport.h"
#include "PropertiesConnector.h"
#include "TempFolder.h"
#include "clPropertyConnector.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using C = clPropertyConnector;
using Items = std::vector<std::pair<std::string, int>>;
const std::string kInfo = "Output/Prn/Info/";

// One ink, one media type and whatever `body` adds.
std::string Printer(int id, const std::string& name, const std::string& body) {
  return PrinterXml(id, Value(kInfo + "Manufacturer/PrnID", "int", std::to_string(id)) +
                            Value(kInfo + "Manufacturer/PrnName", "text", name) +
                            IntList(kInfo + "Color/LinMode", "37") + body);
}

std::string OneInkAndMedia() {
  return IntList(kInfo + "Ink/Value", "1") + TextList(kInfo + "Ink/Name", {"CMYK"}) +
         IntList(kInfo + "Media/Spec/TypeID", "10") + TextList(kInfo + "Media/Spec/TypeName", {"Glossy"});
}

// A private debug-log folder for the test's lifetime, and the log's text.
class DebugLog {
 public:
  DebugLog() : data_("hostile") {
    setenv("TRELLIS_DATA_DIR", data_.Path().c_str(), 1);
    ok_ = std::system(("mkdir -p '" + data_.File("KOV/KOV Harbour/Log/Temp") + "'").c_str()) == 0;
    logger_.Init(0xFFFFFFFF, "Trellis", "Trellis");
  }
  ~DebugLog() { unsetenv("TRELLIS_DATA_DIR"); }
  bool Ok() const { return ok_; }
  CLogger* Logger() { return &logger_; }
  std::string Text() const {
    std::ifstream log(data_.File("KOV/KOV Harbour/Log/Trellis.log"));
    std::stringstream text;
    text << log.rdbuf();
    return text.str();
  }

 private:
  trellis::test::TempFolder data_;
  bool ok_ = false;
  CLogger logger_;
};

struct HostileCase {
  const char* name;
  std::string body;   // the printer's lists
  int listId;         // the list to look at after the printer is picked
  Items expected;
};

class HostileTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileTest, OnlyWhatFitsIsListed) {
  const HostileCase& c = GetParam();
  DebugLog log;
  ASSERT_TRUE(log.Ok());
  EmulatorSession emulator(DescriptionXml("", {Printer(300, "Hostile RGB", c.body)}));
  ASSERT_TRUE(emulator.LoggedIn());
  ConnectorFrame* frame = new ConnectorFrame(log.Logger());
  frame->connector->SetTicketSource(emulator.Manager());
  ASSERT_EQ(frame->connector->SetObject(1), 0);
  CapturedLog().clear();
  PickText(frame->panel, C::kIdPrinter, wxS("Hostile RGB"));
  EXPECT_EQ(ReadList(frame->panel, c.listId).items, c.expected);
  EXPECT_TRUE(CapturedLog().empty()) << Utf8(CapturedLog().front());
  frame->Destroy();
  PumpEvents(10);
  EXPECT_EQ(log.Text().find("clPropertyConnector"), std::string::npos) << log.Text();
}

std::string Resolutions(const std::string& xs, const std::string& ys) {
  return OneInkAndMedia() + DoubleList(kInfo + "Resolution/X", xs) + DoubleList(kInfo + "Resolution/Y", ys);
}

std::string Directions(const std::string& defaults) {
  return Resolutions("720", "720") + IntList(kInfo + "Quality/Value", "1") +
         TextList(kInfo + "Quality/Name", {"Fine"}) + IntList(kInfo + "Quality/Index", "0") +
         IntList(kInfo + "Option/ID", "1") + IntList(kInfo + "Option/Default", defaults) +
         IntList(kInfo + "Option/NumOfSup", "2") + TextList(kInfo + "Option/Sup/Name", {"Uni", "Bi"}) +
         IntList(kInfo + "Option/Sup/Index", "22 23");
}

// Two inks behind a declared count.
std::string InksCounted(const std::string& count) {
  return "    <list key=\"" + kInfo + "Ink/Value\" type=\"int\" count=\"" + count + "\">1 2</list>\n" +
         "    <list key=\"" + kInfo + "Ink/Name\" type=\"text\" count=\"" + count +
         "\"><item>CMYK</item><item>Light</item></list>\n";
}

const Items kInks{{"Select", -9999}, {"CMYK", 1}, {"Light", 2}};

INSTANTIATE_TEST_SUITE_P(
    Descriptions, HostileTest,
    ::testing::Values(
        // Outside int, key overflow (x above 214748, or 214748 with y above 3647), y that would
        // collide with the next x (y >= 10000), negative values: never listed. Fractions truncate.
        HostileCase{"Resolutions",
                    Resolutions("720 3000000000 720 300000 214748 214748 -720 720 1440.7 -0.5",
                                "720 720 10000 720 3647 3648 720 -1 720.9 360"),
                    C::kIdResolution,
                    {{"Select", -9999}, {"720 x 720 dpi", 7200720}, {"214748 x 3647 dpi", 2147483647},
                     {"1440 x 720 dpi", 14400720}, {"0 x 360 dpi", 360}}},
        HostileCase{"AllResolutionsUnfit", Resolutions("1e300 -1e300", "720 720"), C::kIdResolution,
                    {{"Select", -9999}}},
        // A default at INT_MAX lies beyond the list: the placeholder is selected.
        HostileCase{"DirectionDefaultAtIntMax", Directions("2147483647"), C::kIdPrintDirection,
                    {{"Select", -9999}, {"Uni", 0}, {"Bi", 1}}},
        HostileCase{"DirectionDefaultAtIntMin", Directions("-2147483648"), C::kIdPrintDirection,
                    {{"Select", -9999}, {"Uni", 0}, {"Bi", 1}}},
        // A count beyond what a list can show is refused like a broken answer; one within is read.
        HostileCase{"CountOfAMillion", InksCounted("1048576"), C::kIdInk, {{"Select", -9999}}},
        HostileCase{"CountAtIntMax", InksCounted("2147483647"), C::kIdInk, {{"Select", -9999}}},
        HostileCase{"CountOfThousands", InksCounted("8000"), C::kIdInk, kInks}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST(HostileTest, ManyPrintersAreCutWithOneLogLine) {
  DebugLog log;
  ASSERT_TRUE(log.Ok());
  const int kPrinters = 1203;
  std::vector<std::string> printers;
  for (int i = 0; i < kPrinters; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Printer RGB %04d", i);
    printers.push_back(Printer(1000 + i, name, ""));
  }
  // Equal but for case: listed once.
  printers.push_back(Printer(9000, "PRINTER RGB 0000", ""));
  EmulatorSession emulator(DescriptionXml("", printers));
  ASSERT_TRUE(emulator.LoggedIn());
  ConnectorFrame* frame = new ConnectorFrame(log.Logger());
  frame->connector->SetTicketSource(emulator.Manager());
  ASSERT_EQ(frame->connector->SetObject(1), 0);
  const Items items = ReadList(frame->panel, C::kIdPrinter).items;
  ASSERT_EQ(items.size(), 1001u);
  EXPECT_EQ(items[1], (std::pair<std::string, int>{"Printer RGB 0000", 1000}));
  EXPECT_EQ(items[1000], (std::pair<std::string, int>{"Printer RGB 0999", 1999}));
  frame->Destroy();
  PumpEvents(10);
  const std::string text = log.Text();
  const std::string expected = "describes 203 more printers than the 1000 listed";
  const size_t at = text.find(expected);
  EXPECT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.find(expected, at + 1), std::string::npos);
}

}  // namespace

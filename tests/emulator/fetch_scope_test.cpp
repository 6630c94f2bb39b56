// What the library fetches whole and what one object at a time.

#include <gtest/gtest.h>

#include <string>

#include "ComGuiClient.h"
#include "EmulatorProcess.h"

namespace {

using emutest::ComGui;
using trellis::test::EmulatorProcess;

// Jobs (types 2 and 3), which a server may hold by the thousand, never come whole: a read brings its
// one object, an enumeration the ids alone; the types read at start-up still come whole.
TEST(ComGuiObjects, JobsComeOneObjectAtATime) {
  std::string xml = emutest::BasicDescription();
  std::string jobs;
  for (int type : {2, 3}) {
    for (int id = 1; id <= 40; ++id) {
      jobs += "<object type=\"" + std::to_string(type) + "\" id=\"" + std::to_string(id) +
              "\"><value key=\"Job/Number\" type=\"int\">" + std::to_string(id) + "</value></object>\n";
    }
  }
  xml.insert(xml.rfind("</emulator-description>"), jobs);
  EmulatorProcess emu;
  emu.SetDescriptionXml(xml);
  ASSERT_TRUE(emu.Start()) << emu.Error();
  auto s = emutest::OpenSession(emu.Port());
  ASSERT_NE(s.container, nullptr);
  for (int type : {2, 3}) {
    SCOPED_TRACE(type);
    const long before = emu.AnsweredRequests();
    int32_t v = 0;
    EXPECT_EQ(s.ReadInt(type, 7, "Job/Number", v) & 0xFF, 1);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(s.ReadInt(type, 7, "Job/Other", v) & 0xFF, 0);
    EXPECT_EQ(emu.AnsweredRequests(), before + 1);
    // Another job is one more request: the first read did not bring it.
    EXPECT_EQ(s.ReadInt(type, 8, "Job/Number", v) & 0xFF, 1);
    EXPECT_EQ(v, 8);
    EXPECT_EQ(emu.AnsweredRequests(), before + 2);
    // The ids in one request, without their objects; then an id the server lacks costs nothing.
    EXPECT_EQ(s.ObjectIds(type).size(), 40u);
    EXPECT_EQ(emu.AnsweredRequests(), before + 3);
    EXPECT_EQ(s.ReadInt(type, 9, "Job/Number", v) & 0xFF, 1);
    EXPECT_EQ(emu.AnsweredRequests(), before + 4);
    EXPECT_EQ(s.ReadInt(type, 41, "Job/Number", v) & 0xFF, 0);
    EXPECT_EQ(emu.AnsweredRequests(), before + 4);
  }
  // A printer's capabilities: the first read brings every printer's, the others need no request.
  const long before = emu.AnsweredRequests();
  int32_t v = 0;
  EXPECT_EQ(s.ReadInt(5, 120, "Output/Prn/Info/Manufacturer/PrnID", v) & 0xFF, 1);
  EXPECT_EQ(s.ReadInt(5, 121, "Output/Prn/Info/Manufacturer/PrnID", v) & 0xFF, 1);
  EXPECT_EQ(s.ReadInt(5, 99, "Output/Prn/Info/Manufacturer/PrnID", v) & 0xFF, 1);
  EXPECT_EQ(emu.AnsweredRequests(), before + 1);
  EXPECT_EQ(ComGui().logout(s.handle), 0);
}

}  // namespace

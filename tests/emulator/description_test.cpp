// The description loader: result codes for broken files, and texts in the encodings files come in.

#include <gtest/gtest.h>

#include <strings.h>

#include <fstream>

#include "ComGuiClient.h"
#include "Description.h"
#include "EmulatorProcess.h"

namespace {

const std::string kHead = "<emulator-description><object type=\"5\" id=\"1\">";
const std::string kTail = "</object></emulator-description>";

// Each case is the smallest description that breaks one loader rule. Text that is not well-formed
// XML (empty, or an unclosed root) expects the parse error. Well-formed XML that the loader
// rejects expects the bad-structure code: a wrong root, an incomplete login, a non-numeric type, a
// repeated object, an int with trailing letters or above 32 bits, a NaN double, an unknown value
// type, a repeated key, a list with more items than its count, items out of index order, a
// 1025-character text, or a value without a key.
TEST(Description, RefusesBrokenDescriptionsWithACode) {
  struct Case {
    std::string xml;
    int expected;
  } cases[] = {
      {"", emu::kDescriptionParseError},
      {"<emulator-description>", emu::kDescriptionParseError},
      {"<other/>", emu::kDescriptionBadStructure},
      {"<emulator-description><login user=\"a\"/></emulator-description>", emu::kDescriptionBadStructure},
      {"<emulator-description><login user=\"a\" password=\"b\" container=\"none\"/></emulator-description>",
       emu::kDescriptionBadStructure},
      {"<emulator-description><object type=\"x\" id=\"1\"/></emulator-description>", emu::kDescriptionBadStructure},
      {"<emulator-description><object type=\"1\" id=\"1\"/><object type=\"1\" id=\"1\"/></emulator-description>",
       emu::kDescriptionBadStructure},
      {kHead + "<value key=\"A\" type=\"int\">12x</value>" + kTail, emu::kDescriptionBadStructure},
      {kHead + "<value key=\"A\" type=\"int\">4294967296</value>" + kTail, emu::kDescriptionBadStructure},
      {kHead + "<value key=\"A\" type=\"double\">nan</value>" + kTail, emu::kDescriptionBadStructure},
      {kHead + "<value key=\"A\" type=\"blob\">1</value>" + kTail, emu::kDescriptionBadStructure},
      {kHead + "<value key=\"A\" type=\"int\">1</value><value key=\"A\" type=\"int\">2</value>" + kTail,
       emu::kDescriptionBadStructure},
      {kHead + "<list key=\"A\" type=\"int\" count=\"1\">1 2</list>" + kTail, emu::kDescriptionBadStructure},
      {kHead + "<list key=\"A\" type=\"text\"><item index=\"3\">a</item><item index=\"1\">b</item></list>" + kTail,
       emu::kDescriptionBadStructure},
      {kHead + "<value key=\"A\" type=\"text\">" + std::string(1025, 'x') + "</value>" + kTail,
       emu::kDescriptionBadStructure},
      {kHead + "<value type=\"int\">1</value>" + kTail, emu::kDescriptionBadStructure},
  };
  // A refusal must also come with a message and leave the description without objects, so a failed
  // load never leaves a half-filled one behind.
  for (const Case& c : cases) {
    emu::Description d;
    std::string error;
    // Only the first 160 characters are printed on failure, so the 1025-character case does not
    // flood the log.
    EXPECT_EQ(d.LoadText(c.xml, error), c.expected) << c.xml.substr(0, 160);
    if (c.expected != emu::kDescriptionOk) {
      EXPECT_FALSE(error.empty());
      EXPECT_EQ(d.ObjectCount(), 0u);
    }
  }
  // Builds a hundred nested group elements that are never closed and appends them to kHead; this
  // too must come back as the parse error and not some other code.
  std::string deep;
  for (int i = 0; i < 100; ++i) deep += "<group path=\"g\">";
  emu::Description d;
  std::string error;
  EXPECT_EQ(d.LoadText(kHead + deep, error), emu::kDescriptionParseError);
  // A missing file has its own code, distinct from the parse error that empty text gives.
  EXPECT_EQ(d.LoadFile("/nonexistent/description.xml", error), emu::kDescriptionNoFile);
}

TEST(Description, ListsWithGapsAndHexNumbers) {
  emu::Description d;
  std::string error;
  // The list declares count 6 but carries only two items: the first has no index and the second is
  // at index 4. The value is written in hex.
  ASSERT_EQ(d.LoadText(kHead +
                           "<group path=\"P\"><list key=\"L\" type=\"text\" count=\"6\"><item>a</item>"
                           "<item index=\"4\">e</item></list><value key=\"H\" type=\"int\">0x10000000</value></group>" +
                           kTail,
                       error),
            emu::kDescriptionOk)
      << error;
  emuproto::Value v;
  // Keys are addressed by group path and key joined with a slash, "P" and "L" giving "P/L". Index
  // -1 is used for the count and for single values.
  ASSERT_TRUE(d.Read(5, 1, "P/L", emuproto::kCount, -1, v));
  EXPECT_EQ(v.i, 6);
  // Index 4 holds the item, while 1 and 5 are gaps inside the declared count of 6 and read as
  // absent. The count is therefore the declared one, not the number of items.
  EXPECT_TRUE(d.Read(5, 1, "P/L", emuproto::kText, 4, v));
  EXPECT_EQ(v.text, "e");
  EXPECT_FALSE(d.Read(5, 1, "P/L", emuproto::kText, 1, v));
  EXPECT_FALSE(d.Read(5, 1, "P/L", emuproto::kText, 5, v));
  ASSERT_TRUE(d.Read(5, 1, "P/H", emuproto::kInt, -1, v));
  // 0x10000000 read back as 268435456 shows that hex ints are accepted and converted.
  EXPECT_EQ(v.i, 268435456);
  // No login declared: the default one.
  EXPECT_TRUE(d.CheckLogin("admin", "qorbe"));
  // The default login still checks the password, so an empty one is refused.
  EXPECT_FALSE(d.CheckLogin("admin", ""));
}

TEST(Description, LoginsWithAndWithoutTicketContainer) {
  emu::Description d;
  std::string error;
  // User a has no container attribute, b has "no" and c has "yes".
  ASSERT_EQ(d.LoadText("<emulator-description><login user=\"a\" password=\"1\"/>"
                       "<login user=\"b\" password=\"2\" container=\"no\"/>"
                       "<login user=\"c\" password=\"3\" container=\"yes\"/></emulator-description>",
                       error),
            emu::kDescriptionOk)
      << error;
  struct Case {
    const char* user;
    const char* password;
    bool known;
    bool container;
  } cases[] = {{"a", "1", true, true}, {"b", "2", true, false}, {"c", "3", true, true}, {"b", "1", false, false}};
  for (const Case& c : cases) {
    const emu::Credentials* login = d.FindLogin(c.user, c.password);
    ASSERT_EQ(login != nullptr, c.known) << c.user;
    if (login) {
      EXPECT_EQ(login->ticketContainer, c.container) << c.user;
    }
  }
  // Only the declared logins count once one is declared.
  EXPECT_FALSE(d.CheckLogin("admin", "qorbe"));
}

// Texts are delivered as UTF-8, whatever encoding the description file was written in.
TEST(Description, TextsOfOddEncodingsArriveAsUtf8) {
  // Each case names the file's encoding and gives the raw file bytes and the UTF-8 text expected
  // back. The third case also needs an entity and a numeric character reference resolved into
  // UTF-8.
  struct Case {
    const char* name;
    std::string fileBytes;
    std::string expected;
  } cases[] = {
      {"ISO-8859-1",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><emulator-description><object type=\"0\" id=\"0\">"
       "<value key=\"T\" type=\"text\">Papier mat \xE9pais \xB0</value></object></emulator-description>",
       "Papier mat \xC3\xA9pais \xC2\xB0"},
      {"windows-1252",
       "<?xml version=\"1.0\" encoding=\"windows-1252\"?><emulator-description><object type=\"0\" id=\"0\">"
       "<value key=\"T\" type=\"text\">\x80 5 \x93quoted\x94 \x89</value></object></emulator-description>",
       "\xE2\x82\xAC 5 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\xB0"},
      {"UTF-8 without declaration",
       "<emulator-description><object type=\"0\" id=\"0\"><value key=\"T\" type=\"text\">"
       "\xE5\x85\x89\xE6\xB2\xA2\xE7\xB4\x99 \xF0\x9F\x96\xA8 &amp; &#x1F3A8;</value></object></emulator-description>",
       "\xE5\x85\x89\xE6\xB2\xA2\xE7\xB4\x99 \xF0\x9F\x96\xA8 & \xF0\x9F\x8E\xA8"},
      {"UTF-16LE with BOM", "", "Lin\xC3\xA9" "a"},
  };
  // The UTF-16 file is built from its ASCII text plus one non-ASCII letter.
  std::string ascii = "<emulator-description><object type=\"0\" id=\"0\"><value key=\"T\" type=\"text\">Lin\x01"
                      "a</value></object></emulator-description>";
  // The FF FE byte order mark, then each ASCII byte followed by a zero byte, gives UTF-16LE. The
  // \x01 marker is replaced by the one non-ASCII letter, written as a single code unit whose high
  // byte is zero.
  std::string utf16 = "\xFF\xFE";
  for (char ch : ascii) {
    if (ch == '\x01') {
      utf16 += '\xE9';
      utf16 += '\0';
    } else {
      utf16 += ch;
      utf16 += '\0';
    }
  }
  // The fourth case was declared with empty bytes because its file is only built here.
  cases[3].fileBytes = utf16;

  // Each encoding gets its own emulator process, so the file goes through the server's loader and
  // the real library instead of through Description directly.
  for (const Case& c : cases) {
    trellis::test::EmulatorProcess emu;
    std::string path = emu.TempFolder() + "/odd.xml";
    // The bytes are written raw in binary mode, with no text conversion.
    std::ofstream(path, std::ios::binary) << c.fileBytes;
    emu.SetDescriptionFile(path);
    ASSERT_TRUE(emu.Start()) << c.name << ": " << emu.Error();
    auto s = emutest::OpenSession(emu.Port());
    ASSERT_NE(s.container, nullptr) << c.name;
    std::string text;
    // Only the low byte of the library's result is compared: 1 when the value was delivered.
    EXPECT_EQ(s.ReadText(0, 0, "T", text) & 0xFF, 1) << c.name;
    EXPECT_EQ(text, c.expected) << c.name;
    // Logs out before this case's emulator goes out of scope at the end of the iteration.
    emutest::ComGui().logout(s.handle);
  }
}

TEST(Description, GeneratedLargeDescriptionLoads) {
  emu::Description d;
  std::string error;
  // The arguments 3 and 20 show up below as three type-5 objects and a media-type count of 20 on
  // object 1001.
  ASSERT_EQ(d.LoadText(emu::GenerateLargeDescription(3, 20, 6), error), emu::kDescriptionOk) << error;
  EXPECT_EQ(d.ObjectIds(5).size(), 3u);
  emuproto::Value v;
  ASSERT_TRUE(d.Read(5, 1001, "Output/Prn/Info/Media/Spec/TypeID", emuproto::kCount, -1, v));
  EXPECT_EQ(v.i, 20);
}

}  // namespace

namespace {

// The shipped sample keeps showing each printer-list rule: what the filters keep and drop.
TEST(SampleDescription, PrinterFiltersHaveSomethingToShow) {
  emu::Description d;
  std::string error;
  // TRELLIS_SOURCE_DIR comes from the build, so the sample is read from the source tree whatever
  // the working directory.
  ASSERT_EQ(d.LoadFile(std::string(TRELLIS_SOURCE_DIR) + "/data/sample-server.xml", error), emu::kDescriptionOk)
      << error;
  emuproto::Value v;
  ASSERT_TRUE(d.Read(0, 0, "System/OEMID", emuproto::kInt, -1, v));
  // On OEM 21 the name rule also accepts "Photo", which is what lets "Photo Lab 24" be listed.
  const bool oem21 = v.i == 21;
  std::vector<std::string> listed, dropped;
  for (int32_t id : d.ObjectIds(5)) {
    const std::string base = "Output/Prn/Info/";
    // A missing id, name or list becomes -1, "" or 0, and each of these sends the printer to
    // dropped.
    int32_t prnId = d.Read(5, id, base + "Manufacturer/PrnID", emuproto::kInt, -1, v) ? v.i : -1;
    std::string name = d.Read(5, id, base + "Manufacturer/PrnName", emuproto::kText, -1, v) ? v.text : "";
    // Trims spaces at both ends. An all-space name ends empty: find_first_not_of gives npos and
    // erase(0, npos) clears it; then find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // second erase does nothing.
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    bool lin37 = false;
    int32_t n = d.Read(5, id, base + "Color/LinMode", emuproto::kCount, -1, v) ? v.i : 0;
    // True if any LinMode entry equals 37. Entries that cannot be read count as not 37.
    for (int32_t i = 0; i < n; ++i) lin37 = lin37 || (d.Read(5, id, base + "Color/LinMode", emuproto::kInt, i, v) && v.i == 37);
    bool nameOk = name.find("RGB") != std::string::npos || (oem21 && name.find("Photo") != std::string::npos);
    bool duplicate = false;
    // Checked case-insensitively against names already listed, so ObjectIds order decides which
    // spelling wins: "CANVAS RGB 44" is dropped after "Canvas RGB 44".
    for (const std::string& l : listed) duplicate = duplicate || strcasecmp(l.c_str(), name.c_str()) == 0;
    (prnId >= 100 && !name.empty() && lin37 && nameOk && !duplicate ? listed : dropped).push_back(name);
  }
  // Both vectors are in ObjectIds order. "Banner rgb 1600" is dropped because the "RGB" search is
  // case-sensitive, and the empty string is a printer whose trimmed name is empty.
  EXPECT_EQ(listed, (std::vector<std::string>{"Harbour Jet 1600 RGB", "Harbour Jet 2400 RGB", "Canvas RGB 44",
                                              "Photo Lab 24"}));
  EXPECT_EQ(dropped, (std::vector<std::string>{"Proofer RGB 17", "", "Sign Maker RGB 64", "CANVAS RGB 44",
                                               "Banner rgb 1600"}));
  // A custom medium with bit 28 and a donor; a media type without any resolution key; the
  // print-direction option with sup index 23.
  ASSERT_TRUE(d.Read(5, 120, "Output/Prn/Info/Media/Spec/TypeID", emuproto::kInt, 3, v));
  // The mask isolates bit 28 alone, whatever else the type id carries.
  EXPECT_EQ(v.i & 0x10000000, 0x10000000);
  ASSERT_TRUE(d.Read(5, 120, "Output/Prn/Info/Media/Spec/TypeDonorID", emuproto::kText, 3, v));
  EXPECT_EQ(v.text, "12");
  // None of the keys TypeID12/0 to TypeID12/3 may exist on printer 120.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(d.Read(5, 120, "Output/Prn/Info/Media/Spec/TypeID12/" + std::to_string(i), 0, -1, v));
  ASSERT_TRUE(d.Read(5, 120, "Output/Prn/Info/Option/Sup/Index", emuproto::kInt, 3, v));
  EXPECT_EQ(v.i, 23);
  // Printer 121's ink value list holds exactly one entry.
  ASSERT_TRUE(d.Read(5, 121, "Output/Prn/Info/Ink/Value", emuproto::kCount, -1, v));
  EXPECT_EQ(v.i, 1);
}

}  // namespace

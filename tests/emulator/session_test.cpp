// Logins and ticket reads through the real ComGUI.Dll against a real emulator process.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "ComGuiClient.h"
#include "ClosedPort.h"
#include "ComGuiCodes.h"
#include "EmulatorProcess.h"

using emutest::ComGui;
using trellis::test::ClosedPort;
using trellis::test::EmulatorProcess;

namespace {

// Starts a fresh emulator with the basic description for each test, so no state carries over from
// one test to the next.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    emu_.SetDescriptionXml(emutest::BasicDescription());
    ASSERT_TRUE(emu_.Start()) << emu_.Error();
  }
  EmulatorProcess emu_;
};

// Reads answer alike whether the library fetched the objects several at a time, asks the server
// value by value (its cache switched off), fetches each object whole from a server without the
// multi-object fetch, or keeps single answers from a server that has neither.
enum class ReadPath { kWholeObject, kValueByValue, kOlderServer, kObjectByObject };

class ReadPathTest : public ::testing::TestWithParam<ReadPath> {
 protected:
  void SetUp() override {
    emu_.SetDescriptionXml(emutest::BasicDescription());
    // Without object fetch and pipelining, the server offers neither way of getting more than one
    // answer per request.
    if (GetParam() == ReadPath::kOlderServer) emu_.AddArguments({"--no-object-fetch", "--no-pipelining"});
    if (GetParam() == ReadPath::kObjectByObject) emu_.AddArguments({"--no-pipelining"});
    ASSERT_TRUE(emu_.Start()) << emu_.Error();
    // The variable is set on every run, to 1 only for value-by-value reads, so a value left over
    // from an earlier test cannot change which path runs.
    setenv("TRELLIS_COMGUI_NO_CACHE", GetParam() == ReadPath::kValueByValue ? "1" : "0", 1);
  }
  void TearDown() override { unsetenv("TRELLIS_COMGUI_NO_CACHE"); }
  EmulatorProcess emu_;
};

std::string ReadPathName(const ::testing::TestParamInfo<ReadPath>& info) {
  static const char* const kNames[] = {"WholeObject", "ValueByValue", "OlderServer", "ObjectByObject"};
  // The names are indexed by the enum's value, so they must stay in the enum's order.
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Paths, ReadPathTest,
                         ::testing::Values(ReadPath::kWholeObject, ReadPath::kValueByValue, ReadPath::kOlderServer,
                                           ReadPath::kObjectByObject),
                         ReadPathName);

TEST(ComGuiTable, EveryEntryTheProgramUsesIsFilled) {
  const ComGuiFunctionTable& t = ComGui();
  EXPECT_NE(t.initialize, nullptr);
  EXPECT_NE(t.alive, nullptr);
  EXPECT_NE(t.ComLogin, nullptr);
  EXPECT_NE(t.logout, nullptr);
  EXPECT_NE(t.textPairA, nullptr);
  EXPECT_NE(t.textPairB, nullptr);
  EXPECT_NE(t.addressLookup, nullptr);
  EXPECT_NE(t.pSTicketInstance, nullptr);
  EXPECT_NE(t.ComGetClientContainer, nullptr);
}

// Test hook of the library: the ticket service can be left out of the table.
TEST(ComGuiTable, TicketServiceWithheldOnRequest) {
  struct Case {
    const char* value;
    bool withheld;
  } cases[] = {{"1", true}, {"yes", true}, {"0", false}, {"", false}};
  for (const Case& c : cases) {
    // Each case sets the variable before the table is filled, and "1" and "yes" withhold the
    // service while "0" and an empty value do not.
    setenv("TRELLIS_COMGUI_NO_TICKET_SERVICE", c.value, 1);
    ComGuiFunctionTable t;
    // The table is zeroed first, so an entry the library leaves out reads as null.
    std::memset(&t, 0, sizeof t);
    t.size = 156;
    EXPECT_EQ(emutest::InterfaceEntry()(&t), 0);
    EXPECT_EQ(t.pSTicketInstance == nullptr, c.withheld) << c.value;
    // Only the ticket service is withheld; the container getter is filled in every case.
    EXPECT_NE(t.ComGetClientContainer, nullptr) << c.value;
  }
  unsetenv("TRELLIS_COMGUI_NO_TICKET_SERVICE");
}

TEST(ComGuiTable, AddressLookupPutsTheFirstOctetInTheTopByte) {
  EXPECT_EQ(ComGui().addressLookup("127.0.0.1", 50205), 0x7F000001u);
  EXPECT_EQ(ComGui().addressLookup("10.1.2.3", 0), 0x0A010203u);
  // An empty host gives 0.
  EXPECT_EQ(ComGui().addressLookup("", 50205), 0u);
  // Names only where the hosts file answers them, so that no lookup leaves this machine.
  std::ifstream hosts("/etc/hosts");
  std::string line;
  bool localhostListed = false;
  while (std::getline(hosts, line)) {
    std::istringstream words(line);
    std::string address, name;
    words >> address;
    while (address == "127.0.0.1" && words >> name) localhostListed = localhostListed || name == "localhost";
  }
  if (localhostListed) {
    EXPECT_EQ(ComGui().addressLookup("localhost", 50205), 0x7F000001u);
  }
}

TEST(ComGuiTable, InitialiseChecksTheLoginRecord) {
  auto record = emutest::MakeLoginRecord("127.0.0.1", 1, "admin", "qorbe");
  EXPECT_EQ(ComGui().initialize(record.data()), 0);
  // Flipping one bit of the magic field is enough for both initialise and login to refuse the
  // record.
  record[kLoginOffsetMagic] ^= 1;
  EXPECT_EQ(ComGui().initialize(record.data()), comgui::kErrBadRecord);
  EXPECT_EQ(ComGui().ComLogin(record.data()), comgui::kErrBadRecord);
  EXPECT_EQ(ComGui().initialize(nullptr), comgui::kErrBadRecord);
}

TEST(ComGuiTable, AliveTestOnAClosedPortFailsAtOnce) {
  // A refused connection must fail at once with a connect error. A zero port or a null host is an
  // argument error and never reaches the network.
  EXPECT_EQ(ComGui().alive("127.0.0.1", ClosedPort()), comgui::kErrConnect);
  EXPECT_EQ(ComGui().alive("127.0.0.1", 0), comgui::kErrArgument);
  EXPECT_EQ(ComGui().alive(nullptr, 50205), comgui::kErrArgument);
  auto record = emutest::MakeLoginRecord("127.0.0.1", ClosedPort(), "admin", "qorbe");
  EXPECT_EQ(emutest::Login(record), comgui::kErrConnect);
}

TEST_F(SessionTest, AliveTestReachesTheServer) { EXPECT_EQ(ComGui().alive("127.0.0.1", emu_.Port()), 0); }

TEST_F(SessionTest, LoginChecksUserAndPassword) {
  struct Case {
    const char* user;
    const char* password;
    int32_t expected;
  } cases[] = {
      {"admin", "qorbe", 0},
      {"admin", "Qorbe", comgui::kErrLoginRefused},
      {"Admin", "qorbe", comgui::kErrLoginRefused},
      {"", "", comgui::kErrLoginRefused},
  };
  for (const Case& c : cases) {
    auto record = emutest::MakeLoginRecord("127.0.0.1", emu_.Port(), c.user, c.password);
    EXPECT_EQ(emutest::Login(record), c.expected) << c.user << "/" << c.password;
    // The handle is taken from the record after the login, and it stays 0 when the login was
    // refused.
    int32_t handle = emutest::RecordSession(record);
    if (c.expected == 0) {
      EXPECT_NE(handle, 0);
      EXPECT_NE(ComGui().ComGetClientContainer(handle), nullptr);
      EXPECT_EQ(ComGui().logout(handle), 0);
      // A second logout of the same handle reports that no session exists, and the container can
      // no longer be fetched.
      EXPECT_EQ(ComGui().logout(handle), comgui::kErrNoSession);
      EXPECT_EQ(ComGui().ComGetClientContainer(handle), nullptr);
    } else {
      EXPECT_EQ(handle, 0);
    }
  }
  // A handle that was never issued also gives no container.
  EXPECT_EQ(ComGui().ComGetClientContainer(987654), nullptr);
}

TEST(ComGuiLogin, ALoginWithoutTicketContainerGetsNone) {
  EmulatorProcess emu;
  emu.SetDescriptionXml(
      "<emulator-description><login user=\"admin\" password=\"qorbe\"/>"
      "<login user=\"viewer\" password=\"v\" container=\"no\"/></emulator-description>");
  ASSERT_TRUE(emu.Start()) << emu.Error();
  auto record = emutest::MakeLoginRecord("127.0.0.1", emu.Port(), "viewer", "v");
  ASSERT_EQ(emutest::Login(record), 0);
  const int32_t handle = emutest::RecordSession(record);
  EXPECT_NE(handle, 0);
  // The viewer login succeeds and gets a handle, but the description's container="no" means it
  // gets no ticket container.
  EXPECT_EQ(ComGui().ComGetClientContainer(handle), nullptr);
  EXPECT_NE(emu.StderrText().find("user 'viewer' logged in from 127.0.0.1"), std::string::npos);
  EXPECT_NE(emu.StderrText().find("(no ticket container)"), std::string::npos);
  // A login with the same server but other credentials still gets its container, so the flag
  // belongs to the user and not to the server.
  auto normal = emutest::OpenSession(emu.Port());
  EXPECT_NE(normal.container, nullptr);
  EXPECT_EQ(ComGui().logout(handle), 0);
  EXPECT_EQ(ComGui().logout(normal.handle), 0);
}

TEST_P(ReadPathTest, ReadsEveryValueType) {
  auto s = emutest::OpenSession(emu_.Port());
  ASSERT_EQ(s.loginResult, 0);
  ASSERT_NE(s.container, nullptr);
  int32_t i = 0;
  double d = 0;
  std::string text;
  EXPECT_EQ(s.ReadInt(0, 0, "System/OEMID", i) & 0xFF, 1);
  EXPECT_EQ(i, 21);
  EXPECT_EQ(s.ReadText(0, 0, "System/ServerName", text) & 0xFF, 1);
  EXPECT_EQ(text, "Test RIP");
  EXPECT_EQ(s.ReadText(0, 0, "System/Folders/PaperProfiles", text) & 0xFF, 1);
  // Folder paths are reported under the emulator's root directory.
  EXPECT_EQ(text, emu_.Root() + "/System/Folders/PaperProfiles");
  EXPECT_EQ(s.ReadDouble(5, 120, "Output/Prn/Info/Gamma", d) & 0xFF, 1);
  EXPECT_DOUBLE_EQ(d, 2.25);
  // Numbers convert between integer and double; texts do not.
  EXPECT_EQ(s.ReadInt(5, 120, "Output/Prn/Info/Gamma", i) & 0xFF, 1);
  // The double 2.25 read as an integer gives 2.
  EXPECT_EQ(i, 2);
  EXPECT_EQ(s.ReadDouble(0, 0, "System/OEMID", d) & 0xFF, 1);
  EXPECT_DOUBLE_EQ(d, 21.0);
  EXPECT_EQ(s.ReadInt(0, 0, "System/ServerName", i) & 0xFF, 0);
  EXPECT_EQ(s.ReadText(0, 0, "System/OEMID", text) & 0xFF, 0);
  // Index -1 is the first value; a multi-valued key answers single reads by index too.
  EXPECT_EQ(s.ReadInt(5, 120, "Output/Prn/Info/Ink/Value", i) & 0xFF, 1);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(s.ReadInt(5, 120, "Output/Prn/Info/Ink/Value", i, 2) & 0xFF, 1);
  EXPECT_EQ(i, -3);
  EXPECT_EQ(s.ReadInt(5, 120, "Output/Prn/Info/Media/Spec/TypeID", i, 1) & 0xFF, 1);
  EXPECT_EQ(i, 0x1000000C);
  // Absent keys, objects and indexes.
  EXPECT_EQ(s.ReadInt(5, 120, "Output/Prn/Info/Nothing", i) & 0xFF, 0);
  EXPECT_EQ(s.ReadInt(5, 555, "Output/Prn/Info/Manufacturer/PrnID", i) & 0xFF, 0);
  // The key holds three values, so index 3 is past the end, and -2 is refused, since -1 is the
  // only negative index served.
  EXPECT_EQ(s.ReadInt(5, 120, "Output/Prn/Info/Ink/Value", i, 3) & 0xFF, 0);
  EXPECT_EQ(s.ReadInt(5, 120, "Output/Prn/Info/Ink/Value", i, -2) & 0xFF, 0);
  // Value type 5 is unknown, and a null key or a null handle is refused the same way, with the low
  // byte 0.
  EXPECT_EQ(s.container->read(s.container->handle, 0, 0, "System/OEMID", 5, &i, -1) & 0xFF, 0);
  EXPECT_EQ(s.container->read(s.container->handle, 0, 0, nullptr, kTicketInt, &i, -1) & 0xFF, 0);
  EXPECT_EQ(s.container->read(nullptr, 0, 0, "System/OEMID", kTicketInt, &i, -1) & 0xFF, 0);
  EXPECT_EQ(ComGui().logout(s.handle), 0);
}

TEST_P(ReadPathTest, CountsAndPresence) {
  auto s = emutest::OpenSession(emu_.Port());
  ASSERT_NE(s.container, nullptr);
  EXPECT_EQ(s.Count(5, 120, "Output/Prn/Info/Ink/Value"), 3);
  EXPECT_EQ(s.Count(5, 120, "Output/Prn/Info/Ink/Name"), 4);  // declared above what it delivers
  EXPECT_EQ(s.Count(0, 0, "System/OEMID"), 1);
  // A key that is present but holds no values counts 0, while an absent key counts -1.
  EXPECT_EQ(s.Count(5, 120, "Output/Prn/Info/Media/Spec/TypeID12/0"), 0);
  EXPECT_EQ(s.Count(5, 120, "Output/Prn/Info/Absent"), -1);

  EXPECT_TRUE(s.Has(5, 120, "Output/Prn/Info/Media/Spec/TypeID12/0"));  // present, though empty
  EXPECT_TRUE(s.Has(5, 120, "Output/Prn/Info/Media/Spec/TypeID12/1"));
  EXPECT_FALSE(s.Has(5, 120, "Output/Prn/Info/Media/Spec/TypeID12/2"));
  EXPECT_TRUE(s.Has(5, 120, "Output/Prn/Info/Media"));  // a folder of keys
  EXPECT_FALSE(s.Has(5, 120, "Output/Prn/Info/Med"));
  EXPECT_TRUE(s.Has(5, 120, "Output/Prn/Info/Ink/Name", 2));
  // Presence with an index follows the held values: index 2 of the names is held, index 1 is not.
  EXPECT_FALSE(s.Has(5, 120, "Output/Prn/Info/Ink/Name", 1));
  EXPECT_FALSE(s.Has(5, 121, "Output/Prn/Info/Media/Spec/TypeID12/0"));
}

TEST_P(ReadPathTest, BatchReadDeliversWhatTheServerHolds) {
  auto s = emutest::OpenSession(emu_.Port());
  ASSERT_NE(s.container, nullptr);
  // Texts: four declared, indexes 0 and 2 held.
  const char* texts[4] = {nullptr, nullptr, nullptr, nullptr};
  ComBatchRecord records[5];
  // The zeroed fifth record ends the list, so batchRead sees four records; the same holds for the
  // spare records of the later arrays.
  std::memset(records, 0, sizeof records);
  for (int i = 0; i < 4; ++i) {
    records[i].key = "Output/Prn/Info/Ink/Name";
    records[i].valueType = kTicketText;
    records[i].out = &texts[i];
    records[i].index = i;
  }
  // The result counts the delivered records: of the four name indexes, only 0 and 2 are held.
  EXPECT_EQ(s.container->batchRead(s.container->handle, 5, 120, records), 2);
  EXPECT_NE(records[0].found, 0);
  EXPECT_EQ(records[1].found, 0);
  EXPECT_NE(records[2].found, 0);
  EXPECT_EQ(records[3].found, 0);
  ASSERT_NE(texts[0], nullptr);
  ASSERT_NE(texts[2], nullptr);
  EXPECT_STREQ(texts[0], "Cyan");
  EXPECT_STREQ(texts[2], "Yellow");
  // An unheld record leaves its output pointer untouched, still null.
  EXPECT_EQ(texts[1], nullptr);

  // Mixed types in one batch, with a wrong type and an index past the end.
  int32_t ints[3] = {0, 0, 0};
  double doubles[2] = {0, 0};
  ComBatchRecord mixed[7];
  std::memset(mixed, 0, sizeof mixed);
  mixed[0] = {"Output/Prn/Info/Ink/Value", kTicketInt, &ints[0], 0, 0, {0, 0, 0}};
  mixed[1] = {"Output/Prn/Info/Ink/Value", kTicketInt, &ints[1], 2, 0, {0, 0, 0}};
  mixed[2] = {"Output/Prn/Info/Resolution/X", kTicketDouble, &doubles[0], 1, 0, {0, 0, 0}};
  mixed[3] = {"Output/Prn/Info/Resolution/X", kTicketDouble, &doubles[1], 2, 0, {0, 0, 0}};
  mixed[4] = {"Output/Prn/Info/Ink/Name", kTicketInt, &ints[2], 0, 0, {0, 0, 0}};
  mixed[5] = {"Output/Prn/Info/Ink/Value", kTicketCount, &ints[2], 0, 0, {0, 0, 0}};
  // Three of the six records are delivered. Index 2 of Resolution/X is not held, an integer read
  // of a text key is refused, and the count type is not delivered through a batch.
  EXPECT_EQ(s.container->batchRead(s.container->handle, 5, 120, mixed), 3);
  EXPECT_EQ(ints[0], 1);
  EXPECT_EQ(ints[1], -3);
  EXPECT_DOUBLE_EQ(doubles[0], 720.5);
  EXPECT_EQ(mixed[3].found, 0);
  EXPECT_EQ(mixed[4].found, 0);
  EXPECT_EQ(mixed[5].found, 0);

  // More records than one frame carries: split, still every value.
  const int n = 1300;
  std::vector<ComBatchRecord> many(n + 1);
  std::memset(many.data(), 0, many.size() * sizeof(ComBatchRecord));
  std::vector<int32_t> values(n, 0);
  for (int i = 0; i < n; ++i) {
    many[i].key = "Output/Prn/Info/Ink/Value";
    many[i].valueType = kTicketInt;
    many[i].out = &values[i];
    many[i].index = i % 4;
  }
  // Indexes run 0 to 3, and index 3 is past the three values, so every fourth record fails: 1300 -
  // 325 = 975 delivered.
  EXPECT_EQ(s.container->batchRead(s.container->handle, 5, 120, many.data()), n - n / 4);
  // Record 1297 has index 1297 % 4 = 1, which gives 2; record 1298 has index 2, which gives -3;
  // record 1299 has index 3 and is not found.
  EXPECT_EQ(values[1297], 2);
  EXPECT_EQ(values[1298], -3);
  EXPECT_EQ(many[1299].found, 0);
}

TEST_P(ReadPathTest, EnumeratesObjectIds) {
  auto s = emutest::OpenSession(emu_.Port());
  ASSERT_NE(s.container, nullptr);
  EXPECT_EQ(s.ObjectIds(5), (std::vector<int32_t>{99, 120, 121}));
  EXPECT_EQ(s.ObjectIds(7), (std::vector<int32_t>{120}));
  EXPECT_EQ(s.ObjectIds(3), (std::vector<int32_t>{}));
  EXPECT_EQ(s.ObjectIds(50), (std::vector<int32_t>{}));
  // Types with no objects, as well as a negative type, give an empty list.
  EXPECT_EQ(s.ObjectIds(-1), (std::vector<int32_t>{}));
  // The callback may stop the enumeration.
  int calls = 0;
  auto once = [](void* user, int32_t, int32_t) -> int {
    ++*static_cast<int*>(user);
    return 0;
  };
  // The callback returns 0 on its first call, so the enumeration stops after one call and reports
  // 1.
  EXPECT_EQ(s.container->enumerate(s.container->handle, once, &calls, 5), 1);
  EXPECT_EQ(calls, 1);
}

TEST_F(SessionTest, EachObjectIsFetchedOnceWhole) {
  const uint64_t tripsBefore = emutest::RoundTrips();
  auto s = emutest::OpenSession(emu_.Port());
  ASSERT_NE(s.container, nullptr);
  // The login and, behind it in the same round trip, the server's own object.
  EXPECT_EQ(emutest::RoundTrips(), tripsBefore + 1);
  const long afterLogin = emu_.AnsweredRequests();
  // The emulator counts two answered requests after the login: the login itself and the server
  // object.
  ASSERT_EQ(afterLogin, 2);
  int32_t oem = 0;
  EXPECT_EQ(s.ReadInt(0, 0, "System/OEMID", oem) & 0xFF, 1);
  // The server object came with the login, so this read makes no new request.
  EXPECT_EQ(emu_.AnsweredRequests(), afterLogin);
  int32_t i = 0;
  std::string text;
  EXPECT_EQ(s.ReadText(5, 120, "Output/Prn/Info/Manufacturer/PrnName", text) & 0xFF, 1);
  EXPECT_EQ(s.Count(5, 120, "Output/Prn/Info/Ink/Value"), 3);
  EXPECT_TRUE(s.Has(5, 120, "Output/Prn/Info/Media"));
  EXPECT_EQ(s.ReadInt(5, 120, "Output/Prn/Info/Nothing", i) & 0xFF, 0);
  // Read, count, presence and a missing key in object 120 of type 5 together cost one request.
  EXPECT_EQ(emu_.AnsweredRequests(), afterLogin + 1);
  // The first touch of a type brought all of it with its ids: other objects, ids the server does
  // not hold and the enumeration need no more requests.
  EXPECT_EQ(s.ReadInt(5, 121, "Output/Prn/Info/Manufacturer/PrnID", i) & 0xFF, 1);
  EXPECT_EQ(s.ReadInt(5, 555, "Output/Prn/Info/Manufacturer/PrnID", i) & 0xFF, 0);
  EXPECT_EQ(s.ReadInt(5, 555, "Output/Prn/Info/Manufacturer/PrnName", i) & 0xFF, 0);
  const uint64_t tripsBeforeIds = emutest::RoundTrips();
  EXPECT_EQ(s.ObjectIds(5).size(), 3u);
  EXPECT_EQ(s.ObjectIds(5).size(), 3u);
  // Enumerating type 5 twice after its objects arrived costs no round trip, as the ids came with
  // the objects.
  EXPECT_EQ(emutest::RoundTrips(), tripsBeforeIds);
  EXPECT_EQ(emu_.AnsweredRequests(), afterLogin + 1);
  // A type enumerated first comes whole the same way, in one request.
  EXPECT_EQ(s.ObjectIds(7).size(), 1u);
  EXPECT_EQ(s.ReadInt(7, 120, "Output/Prn/Printer/Model", i) & 0xFF, s.Has(7, 120, "Output/Prn/Printer/Model"));
  // Enumerating type 7 first, then reading and checking presence in it, adds exactly one request.
  EXPECT_EQ(emu_.AnsweredRequests(), afterLogin + 2);
  EXPECT_EQ(ComGui().logout(s.handle), 0);
}

TEST(ComGuiObjects, LargeObjectsArriveInPagesAndOversizedKeysValueByValue) {
  // 3000 keys of 500 bytes need two frames; a list of 1500 texts of 1000 bytes fits none and is read
  // value by value.
  const std::string filler(500, 'x');
  const std::string wide(1000, 'w');
  std::string xml = "<emulator-description><object type=\"5\" id=\"1\">";
  for (int k = 0; k < 3000; ++k) {
    xml += "<value key=\"Key/" + std::to_string(k) + "\" type=\"text\">" + filler + std::to_string(k) + "</value>";
  }
  xml += "<list key=\"Wide\" type=\"text\">";
  for (int k = 0; k < 1500; ++k) xml += "<item>" + wide + std::to_string(k) + "</item>";
  xml += "</list></object></emulator-description>";
  EmulatorProcess emu;
  emu.SetDescriptionXml(xml);
  ASSERT_TRUE(emu.Start()) << emu.Error();
  auto s = emutest::OpenSession(emu.Port());
  ASSERT_NE(s.container, nullptr);
  std::string text;
  for (int k : {0, 1499, 2999}) {
    EXPECT_EQ(s.ReadText(5, 1, ("Key/" + std::to_string(k)).c_str(), text) & 0xFF, 1);
    EXPECT_EQ(text, filler + std::to_string(k));
  }
  // One request, its reply streamed over the frames its bytes need.
  const long requests = emu.AnsweredRequests() - 2;
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(s.Count(5, 1, "Wide"), 1500);
  EXPECT_TRUE(s.Has(5, 1, "Wide"));
  // Count and presence of the wide list are answered from what the fetch already brought, with no
  // further request.
  EXPECT_EQ(emu.AnsweredRequests(), requests + 2);
  // Index 1234 of the list is read on its own, since its values came without the rest of the
  // object.
  EXPECT_EQ(s.ReadText(5, 1, "Wide", text, 1234) & 0xFF, 1);
  EXPECT_EQ(text, wide + "1234");
  EXPECT_TRUE(s.Has(5, 1, "Wide", 1499));
  EXPECT_FALSE(s.Has(5, 1, "Wide", 1500));
  EXPECT_EQ(ComGui().logout(s.handle), 0);
}

TEST(ComGuiSlowServer, SlowAnswersAddUpToOneCallBudget) {
  // Each type's objects take 1.3 s: the first fits the budget, the second would pass it and is cut
  // off at the rest of it, and then the session counts as unresponsive.
  EmulatorProcess emu;
  emu.SetDescriptionXml(emutest::BasicDescription());
  emu.AddArguments({"--reply-delay", "objects=1300"});
  ASSERT_TRUE(emu.Start()) << emu.Error();
  auto s = emutest::OpenSession(emu.Port());
  ASSERT_NE(s.container, nullptr);
  int32_t v = 0;
  const int64_t start = emutest::NowMs();
  // The first type's objects arrive after 1.3 s, within the call budget.
  EXPECT_EQ(s.ReadInt(5, 120, "Output/Prn/Info/Manufacturer/PrnID", v) & 0xFF, 1);
  EXPECT_EQ(s.ReadInt(7, 120, "Output/Prn/Printer/Model", v) & 0xFF, 0);
  const int64_t waited = emutest::NowMs() - start;
  // The whole wait must come close to the call budget, from 100 ms below it to one second above,
  // so the two reads share one budget instead of each having its own.
  EXPECT_GE(waited, comgui::kCallBudgetMs - 100);
  EXPECT_LE(waited, comgui::kCallBudgetMs + 1000);
  // Within the back-off, what needs the server fails at once; what was fetched still answers.
  const int64_t later = emutest::NowMs();
  EXPECT_EQ(s.ReadInt(3, 1, "Output/Prn/Printer/Model", v) & 0xFF, 0);
  // Object 99 of type 5 arrived with the first fetch, so it still answers during the back-off.
  EXPECT_EQ(s.ReadInt(5, 99, "Output/Prn/Info/Manufacturer/PrnID", v) & 0xFF, 1);
  EXPECT_EQ(s.ReadInt(5, 120, "Output/Prn/Info/Manufacturer/PrnID", v) & 0xFF, 1);
  EXPECT_EQ(v, 120);
  // All three reads together stay under 200 ms, so the failing one never waits on the network.
  EXPECT_LE(emutest::NowMs() - later, 200);
  EXPECT_EQ(ComGui().logout(s.handle), 0);
}

TEST_F(SessionTest, SeveralClientsAtOnce) {
  std::vector<emutest::Session> sessions;
  // All six sessions are open at the same time before any of them reads.
  for (int i = 0; i < 6; ++i) sessions.push_back(emutest::OpenSession(emu_.Port()));
  for (const auto& s : sessions) {
    ASSERT_NE(s.container, nullptr);
    int32_t v = 0;
    EXPECT_EQ(s.ReadInt(7, 120, "Output/Prn/Printer/Model", v) & 0xFF, 1);
    EXPECT_EQ(v, 1600);
  }
  for (const auto& s : sessions) EXPECT_EQ(ComGui().logout(s.handle), 0);
}

TEST_F(SessionTest, SessionSurvivesTheServerDroppingAnIdleConnection) {
  EmulatorProcess shortIdle;
  shortIdle.SetDescriptionXml(emutest::BasicDescription());
  shortIdle.AddArguments({"--idle-timeout-ms", "200"});
  ASSERT_TRUE(shortIdle.Start()) << shortIdle.Error();
  auto s = emutest::OpenSession(shortIdle.Port());
  ASSERT_NE(s.container, nullptr);
  // The 600 ms sleep is three times the 200 ms idle timeout, so the server has dropped the
  // connection before this read.
  usleep(600 * 1000);
  int32_t v = 0;
  // The read must still succeed after the drop, and the log must confirm that the server did time
  // the connection out.
  EXPECT_EQ(s.ReadInt(0, 0, "System/OEMID", v) & 0xFF, 1);
  EXPECT_EQ(v, 21);
  EXPECT_NE(shortIdle.StderrText().find("timed out (silent peer)"), std::string::npos);
}

// Every entry returns within the call budget when the server has died or stopped answering.
TEST_F(SessionTest, DeadOrSilentServerNeverBlocksLong) {
  // Each call must return well within this limit, whether the server is stopped or killed.
  constexpr int64_t kLimitMs = 3000;
  auto s = emutest::OpenSession(emu_.Port());
  ASSERT_NE(s.container, nullptr);
  int32_t v = 0;
  ASSERT_EQ(s.ReadInt(0, 0, "System/OEMID", v) & 0xFF, 1);
  // A small local file gives the upload call something real to send.
  std::string dir = emu_.TempFolder();
  std::string local = dir + "/local.bin";
  FILE* f = fopen(local.c_str(), "wb");
  fputs("payload", f);
  fclose(f);

  // Runs each library entry once and times it on its own, naming the call and the server's state
  // on failure.
  auto everyCall = [&](const char* when) {
    struct Timed {
      const char* name;
      std::function<void()> call;
    };
    const Timed calls[] = {
        {"read", [&] { s.ReadInt(5, 120, "Output/Prn/Info/Manufacturer/PrnID", v); }},
        {"count", [&] { s.Count(5, 120, "Output/Prn/Info/Ink/Value"); }},
        {"presence", [&] { s.Has(5, 121, "Output/Prn/Info"); }},
        {"batch",
         [&] {
           double x = 0;
           ComBatchRecord r[2];
           std::memset(r, 0, sizeof r);
           r[0] = {"Output/Prn/Info/Resolution/X", kTicketDouble, &x, 0, 0, {0, 0, 0}};
           s.container->batchRead(s.container->handle, 5, 120, r);
         }},
        {"enumerate", [&] { s.ObjectIds(5); }},
        {"upload", [&] { ComGui().textPairA(s.handle, local.c_str(), "x.bin"); }},
        {"alive", [&] { ComGui().alive("127.0.0.1", emu_.Port()); }},
        {"login",
         [&] {
           auto record = emutest::MakeLoginRecord("127.0.0.1", emu_.Port(), "admin", "qorbe");
           emutest::Login(record);
         }},
    };
    for (const Timed& c : calls) {
      int64_t start = emutest::NowMs();
      c.call();
      EXPECT_LT(emutest::NowMs() - start, kLimitMs) << c.name << " " << when;
    }
  };

  emu_.Suspend();  // silent: connections stay open, nothing answers
  everyCall("with a stopped server");
  emu_.Resume();
  emu_.Kill();  // dead: connections reset, port closed
  // The same calls are timed again after the kill, this time against reset connections and a
  // closed port.
  everyCall("with a killed server");
  int64_t start = emutest::NowMs();
  // Logout must also return within the limit against a dead server.
  ComGui().logout(s.handle);
  EXPECT_LT(emutest::NowMs() - start, kLimitMs);
}

size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search resumes one character after each match, so overlapping occurrences are also
  // counted.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// After one call has timed out, the session's calls fail at once and reach for no connection during
// the back-off; a session with another server goes on as before.
TEST_F(SessionTest, TimedOutSessionFailsAtOnceWithoutTheNetwork) {
  EmulatorProcess other;
  other.SetDescriptionXml(emutest::BasicDescription());
  ASSERT_TRUE(other.Start()) << other.Error();
  // The variable is set only while the two sessions are opened and cleared before any read.
  setenv("TRELLIS_COMGUI_NO_CACHE", "1", 1);
  auto silent = emutest::OpenSession(emu_.Port());
  auto answering = emutest::OpenSession(other.Port());
  unsetenv("TRELLIS_COMGUI_NO_CACHE");
  ASSERT_NE(silent.container, nullptr);
  ASSERT_NE(answering.container, nullptr);
  const std::string local = emu_.TempFolder() + "/local.bin";
  FILE* f = fopen(local.c_str(), "wb");
  fputs("payload", f);
  fclose(f);
  int32_t v = 0;
  emu_.Suspend();
  // This first read waits out the budget against the stopped server and starts the session's
  // back-off.
  EXPECT_EQ(silent.ReadInt(0, 0, "System/OEMID", v) & 0xFF, 0);  // waits out its budget
  int32_t ids = 0;
  double x = 0;
  ComBatchRecord r[2];
  std::memset(r, 0, sizeof r);
  r[0] = {"Output/Prn/Info/Resolution/X", kTicketDouble, &x, 0, 0, {0, 0, 0}};
  EXPECT_EQ(silent.ReadInt(0, 0, "System/OEMID", v) & 0xFF, 0);
  // During the back-off, read, batch, enumerate and upload on this session all fail at once, the
  // last three with the timeout code.
  EXPECT_EQ(silent.container->batchRead(silent.container->handle, 5, 120, r), comgui::kErrTimeout);
  auto collect = [](void*, int32_t, int32_t) { return 1; };
  EXPECT_EQ(silent.container->enumerate(silent.container->handle, collect, &ids, 5), comgui::kErrTimeout);
  EXPECT_EQ(ComGui().textPairA(silent.handle, local.c_str(), "x.bin"), comgui::kErrTimeout);
  // The session with the other server is not affected by this session's back-off.
  EXPECT_EQ(answering.ReadInt(7, 120, "Output/Prn/Printer/Model", v) & 0xFF, 1);
  EXPECT_EQ(v, 1600);
  // Logout still returns 0 while the server is stopped.
  EXPECT_EQ(ComGui().logout(silent.handle), 0);
  emu_.Resume();
  // Once the server runs again, a new client is served; the old session never came back for a login.
  auto probe = emutest::OpenSession(emu_.Port());
  ASSERT_NE(probe.container, nullptr);
  EXPECT_EQ(probe.ReadInt(0, 0, "System/OEMID", v) & 0xFF, 1);
  const std::string log = emu_.StderrText();
  // Two logins are logged, the silent session and the probe. The answering session belongs to the
  // other server, and the silent session's logout and upload never reached this server.
  EXPECT_EQ(CountOf(log, "logged in from"), 2u) << log;
  EXPECT_EQ(CountOf(log, "logged out"), 0u) << log;
  EXPECT_EQ(CountOf(log, "x.bin"), 0u) << log;
  EXPECT_EQ(ComGui().logout(probe.handle), 0);
  EXPECT_EQ(ComGui().logout(answering.handle), 0);
}

TEST_F(SessionTest, SigtermStopsTheServerCleanly) {
  auto s = emutest::OpenSession(emu_.Port());
  ASSERT_NE(s.container, nullptr);
  // The exit must be normal, with status 0, and the log must say the server stopped.
  int status = emu_.Stop();
  ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << emu_.StderrText();
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(emu_.StderrText().find("stopped"), std::string::npos);
  int32_t v = 0;
  // Nothing of type 5 was fetched before the stop, so this read needs the server and fails.
  EXPECT_EQ(s.ReadInt(5, 121, "Output/Prn/Info/Manufacturer/PrnID", v) & 0xFF, 0);
}

}  // namespace

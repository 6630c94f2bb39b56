// ComGUIManager against the real ComGUI.Dll stand-in and the emulator process on loopback.

#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/arrstr.h>
#include <wx/string.h>

#include "CLogger.h"
#include "ComGUIManager.h"
#include "EmulatorProcess.h"
#include "session_fixture.h"

using namespace sessiontest;

namespace {

const char kDescription[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<emulator-description kind="corvo">
  <login user="admin" password="qorbe"/>
  <login user="guest" password="nobody" container="no"/>
  <object type="0" id="0">
    <value key="System/ServerName" type="text">Druckraum Süd</value>
    <value key="System/OEMID" type="int">21</value>
  </object>
  <object type="5" id="120">
    <group path="Output/Prn/Info">
      <value key="Manufacturer/PrnID" type="int">120</value>
      <list key="Color/LinMode" type="int">1 37</list>
      <list key="Ink/Name" type="text"><item>CMYK</item><item>CMYK Lc Lm</item></list>
      <list key="Resolution/X" type="double">720 1440.5</list>
      <list key="Partial/Text" type="text" count="4"><item index="1">one</item><item index="3">three</item></list>
      <list key="Partial/Int" type="int" count="3"><item index="0">7</item><item index="2">9</item></list>
      <list key="Nothing/Int" type="int" count="2"></list>
      <list key="Media/Spec/TypeID" type="int">10 12</list>
      <value key="Media/Spec/TypeID12/0" type="int">1</value>
      <list key="Names/Latin" type="text"><item>Glänzend</item></list>
    </group>
  </object>
  <object type="5" id="130">
    <value key="Output/Prn/Info/Manufacturer/PrnID" type="int">130</value>
  </object>
  <object type="7" id="120">
    <value key="Output/Prn/Printer/Model" type="int">1600</value>
  </object>
</emulator-description>
)";

wxString W(const char* text) { return wxString::FromUTF8(text); }
std::string U(const wxString& text) { return std::string(text.utf8_str()); }

std::string RecordText(const unsigned char* record, uint32_t offset) {
  return std::string(reinterpret_cast<const char*>(record + offset));
}

int32_t RecordInt(const unsigned char* record, uint32_t offset) {
  int32_t v;
  std::memcpy(&v, record + offset, 4);
  return v;
}

class SessionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::setlocale(LC_ALL, "C.UTF-8");
    logFile_ = new std::string(PrepareLogFolder());
  }
  static void TearDownTestSuite() {
    delete logFile_;
    logFile_ = nullptr;
  }

  void SetUp() override {
    emulator_.SetDescriptionXml(kDescription);
    ASSERT_TRUE(emulator_.Start()) << emulator_.Error();
    logger_.Init(3000, "Trellis", "Trellis");
    logStart_ = ReadFile(*logFile_).size();
  }

  std::unique_ptr<ComGUIManager> NewManager() {
    return std::make_unique<ComGUIManager>(&logger_, std::string(TRELLIS_BIN_DIR) + "/", false);
  }

  // Alive test, initialise and login on the slot, as the login flow does.
  void LogIn(ComGUIManager& m, int slot = 0) {
    ASSERT_EQ(m.IsAlive(W("127.0.0.1"), emulator_.Port(), slot), 0);
    ASSERT_EQ(m.Initialize(0, W("admin"), W("qorbe"), W("127.0.0.1"), emulator_.Port(), slot), 0);
    ASSERT_EQ(m.Login(0, W("admin"), W("qorbe"), W("127.0.0.1"), emulator_.Port(), slot, 0), 0);
    ASSERT_TRUE(m.IsLoggedIn());
  }

  // What this test added to the log file.
  std::string NewLog() const { return ReadFile(*logFile_).substr(logStart_); }

  static std::string* logFile_;
  TempFolder folder_;
  trellis::test::EmulatorProcess emulator_;
  CLogger logger_;
  size_t logStart_ = 0;
};

std::string* SessionTest::logFile_ = nullptr;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Sets an environment variable for a scope (null: unsets it) and removes it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() { unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
};

size_t Count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

}  // namespace

TEST_F(SessionTest, CallingOrderAndCodes) {
  auto m = NewManager();
  ASSERT_TRUE(m->IsLibraryLoaded());
  EXPECT_NE(hSTicketInstance, nullptr);
  const int port = emulator_.Port();
  const unsigned char* record = m->GetLoginRecord(0);
  EXPECT_EQ(RecordInt(record, kLoginOffsetSize), 1800);

  // Nothing reaches the library before a successful alive test.
  EXPECT_EQ(m->Initialize(0, W("admin"), W("qorbe"), W("127.0.0.1"), port, 0), -2005);
  EXPECT_EQ(RecordInt(record, kLoginOffsetRequest), 0);
  EXPECT_EQ(RecordInt(record, kLoginOffsetMagic), 0);
  EXPECT_EQ(m->Login(0, W("admin"), W("qorbe"), W("127.0.0.1"), port, 0, 0), -2005);
  EXPECT_EQ(m->Logout(0), -2005);

  // Alive test on a closed port; then an empty host with no host in the record.
  EXPECT_EQ(m->IsAlive(W("127.0.0.1"), ClosedPort(), 0), -2005);
  EXPECT_FALSE(m->IsSlotPrepared(0));
  EXPECT_EQ(m->IsAlive(wxString(), port, 0), -2005);

  ASSERT_EQ(m->IsAlive(W("127.0.0.1"), port, 0), 0);
  EXPECT_EQ(RecordText(record, kLoginOffsetAddress), "127.0.0.1");
  EXPECT_TRUE(m->IsSlotPrepared(0));
  EXPECT_FALSE(m->IsLoggedIn());

  ASSERT_EQ(m->Initialize(0, W("admin"), W("wrong"), W("127.0.0.1"), port, 0), 0);
  EXPECT_TRUE(m->IsInitialized());
  EXPECT_EQ(m->GetServerType(), 0);
  EXPECT_EQ(RecordText(record, kLoginOffsetUser), "admin");
  EXPECT_EQ(RecordText(record, kLoginOffsetPassword), "wrong");
  EXPECT_EQ(RecordText(record, kLoginOffsetHost), "127.0.0.1");
  EXPECT_EQ(RecordInt(record, kLoginOffsetPort), port);
  EXPECT_EQ(static_cast<uint32_t>(RecordInt(record, kLoginOffsetMagic)), 0x42645072u);
  EXPECT_EQ(std::memcmp(record + kLoginOffsetMagic, "rPdB", 4), 0);

  // The empty host of the alive test now comes from the record.
  EXPECT_EQ(m->IsAlive(wxString(), port, 0), 0);

  // A wrong password: the library's code is passed on and logged; empty texts keep the record's.
  const int refused = m->Login(0, wxString(), wxString(), wxString(), port, 0, 0);
  EXPECT_EQ(refused, -104);
  EXPECT_FALSE(m->IsLoggedIn());
  EXPECT_EQ(RecordText(record, kLoginOffsetUser), "admin");
  EXPECT_EQ(RecordText(record, kLoginOffsetPassword), "wrong");
  const std::string loginLine =
      "ComGUIManager::Login(): m_pComGUIInterface.ComLogin() returned error " + std::to_string(refused) + "\r\n\r\n";
  EXPECT_EQ(Count(NewLog(), loginLine), 1u) << NewLog();

  ASSERT_EQ(m->Login(0, wxString(), W("qorbe"), wxString(), port, 0, 3), 0);
  EXPECT_TRUE(m->IsLoggedIn());
  EXPECT_EQ(m->GetCurrentSlot(), 0);
  EXPECT_EQ(RecordText(record, kLoginOffsetPassword), "qorbe");
  EXPECT_EQ(RecordInt(record, kLoginOffsetOption), 3);
  EXPECT_NE(m->GetClientContainerFromServer(0), nullptr);
  EXPECT_EQ(m->GetTicketInt(5, 120, "Output/Prn/Info/Manufacturer/PrnID", -1), 120);

  // Logout twice: the library's code, then -2015. The slot stays prepared.
  EXPECT_EQ(m->Logout(0), 0);
  EXPECT_FALSE(m->IsLoggedIn());
  EXPECT_EQ(m->Logout(0), -2015);
  EXPECT_EQ(m->GetTicketInt(5, 120, "Output/Prn/Info/Manufacturer/PrnID", -1), -1);
  // The library has no container for a logged-out session; asking for one is logged.
  const size_t logged = NewLog().size();
  EXPECT_EQ(m->GetClientContainerFromServer(0), nullptr);
  EXPECT_EQ(Count(NewLog().substr(logged),
                  "ComGUIManager::GetClientContainerFromServer(): m_pComGUIInterface.GetClientContainer() "
                  "returned NULL\r\n\r\n"),
            1u);
  EXPECT_EQ(m->Initialize(0, W("admin"), W("qorbe"), W("127.0.0.1"), port, 0), 0);
  EXPECT_EQ(m->Login(0, W("admin"), W("qorbe"), W("127.0.0.1"), port, 0, 0), 0);
  EXPECT_TRUE(m->IsLoggedIn());

  // A failed alive test empties a logged-in slot.
  EXPECT_EQ(m->IsAlive(W("127.0.0.1"), ClosedPort(), 0), -2005);
  EXPECT_FALSE(m->IsLoggedIn());
  EXPECT_EQ(m->Logout(0), -2005);
  EXPECT_EQ(m->GetTicketInt(5, 120, "Output/Prn/Info/Manufacturer/PrnID", -1), -1);
}

TEST_F(SessionTest, SlotNumbers) {
  auto m = NewManager();
  const int port = emulator_.Port();
  // Slot 5 is out of range everywhere.
  EXPECT_EQ(m->IsAlive(W("127.0.0.1"), port, 5), -2005);
  EXPECT_EQ(m->Initialize(0, W("admin"), W("qorbe"), W("127.0.0.1"), port, 5), -2005);
  EXPECT_EQ(m->Login(0, W("admin"), W("qorbe"), W("127.0.0.1"), port, 5, 0), -2005);
  EXPECT_EQ(m->Logout(5), -2005);
  EXPECT_EQ(m->SelectSlot(5), -2005);
  EXPECT_EQ(m->GetClientContainerFromServer(5), nullptr);
  EXPECT_EQ(m->GetLoginRecord(5), nullptr);

  // Slot -3 is slot 0.
  ASSERT_EQ(m->IsAlive(W("127.0.0.1"), port, -3), 0);
  EXPECT_TRUE(m->IsSlotPrepared(0));
  ASSERT_EQ(m->Initialize(0, W("admin"), W("qorbe"), W("127.0.0.1"), port, -3), 0);
  ASSERT_EQ(m->Login(0, W("admin"), W("qorbe"), W("127.0.0.1"), port, -3, 0), 0);
  EXPECT_TRUE(m->IsLoggedIn());
  EXPECT_EQ(m->SelectSlot(-3), 0);

  // Slot 1: not prepared, prepared, logged in; Login makes it current.
  EXPECT_EQ(m->SelectSlot(1), -2005);
  const size_t logged = NewLog().size();
  EXPECT_EQ(m->GetClientContainerFromServer(1), nullptr);
  EXPECT_EQ(NewLog().size(), logged);
  ASSERT_EQ(m->IsAlive(W("127.0.0.1"), port, 1), 0);
  EXPECT_EQ(m->SelectSlot(1), -2015);
  EXPECT_EQ(m->GetCurrentSlot(), 0);
  ASSERT_EQ(m->Initialize(0, W("admin"), W("qorbe"), W("127.0.0.1"), port, 1), 0);
  ASSERT_EQ(m->Login(0, W("admin"), W("qorbe"), W("127.0.0.1"), port, 1, 0), 0);
  EXPECT_EQ(m->GetCurrentSlot(), 1);
  EXPECT_EQ(m->Logout(1), 0);
  EXPECT_FALSE(m->IsLoggedIn());
  EXPECT_EQ(m->SelectSlot(0), 0);
  EXPECT_TRUE(m->IsLoggedIn());
  EXPECT_EQ(m->Logout(-3), 0);
}

TEST_F(SessionTest, DefaultPortsByServerType) {
  auto m = NewManager();
  ASSERT_EQ(m->IsAlive(W("127.0.0.1"), emulator_.Port(), 0), 0);
  const unsigned char* record = m->GetLoginRecord(0);
  EXPECT_EQ(m->Initialize(1, W("u"), W("p"), W("127.0.0.1"), 0, 0), 0);
  EXPECT_EQ(RecordInt(record, kLoginOffsetPort), 50005);
  EXPECT_EQ(m->GetServerType(), 1);
  EXPECT_EQ(m->Initialize(0, W("u"), W("p"), W("127.0.0.1"), -1, 0), 0);
  EXPECT_EQ(RecordInt(record, kLoginOffsetPort), 50205);
  EXPECT_EQ(m->Initialize(7, W("u"), W("p"), W("127.0.0.1"), 0, 0), 0);
  EXPECT_EQ(RecordInt(record, kLoginOffsetPort), 50205);
}

// Texts reach the library whole or not at all: none is cut to its field, and a NUL or another control
// character is refused before anything is written into the record or the library is called.
TEST_F(SessionTest, LoginTextsThatDoNotFitAreRefusedNotCut) {
  auto m = NewManager();
  ASSERT_EQ(m->IsAlive(W("127.0.0.1"), emulator_.Port(), 0), 0);
  const unsigned char* record = m->GetLoginRecord(0);
  const std::string exact = std::string(125, 'v') + "\xC3\xA4";  // 127 bytes, the field's room
  struct Case {
    const char* name;
    std::string user, password, host;
    int code;
  } cases[] = {
      {"user of 127 bytes", exact, "p", "127.0.0.1", 0},
      {"password with a tab", "admin", "q\tx", "127.0.0.1", 0},
      {"user of 128 bytes, a character across the end", std::string(126, 'u') + "\xC3\xA4", "p", "127.0.0.1", -2016},
      {"password of 128 bytes", "admin", std::string(128, 'p'), "127.0.0.1", -2016},
      {"host of 128 bytes", "admin", "p", std::string(128, 'h'), -2016},
      {"NUL in the user", std::string("ad\0min", 6), "p", "127.0.0.1", -2017},
      {"NUL in the password", "admin", std::string("qo\0rbe", 6), "127.0.0.1", -2017},
      {"line feed in the user", "ad\nmin", "p", "127.0.0.1", -2017},
      {"escape in the host", "admin", "p", "127.0.0.1\x1b[2J", -2017},
      {"C1 control in the user", "ad\xC2\x85min", "p", "127.0.0.1", -2017},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const wxString user = wxString::FromUTF8(c.user.data(), c.user.size());
    const wxString password = wxString::FromUTF8(c.password.data(), c.password.size());
    const wxString host = wxString::FromUTF8(c.host.data(), c.host.size());
    const std::string before(reinterpret_cast<const char*>(record), kLoginRecordSize);
    EXPECT_EQ(m->Initialize(0, user, password, host, emulator_.Port(), 0), c.code);
    if (c.code == 0) {
      EXPECT_EQ(RecordText(record, kLoginOffsetUser), c.user);
      EXPECT_EQ(RecordText(record, kLoginOffsetPassword), c.password);
      continue;
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record), kLoginRecordSize), before);
    EXPECT_EQ(m->Login(0, user, password, host, emulator_.Port(), 0, 0), c.code);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record), kLoginRecordSize), before);
    EXPECT_FALSE(m->IsLoggedIn());
  }
  // The alive test's host has 255 bytes of room.
  EXPECT_EQ(m->IsAlive(W(std::string(256, 'h').c_str()), emulator_.Port(), 0), -2016);
  EXPECT_EQ(m->IsAlive(wxString::FromUTF8("127.0.0.1\0.evil", 15), emulator_.Port(), 0), -2017);
  EXPECT_FALSE(m->IsSlotPrepared(0));
  EXPECT_EQ(m->IsAlive(W(std::string(255, 'h').c_str()), emulator_.Port(), 0), -2005);
}

// The counter is process-wide, so the check runs in a fresh process of this test binary, with its own
// emulator that is gone before the process ends.
TEST(SessionRequestNumbers, TwoInitializeCallsOfOneRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool ok = false;
        {
          trellis::test::EmulatorProcess emulator;
          emulator.SetDescriptionXml(kDescription);
          if (emulator.Start()) {
            ComGUIManager m(nullptr, std::string(TRELLIS_BIN_DIR) + "/", false);
            const unsigned char* record = m.GetLoginRecord(0);
            const int port = emulator.Port();
            ok = m.IsAlive(W("127.0.0.1"), port, 0) == 0;
            ok = ok && m.Initialize(0, W("admin"), W("qorbe"), W("127.0.0.1"), port, 0) == 0;
            ok = ok && RecordInt(record, kLoginOffsetRequest) == 50206;
            ok = ok && m.Initialize(0, W("admin"), W("qorbe"), W("127.0.0.1"), port, 0) == 0;
            ok = ok && RecordInt(record, kLoginOffsetRequest) == 50207;
          }
        }
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(SessionTest, LibraryMissingOrWithoutEntry) {
  TempFolder empty;
  TempFolder wrong;
  // A real shared library under the expected name, but without "ComGetInterface".
  std::system(("cp /lib/x86_64-linux-gnu/libm.so.6 '" + wrong.File("ComGUI.Dll") + "'").c_str());
  const std::string line = "ComGUIManager::ComGUIManager(): m_pComGUILibrary->IsLoaded() returned false\r\n\r\n";
  for (const std::string& folder : {empty.Path() + "/", wrong.Path() + "/"}) {
    SCOPED_TRACE(folder);
    const size_t before = ReadFile(*logFile_).size();
    {
      ComGUIManager m(&logger_, folder, false);
      EXPECT_FALSE(m.IsLibraryLoaded());
      EXPECT_NE(m.GetLibraryError().find(folder + "ComGUI.Dll: "), std::string::npos) << m.GetLibraryError();
      EXPECT_EQ(hSTicketInstance, nullptr);
      EXPECT_EQ(Count(ReadFile(*logFile_).substr(before), line), 1u);
      // Every operation fails with the manager's codes; nothing of the empty table is called.
      EXPECT_EQ(m.IsAlive(W("127.0.0.1"), emulator_.Port(), 0), -2005);
      EXPECT_EQ(m.Initialize(0, W("admin"), W("qorbe"), W("127.0.0.1"), emulator_.Port(), 0), -2005);
      EXPECT_EQ(m.Login(0, W("admin"), W("qorbe"), W("127.0.0.1"), emulator_.Port(), 0, 0), -2005);
      EXPECT_EQ(m.Logout(0), -2005);
      EXPECT_EQ(m.GetClientContainerFromServer(0), nullptr);
      EXPECT_EQ(m.SendTextPair(W("/tmp/a"), W("b"), false), -2005);
      EXPECT_FALSE(m.IsLoggedIn());
      EXPECT_EQ(m.GetTicketInt(0, 0, "System/OEMID", 4), 4);
      std::vector<int> ids{1};
      EXPECT_EQ(m.GetTicketObjectIds(5, ids), -2015);
      EXPECT_EQ(ids, std::vector<int>{1});
    }
  }
  // The manager with the library sets the ticket-service copy, and its destruction clears it.
  {
    auto m = NewManager();
    EXPECT_NE(hSTicketInstance, nullptr);
    EXPECT_EQ(m->GetLibraryError(), "");
  }
  EXPECT_EQ(hSTicketInstance, nullptr);
}

TEST_F(SessionTest, SendTextPair) {
  auto m = NewManager();
  EXPECT_EQ(m->SendTextPair(W("/tmp/x"), W("y"), false), -2005);
  ASSERT_EQ(m->IsAlive(W("127.0.0.1"), emulator_.Port(), 0), 0);
  EXPECT_EQ(m->SendTextPair(W("/tmp/x"), W("y"), false), -2015);
  LogIn(*m);
  const std::string local = folder_.File("Profil Süd.icc");
  WriteFile(local, std::string(70000, 'p'));
  EXPECT_EQ(m->SendTextPair(W(local.c_str()), W((emulator_.Root() + "/Profil Süd.icc").c_str()), false), 0);
  EXPECT_EQ(ReadFile(emulator_.Root() + "/Profil Süd.icc"), std::string(70000, 'p'));
  // Refusals of the library pass through unchanged.
  EXPECT_EQ(m->SendTextPair(W(local.c_str()), W("/etc/trellis-outside.icc"), false), -107);
  EXPECT_EQ(m->SendTextPair(W(folder_.File("missing.icc").c_str()), W("x.icc"), true), -108);

  // Paths are sent whole or refused: 1023 bytes fit the field, 1024 do not, and a character is never
  // split at its end; NUL or another control character in either path is refused. Nothing arrives.
  std::string fits;
  for (char c : {'a', 'b', 'c', 'd'}) fits += std::string(250, c) + "/";
  fits += std::string(1023 - fits.size() - 4, 'x') + ".icc";
  ASSERT_EQ(fits.size(), 1023u);
  EXPECT_EQ(m->SendTextPair(W(local.c_str()), W(fits.c_str()), false), 0);
  EXPECT_EQ(ReadFile(emulator_.Root() + "/" + fits), std::string(70000, 'p'));
  const auto held = trellis::test::FilesBelow(emulator_.Root());
  struct Refused {
    const char* name;
    std::string local, remote;
    int code;
  } refused[] = {
      {"server path of 1024 bytes", local, fits + "c", -2016},
      {"a two-byte character across the end", local, std::string(1022, 'e') + "\xC3\xA4", -2016},
      {"local path of 1024 bytes", "/" + std::string(1023, 'l'), "y.icc", -2016},
      {"NUL in the server path", local, std::string("link.orv\0.icc", 13), -2017},
      {"line feed in the server path", local, "a\n.icc", -2017},
      {"escape in the local path", folder_.File("a\x1b[0m.icc"), "b.icc", -2017},
      {"NUL in the local path", local + std::string("\0x", 2), "c.icc", -2017},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(m->SendTextPair(wxString::FromUTF8(r.local.data(), r.local.size()),
                              wxString::FromUTF8(r.remote.data(), r.remote.size()), false),
              r.code);
  }
  EXPECT_EQ(trellis::test::FilesBelow(emulator_.Root()), held);
}

TEST_F(SessionTest, TicketReadsOfEveryType) {
  auto m = NewManager();
  const std::string info = "Output/Prn/Info/";

  // Without a session every read gives its failure value and leaves outputs alone.
  EXPECT_EQ(m->GetTicketInt(0, 0, "System/OEMID", -7), -7);
  EXPECT_EQ(m->GetTicketString(0, 0, "System/ServerName", W("none")), W("none"));
  EXPECT_EQ(m->GetTicketValueCount(5, 120, info + "Ink/Name"), 0);
  EXPECT_FALSE(m->HasTicketKey(5, 120, info + "Ink/Name", -1));
  std::vector<int> ints{42};
  std::vector<double> doubles{0.5};
  wxArrayString texts;
  texts.Add(W("keep"));
  EXPECT_FALSE(m->GetTicketIntArray(5, 120, info + "Color/LinMode", ints));
  EXPECT_FALSE(m->GetTicketDoubleArray(5, 120, info + "Resolution/X", doubles));
  EXPECT_FALSE(m->GetTicketStringArray(5, 120, info + "Ink/Name", texts));
  EXPECT_EQ(m->GetTicketObjectIds(5, ints), -2015);
  EXPECT_EQ(ints, std::vector<int>{42});
  EXPECT_EQ(doubles, std::vector<double>{0.5});
  ASSERT_EQ(texts.size(), 1u);

  LogIn(*m);
  EXPECT_EQ(m->GetTicketInt(0, 0, "System/OEMID", -7), 21);
  EXPECT_EQ(m->GetTicketInt(0, 0, "System/Missing", -7), -7);
  EXPECT_EQ(m->GetTicketInt(0, 0, "System/ServerName", -7), -7);  // a text is no integer
  EXPECT_EQ(U(m->GetTicketString(0, 0, "System/ServerName", W("none"))), "Druckraum S\xC3\xBC" "d");
  EXPECT_EQ(m->GetTicketString(0, 0, "System/Missing", W("none")), W("none"));
  EXPECT_EQ(m->GetTicketValueCount(5, 120, info + "Ink/Name"), 2);
  EXPECT_EQ(m->GetTicketValueCount(5, 120, info + "Partial/Text"), 4);
  EXPECT_EQ(m->GetTicketValueCount(5, 120, info + "Missing"), 0);
  EXPECT_TRUE(m->HasTicketKey(5, 120, info + "Media/Spec/TypeID12/0", -1));
  EXPECT_FALSE(m->HasTicketKey(5, 120, info + "Media/Spec/TypeID12/1", -1));
  EXPECT_TRUE(m->HasTicketKey(5, 120, info + "Ink/Name", 1));
  EXPECT_FALSE(m->HasTicketKey(5, 120, info + "Ink/Name", 2));

  EXPECT_TRUE(m->GetTicketIntArray(5, 120, info + "Color/LinMode", ints));
  EXPECT_EQ(ints, (std::vector<int>{1, 37}));
  // Partial delivery: only the delivered values, in index order.
  EXPECT_TRUE(m->GetTicketIntArray(5, 120, info + "Partial/Int", ints));
  EXPECT_EQ(ints, (std::vector<int>{7, 9}));
  EXPECT_TRUE(m->GetTicketStringArray(5, 120, info + "Partial/Text", texts));
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], W("one"));
  EXPECT_EQ(texts[1], W("three"));
  // A count with no value behind it empties the output and reports false.
  EXPECT_FALSE(m->GetTicketIntArray(5, 120, info + "Nothing/Int", ints));
  EXPECT_TRUE(ints.empty());
  // A missing key leaves the output as it was.
  ints = {5};
  EXPECT_FALSE(m->GetTicketIntArray(5, 120, info + "Missing", ints));
  EXPECT_EQ(ints, std::vector<int>{5});

  EXPECT_TRUE(m->GetTicketStringArray(5, 120, info + "Ink/Name", texts));
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1], W("CMYK Lc Lm"));
  EXPECT_TRUE(m->GetTicketStringArray(5, 120, info + "Names/Latin", texts));
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(U(texts[0]), "Gl\xC3\xA4nzend");

  // Doubles are appended: two reads into one array hold both results.
  doubles.clear();
  EXPECT_TRUE(m->GetTicketDoubleArray(5, 120, info + "Resolution/X", doubles));
  EXPECT_TRUE(m->GetTicketDoubleArray(5, 120, info + "Resolution/X", doubles));
  EXPECT_EQ(doubles, (std::vector<double>{720, 1440.5, 720, 1440.5}));
  // Integers read as doubles arrive converted.
  EXPECT_TRUE(m->GetTicketDoubleArray(5, 120, info + "Media/Spec/TypeID", doubles));
  EXPECT_EQ(doubles.size(), 6u);

  ints = {99};
  EXPECT_EQ(m->GetTicketObjectIds(5, ints), 0);
  EXPECT_EQ(ints, (std::vector<int>{120, 130}));
  EXPECT_EQ(m->GetTicketObjectIds(7, ints), 0);
  EXPECT_EQ(ints, std::vector<int>{120});
  ints = {99};
  EXPECT_EQ(m->GetTicketObjectIds(50, ints), 0);
  EXPECT_TRUE(ints.empty());
  ints = {99};
  EXPECT_EQ(m->GetTicketObjectIds(-1, ints), 0);
  EXPECT_TRUE(ints.empty());
  EXPECT_EQ(m->GetTicketObjectIds(3, ints), 0);
  EXPECT_TRUE(ints.empty());
}

TEST_F(SessionTest, ServerKilledMidSession) {
  // Without the library's cache every read below goes to the (dead) server.
  setenv("TRELLIS_COMGUI_NO_CACHE", "1", 1);
  auto m = NewManager();
  LogIn(*m);
  unsetenv("TRELLIS_COMGUI_NO_CACHE");
  const std::string info = "Output/Prn/Info/";
  ASSERT_EQ(m->GetTicketInt(0, 0, "System/OEMID", -7), 21);

  // Port() reads 0 once the process is gone, and port 0 would mean the default port.
  const int port = emulator_.Port();
  emulator_.Kill();
  EXPECT_EQ(m->GetTicketInt(0, 0, "System/OEMID", -7), -7);
  EXPECT_EQ(m->GetTicketString(0, 0, "System/ServerName", W("none")), W("none"));
  EXPECT_EQ(m->GetTicketValueCount(5, 120, info + "Ink/Name"), 0);
  EXPECT_FALSE(m->HasTicketKey(5, 120, info + "Ink/Name", 0));
  std::vector<int> ints{1};
  std::vector<double> doubles{2.0};
  wxArrayString texts;
  EXPECT_FALSE(m->GetTicketIntArray(5, 120, info + "Color/LinMode", ints));
  EXPECT_FALSE(m->GetTicketDoubleArray(5, 120, info + "Resolution/X", doubles));
  EXPECT_FALSE(m->GetTicketStringArray(5, 120, info + "Ink/Name", texts));
  EXPECT_EQ(ints, std::vector<int>{1});
  EXPECT_EQ(doubles, std::vector<double>{2.0});
  EXPECT_TRUE(texts.empty());
  EXPECT_EQ(m->GetTicketObjectIds(5, ints), 0);
  EXPECT_TRUE(ints.empty());
  const std::string local = folder_.File("a.icc");
  WriteFile(local, "icc");
  EXPECT_NE(m->SendTextPair(W(local.c_str()), W("a.icc"), false), 0);
  // The session is still recorded as logged in; its logout reports the library's failure.
  EXPECT_TRUE(m->IsLoggedIn());
  m->Logout(0);
  EXPECT_EQ(m->Logout(0), -2015);
  EXPECT_EQ(m->IsAlive(W("127.0.0.1"), port, 0), -2005);
}

// Single texts that the locale's code page cannot read are taken as ISO 8859-1; array items keep their
// bytes and are read as UTF-8.
TEST_F(SessionTest, TextConversionOutsideTheCodePage) {
  auto m = NewManager();
  LogIn(*m);
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  const wxString single = m->GetTicketString(0, 0, "System/ServerName", W("none"));
  wxArrayString items;
  const bool found = m->GetTicketStringArray(5, 120, "Output/Prn/Info/Names/Latin", items);
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(single, wxString(L"Druckraum S\u00C3\u00BCd"));
  EXPECT_TRUE(found);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0], wxString(L"Gl\u00E4nzend"));
}

// A login that the library accepts but serves no ticket container: Login succeeds, logs why, and the
// slot stays not logged in; a logged-in current slot is left as it was.
TEST_F(SessionTest, LoginWithoutClientContainer) {
  auto m = NewManager();
  const int port = emulator_.Port();
  const std::string line = "ComGUIManager::Login(): GetClientContainerFromServer() returned NULL\r\n\r\n";
  LogIn(*m, 0);

  ASSERT_EQ(m->IsAlive(W("127.0.0.1"), port, 1), 0);
  ASSERT_EQ(m->Initialize(0, W("guest"), W("nobody"), W("127.0.0.1"), port, 1), 0);
  EXPECT_EQ(m->Login(0, W("guest"), W("nobody"), W("127.0.0.1"), port, 1, 0), 0);
  EXPECT_NE(RecordInt(m->GetLoginRecord(1), kLoginOffsetSession), 0);
  EXPECT_EQ(Count(NewLog(), line), 1u) << NewLog();
  EXPECT_EQ(m->GetCurrentSlot(), 0);
  EXPECT_TRUE(m->IsLoggedIn());
  EXPECT_EQ(m->SelectSlot(1), -2015);
  EXPECT_EQ(m->Logout(1), -2015);
  EXPECT_EQ(m->GetTicketInt(0, 0, "System/OEMID", -7), 21);

  // The same on the only slot: nothing can be read or sent.
  ASSERT_EQ(m->Logout(0), 0);
  ASSERT_EQ(m->Initialize(0, W("guest"), W("nobody"), W("127.0.0.1"), port, 0), 0);
  EXPECT_EQ(m->Login(0, W("guest"), W("nobody"), W("127.0.0.1"), port, 0, 0), 0);
  EXPECT_EQ(Count(NewLog(), line), 2u) << NewLog();
  EXPECT_FALSE(m->IsLoggedIn());
  EXPECT_EQ(m->GetTicketInt(0, 0, "System/OEMID", -7), -7);
  std::vector<int> ids{1};
  EXPECT_EQ(m->GetTicketObjectIds(5, ids), -2015);
  EXPECT_EQ(ids, std::vector<int>{1});
  const std::string local = folder_.File("a.icc");
  WriteFile(local, "icc");
  EXPECT_EQ(m->SendTextPair(W(local.c_str()), W("a.icc"), false), -2015);
  EXPECT_EQ(m->Logout(0), -2015);
}

// A library whose table has no ticket service: the constructor says so, and the copy stays 0.
TEST_F(SessionTest, LibraryWithoutTicketService) {
  const std::string line = "ComGUIManager::ComGUIManager(): m_pComGUIInterface.pSTicketInstance is NULL\r\n\r\n";
  struct Case {
    const char* value;  // of TRELLIS_COMGUI_NO_TICKET_SERVICE; null: not set
    bool withheld;
  } cases[] = {{"1", true}, {"0", false}, {nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    const size_t before = ReadFile(*logFile_).size();
    {
      ScopedEnv hook("TRELLIS_COMGUI_NO_TICKET_SERVICE", c.value);
      auto m = NewManager();
      EXPECT_TRUE(m->IsLibraryLoaded());
      EXPECT_EQ(hSTicketInstance == nullptr, c.withheld);
    }
    EXPECT_EQ(hSTicketInstance, nullptr);
    EXPECT_EQ(Count(ReadFile(*logFile_).substr(before), line), c.withheld ? 1u : 0u);
  }
}

// A server that accepts connections but stopped answering costs one call budget, not one per read:
// a pick's worth of reads ends soon with every default, and reads work again once the server answers
// and the library's back-off is over. The bound is a hang check; without the back-off this run would
// take 300 call budgets.
TEST_F(SessionTest, SilentServerDoesNotHoldReadsForLong) {
  constexpr int64_t kHangBoundMs = 10000;
  auto m = [this] {
    ScopedEnv noCache("TRELLIS_COMGUI_NO_CACHE", "1");  // every read below reaches for the server
    auto manager = NewManager();
    LogIn(*manager);
    return manager;
  }();
  ASSERT_TRUE(m->IsLoggedIn());
  const std::string info = "Output/Prn/Info/";
  ASSERT_EQ(m->GetTicketInt(5, 120, info + "Manufacturer/PrnID", -1), 120);

  const std::vector<std::function<bool()>> readsGivingTheirDefault = {
      [&] { return m->GetTicketInt(5, 120, info + "Manufacturer/PrnID", -1) == -1; },
      [&] { return m->GetTicketString(0, 0, "System/ServerName", W("none")) == W("none"); },
      [&] { return m->GetTicketValueCount(5, 120, info + "Ink/Name") == 0; },
      [&] { return !m->HasTicketKey(5, 120, info + "Media/Spec/TypeID12/0", -1); },
      [&] {
        std::vector<int> ints{4};
        return !m->GetTicketIntArray(5, 120, info + "Color/LinMode", ints) && ints == std::vector<int>{4};
      },
      [&] {
        std::vector<double> doubles;
        return !m->GetTicketDoubleArray(5, 120, info + "Resolution/X", doubles) && doubles.empty();
      },
      [&] {
        wxArrayString texts;
        return !m->GetTicketStringArray(5, 120, info + "Ink/Name", texts) && texts.empty();
      },
      [&] {
        std::vector<int> ids{4};
        return m->GetTicketObjectIds(5, ids) == 0 && ids.empty();
      },
  };
  emulator_.Suspend();
  int reads = 0;
  int defaults = 0;
  const int64_t start = NowMs();
  // The time check only ends a run that hangs; it does not measure.
  for (; reads < 300 && NowMs() - start < kHangBoundMs; ++reads)
    if (readsGivingTheirDefault[reads % readsGivingTheirDefault.size()]()) ++defaults;
  const int64_t elapsed = NowMs() - start;
  EXPECT_EQ(reads, 300) << "after " << elapsed << " ms";
  EXPECT_EQ(defaults, reads);
  EXPECT_LT(elapsed, kHangBoundMs);
  EXPECT_TRUE(m->IsLoggedIn());

  emulator_.Resume();
  // Reads keep failing at once until the back-off is over, then one of them logs in again.
  bool answered = false;
  for (const int64_t resumed = NowMs(); !answered && NowMs() - resumed < 30000;) {
    answered = m->GetTicketInt(5, 120, info + "Manufacturer/PrnID", -1) == 120;
    if (!answered) usleep(100 * 1000);
  }
  EXPECT_TRUE(answered);
  EXPECT_EQ(U(m->GetTicketString(0, 0, "System/ServerName", W("none"))), "Druckraum S\xC3\xBC" "d");
  std::vector<int> ints;
  EXPECT_TRUE(m->GetTicketIntArray(5, 120, info + "Color/LinMode", ints));
  EXPECT_EQ(ints, (std::vector<int>{1, 37}));
  // One login at the start and one after the back-off: no connection was tried while it lasted.
  EXPECT_EQ(Count(emulator_.StderrText(), "logged in from"), 2u) << emulator_.StderrText();
}

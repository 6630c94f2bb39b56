/*
 * Tests ConnectionsFile, which stores the last chosen server, the login and the previous servers
 * in "Trellis Connections.xml" inside a preferences folder. They also test the identity helpers,
 * which turn the first byte of an identity file into a server kind, a port and whether the login
 * dialog appears. Each test gets a fresh temporary folder and reads the results back from disk
 * with TicketDocument or KovXmlDocument rather than through ConnectionsFile. The cases cover
 * defaults for missing or broken files, owner-only modes, the order of written elements, the
 * position-aligned Previous lists and a forked two-user case that needs root.
 */
#include "ConnectionsFile.h"
#include "Identity.h"
#include "KovXmlDocument.h"
#include "KovXmlNode.h"
#include "TempFolder.h"
#include "TicketDocument.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/init.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using trellis::test::TempFolder;

namespace {

// Converts to UTF-8 std::string so gtest can compare the value and print it on failure.
std::string Utf8(const wxString& s) { return std::string(s.utf8_str()); }

class ConnectionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The trailing slash matters because FilePath appends the file name directly, with no
    // separator.
    folder_ = wxString::FromUTF8(temp_.File("KOV/Preferences/"));
    // wxPATH_MKDIR_FULL also creates the intermediate KOV folder, so every test starts with an
    // existing, empty preferences folder.
    ASSERT_TRUE(wxFileName::Mkdir(folder_, 0777, wxPATH_MKDIR_FULL));
  }
  std::string FilePath() const { return Utf8(folder_) + "Trellis Connections.xml"; }
  // The temporary stream is destroyed at the end of the statement, so the text is flushed and
  // closed before the code under test reads it.
  void WriteFile(const std::string& text) { std::ofstream(FilePath()) << text; }
  std::string ReadFile() const {
    std::ifstream in(FilePath());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Keeps only the permission and special bits, so results compare directly with 0600. A missing
  // file yields 0, which fails such a comparison instead of crashing.
  unsigned FileMode() const {
    struct stat st;
    if (::stat(FilePath().c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
  }
  std::string Get(const char* key, const char* def = "<none>") {
    TicketDocument doc;
    // Reloads on every call, so each check sees what is on disk and not any in-memory state.
    doc.Load(wxString::FromUTF8(FilePath()));
    wxString out;
    doc.GetString(wxString::FromUTF8(key), out, wxString::FromUTF8(def));
    return Utf8(out);
  }
  std::vector<std::string> List(const char* key) {
    TicketDocument doc;
    doc.Load(wxString::FromUTF8(FilePath()));
    wxArrayString out;
    // Collects every element named by the key's last segment, in file order. The list is empty
    // when there are none.
    doc.GetArray(wxString::FromUTF8(key), out, wxArrayString());
    std::vector<std::string> result;
    for (const wxString& s : out) result.push_back(Utf8(s));
    return result;
  }
  // Element names directly below the element at `path` (root children when empty), in file order.
  std::vector<std::string> ChildNames(const wxString& path) {
    KovXmlDocument doc;
    std::vector<std::string> names;
    // An unparsable or missing file gives an empty list rather than a failure.
    if (!doc.Load(wxString::FromUTF8(FilePath()))) return names;
    KovXmlNode* node = doc.GetRoot();
    for (const wxString& part : wxSplit(path, '/')) {
      // Once a segment is not found, the node stays null for the remaining segments.
      node = node ? node->FindElement(part, false) : nullptr;
    }
    if (!node) return names;
    for (KovXmlNode* c = node->GetChildren(); c; c = c->GetNext()) {
      // Only element nodes count, so text and whitespace between elements never appear.
      if (c->GetType() == KovXmlNode::Element) names.push_back(Utf8(c->GetName()));
    }
    return names;
  }
  // Mirrors the connect dialog: it loads whatever is on disk, then records one choice. The default
  // login equals the one LoadLoginSettings falls back to on an empty ticket.
  bool Record(const char* ip, const char* host, const char* type, const char* user = "admin",
              const char* pass = "qorbe") {
    ConnectionsFile file(folder_);
    TicketDocument doc;
    // The load result is ignored on purpose: a missing or broken file leaves the document empty,
    // and Record still writes a complete file.
    file.Load(doc);
    ConnectionChoice choice{wxString::FromUTF8(ip), wxString::FromUTF8(host),
                            wxString::FromUTF8(type), wxString::FromUTF8(user),
                            wxString::FromUTF8(pass)};
    return file.Record(doc, choice);
  }

  TempFolder temp_{"connections"};
  wxString folder_;
};

TEST_F(ConnectionsTest, SaveServerTypeWritesTheKindOfTheIdentity) {
  struct Case {
    int identity;
    const char* type;
  } cases[] = {{0, "Corvo Harbour"}, {1, "KOV VQ"}, {2, "Corvo Harbour"}, {3, "KOV VQ"}};
  ConnectionsFile file(folder_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identity);
    EXPECT_EQ(file.SaveServerType(c.identity), 0);
    EXPECT_EQ(Get("PrnData/Type"), c.type);
  }
  // Identity 3 overrides whatever the last run chose.
  ASSERT_TRUE(Record("10.0.0.5", "rip1", "Corvo Harbour"));
  // SaveServerType replaces only the Type key. The address written by Record survives, as the next
  // check shows.
  EXPECT_EQ(file.SaveServerType(3), 0);
  EXPECT_EQ(Get("PrnData/Type"), "KOV VQ");
  EXPECT_EQ(Get("PrnData/CrtConectionIP"), "10.0.0.5");

  // An empty folder string is refused with an error code. A folder that does not exist is handled
  // differently, as the next test shows.
  EXPECT_EQ(ConnectionsFile(wxString()).SaveServerType(2), ConnectionsFile::kErrorNoFolder);
}

TEST_F(ConnectionsTest, SaveIntoMissingFolderFailsSilently) {
  ConnectionsFile file(wxString::FromUTF8(temp_.File("absent/")));
  // Returns 0 and writes nothing, because SaveServerType does not create the folder. Record does
  // create it.
  EXPECT_EQ(file.SaveServerType(2), 0);
  EXPECT_FALSE(wxFileName::FileExists(file.GetPath()));
}

TEST_F(ConnectionsTest, FileHoldingThePasswordIsOwnerOnlyAndReplacedWhole) {
  // With umask 022 a plain create would give 0644, so reading back 0600 proves the mode is set
  // explicitly.
  umask(022);
  ASSERT_TRUE(Record("10.0.0.5", "rip1", "KOV VQ", "op", "secret"));
  EXPECT_EQ(FileMode(), 0600u);
  EXPECT_EQ(Get("Login/pass"), "secret");  // plain text, read back as stored

  // A file left readable by others is narrowed by the next write.
  ASSERT_EQ(::chmod(FilePath().c_str(), 0644), 0);
  // A write through SaveServerType narrows the mode too, not only Record.
  EXPECT_EQ(ConnectionsFile(folder_).SaveServerType(0), 0);
  EXPECT_EQ(FileMode(), 0600u);

  // Nothing but the file itself is left in the folder (no temporary copies).
  wxArrayString files;
  // wxDIR_HIDDEN makes a dot-prefixed temporary copy left behind by the replace count as a second
  // file.
  wxDir::GetAllFiles(folder_, &files, wxString(), wxDIR_FILES | wxDIR_HIDDEN);
  ASSERT_EQ(files.GetCount(), 1u);
  EXPECT_EQ(Utf8(files[0]), FilePath());
}

TEST_F(ConnectionsTest, FileFoundWiderThanOwnerOnlyIsNarrowedWhenRead) {
  ASSERT_TRUE(Record("10.0.0.5", "rip1", "KOV VQ", "op", "secret"));
  struct Case {
    unsigned found;
    unsigned after;
  } cases[] = {{0644, 0600}, {0666, 0600}, {0604, 0600}, {0640, 0600}, {0600, 0600}, {0400, 0400}};
  for (const Case& c : cases) {
    ASSERT_EQ(::chmod(FilePath().c_str(), c.found), 0);
    wxString user, password, host;
    int port = 0;
    EXPECT_EQ(ConnectionsFile(folder_).LoadLoginSettings(user, password, host, port), 0);
    EXPECT_EQ(Utf8(password), "secret");
    EXPECT_EQ(FileMode(), c.after) << std::oct << c.found;
    // The mode is widened again so that IsServerVq's own narrowing is checked independently of
    // LoadLoginSettings.
    ASSERT_EQ(::chmod(FilePath().c_str(), c.found), 0);
    EXPECT_TRUE(ConnectionsFile(folder_).IsServerVq());
    EXPECT_EQ(FileMode(), c.after) << std::oct << c.found;
  }
  ASSERT_EQ(::chmod(FilePath().c_str(), 0600), 0);
}

TEST_F(ConnectionsTest, LoadLoginSettingsCases) {
  struct Case {
    const char* name;
    const char* content;  // null: no file
    int result;
    const char* user;
    const char* pass;
    const char* host;
    int port;
  } cases[] = {
      {"missing file", nullptr, -2, "u0", "p0", "h0", 1},
      {"not XML", "this is not a document", 0, "u0", "p0", "h0", 1},
      {"empty ticket", "<ticket/>", 0, "admin", "qorbe", "localhost", 50205},
      {"all keys, VQ",
       "<ticket><PrnData><Type type=\"string\">KOV VQ</Type>"
       "<CrtConectionIP type=\"string\">10.1.2.3</CrtConectionIP></PrnData>"
       "<Login><user type=\"string\">op</user><pass type=\"string\">pw</pass></Login></ticket>",
       0, "op", "pw", "10.1.2.3", 50005},
      {"Harbour kind", "<ticket><PrnData><Type>Corvo Harbour</Type></PrnData></ticket>", 0, "admin",
       "qorbe", "localhost", 50205},
      {"empty kind", "<ticket><PrnData><Type></Type></PrnData></ticket>", 0, "admin", "qorbe",
       "localhost", 50205},
      {"other kind", "<ticket><PrnData><Type>Something</Type></PrnData></ticket>", 0, "admin",
       "qorbe", "localhost", 50005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the file from the previous case so a missing-file case really starts with no file.
    std::remove(FilePath().c_str());
    if (c.content) WriteFile(c.content);
    // Sentinel values reveal which outputs LoadLoginSettings actually wrote.
    wxString user = wxS("u0"), pass = wxS("p0"), host = wxS("h0");
    int port = 1;
    EXPECT_EQ(ConnectionsFile(folder_).LoadLoginSettings(user, pass, host, port), c.result);
    EXPECT_EQ(Utf8(user), c.user);
    EXPECT_EQ(Utf8(pass), c.pass);
    EXPECT_EQ(Utf8(host), c.host);
    EXPECT_EQ(port, c.port);
  }
}

TEST_F(ConnectionsTest, EmptyFolderReadsTheBareFileName) {
  // The working directory is saved and restored because chdir affects the whole process and later
  // tests.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(Utf8(folder_).c_str()), 0);
  wxString user, pass, host;
  int port = 0;
  // With an empty folder the bare file name is resolved against the working directory, so moving
  // into the preferences folder makes it findable.
  EXPECT_EQ(ConnectionsFile(wxString()).LoadLoginSettings(user, pass, host, port), -2);
  WriteFile("<ticket><Login><user>near</user></Login></ticket>");
  // When read this way the call returns -1, yet the user value is still read from the file.
  EXPECT_EQ(ConnectionsFile(wxString()).LoadLoginSettings(user, pass, host, port), -1);
  EXPECT_EQ(Utf8(user), "near");
  ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(ConnectionsTest, ServerKindForTheLogin) {
  struct Case {
    const char* content;
    bool vq;
  } cases[] = {
      {nullptr, false},
      {"<<<", false},
      {"<ticket/>", false},
      {"<ticket><PrnData><Type>Corvo Harbour</Type></PrnData></ticket>", false},
      {"<ticket><PrnData><Type/></PrnData></ticket>", false},
      {"<ticket><PrnData><Type>KOV VQ</Type></PrnData></ticket>", true},
      {"<ticket><PrnData><Type>corvo harbour</Type></PrnData></ticket>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content ? c.content : "no file");
    std::remove(FilePath().c_str());
    if (c.content) WriteFile(c.content);
    EXPECT_EQ(ConnectionsFile(folder_).IsServerVq(), c.vq);
  }
}

TEST_F(ConnectionsTest, FirstConnectWritesFiveKeysAndOneServer) {
  // As in the login flow: the kind is written before the dialog opens, then the dialog records.
  ASSERT_EQ(ConnectionsFile(folder_).SaveServerType(2), 0);
  ASSERT_TRUE(Record("10.0.0.5", "rip1", "Corvo Harbour"));
  EXPECT_EQ(Get("PrnData/Type"), "Corvo Harbour");
  EXPECT_EQ(Get("PrnData/CrtConectionIP"), "10.0.0.5");
  EXPECT_EQ(Get("PrnData/CrtConectionHost"), "rip1");
  EXPECT_EQ(Get("Login/user"), "admin");
  EXPECT_EQ(Get("Login/pass"), "qorbe");
  EXPECT_EQ(List("Previous/Ip"), std::vector<std::string>{"10.0.0.5"});
  EXPECT_EQ(List("Previous/Host"), std::vector<std::string>{"rip1"});
  EXPECT_EQ(List("Previous/Type"), std::vector<std::string>{"Corvo Harbour"});
  // Root children appear in creation order. Type comes first in PrnData because SaveServerType
  // created it before Record ran.
  EXPECT_EQ(ChildNames(wxString()), (std::vector<std::string>{"PrnData", "Login", "Previous"}));
  EXPECT_EQ(ChildNames(wxS("PrnData")),
            (std::vector<std::string>{"Type", "CrtConectionIP", "CrtConectionHost"}));
  EXPECT_NE(ReadFile().find("<Type type=\"string\">Corvo Harbour</Type>"), std::string::npos);
  // Each value carries a type attribute: Type is written as string and Ip as int.
  EXPECT_NE(ReadFile().find("<Ip type=\"int\">10.0.0.5</Ip>"), std::string::npos);
}

TEST_F(ConnectionsTest, RecordingTable) {
  struct Step {
    const char* ip;
    const char* host;
    const char* type;
    const char* user;
    std::vector<std::string> ips;  // lists after the step
    std::vector<std::string> hosts;
    const char* currentIp;
    const char* storedUser;
  } steps[] = {
      {"10.0.0.5", "rip1", "Corvo Harbour", "admin", {"10.0.0.5"}, {"rip1"}, "10.0.0.5", "admin"},
      // the same address again: lists unchanged, single keys follow
      {"10.0.0.5", "rip1b", "KOV VQ", "op", {"10.0.0.5"}, {"rip1"}, "10.0.0.5", "op"},
      // another address whose host name is listed
      {"10.0.0.6", "rip1", "KOV VQ", "op", {"10.0.0.5"}, {"rip1"}, "10.0.0.6", "op"},
      // the local server never enters the lists
      {"127.0.0.1", "box", "Corvo Harbour", "admin", {"10.0.0.5"}, {"rip1"}, "127.0.0.1", "admin"},
      {"10.0.0.9", "localhost", "Corvo Harbour", "admin", {"10.0.0.5"}, {"rip1"}, "10.0.0.9",
       "admin"},
      // an empty user keeps the one stored before
      {"10.0.0.7", "rip7", "KOV VQ", "", {"10.0.0.5", "10.0.0.7"}, {"rip1", "rip7"}, "10.0.0.7",
       "admin"},
      {"10.0.0.8", "rip8", "KOV VQ", "op8", {"10.0.0.5", "10.0.0.7", "10.0.0.8"},
       {"rip1", "rip7", "rip8"}, "10.0.0.8", "op8"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.ip) + " " + s.host);
    ASSERT_TRUE(Record(s.ip, s.host, s.type, s.user));
    EXPECT_EQ(List("Previous/Ip"), s.ips);
    EXPECT_EQ(List("Previous/Host"), s.hosts);
    // The Type list grows in step with Ip, so the three lists stay the same length.
    EXPECT_EQ(List("Previous/Type").size(), s.ips.size());
    EXPECT_EQ(Get("PrnData/CrtConectionIP"), s.currentIp);
    EXPECT_EQ(Get("PrnData/Type"), s.type);
    EXPECT_EQ(Get("Login/user"), s.storedUser);
  }
  // Appended values interleave; readers collect by name.
  EXPECT_EQ(ChildNames(wxS("Previous")),
            (std::vector<std::string>{"Ip", "Host", "Type", "Ip", "Host", "Type", "Ip", "Host",
                                      "Type"}));
  wxString user, pass, host;
  int port = 0;
  ASSERT_EQ(ConnectionsFile(folder_).LoadLoginSettings(user, pass, host, port), 0);
  EXPECT_EQ(Utf8(user), "op8");
  EXPECT_EQ(Utf8(host), "10.0.0.8");
  // The last recorded kind is VQ, so the port is 50005.
  EXPECT_EQ(port, 50005);
}

TEST_F(ConnectionsTest, EmptyPasswordNeverInheritsAnotherServersPassword) {
  struct Step {
    const char* ip;
    const char* pass;
    const char* loginPass;  // what the next login sends
  } steps[] = {
      {"10.0.0.5", "secretA", "secretA"},
      {"10.0.0.5", "", "secretA"},  // the same server keeps its own password
      {"10.0.0.6", "", ""},         // another server must not get server A's
      {"10.0.0.6", "secretB", "secretB"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.ip) + " " + s.pass);
    // The address doubles as the host name, so each step names one server.
    ASSERT_TRUE(Record(s.ip, s.ip, "KOV VQ", "op", s.pass));
    wxString user, pass, host;
    int port = 0;
    ASSERT_EQ(ConnectionsFile(folder_).LoadLoginSettings(user, pass, host, port), 0);
    EXPECT_EQ(Utf8(host), s.ip);
    EXPECT_EQ(Utf8(pass), s.loginPass);
  }
}

TEST_F(ConnectionsTest, RecordingCreatesTheMissingFolder) {
  folder_ = wxString::FromUTF8(temp_.File("new/KOV/Preferences/"));
  ConnectionsFile file(folder_);
  TicketDocument doc;
  // Load reports failure because neither the folder nor the file exists yet.
  EXPECT_FALSE(file.Load(doc));
  // Record creates the whole missing folder chain before writing.
  ASSERT_TRUE(file.Record(doc, ConnectionChoice{wxS("10.0.0.5"), wxS("rip1"), wxS("Corvo Harbour"),
                                                wxS("admin"), wxS("qorbe")}));
  EXPECT_EQ(Get("PrnData/CrtConectionHost"), "rip1");
  // A freshly created file is owner-only as well.
  EXPECT_EQ(FileMode(), 0600u);
}

TEST_F(ConnectionsTest, ReadingForTheDialog) {
  struct Expected {
    const char* address;
    const char* host;
    const char* type;
  };
  struct Case {
    const char* name;
    const char* content;
    std::vector<Expected> entries;
    const char* currentAddress;
    const char* currentHost;
    const char* type;
    const char* user;
  } cases[] = {
      {"no servers", "<ticket><PrnData><CrtConectionIP>10.9.9.9</CrtConectionIP></PrnData></ticket>",
       {{"127.0.0.1", "localhost", ""}}, "127.0.0.1", "localhost", "", "admin"},
      {"three ips, one host, no types",
       "<ticket><PrnData><Type>KOV VQ</Type></PrnData><Login><user>op</user></Login><Previous>"
       "<Ip>10.0.0.1</Ip><Ip>10.0.0.2</Ip><Ip>10.0.0.3</Ip><Host>one</Host></Previous></ticket>",
       {{"127.0.0.1", "localhost", ""},
        {"10.0.0.1", "one", ""},
        {"10.0.0.2", "10.0.0.2", ""},
        {"10.0.0.3", "10.0.0.3", ""}},
       "", "", "KOV VQ", "op"},
      {"full entry",
       "<ticket><PrnData><CrtConectionIP>10.0.0.1</CrtConectionIP>"
       "<CrtConectionHost>one</CrtConectionHost></PrnData><Previous><Ip>10.0.0.1</Ip>"
       "<Host></Host><Type>KOV VQ</Type></Previous></ticket>",
       {{"127.0.0.1", "localhost", ""}, {"10.0.0.1", "10.0.0.1", "KOV VQ"}}, "10.0.0.1", "one", "",
       "admin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(c.content);
    ConnectionsFile file(folder_);
    TicketDocument doc;
    ASSERT_TRUE(file.Load(doc));
    StoredConnections stored;
    // Read is static: it builds the dialog's view from an already loaded document and never
    // touches the file.
    ConnectionsFile::Read(doc, stored);
    ASSERT_EQ(stored.entries.size(), c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(Utf8(stored.entries[i].address), c.entries[i].address);
      EXPECT_EQ(Utf8(stored.entries[i].hostName), c.entries[i].host);
      EXPECT_EQ(Utf8(stored.entries[i].serverTypeLabel), c.entries[i].type);
      // Every entry is marked stored, including the local entry placed first.
      EXPECT_TRUE(stored.entries[i].stored);
    }
    EXPECT_EQ(Utf8(stored.currentAddress), c.currentAddress);
    EXPECT_EQ(Utf8(stored.currentHostName), c.currentHost);
    EXPECT_EQ(Utf8(stored.serverType), c.type);
    EXPECT_EQ(Utf8(stored.user), c.user);
    // No case stores a password, so each one reads the same default.
    EXPECT_EQ(Utf8(stored.password), "qorbe");
  }
}

TEST_F(ConnectionsTest, FileThatIsNotXmlCountsAsMissingAndIsReplaced) {
  WriteFile("\x01\x02 not <xml at all");
  ConnectionsFile file(folder_);
  TicketDocument doc;
  // A file that does not parse loads as missing, and IsServerVq treats it as no kind.
  EXPECT_FALSE(file.Load(doc));
  EXPECT_FALSE(file.IsServerVq());
  EXPECT_EQ(file.SaveServerType(3), 0);
  EXPECT_EQ(Get("PrnData/Type"), "KOV VQ");
  // The save rebuilds the file from scratch: only PrnData remains and nothing of the broken
  // content survives.
  EXPECT_EQ(ChildNames(wxString()), std::vector<std::string>{"PrnData"});
  EXPECT_EQ(FileMode(), 0600u);
}

// Each server's values sit at its own position in the three lists, empty ones included: recording a
// new server never changes an earlier one, and the new one keeps its own values.
TEST_F(ConnectionsTest, ListsStayAlignedWhenRecording) {
  auto item = [](const char* name, const char* value) {
    // Every helper element is written with the int type attribute, as Record writes list items.
    return std::string("<") + name + " type=\"int\">" + value + "</" + name + ">";
  };
  struct Case {
    const char* name;
    std::string previous;  // the children of "Previous" before
    const char* ip;
    const char* host;
    std::vector<std::string> servers;  // "ip|host|type" as the dialog reads them after
  } cases[] = {
      {"an earlier server with an empty type",
       item("Ip", "10.0.0.5") + item("Host", "rip1") + "<Type type=\"int\"></Type>", "10.0.0.6", "vq1",
       {"10.0.0.5|rip1|", "10.0.0.6|vq1|KOV VQ"}},
      {"an earlier server with an empty type written short",
       item("Ip", "10.0.0.5") + item("Host", "rip1") + "<Type type=\"int\"/>", "10.0.0.6", "vq1",
       {"10.0.0.5|rip1|", "10.0.0.6|vq1|KOV VQ"}},
      {"an earlier server with an empty host",
       item("Ip", "10.0.0.5") + "<Host type=\"int\"></Host>" + item("Type", "Corvo Harbour") + item("Ip", "10.0.0.7") +
           item("Host", "rip7") + item("Type", "Corvo Harbour"),
       "10.0.0.6", "vq1", {"10.0.0.5|10.0.0.5|Corvo Harbour", "10.0.0.7|rip7|Corvo Harbour", "10.0.0.6|vq1|KOV VQ"}},
      {"three addresses, one host, no types",
       item("Ip", "10.0.0.1") + item("Ip", "10.0.0.2") + item("Ip", "10.0.0.3") + item("Host", "one"), "10.0.0.6",
       "vq1", {"10.0.0.1|one|", "10.0.0.2|10.0.0.2|", "10.0.0.3|10.0.0.3|", "10.0.0.6|vq1|KOV VQ"}},
      {"a host without an address", item("Ip", "10.0.0.1") + item("Host", "one") + item("Host", "stray"), "10.0.0.6",
       "vq1", {"10.0.0.1|one|", "10.0.0.6|vq1|KOV VQ"}},
      {"an empty address element keeps its place",
       "<Ip type=\"int\"></Ip>" + item("Ip", "10.0.0.2") + item("Host", "zero") + item("Host", "two"), "10.0.0.6",
       "vq1", {"10.0.0.2|two|", "10.0.0.6|vq1|KOV VQ"}},
      {"an empty address names no server", item("Ip", "10.0.0.5") + "<Host type=\"int\"></Host>", "", "",
       {"10.0.0.5|10.0.0.5|"}},
      {"no list yet", "", "10.0.0.6", "vq1", {"10.0.0.6|vq1|KOV VQ"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ticket><Previous>" + c.previous + "</Previous></ticket>\n");
    ASSERT_TRUE(Record(c.ip, c.host, "KOV VQ"));
    TicketDocument doc;
    ASSERT_TRUE(ConnectionsFile(folder_).Load(doc));
    StoredConnections stored;
    ConnectionsFile::Read(doc, stored);
    std::vector<std::string> servers;
    // Index 0 is skipped because it is always the local entry Read puts first.
    for (size_t i = 1; i < stored.entries.size(); ++i) {
      const ConnectionEntry& e = stored.entries[i];
      servers.push_back(Utf8(e.address) + "|" + Utf8(e.hostName) + "|" + Utf8(e.serverTypeLabel));
    }
    EXPECT_EQ(servers, c.servers);
    // Recording the same server again changes nothing in the lists.
    const std::string before = ReadFile();
    ASSERT_TRUE(Record(c.ip, c.host, "KOV VQ"));
    EXPECT_EQ(ReadFile(), before);
  }
}

// The file holds a password: whatever mode and owner the file it replaces had, the new one is this
// user's and owner-only.
TEST_F(ConnectionsTest, ReplacementIsAlwaysOwnerOnlyAndOurs) {
  const uid_t other = 65534;  // nobody
  struct Case {
    const char* name;
    int mode;  // -1: no file before
    bool othersFile;
  } cases[] = {
      {"no file", -1, false},         {"ours, owner-only", 0600, false}, {"ours, readable by all", 0644, false},
      {"ours, writable by all", 0666, false}, {"ours, read-only", 0400, false},
      {"another user's, readable by all", 0644, true}, {"another user's, owner-only", 0600, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(FilePath().c_str());
    if (c.mode >= 0) {
      WriteFile("<?xml version=\"1.0\"?>\n<ticket><Login><pass type=\"string\">old</pass></Login></ticket>\n");
      ASSERT_EQ(::chmod(FilePath().c_str(), static_cast<mode_t>(c.mode)), 0);
      if (c.othersFile) {
        // Without root the file cannot be given away, so that case is skipped rather than failed.
        if (geteuid() != 0) continue;  // only root can give a file away
        ASSERT_EQ(::chown(FilePath().c_str(), other, other), 0);
      }
    }
    ASSERT_TRUE(Record("10.0.0.5", "rip1", "KOV VQ", "op", "secret"));
    struct stat st;
    ASSERT_EQ(::stat(FilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Ownership by the current effective user shows the file was replaced, not rewritten in place,
    // even when another user owned the old one.
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(Get("Login/pass"), "secret");
  }
}

// The same as a user who finds in the folder a file that another user left readable by all, and who
// may neither narrow nor give away that file.
TEST_F(ConnectionsTest, AnotherUsersWorldReadableFileIsReplacedOwnerOnlyByAnUnprivilegedUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to play two users";
  const uid_t user = 65534;
  // The temporary root becomes traversable, and both preference folders writable by all, so the
  // unprivileged child can create its replacement file there.
  ASSERT_EQ(::chmod(temp_.Path().c_str(), 0755), 0);
  for (const char* sub : {"KOV", "KOV/Preferences"}) ASSERT_EQ(::chmod(temp_.File(sub).c_str(), 0777), 0);
  WriteFile("<?xml version=\"1.0\"?>\n<ticket><Login><pass type=\"string\">old</pass></Login></ticket>\n");
  ASSERT_EQ(::chmod(FilePath().c_str(), 0644), 0);  // root's file, readable by all
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // setgid must come before setuid, because after giving up root the process can no longer
    // change its group.
    const bool dropped = setgid(user) == 0 && setuid(user) == 0;
    const bool saved = dropped && Record("10.0.0.5", "rip1", "KOV VQ", "op", "secret");
    // _exit skips static destructors and gtest teardown inherited from the parent, and reports
    // success only through the exit status.
    _exit(saved ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  struct stat st;
  ASSERT_EQ(::stat(FilePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // The child's user owns the file, so the world-readable root file was replaced, not narrowed.
  EXPECT_EQ(st.st_uid, user);
}

TEST(ConnectionEntryTest, PortFollowsTheKind) {
  // The stored flag has no effect: only the kind text selects the port, and an empty kind counts
  // like Harbour.
  EXPECT_EQ((ConnectionEntry{wxS("1.2.3.4"), wxS("a"), wxString(), true}).GetPort(), 50205);
  EXPECT_EQ((ConnectionEntry{wxS("1.2.3.4"), wxS("a"), wxS("Corvo Harbour"), true}).GetPort(), 50205);
  EXPECT_EQ((ConnectionEntry{wxS("1.2.3.4"), wxS("a"), wxS("KOV VQ"), false}).GetPort(), 50005);
}

TEST(IdentityTest, EveryFirstByte) {
  TempFolder temp("identity");
  const std::string path = temp.File("Identity");
  const wxString wpath = wxString::FromUTF8(path);
  for (int byte = 0; byte < 256; ++byte) {
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.put(static_cast<char>(byte));
      out.put('2');  // only the first byte counts
    }
    // Only the characters '0' to '3' count as identities; any other first byte reads as 0, and the
    // trailing '2' is ignored.
    const int expected = (byte >= '0' && byte <= '3') ? byte - '0' : 0;
    EXPECT_EQ(ReadIdentityFile(wpath), expected) << "byte " << byte;
    // Identities 1 and 3 use port 50005, and all others use 50205.
    EXPECT_EQ(PortForIdentity(ReadIdentityFile(wpath)), (expected == 1 || expected == 3) ? 50005 : 50205);
  }
  struct Case {
    const char* name;
    const char* content;  // null: no file
    int identity;
  } cases[] = {{"empty", "", 0}, {"missing", nullptr, 0}, {"12", "12", 1}, {"3", "3", 3}, {"4", "4", 0},
               {"a", "a", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(path.c_str());
    if (c.content) std::ofstream(path, std::ios::binary) << c.content;
    EXPECT_EQ(ReadIdentityFile(wpath), c.identity);
  }
  // A folder in its place reads as nothing.
  std::remove(path.c_str());
  // A directory at the path reads as identity 0, the same as a missing file.
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  EXPECT_EQ(ReadIdentityFile(wpath), 0);
  EXPECT_FALSE(IdentityShowsLoginDialog(0));
  EXPECT_FALSE(IdentityShowsLoginDialog(1));
  // Only identities 2 and 3 show the login dialog.
  EXPECT_TRUE(IdentityShowsLoginDialog(2));
  EXPECT_TRUE(IdentityShowsLoginDialog(3));
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The initializer lives until main returns, so wx stays initialised for the whole test run.
  wxInitializer init(argc, argv);
  return RUN_ALL_TESTS();
}

// ComGUIManager's folder calls (list, read, remove) against the real ComGUI.Dll stand-in and the
// emulator on loopback, and against a library or server without them.

#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/string.h>

#include "CLogger.h"
#include "ComGUIManager.h"
#include "EmulatorProcess.h"
#include "session_fixture.h"

using namespace sessiontest;

namespace {

// Emulator description whose one value marks System/Folders/PaperProfiles as a root path; the rows
// below expect -107 for paths outside it.
const char kDescription[] = R"(<emulator-description kind="corvo">
  <object type="0" id="0">
    <value key="System/Folders/PaperProfiles" type="text" root-path="yes">System/Folders/PaperProfiles</value>
  </object>
</emulator-description>
)";

wxString W(const char* text) { return wxString::FromUTF8(text); }

// Each test calls Start before LoggedIn. logFile_ is shared by the suite's tests and points at the
// log that logger_ writes.
class FolderSession : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::setlocale(LC_ALL, "C.UTF-8");
    logFile_ = new std::string(PrepareLogFolder());
  }
  static void TearDownTestSuite() {
    delete logFile_;
    logFile_ = nullptr;
  }
  // The description and the arguments must reach the emulator before Start, which launches it;
  // WithoutFolderEntriesOneCode passes --no-folders this way.
  void Start(const std::vector<std::string>& arguments = {}) {
    emulator_.SetDescriptionXml(kDescription);
    emulator_.AddArguments(arguments);
    ASSERT_TRUE(emulator_.Start()) << emulator_.Error();
    // The folder where the tests write their links and profiles, under the running emulator's
    // root.
    links_ = emulator_.Root() + "/System/Folders/PaperProfiles/My Profiles";
    logger_.Init(3000, "Trellis", "Trellis");
  }
  // Runs the alive test, Initialize and Login on slot 0. It uses EXPECT rather than ASSERT because
  // gtest's ASSERT macros need a function returning void.
  std::unique_ptr<ComGUIManager> LoggedIn() {
    // The path must end in a slash, because the manager looks for its library inside that folder.
    auto m = std::make_unique<ComGUIManager>(&logger_, std::string(TRELLIS_BIN_DIR) + "/", false);
    EXPECT_EQ(m->IsAlive(W("127.0.0.1"), emulator_.Port(), 0), 0);
    EXPECT_EQ(m->Initialize(0, W("admin"), W("qorbe"), W("127.0.0.1"), emulator_.Port(), 0), 0);
    EXPECT_EQ(m->Login(0, W("admin"), W("qorbe"), W("127.0.0.1"), emulator_.Port(), 0, 0), 0);
    return m;
  }

  static std::string* logFile_;
  trellis::test::EmulatorProcess emulator_;
  CLogger logger_;
  std::string links_;
};

std::string* FolderSession::logFile_ = nullptr;

enum Call { kList, kRead, kRemove };

// The call's result; for a read of one path, that file's result.
int Result(ComGUIManager& m, Call call, const std::string& path) {
  // Maps each Call onto one manager call so that one table can check all three.
  if (call == kList) {
    std::vector<ComGUIManager::FolderItem> items;
    return m.ListFolder(path, items);
  }
  if (call == kRead) {
    std::vector<ComGUIManager::FileItem> files;
    // The limit is 1u << 20, which is 1048576 bytes.
    const int r = m.ReadFiles({path}, 1u << 20, files);
    // A nonzero call result wins. Otherwise the single file's own result is returned, and -1
    // stands for any file count other than one.
    return r != 0 ? r : files.size() == 1 ? files[0].result : -1;
  }
  return m.RemoveFile(path);
}

}  // namespace

TEST_F(FolderSession, ListReadRemoveWithExactCodes) {
  Start();
  WriteFile(links_ + "/a.orv", "link a");
  WriteFile(links_ + "/a.icc", "profile a");
  WriteFile(links_ + "/notes.txt", "notes");
  auto m = LoggedIn();
  ASSERT_TRUE(m->CanListFolders());

  std::vector<ComGUIManager::FolderItem> items;
  ASSERT_EQ(m->ListFolder(links_, items), 0);
  // The listing is expected in name order, so a.icc comes before a.orv and notes.txt.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].name, "a.icc");
  EXPECT_EQ(items[0].kind, 1);
  // Nine bytes, the length of "profile a".
  EXPECT_EQ(items[0].size, 9u);
  EXPECT_GT(items[0].modified, 1600000000);

  std::vector<ComGUIManager::FileItem> files;
  // The call as a whole returns 0, and the missing third path reports its failure only in its own
  // item.
  ASSERT_EQ(m->ReadFiles({links_ + "/a.orv", links_ + "/a.icc", links_ + "/none.orv"}, 1u << 20, files), 0);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].bytes, "link a");
  EXPECT_EQ(files[1].bytes, "profile a");
  EXPECT_EQ(files[2].result, kComFolderNotFound);
  // A file larger than the caller takes is refused, not cut.
  ASSERT_EQ(m->ReadFiles({links_ + "/a.icc"}, 8, files), 0);
  // With a limit of 8 bytes, the 9-byte a.icc is refused rather than shortened.
  EXPECT_EQ(files[0].result, ComGUIManager::kErrorBadFolderReply);
  EXPECT_TRUE(files[0].bytes.empty());

  // A slash plus 1023 bytes makes 1024, one byte more than the largest path accepted.
  const std::string longPath = "/" + std::string(1023, 'p');
  struct Row {
    const char* name;
    Call call;
    std::string path;
    int code;
  } rows[] = {
      {"list of a missing folder", kList, links_ + "/none", kComFolderNotFound},
      {"list outside the root", kList, "/etc", -107},
      {"list of a file", kList, links_ + "/a.orv", -107},
      {"read outside the root", kRead, "/etc/passwd", -107},
      {"read above the root", kRead, "../outside.orv", -107},
      {"remove of another suffix", kRemove, links_ + "/notes.txt", -107},
      {"remove outside the paper-profile folder", kRemove, emulator_.Root() + "/a.orv", -107},
      {"remove of a missing file", kRemove, links_ + "/none.orv", kComFolderNotFound},
      {"line feed in the path", kRemove, links_ + "/a\n.orv", ComGUIManager::kErrorControlCharacter},
      {"path of 1024 bytes", kList, longPath, ComGUIManager::kErrorPathTooLong},
      {"empty path", kRead, "", ComGUIManager::kErrorPathTooLong},
      {"remove of a link", kRemove, links_ + "/a.orv", 0},
      {"remove of the link again", kRemove, links_ + "/a.orv", kComFolderNotFound},
  };
  // All rows share one session and run in order. The last two depend on each other, since the
  // second removal finds the link already gone.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(Result(*m, r.call, r.path), r.code);
  }
  EXPECT_TRUE(ReadFile(links_ + "/a.orv").empty());
  EXPECT_EQ(ReadFile(links_ + "/notes.txt"), "notes");
  EXPECT_EQ(ReadFile(links_ + "/a.icc"), "profile a");

  // Once the session has logged out, folder calls fail with kErrorNoSession rather than reaching
  // the server.
  ASSERT_EQ(m->Logout(0), 0);
  EXPECT_EQ(Result(*m, kList, links_), ComGUIManager::kErrorNoSession);
}

// Files whose sizes leave some out of a reply's total come back whole, in order, over a few round
// trips.
TEST_F(FolderSession, ReadsBeyondOneReplyComeWhole) {
  Start();
  std::vector<std::string> paths;
  // Six files of 400000 bytes and 594 of 100 bytes total 2459400 bytes, more than one reply
  // carries.
  for (int i = 0; i < 600; ++i) {
    const std::string path = links_ + "/" + std::to_string(i) + ".icc";
    // Contents differ by index (file 27 holds 100 'b's), so a file returned out of order fails the
    // comparison.
    WriteFile(path, std::string(i % 100 == 0 ? 400000 : 100, static_cast<char>('a' + i % 26)));
    paths.push_back(path);
  }
  auto m = LoggedIn();
  std::vector<ComGUIManager::FileItem> files;
  ASSERT_EQ(m->ReadFiles(paths, 1u << 20, files), 0);
  ASSERT_EQ(files.size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    ASSERT_EQ(files[i].result, 0) << i;
    EXPECT_EQ(files[i].bytes, std::string(i % 100 == 0 ? 400000 : 100, static_cast<char>('a' + i % 26))) << i;
  }
}

// Each case starts its own emulator, so the server option of one case does not leak into the next.
TEST_F(FolderSession, WithoutFolderEntriesOneCode) {
  struct Case {
    const char* name;
    bool serverWithout;
    bool libraryWithout;
  } cases[] = {{"server without them", true, false}, {"library without them", false, true}};
  // The logger is set up here because these cases never call Start.
  logger_.Init(3000, "Trellis", "Trellis");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trellis::test::EmulatorProcess emulator;
    emulator.SetDescriptionXml(kDescription);
    if (c.serverWithout) emulator.AddArguments({"--no-folders"});
    ASSERT_TRUE(emulator.Start()) << emulator.Error();
    // The variable is set only around the constructor, so the constructor alone sees it; the log
    // check then looks only at what was appended after logBefore.
    if (c.libraryWithout) setenv("TRELLIS_COMGUI_NO_FOLDERS", "1", 1);
    const size_t logBefore = ReadFile(*logFile_).size();
    ComGUIManager m(&logger_, std::string(TRELLIS_BIN_DIR) + "/", false);
    unsetenv("TRELLIS_COMGUI_NO_FOLDERS");
    const bool logged = ReadFile(*logFile_).substr(logBefore).find("the library has no folder entries") !=
                        std::string::npos;
    EXPECT_EQ(logged, c.libraryWithout);
    // A server without folder entries still leaves CanListFolders true, yet its calls get the same
    // code as a library without them.
    EXPECT_EQ(m.CanListFolders(), !c.libraryWithout);
    ASSERT_EQ(m.IsAlive(W("127.0.0.1"), emulator.Port(), 0), 0);
    ASSERT_EQ(m.Initialize(0, W("admin"), W("qorbe"), W("127.0.0.1"), emulator.Port(), 0), 0);
    ASSERT_EQ(m.Login(0, W("admin"), W("qorbe"), W("127.0.0.1"), emulator.Port(), 0, 0), 0);
    const std::string links = emulator.Root() + "/System/Folders/PaperProfiles/My Profiles";
    for (Call call : {kList, kRead, kRemove}) {
      EXPECT_EQ(Result(m, call, links + "/a.orv"), ComGUIManager::kErrorNoFolderEntries) << call;
    }
  }
}

// Files handed to the server with text-pair operation A land in its root folder, and nowhere else.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "ComGuiClient.h"
#include "ComGuiCodes.h"
#include "EmulatorProcess.h"
#include "OrvFile.h"
#include "TempFolder.h"

using emutest::ComGui;
using trellis::test::EmulatorProcess;
using trellis::test::ReadFile;

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

class UploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    emu_.SetDescriptionXml(emutest::BasicDescription());
    ASSERT_TRUE(emu_.Start()) << emu_.Error();
    session_ = emutest::OpenSession(emu_.Port());
    ASSERT_NE(session_.container, nullptr);
    outside_ = emu_.TempFolder() + "/outside";
    mkdir(outside_.c_str(), 0755);
    local_ = emu_.TempFolder() + "/profile.icc";
    std::ofstream(local_, std::ios::binary) << content_;
  }
  int32_t Send(const std::string& serverPath) {
    return ComGui().textPairA(session_.handle, local_.c_str(), serverPath.c_str());
  }
  EmulatorProcess emu_;
  emutest::Session session_;
  std::string outside_;
  std::string local_;
  std::string content_ = std::string("acsp\0\x01\x02 profile bytes", 22);
};

TEST_F(UploadTest, StoresFilesBelowTheRoot) {
  const std::string profiles = emu_.Root() + "/System/Folders/PaperProfiles";
  struct Case {
    std::string serverPath;
    std::string stored;
  } cases[] = {
      {profiles + "/My Profiles/HJ1600_720x720_Glossy_051217_143005.icc",
       profiles + "/My Profiles/HJ1600_720x720_Glossy_051217_143005.icc"},
      {"relative/deep/er/file.dat", emu_.Root() + "/relative/deep/er/file.dat"},
      {"./a/./b.icc", emu_.Root() + "/a/b.icc"},
      {emu_.Root() + "//double//slash.icc", emu_.Root() + "/double/slash.icc"},
      {"Ünïcødé médïa ✓.icc", emu_.Root() + "/Ünïcødé médïa ✓.icc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Send(c.serverPath), 0) << c.serverPath;
    EXPECT_EQ(ReadFile(c.stored), content_) << c.stored;
  }
  // A second upload to the same name replaces the file.
  std::ofstream(local_, std::ios::binary | std::ios::trunc) << "second";
  EXPECT_EQ(Send("relative/deep/er/file.dat"), 0);
  EXPECT_EQ(ReadFile(emu_.Root() + "/relative/deep/er/file.dat"), "second");
}

TEST_F(UploadTest, LargeAndEmptyFiles) {
  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 + i / 7);
  std::ofstream(local_, std::ios::binary | std::ios::trunc) << big;
  EXPECT_EQ(Send("big.icc"), 0);
  EXPECT_EQ(ReadFile(emu_.Root() + "/big.icc"), big);
  std::ofstream(local_, std::ios::binary | std::ios::trunc).flush();
  EXPECT_EQ(Send("empty.icc"), 0);
  EXPECT_TRUE(Exists(emu_.Root() + "/empty.icc"));
  EXPECT_EQ(ReadFile(emu_.Root() + "/empty.icc"), "");
}

TEST_F(UploadTest, PathsLeavingTheRootAreRefused) {
  ASSERT_EQ(symlink(outside_.c_str(), (emu_.Root() + "/linked").c_str()), 0);
  ASSERT_EQ(symlink((outside_ + "/target.icc").c_str(), (emu_.Root() + "/link.icc").c_str()), 0);
  const std::string cases[] = {
      "../outside/escape.icc",
      "a/../../outside/escape.icc",
      "a/..",
      outside_ + "/escape.icc",
      "/etc/trellis-escape.icc",
      emu_.Root() + "/../outside/escape.icc",
      emu_.Root() + "-sibling/escape.icc",
      "linked/escape.icc",
      "linked/sub/escape.icc",
      "link.icc",
      "",
      "/",
      emu_.Root(),
  };
  for (const std::string& path : cases) {
    int32_t expected = path.empty() ? comgui::kErrArgument : comgui::kErrPathRefused;
    EXPECT_EQ(Send(path), expected) << path;
  }
  EXPECT_FALSE(Exists(outside_ + "/escape.icc"));
  EXPECT_FALSE(Exists(outside_ + "/target.icc"));
  EXPECT_FALSE(Exists(outside_ + "/sub"));
  EXPECT_FALSE(Exists("/etc/trellis-escape.icc"));
  EXPECT_FALSE(Exists(emu_.Root() + "-sibling"));
  // The session still works after refusals.
  EXPECT_EQ(Send("after.icc"), 0);
}

// A path must name a file: "x.orv/" and "x.orv/." would store a file "x.orv" under a path that does
// not end in ".orv", and so pass by the server's check. Whether a file is checked is decided on the
// name it is stored under.
TEST_F(UploadTest, PathsNamingAFolderAreRefusedAndTheCheckGoesByTheStoredName) {
  const std::string cases[] = {
      "x.orv/", "x.orv/.", "x.orv//", "x.orv/./", "sub/x.orv/", "sub/x.orv/.", "x.icc/", ".", "./", "sub/.",
      std::string(256, 'n') + ".icc", "sub/" + std::string(256, 'n') + "/x.icc",
  };
  for (const std::string& path : cases) {
    EXPECT_EQ(Send(path), comgui::kErrPathRefused) << path;
  }
  EXPECT_FALSE(Exists(emu_.Root() + "/x.orv"));
  EXPECT_FALSE(Exists(emu_.Root() + "/sub/x.orv"));
  EXPECT_FALSE(Exists(emu_.Root() + "/x.icc"));
  // The profile's bytes are no ORV file: every spelling that stores "x.orv" is checked and refused.
  for (const std::string& path : {std::string("./x.orv"), std::string("sub/./x.ORV"), emu_.Root() + "//x.orv"}) {
    EXPECT_EQ(Send(path), comgui::kErrRejected) << path;
  }
  EXPECT_FALSE(Exists(emu_.Root() + "/x.orv"));
  EXPECT_FALSE(Exists(emu_.Root() + "/sub/x.ORV"));
  // A name of NAME_MAX bytes is a name.
  EXPECT_EQ(Send(std::string(251, 'n') + ".icc"), 0);
  EXPECT_EQ(ReadFile(emu_.Root() + "/" + std::string(251, 'n') + ".icc"), content_);
}

// Test hook: --fail-upload N makes the Nth upload the server begins fail with an I/O error, storing
// nothing; the others are taken as usual.
TEST(UploadFailureHook, TheChosenUploadsFailAndStoreNothing) {
  EmulatorProcess emu;
  emu.SetDescriptionXml(emutest::BasicDescription());
  emu.AddArguments({"--fail-upload", "2", "--fail-upload", "4"});
  ASSERT_TRUE(emu.Start()) << emu.Error();
  const emutest::Session session = emutest::OpenSession(emu.Port());
  ASSERT_NE(session.container, nullptr);
  const std::string local = emu.TempFolder() + "/p.icc";
  std::ofstream(local, std::ios::binary) << "profile";
  const int32_t expected[] = {0, comgui::kErrServerIo, 0, comgui::kErrServerIo, 0};
  for (int i = 0; i < 5; ++i) {
    const std::string name = "f" + std::to_string(i + 1) + ".icc";
    EXPECT_EQ(ComGui().textPairA(session.handle, local.c_str(), name.c_str()), expected[i]) << name;
    EXPECT_EQ(Exists(emu.Root() + "/" + name), expected[i] == 0) << name;
  }
  EXPECT_NE(emu.StderrText().find("upload 2 to 'f2.icc' fails as asked"), std::string::npos) << emu.StderrText();
  EmulatorProcess bad;
  bad.SetDescriptionXml(emutest::BasicDescription());
  bad.AddArguments({"--fail-upload", "0"});
  EXPECT_FALSE(bad.Start());
}

TEST_F(UploadTest, LocalFileProblemsAndSessionHandles) {
  EXPECT_EQ(ComGui().textPairA(session_.handle, (emu_.TempFolder() + "/missing.icc").c_str(), "x.icc"),
            comgui::kErrLocalFile);
  EXPECT_EQ(ComGui().textPairA(session_.handle, emu_.TempFolder().c_str(), "x.icc"), comgui::kErrLocalFile);
  EXPECT_EQ(ComGui().textPairA(session_.handle, nullptr, "x.icc"), comgui::kErrArgument);
  EXPECT_EQ(ComGui().textPairA(424242, local_.c_str(), "x.icc"), comgui::kErrNoSession);
  EXPECT_FALSE(Exists(emu_.Root() + "/x.icc"));
  ASSERT_EQ(ComGui().logout(session_.handle), 0);
  EXPECT_EQ(Send("late.icc"), comgui::kErrNoSession);
}

// The server keeps an ORV file only when it is whole and links one of its printers, and says in
// its log what it linked or why it refused it.
TEST_F(UploadTest, OrvFilesAreCheckedBeforeTheyAreKept) {
  orvfile::Contents link;
  link.recordKind = 16;
  link.printerId = 121;
  link.block.printerIds = {121};
  link.block.printerNames = {"Jet\x01Two"};
  link.block.manufacturerIds = {7};
  link.block.manufacturerNames = {"Maker"};
  link.block.mediaName = "Satin";
  const std::string good = orvfile::Encode(link);
  orvfile::Contents stranger = link;
  stranger.printerId = 555;
  stranger.block.printerIds = {555};
  struct Case {
    const char* name;
    std::string bytes;
    int32_t result;
    const char* log;
  } cases[] = {
      {"whole", good, 0, "links printer 121 'Jet\\x01Two', ink 0 '', media type 0 '', medium 'Satin'"},
      {"cut short", good.substr(0, good.size() - 9), comgui::kErrRejected, "refused: truncated"},
      {"another printer", orvfile::Encode(stranger), comgui::kErrRejected,
       "refused: links printer 555, which this server does not have"},
      {"not an ORV file", content_, comgui::kErrRejected, "refused: not an ORV file"},
  };
  for (const auto& c : cases) {
    std::ofstream(local_, std::ios::binary | std::ios::trunc) << c.bytes;
    const std::string name = std::string("links/") + c.name + ".ORV";
    EXPECT_EQ(Send(name), c.result) << c.name;
    EXPECT_EQ(Exists(emu_.Root() + "/" + name), c.result == 0) << c.name;
    EXPECT_NE(emu_.StderrText().find("ORV " + name + " " + c.log), std::string::npos)
        << c.name << "\n" << emu_.StderrText();
  }
}

}  // namespace

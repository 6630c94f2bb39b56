// trellis-cli's link commands on the emulator's folder after real installs: the listing and its
// states, show and its diagram, remove, and each failure with its own status and one line.

#include "CliRunner.h"
#include "EmulatorProcess.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using trellis::test::ReadFile;
using trellis::test::TempFolder;
using trellis::test::WriteFile;

const std::string kRgbProfile = "/usr/share/color/icc/sRGB.icc";

// Splits on newlines with getline, so a trailing newline adds no empty last element and empty text
// gives no lines at all.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Splits one listing line on tabs; getline drops a trailing empty field, so a line ending in a tab
// yields one field fewer and fails the eleven-field check below.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, '\t')) parts.push_back(part);
  return parts;
}

// access with F_OK asks only whether the path exists, whatever its permissions.
bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

class LinksCliTest : public ::testing::Test {
 protected:
  // The data folder is prepared before env points at it, and the server address is built only
  // after Start succeeds, because the port is read from the running emulator.
  void SetUp() override {
    PrepareDataFolder(data.Path());
    env.dataFolder = data.Path();
    emulator.SetDescriptionFile(TRELLIS_SOURCE_DIR "/data/sample-server.xml");
    ASSERT_TRUE(emulator.Start()) << emulator.Error();
    server = "127.0.0.1:" + std::to_string(emulator.Port());
  }
  // Every install in this fixture uses the same printer, media type, direction and profile; only
  // the media name differs, and it appears in the link's name.
  void Install(const std::string& media) {
    const CliRun run = RunCli({"install", "--server", server, "--printer", "Harbour Jet 2400 RGB", "--media-type",
                               "Poster Paper 200g", "--media-name", media, "--print-direction", "Bidirectional",
                               kRgbProfile},
                              env);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  // The printer's own subfolder under My Profiles; the link files this test touches lie directly
  // in My Profiles, named after the link.
  std::string Folder() const { return emulator.Root() + "/System/Folders/PaperProfiles/My Profiles/Harbour Jet 2400 RGB"; }

  TempFolder data{"links-cli-data"};
  CliEnvironment env;
  trellis::test::EmulatorProcess emulator;
  std::string server;
};

TEST_F(LinksCliTest, ListsShowsAndRemoves) {
  // Two links of the same condition, told apart only by their media names.
  Install("Kept");
  Install("Bare");
  // One link loses its profile copy.
  std::vector<std::string> names;
  CliRun run = RunCli({"links", "--server", server}, env);
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  for (const auto& line : lines) {
    const auto f = Fields(line);
    // Fields 3, 5 and 7 are not checked; field 9 is held only to its length of 19 characters,
    // since its content depends on the install.
    ASSERT_EQ(f.size(), 11u) << line;
    names.push_back(f[0]);
    EXPECT_EQ(f[1], "in use");
    EXPECT_EQ(f[2], "Harbour Jet 2400 RGB");
    EXPECT_EQ(f[4], "Poster Paper 200g");
    EXPECT_EQ(f[6], "600 x 600 dpi");
    EXPECT_EQ(f[8], "Bidirectional");
    EXPECT_EQ(f[10], "sRGB");
    EXPECT_EQ(f[9].size(), 19u) << f[9];
  }
  // The listing's order is not relied on: the link whose name holds "_Bare_" is the bare one, and
  // the other is the kept one.
  const std::string bare = names[0].find("_Bare_") != std::string::npos ? names[0] : names[1];
  const std::string kept = bare == names[0] ? names[1] : names[0];
  // Deleting only the profile copy leaves the .orv in place, so the next listing must report this
  // link as "profile missing" while the other stays "in use".
  ASSERT_EQ(std::remove((emulator.Root() + "/System/Folders/PaperProfiles/My Profiles/" + bare + ".icc").c_str()), 0);

  run = RunCli({"links", "--server", server, "--json"}, env);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"state\":\"profile missing\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"state\":\"in use\""), std::string::npos) << run.out;
  // A printer filter that matches nothing is not an error: status 0 and no output.
  run = RunCli({"links", "--server", server, "--printer", "Nobody"}, env);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");

  // show, by the listing's name and by the file, with the diagram.
  TempFolder out("links-cli-out");
  // Shown by the listing's name with --server, the state is judged; the SVG must contain an
  // element with class "profile".
  run = RunCli({"show", "--server", server, kept, "--svg", out.File("kept.svg")}, env);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("state\tin use\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("red\t0.6"), std::string::npos) << run.out;
  EXPECT_NE(ReadFile(out.File("kept.svg")).find("class=\"profile\""), std::string::npos);
  // Given a bare .orv path and no server, show still reads the link but cannot judge its state.
  run = RunCli({"show", emulator.Root() + "/System/Folders/PaperProfiles/My Profiles/" + kept + ".orv"}, env);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("mediaName\tKept\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("state\tnot judged (no --server)\n"), std::string::npos) << run.out;
  run = RunCli({"check", kRgbProfile, "--svg", out.File("srgb.svg")}, env);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(ReadFile(out.File("srgb.svg")).find("<title>" + kRgbProfile + "</title>"), std::string::npos);

  // remove: both files of each named link; a misnamed one removes nothing.
  run = RunCli({"remove", "--server", server, kept, "nosuch"}, env);
  EXPECT_EQ(run.status, 9);
  EXPECT_TRUE(Exists(emulator.Root() + "/System/Folders/PaperProfiles/My Profiles/" + kept + ".orv"));
  // Output is one "removed" line per name in argument order; bare's .icc was already deleted
  // above, yet its removal still succeeds.
  run = RunCli({"remove", "--server", server, kept, bare}, env);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "removed\t" + kept + "\nremoved\t" + bare + "\n");
  for (const std::string& name : {kept, bare}) {
    for (const char* ext : {".orv", ".icc"}) {
      EXPECT_FALSE(Exists(emulator.Root() + "/System/Folders/PaperProfiles/My Profiles/" + name + ext));
    }
  }
  run = RunCli({"links", "--server", server}, env);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
}

TEST_F(LinksCliTest, FailuresGiveTheirStatusAndOneLine) {
  TempFolder files("links-cli-files");
  WriteFile(files.File("text.orv"), "not a link\n");
  trellis::test::EmulatorProcess remote;
  remote.SetDescriptionFile(TRELLIS_SOURCE_DIR "/data/sample-server.xml");
  remote.AddArguments({"--bind", "127.0.0.2", "--no-folders"});
  ASSERT_TRUE(remote.Start()) << remote.Error();
  const std::string unlisted = "127.0.0.2:" + std::to_string(remote.Port());
  struct Case {
    std::vector<std::string> args;
    int status;
    // An empty string means standard error is not inspected for that case, as for the Gray profile
    // that check rejects with status 5.
    const char* errorHolds;
  } cases[] = {
      {{"links"}, 2, "needs --server"},
      {{"links", "--server", server, "extra"}, 2, "takes no operand"},
      // A remote server without folder requests (a second loopback address is another computer).
      {{"links", "--server", unlisted}, 8, "this server cannot list its profile links"},
      {{"remove", "--server", unlisted, "x"}, 8, "this server cannot list its profile links"},
      {{"show", "--server", unlisted, "x"}, 8, "this server cannot list its profile links"},
      {{"show", files.File("text.orv")}, 9, "cannot read the link"},
      {{"show", files.File("none.orv")}, 9, "cannot read the link"},
      {{"show", "--server", server, "nosuch"}, 9, "holds no link nosuch"},
      {{"remove", "--server", server}, 2, "at least one link"},
      {{"check", kRgbProfile, kRgbProfile, "--svg", files.File("x.svg")}, 2, "exactly one profile"},
      {{"check", "/usr/share/color/icc/Gray.icc", "--svg", files.File("x.svg")}, 5, ""},
      {{"check", kRgbProfile, "--svg", files.File("no/such/x.svg")}, 12, "cannot write the diagram"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunCli(c.args, env);
    EXPECT_EQ(run.status, c.status) << c.args[0] << " " << run.err;
    // Testing the first character skips empty expectations; otherwise standard error must be
    // exactly one line holding the expected text.
    if (*c.errorHolds) {
      ASSERT_EQ(run.ErrorLines().size(), 1u) << run.err;
      EXPECT_NE(run.err.find(c.errorHolds), std::string::npos) << run.err;
    }
  }
  // The library without its reader.
  CliEnvironment noReader = env;
  noReader.extra.push_back({"TRELLIS_ORV_HOOK", "null-entry:7"});
  const CliRun run = RunCli({"links", "--server", server}, noReader);
  EXPECT_EQ(run.status, 11);
  EXPECT_NE(run.err.find("entry 7"), std::string::npos) << run.err;
}

}  // namespace

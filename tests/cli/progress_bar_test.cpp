// trellis-cli's progress bar for a remote install that takes longer than a moment (the server holds
// its replies back): drawn on a terminal and cleared before the result, so that the screen ends with
// the result line alone; absent when standard error is piped, with the same single result line.

#include "CliRunner.h"
#include "ConnectorTestSupport.h"
#include "EmulatorProcess.h"
#include "LargeProfile.h"
#include "TempFolder.h"
#include "TerminalJob.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

extern char** environ;

namespace {

using trellis::test::TempFolder;

// The lines a terminal shows for `bytes`, the cursor's line last: a carriage return goes back to the
// line's start, ESC [ K clears the rest of it, other text overwrites what stood there.
std::vector<std::string> Screen(const std::string& bytes) {
  std::vector<std::string> lines(1);
  size_t column = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    std::string& line = lines.back();
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      lines.emplace_back();
      column = 0;
    } else if (c == '\033' && bytes.compare(i, 3, "\033[K") == 0) {
      line.resize(column < line.size() ? column : line.size());
      i += 2;
    } else {
      if (column < line.size()) {
        line[column] = c;
      } else {
        line.push_back(c);
      }
      ++column;
    }
  }
  return lines;
}

const std::regex kResult("installed\t.*/My Profiles/PL_600x600_Satin_[0-9]{6}_[0-9]{6}\\.orv\t.*\\.icc");

class ProgressBarTest : public ::testing::TestWithParam<bool> {};

TEST_P(ProgressBarTest, OnATerminalOnlyAndNeverInTheResultLine) {
  const bool terminal = GetParam();
  TempFolder data("cli-progress");
  const std::string profile = data.File("large.icc");
  ASSERT_TRUE(WritePaddedProfile("/usr/share/color/icc/sRGB.icc", profile, 2u << 20));
  trellis::test::EmulatorProcess emulator;
  emulator.SetDescriptionXml(PlainPrinterWithoutDirectionsXml());
  emulator.AddArguments({"--reply-delay", "transfer=1500"});
  ASSERT_TRUE(emulator.Start()) << emulator.Error();
  const std::vector<std::string> args{"install",      "--remote", "--server", "127.0.0.1:" + std::to_string(emulator.Port()),
                                      "--printer",    "Plain RGB", "--media-name", "Satin", profile};
  const std::string folder = data.File("home");
  PrepareDataFolder(folder);

  if (terminal) {
    std::vector<std::string> environment{"TRELLIS_DATA_DIR=" + folder, "TRELLIS_PASSWORD=qorbe"};
    for (char** e = environ; *e; ++e) {
      if (std::string(*e).rfind("TRELLIS_", 0) != 0) environment.push_back(*e);
    }
    TerminalJob job(args, environment);
    ASSERT_TRUE(job.Started());
    ASSERT_TRUE(job.WaitForOutput(".icc\r\n")) << job.Output();
    EXPECT_EQ(job.WaitForEndingSignal(), 0);
    // The bar was drawn while the server held its replies back ...
    EXPECT_NE(job.Output().find("MiB sent"), std::string::npos) << job.Output();
    // ... and the screen ends with the result line alone, nothing of the bar left in it.
    const std::string& out = job.Output();
    // The bar is gone before the result comes: whatever its length, nothing of the bar stays in it.
    const std::vector<std::string> before = Screen(out.substr(0, out.rfind("installed\t")));
    EXPECT_EQ(before, std::vector<std::string>{""}) << out;
    const std::vector<std::string> screen = Screen(out);
    ASSERT_EQ(screen.size(), 2u) << out;
    EXPECT_TRUE(std::regex_match(screen[0], kResult)) << screen[0];
    EXPECT_EQ(screen[1], "");
  } else {
    CliEnvironment environment;
    environment.dataFolder = folder;
    const CliRun run = RunCli(args, environment);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
    EXPECT_TRUE(std::regex_match(run.out.substr(0, run.out.size() - 1), kResult)) << run.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Outputs, ProgressBarTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Terminal" : "Piped");
                         });

}  // namespace

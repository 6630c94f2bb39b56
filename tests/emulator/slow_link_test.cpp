// Transfers over a slow link: the emulator and the library inside a network namespace of their own
// whose loopback passes through a traffic-shaping queue (tc tbf, 10 Mbit/s). A 4 MiB profile takes
// about 3.4 s of bytes there, more than the library's budget of silence, and must still arrive; a
// server that stops answering in the middle must still fail within that budget and keep nothing.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>

#include "ComGuiClient.h"
#include "ComGuiCodes.h"
#include "EmulatorProcess.h"
#include "NetNamespaces.h"
#include "ShapedLink.h"
#include "TempFolder.h"

namespace {

using trellis::test::EmulatorProcess;

constexpr size_t kProfileBytes = 4u << 20;

// Every regular file below folder, relative to it.
void Walk(const std::string& folder, const std::string& prefix, std::set<std::string>& out) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    const std::string path = folder + "/" + name;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      Walk(path, prefix + name + "/", out);
    } else {
      out.insert(prefix + name);
    }
  }
  closedir(dir);
}

std::set<std::string> Files(const std::string& root) {
  std::set<std::string> out;
  Walk(root, "", out);
  return out;
}

struct Progress {
  std::function<int(uint64_t done, uint64_t total)> fn;
  static int32_t Call(void* self, uint64_t done, uint64_t total) {
    return static_cast<Progress*>(self)->fn(done, total);
  }
};

class SlowLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!link_.Unavailable().empty()) GTEST_SKIP() << link_.Unavailable();
    profile_ = temp_.File("profile.icc");
    std::string bytes(kProfileBytes, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    trellis::test::WriteFile(profile_, bytes);
    small_ = temp_.File("link.dat");
    trellis::test::WriteFile(small_, "the link");
    emu_.SetDescriptionXml(emutest::BasicDescription());
    emu_.SetNetworkNamespace(link_.name);
    ASSERT_TRUE(emu_.Start()) << emu_.Error();
  }

  // Logs in and sends the profile and the link as one transfer from inside the namespace.
  int32_t Install(Progress* progress, int64_t* ms) {
    int32_t result = -1;
    const bool ran = trellis::test::RunInNamespace(link_.name, [&] {
      emutest::Session s = emutest::OpenSession(emu_.Port());
      if (s.loginResult != 0) {
        result = s.loginResult;
        return;
      }
      const ComGuiFunctionTable& t = emutest::ExtendedComGui();
      t.setProgress(s.handle, progress ? &Progress::Call : nullptr, progress);
      const char* locals[] = {profile_.c_str(), small_.c_str()};
      const char* remotes[] = {"Profiles/p.icc", "Profiles/p.lnk"};
      const int64_t start = emutest::NowMs();
      result = t.sendFiles(s.handle, 2, locals, remotes);
      if (ms) *ms = emutest::NowMs() - start;
      t.setProgress(s.handle, nullptr, nullptr);
      emutest::ComGui().logout(s.handle);
    });
    EXPECT_TRUE(ran);
    return result;
  }

  ShapedLink link_{"10mbit"};
  trellis::test::TempFolder temp_{"slow-link"};
  std::string profile_, small_;
  EmulatorProcess emu_;
};

TEST_F(SlowLinkTest, AProfileLongerThanTheBudgetInstallsWithProgress) {
  uint64_t last = 0, total = 0;
  int calls = 0;
  bool monotonic = true;
  Progress progress{[&](uint64_t done, uint64_t all) {
    monotonic = monotonic && done >= last;
    last = done;
    total = all;
    ++calls;
    return 1;
  }};
  int64_t ms = 0;
  ASSERT_EQ(Install(&progress, &ms), 0) << emu_.StderrText() << " calls " << calls << " last " << last;
  // The bytes alone take longer than the budget of silence: the work is never cut off.
  EXPECT_GT(ms, comgui::kCallBudgetMs);
  EXPECT_TRUE(monotonic);
  EXPECT_EQ(total, kProfileBytes + 8);
  EXPECT_EQ(last, total);
  EXPECT_GT(calls, 10);
  EXPECT_EQ(Files(emu_.Root()), (std::set<std::string>{"Profiles/p.icc", "Profiles/p.lnk"}));
  EXPECT_EQ(trellis::test::ReadFile(emu_.Root() + "/Profiles/p.icc").size(), kProfileBytes);
}

TEST_F(SlowLinkTest, AServerThatStopsMidUploadFailsWithinTheBudgetAndKeepsNothing) {
  int64_t stoppedAt = 0;
  Progress progress{[&](uint64_t done, uint64_t) {
    if (done >= (1u << 20) && stoppedAt == 0) {
      emu_.Suspend();
      stoppedAt = emutest::NowMs();
    }
    return 1;
  }};
  EXPECT_EQ(Install(&progress, nullptr), comgui::kErrTimeout);
  ASSERT_NE(stoppedAt, 0);
  const int64_t failedAfter = emutest::NowMs() - stoppedAt;
  // Silence from the stop on: whatever the kernel's buffers still took, then the budget.
  EXPECT_LE(failedAfter, comgui::kCallBudgetMs + 4000);
  emu_.Resume();
  // Once the server goes on it finds its client gone: no link, no partial file.
  for (int i = 0; i < 100 && !Files(emu_.Root()).empty(); ++i) usleep(50000);
  usleep(300000);
  EXPECT_EQ(Files(emu_.Root()), std::set<std::string>{}) << emu_.StderrText();
}

TEST_F(SlowLinkTest, ACancelTakesBackWhatWasSent) {
  Progress progress{[&](uint64_t done, uint64_t) { return done >= (1u << 20) ? 0 : 1; }};
  EXPECT_EQ(Install(&progress, nullptr), comgui::kErrCancelled);
  usleep(200000);
  EXPECT_EQ(Files(emu_.Root()), std::set<std::string>{}) << emu_.StderrText();
  EXPECT_NE(emu_.StderrText().find("discarded: taken back"), std::string::npos) << emu_.StderrText();
}

}  // namespace

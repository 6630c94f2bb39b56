// The window's progress for a remote install, driven as a user drives it against the emulator: no
// dialog for an install that is over in a moment; the dialog once it takes longer (replies held back
// by the server, or a link shaped to 10 Mbit/s with 4 MiB or 100 Mbit/s with 64 MiB), advancing to
// the end with both files on the server; its Cancel, halfway or after the last byte, leaving the
// server holding nothing of the install.

#include "ComGUIManager.h"
#include "ConnectorTestSupport.h"
#include "DialogSeam.h"
#include "LargeProfile.h"
#include "PropertiesConnector.h"
#include "ShapedLink.h"
#include "TempFolder.h"
#include "clPropertyConnector.h"

#include <gtest/gtest.h>
#include <wx/stattext.h>

#include <unistd.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using C = clPropertyConnector;
using trellis::test::FilesBelow;
using trellis::test::ReadFile;
const std::string kRgbProfile = "/usr/share/color/icc/sRGB.icc";
const std::string kMyProfiles = "/System/Folders/PaperProfiles/My Profiles";

std::set<std::string> Files(const std::string& root) {
  std::set<std::string> out;
  for (const auto& file : FilesBelow(root)) out.insert(file.first);
  return out;
}

struct ProgressCase {
  const char* name;
  std::vector<std::string> emulatorArgs;
  const char* rate;     // a shaped link's rate, or null for plain loopback
  size_t profileBytes;  // 0: the system's sRGB profile as it is
  int cancelAtPercent;  // the user cancels once the dialog shows this much; -1: never
  bool shown;
  int code;
};

class InstallProgressTest : public ::testing::TestWithParam<ProgressCase> {
 protected:
  void TearDown() override {
    if (frame) frame->Destroy();
    PumpEvents(10);
    if (manager && emulator.Running()) manager->Logout(0);
    manager.reset();
    InstallFailingDialogHandlers();
  }

  // Logs in from the link's namespace when there is one: the library's connection stays in it.
  bool LogIn(const std::string& ns) {
    manager.reset(new ComGUIManager(nullptr, std::string(TRELLIS_BIN_DIR) + "/", false));
    int result = -1;
    auto login = [&] {
      const wxString host = wxS("127.0.0.1");
      const int port = emulator.Port();
      result = manager->IsAlive(host, port, 0);
      if (result == 0) result = manager->Initialize(0, wxS("admin"), wxS("qorbe"), host, port, 0);
      if (result == 0) result = manager->Login(0, wxS("admin"), wxS("qorbe"), host, port, 0, 0);
    };
    if (ns.empty()) {
      login();
    } else if (!trellis::test::RunInNamespace(ns, login)) {
      return false;
    }
    return result == 0 && manager->IsLoggedIn();
  }

  trellis::test::TempFolder temp{"install-progress"};
  trellis::test::EmulatorProcess emulator;
  std::unique_ptr<ComGUIManager> manager;
  ConnectorFrame* frame = nullptr;
};

TEST_P(InstallProgressTest, ShownOnlyWhenSlowAdvancingAndCancellable) {
  const ProgressCase& c = GetParam();
  std::unique_ptr<ShapedLink> link;
  if (c.rate) {
    link.reset(new ShapedLink(c.rate));
    if (!link->Unavailable().empty()) GTEST_SKIP() << link->Unavailable();
    emulator.SetNetworkNamespace(link->name);
  }
  std::string profile = kRgbProfile;
  if (c.profileBytes) {
    profile = temp.File("large.icc");
    ASSERT_TRUE(WritePaddedProfile(kRgbProfile, profile, c.profileBytes));
  }
  emulator.SetDescriptionFile(Source("data/sample-server.xml"));
  emulator.AddArguments(c.emulatorArgs);
  ASSERT_TRUE(emulator.Start()) << emulator.Error();
  ASSERT_TRUE(LogIn(link ? link->name : std::string()));

  frame = new ConnectorFrame;
  frame->connector->SetTicketSource(manager.get());
  frame->connector->SetLocalServer(false);
  ASSERT_EQ(frame->connector->SetObject(1), 0);
  wxWindow* panel = frame->panel;
  PickText(panel, C::kIdPrinter, wxS("Harbour Jet 1600 RGB"));
  PickText(panel, C::kIdInk, wxS("CMYK"));
  PickText(panel, C::kIdMediaType, wxS("Glossy Photo Paper 260g"));
  Type(panel, C::kIdMediaName, wxS("Progress"));
  PickText(panel, C::kIdResolution, wxS("720 x 720 dpi"));
  PickText(panel, C::kIdPrintMode, wxS("Quality 12 pass"));
  frame->connector->SetIccProfile(wxString::FromUTF8(profile));
  const std::set<std::string> before = Files(emulator.Root());

  std::vector<int> seen;
  std::vector<std::string> messages;
  ui::SetProgressDialogHandler([&](int percent, const wxString& message) {
    seen.push_back(percent);
    messages.push_back(Utf8(message));
    return c.cancelAtPercent < 0 || percent < c.cancelAtPercent;
  });
  Click(panel, C::kIdInstall);
  ui::SetProgressDialogHandler(nullptr);

  const wxString status = dynamic_cast<wxStaticText*>(wxWindow::FindWindowById(C::kIdStatus, panel))->GetLabel();
  EXPECT_EQ(Utf8(status), c.code == 0 ? std::string("Profile successfully connected")
                                      : "Could not connect profile. Error " + std::to_string(c.code));
  EXPECT_EQ(!seen.empty(), c.shown) << ::testing::PrintToString(seen);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1], seen[i]) << ::testing::PrintToString(seen);
  for (const auto& m : messages) EXPECT_EQ(m, "Sending the profile to the server");
  if (c.code == 0) {
    const std::set<std::string> files = Files(emulator.Root() + kMyProfiles);
    ASSERT_EQ(files.size(), 2u) << ::testing::PrintToString(files);
    for (const auto& f : files) {
      if (f.size() > 4 && f.compare(f.size() - 4, 4, ".icc") == 0) {
        EXPECT_EQ(ReadFile(emulator.Root() + kMyProfiles + f), ReadFile(profile));
      }
    }
    EXPECT_NE(emulator.StderrText().find(" links printer 120 'Harbour Jet 1600 RGB'"), std::string::npos)
        << emulator.StderrText();
    if (c.shown) {
      // It advanced, and reached the end before it went away.
      ASSERT_FALSE(seen.empty());
      EXPECT_LT(seen.front(), 100);
      EXPECT_EQ(seen.back(), 100);
      EXPECT_GE(std::set<int>(seen.begin(), seen.end()).size(), c.rate ? 6u : 3u);
    }
  } else {
    ASSERT_FALSE(seen.empty());
    EXPECT_GE(seen.back(), c.cancelAtPercent);
    // What was sent is taken back; the server's answer to the take-back comes before the call ends.
    EXPECT_EQ(Files(emulator.Root()), before) << emulator.StderrText();
    EXPECT_NE(emulator.StderrText().find("taken back"), std::string::npos) << emulator.StderrText();
  }
}

const std::vector<std::string> kHeldReplies{"--reply-delay", "transfer=1500"};

INSTANTIATE_TEST_SUITE_P(
    Installs, InstallProgressTest,
    ::testing::Values(
        ProgressCase{"Quick", {}, nullptr, 0, -1, false, 0},
        ProgressCase{"HeldReplies", kHeldReplies, nullptr, 2u << 20, -1, true, 0},
        ProgressCase{"CancelAfterTheLastByte", kHeldReplies, nullptr, 2u << 20, 1, true, -114},
        // The remote install of a 4 MiB profile through a 10 Mbit/s link: about 3.4 s of bytes.
        ProgressCase{"TenMbitLink", {}, "10mbit", 4u << 20, -1, true, 0},
        ProgressCase{"CancelHalfwayOnTheTenMbitLink", {}, "10mbit", 4u << 20, 40, true, -114},
        // 64 MiB through 100 Mbit/s: about 5.4 s of bytes.
        ProgressCase{"SixtyFourMiBOnAHundredMbitLink", {}, "100mbit", 64u << 20, -1, true, 0}),
    [](const ::testing::TestParamInfo<ProgressCase>& info) { return std::string(info.param.name); });

}  // namespace

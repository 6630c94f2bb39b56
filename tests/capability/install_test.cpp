// The install sequence without a window: its result codes and files for a condition read from the
// sample description, local and remote, with the real profile-link library and the emulator.

#include "CapabilityModel.h"
#include "ComGUIManager.h"
#include "EmulatorProcess.h"
#include "OrvInstaller.h"
#include "TempFolder.h"
#include "TicketReader.h"

#include <gtest/gtest.h>
#include <wx/datetime.h>
#include <wx/filename.h>

#include <functional>
#include <memory>
#include <string>

namespace {

const std::string kRgbProfile = "/usr/share/color/icc/sRGB.icc";

class InstallSequence : public ::testing::Test {
 protected:
  void SetUp() override {
    emulator.SetDescriptionFile(TRELLIS_SOURCE_DIR "/data/sample-server.xml");
    ASSERT_TRUE(emulator.Start()) << emulator.Error();
    manager = std::make_unique<ComGUIManager>(nullptr, std::string(TRELLIS_BIN_DIR) + "/", false);
    const wxString host = wxS("127.0.0.1");
    int result = manager->IsAlive(host, emulator.Port(), 0);
    if (result == 0) result = manager->Initialize(0, wxS("admin"), wxS("qorbe"), host, emulator.Port(), 0);
    if (result == 0) result = manager->Login(0, wxS("admin"), wxS("qorbe"), host, emulator.Port(), 0, 0);
    ASSERT_EQ(result, 0);
    reads = std::make_unique<capability::SessionTicketReader>(manager.get());
    model = std::make_unique<capability::CapabilityModel>(*reads);

    condition.printerId = 121;
    condition.printerName = wxS("Harbour Jet 2400 RGB");
    condition.printerShortName = model->PrinterShortName(121);
    condition.halftoneVersions = model->HalftoneVersions(121);
    condition.inkValue = 3;
    condition.inkName = wxS("Pigment RGB+");
    condition.mediaTypeId = 21;
    condition.mediaTypeName = wxS("Poster Paper 200g");
    condition.mediaName = wxS("Poster");
    condition.resolutionX = 600;
    condition.resolutionY = 600;
    condition.resolutionText = wxS("600 x 600 dpi");
    condition.printModeValue = 1;
    condition.printModeName = wxS("Production");
    condition.printDirectionValue = 0;
    condition.iccProfilePath = wxString::FromUTF8(kRgbProfile);
    target.programFolder = wxString::FromUTF8(TRELLIS_BIN_DIR "/");
    target.session = manager.get();
  }
  void TearDown() override {
    if (manager) manager->Logout(0);
    manager.reset();
  }
  InstallResult Install() { return InstallOrv(condition, target, *model, wxDateTime(5, wxDateTime::Dec, 2017, 14, 30, 5)); }

  trellis::test::EmulatorProcess emulator;
  std::unique_ptr<ComGUIManager> manager;
  std::unique_ptr<capability::SessionTicketReader> reads;
  std::unique_ptr<capability::CapabilityModel> model;
  InstallCondition condition;
  InstallTarget target;
};

TEST_F(InstallSequence, LocalWritesTheLinkAndTheCopy) {
  const InstallResult result = Install();
  ASSERT_EQ(result.code, 0);
  const std::string folder = emulator.Root() + "/System/Folders/PaperProfiles/My Profiles/Harbour Jet 2400 RGB/";
  EXPECT_EQ(std::string(result.orvPath.utf8_str()), folder + "HJ2400_600x600_Poster_051217_143005.orv");
  EXPECT_EQ(std::string(result.iccCopyPath.utf8_str()), folder + "HJ2400_600x600_Poster_051217_143005.icc");
  EXPECT_TRUE(wxFileName::FileExists(result.orvPath));
  EXPECT_EQ(trellis::test::ReadFile(std::string(result.iccCopyPath.utf8_str())), trellis::test::ReadFile(kRgbProfile));
}

TEST_F(InstallSequence, RemoteSendsBothFiles) {
  target.serverIsLocal = false;
  const InstallResult result = Install();
  ASSERT_EQ(result.code, 0);
  const std::string folder = emulator.Root() + "/System/Folders/PaperProfiles/My Profiles/";
  EXPECT_EQ(std::string(result.orvPath.utf8_str()), folder + "HJ2400_600x600_Poster_051217_143005.orv");
  EXPECT_FALSE(trellis::test::ReadFile(folder + "HJ2400_600x600_Poster_051217_143005.orv").empty());
  EXPECT_EQ(trellis::test::ReadFile(folder + "HJ2400_600x600_Poster_051217_143005.icc"),
            trellis::test::ReadFile(kRgbProfile));
}

// The codes the window turns into boxes come back with what the box needs.
TEST_F(InstallSequence, FailuresGiveTheirCodes) {
  trellis::test::TempFolder empty("no-orv");
  struct Case {
    const char* name;
    std::function<void(InstallCondition&, InstallTarget&)> change;
    int code;
  };
  const Case cases[] = {
      {"empty media name", [](InstallCondition& c, InstallTarget&) { c.mediaName.clear(); }, kInstallMediaNameEmpty},
      {"missing profile", [](InstallCondition& c, InstallTarget&) { c.iccProfilePath = wxS("/nonexistent.icc"); },
       kInstallProfileMissing},
      {"no halftone version", [](InstallCondition& c, InstallTarget&) { c.halftoneVersions.clear(); },
       kInstallNoHalftoneVersion},
      {"printer name '..'", [](InstallCondition& c, InstallTarget&) { c.printerName = wxS(".."); },
       kInstallUnsafePrinterName},
      {"no ORV.dll", [&empty](InstallCondition&, InstallTarget& t) { t.programFolder = wxString::FromUTF8(empty.Path() + "/"); },
       kInstallOrvLibraryMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallCondition saved = condition;
    InstallTarget savedTarget = target;
    c.change(condition, target);
    const InstallResult result = Install();
    EXPECT_EQ(result.code, c.code);
    if (c.code == kInstallOrvLibraryMissing) {
      EXPECT_EQ(std::string(result.libraryPath.utf8_str()), empty.Path() + "/ORV.dll");
    }
    condition = saved;
    target = savedTarget;
  }
  // Nothing was left behind by any of them.
  EXPECT_FALSE(wxFileName::FileExists(wxString::FromUTF8(
      emulator.Root() + "/System/Folders/PaperProfiles/My Profiles/Harbour Jet 2400 RGB/"
                        "HJ2400_600x600_Poster_051217_143005.orv")));
}

}  // namespace

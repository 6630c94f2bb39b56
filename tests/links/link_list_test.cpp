// The links of a server's folder as the model lists them: real installs into the emulator's folder,
// then edits (a profile copy removed, a link removed, a link damaged), each judged by the server's
// lists of today; removal of both files; the library without its reader.

#include "CachedTicketReader.h"
#include "CapabilityModel.h"
#include "ComGUIManager.h"
#include "EmulatorProcess.h"
#include "LinkFolder.h"
#include "LinkList.h"
#include "OrvInstaller.h"
#include "OrvInterface.h"
#include "OrvLibrary.h"
#include "TempFolder.h"
#include "TicketReader.h"

#include <gtest/gtest.h>
#include <wx/datetime.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using trellis::test::ReadFile;
using trellis::test::WriteFile;

const std::string kSrgb = "/usr/share/color/icc/sRGB.icc";
// The ORV library is loaded from the build's binary folder.
const std::string kLibrary = std::string(TRELLIS_BIN_DIR) + "/ORV.dll";

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Each test starts the emulator with the sample server description and logs in as admin. It then
// builds the reader chain session, cache and model, and loads the ORV library.
class LinkListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    emulator.SetDescriptionFile(TRELLIS_SOURCE_DIR "/data/sample-server.xml");
    ASSERT_TRUE(emulator.Start()) << emulator.Error();
    manager = std::make_unique<ComGUIManager>(nullptr, std::string(TRELLIS_BIN_DIR) + "/", false);
    const wxString host = wxS("127.0.0.1");
    // Alive, Initialize and Login run in order. Each runs only if the previous one returned 0, so
    // the first nonzero code is the one asserted.
    int result = manager->IsAlive(host, emulator.Port(), 0);
    if (result == 0) result = manager->Initialize(0, wxS("admin"), wxS("qorbe"), host, emulator.Port(), 0);
    if (result == 0) result = manager->Login(0, wxS("admin"), wxS("qorbe"), host, emulator.Port(), 0, 0);
    ASSERT_EQ(result, 0);
    // Each reader holds a reference to the one before it, so they must be built in this order.
    // Declared in the same order below, they are destroyed in reverse.
    session = std::make_unique<capability::SessionTicketReader>(manager.get());
    cache = std::make_unique<capability::CachedTicketReader>(*session);
    model = std::make_unique<capability::CapabilityModel>(*cache);
    ASSERT_EQ(library.Load(kLibrary), OrvLibrary::Loaded) << library.GetError();
    target.programFolder = wxString::FromUTF8(TRELLIS_BIN_DIR "/");
    target.session = manager.get();
  }
  void TearDown() override {
    // Logs out only when SetUp got far enough to make the manager.
    if (manager) manager->Logout(0);
  }

  // A condition the sample server offers today.
  InstallCondition Offered(const char* mediaName) {
    // The printer, ink, media type, resolution, mode and direction values are fixed to ones the
    // sample server offers. The short name and halftone versions come from the model, so they
    // agree with what it reports.
    InstallCondition c;
    c.printerId = 121;
    c.printerName = wxS("Harbour Jet 2400 RGB");
    c.printerShortName = model->PrinterShortName(121);
    c.halftoneVersions = model->HalftoneVersions(121);
    c.inkValue = 3;
    c.inkName = wxS("Pigment RGB+");
    c.mediaTypeId = 21;
    c.mediaTypeName = wxS("Poster Paper 200g");
    c.mediaName = wxString::FromUTF8(mediaName);
    c.resolutionX = 600;
    c.resolutionY = 600;
    c.resolutionText = wxS("600 x 600 dpi");
    c.printModeValue = 1;
    c.printModeName = wxS("Production");
    c.printDirectionValue = 0;
    c.iccProfilePath = wxString::FromUTF8(kSrgb);
    return c;
  }
  std::string Install(const InstallCondition& c, bool local = true) {
    InstallTarget t = target;
    t.serverIsLocal = local;
    // The fixed install time of 5 Dec 2017 14:30:05 puts the stamp "_051217_143005" into each file
    // name, which is what kStamp matches.
    const InstallResult r = InstallOrv(c, t, *model, wxDateTime(5, wxDateTime::Dec, 2017, 14, 30, 5));
    EXPECT_EQ(r.code, 0) << std::string(c.mediaName.utf8_str());
    return std::string(r.orvPath.utf8_str());
  }
  // Links are keyed by the part of their name after the first '/'. A name with no '/' gives npos,
  // and npos+1 wraps to 0, so the whole name is kept.
  std::map<std::string, links::Link> List(int expected = 0, const std::string* printer = nullptr) {
    links::LocalLinkFolder folder(links::LocalProfilesFolder(*model));
    links::LinkLister lister(folder, library, *model);
    std::vector<links::Link> found;
    EXPECT_EQ(lister.List(found, printer), expected);
    std::map<std::string, links::Link> byMedia;
    for (const auto& l : found) byMedia[l.name.substr(l.name.find('/') + 1)] = l;
    return byMedia;
  }
  // This is the folder the emulator keeps for installed profiles and links.
  std::string Folder() const { return emulator.Root() + "/System/Folders/PaperProfiles/My Profiles"; }

  trellis::test::EmulatorProcess emulator;
  std::unique_ptr<ComGUIManager> manager;
  std::unique_ptr<capability::SessionTicketReader> session;
  std::unique_ptr<capability::CachedTicketReader> cache;
  std::unique_ptr<capability::CapabilityModel> model;
  OrvLibrary library;
  InstallTarget target;
};

// The stamp reads as day, month, year, then hour, minute, second: 05 12 17 and 14 30 05.
const char* kStamp = "_051217_143005";

// Each case changes one field of an offered condition to a value the server does not offer. The
// link must be judged not offered at exactly that field's level; the unchanged case must be in
// use.
TEST_F(LinkListTest, EachLinkIsJudgedByTodaysLists) {
  struct Case {
    const char* media;
    std::function<void(InstallCondition&)> change;
    links::LinkState state;
    int level;
  } cases[] = {
      {"InUse", [](InstallCondition&) {}, links::LinkState::kInUse, 0},
      {"GonePrinter", [](InstallCondition& c) { c.printerId = 999; c.printerName = wxS("Retired Jet"); },
       links::LinkState::kNotOffered, capability::kLevelPrinter},
      {"GoneInk", [](InstallCondition& c) { c.inkValue = 77; }, links::LinkState::kNotOffered, capability::kLevelInk},
      {"GoneMedia", [](InstallCondition& c) { c.mediaTypeId = 555; c.mediaTypeName = wxS("Papyrus"); },
       links::LinkState::kNotOffered, capability::kLevelMediaType},
      {"GoneResolution", [](InstallCondition& c) { c.resolutionX = 333; c.resolutionText = wxS("333 x 600 dpi"); },
       links::LinkState::kNotOffered, capability::kLevelResolution},
      {"GoneMode", [](InstallCondition& c) { c.printModeValue = 42; }, links::LinkState::kNotOffered,
       capability::kLevelPrintMode},
      {"GoneDirection", [](InstallCondition& c) { c.printDirectionValue = 9; }, links::LinkState::kNotOffered,
       capability::kLevelPrintDirection},
  };
  for (const auto& c : cases) {
    InstallCondition condition = Offered(c.media);
    c.change(condition);
    Install(condition);
  }
  // A remote install lands in "My Profiles" itself.
  Install(Offered("Remote"), false);
  const auto found = List();
  ASSERT_EQ(found.size(), std::size(cases) + 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.media);
    // Names join the printer short name, the resolution, the media and the stamp. Only the
    // GoneResolution case changed resolution, so only it has 333x600.
    const std::string base = std::string("HJ2400_") + (c.level == capability::kLevelResolution ? "333x600_" : "600x600_") +
                             c.media + kStamp;
    ASSERT_EQ(found.count(base), 1u);
    const links::Link& l = found.at(base);
    EXPECT_EQ(l.state, c.state);
    EXPECT_EQ(l.notOfferedLevel, c.level);
    // The install time is recovered from the stamp in the name.
    EXPECT_EQ(l.installTime, "2017-12-05 14:30:05");
    EXPECT_EQ(l.mediaName, c.media);
    // Every link's profile is a copy of sRGB.icc, so the facts and chromaticity come from that
    // file.
    EXPECT_EQ(l.facts.description, "sRGB") << l.facts.description;
    EXPECT_TRUE(l.chromaticity.read);
  }
  const links::Link& inUse = found.at(std::string("HJ2400_600x600_InUse") + kStamp);
  EXPECT_EQ(inUse.folder, "Harbour Jet 2400 RGB");
  EXPECT_EQ(inUse.printer, "Harbour Jet 2400 RGB");
  EXPECT_EQ(inUse.ink, "Pigment RGB+");
  EXPECT_EQ(inUse.mediaType, "Poster Paper 200g");
  EXPECT_EQ(inUse.resolution, "600 x 600 dpi");
  EXPECT_EQ(inUse.printMode, "Production");
  // Direction value 0 is shown as "Unidirectional".
  EXPECT_EQ(inUse.printDirection, "Unidirectional");
  EXPECT_EQ(inUse.facts.deviceClass, "mntr");
  EXPECT_EQ(inUse.facts.colorSpace, "RGB");
  const links::Link& remote = found.at(std::string("HJ2400_600x600_Remote") + kStamp);
  EXPECT_EQ(remote.folder, "");
  EXPECT_EQ(remote.state, links::LinkState::kInUse);
  // A printer that is gone keeps the name its link holds.
  EXPECT_EQ(found.at(std::string("HJ2400_600x600_GonePrinter") + kStamp).printer, "Retired Jet");
}

TEST_F(LinkListTest, EditsShowAsMissingProfileStrayProfileAndUnreadableLink) {
  // Four links are installed. Then one loses its profile, one loses its .orv, and one has a single
  // bit flipped, while "Kept" stays untouched.
  for (const char* media : {"NoProfile", "NoLink", "Damaged", "Kept"}) Install(Offered(media));
  const std::string printer = Folder() + "/Harbour Jet 2400 RGB/HJ2400_600x600_";
  ASSERT_EQ(std::remove((printer + "NoProfile" + kStamp + ".icc").c_str()), 0);
  ASSERT_EQ(std::remove((printer + "NoLink" + kStamp + ".orv").c_str()), 0);
  std::string bytes = ReadFile(printer + "Damaged" + kStamp + ".orv");
  // XOR with 0x01 flips the lowest bit of the middle byte; in a 1000-byte file, that is byte 500.
  bytes[bytes.size() / 2] ^= 0x01;
  WriteFile(printer + "Damaged" + kStamp + ".orv", bytes);
  // Neither other files nor a file on its way in are links.
  WriteFile(Folder() + "/notes.txt", "x");
  WriteFile(Folder() + "/Harbour Jet 2400 RGB/.HJ2400.abcdefgh.tmp", "x");
  const auto found = List();
  // The text file and the dot-named .tmp file are not counted. A profile left without its link
  // still counts as one entry.
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found.at(std::string("HJ2400_600x600_NoProfile") + kStamp).state, links::LinkState::kProfileMissing);
  EXPECT_EQ(found.at(std::string("HJ2400_600x600_NoLink") + kStamp).state, links::LinkState::kProfileWithoutLink);
  const links::Link& damaged = found.at(std::string("HJ2400_600x600_Damaged") + kStamp);
  EXPECT_EQ(damaged.state, links::LinkState::kUnreadable);
  EXPECT_EQ(damaged.readResult, kOrvReadDamaged);
  EXPECT_EQ(found.at(std::string("HJ2400_600x600_Kept") + kStamp).state, links::LinkState::kInUse);
}

TEST_F(LinkListTest, PrinterFilterAndRemoval) {
  Install(Offered("One"));
  InstallCondition other = Offered("Two");
  other.printerId = 999;
  other.printerName = wxS("Retired Jet");
  Install(other);
  const std::string retired = "Retired Jet";
  // With a printer name given, only links under that name are listed.
  const auto only = List(0, &retired);
  ASSERT_EQ(only.size(), 1u);
  EXPECT_EQ(only.begin()->second.printer, retired);

  links::LocalLinkFolder folder(links::LocalProfilesFolder(*model));
  links::LinkLister lister(folder, library, *model);
  std::vector<links::Link> found;
  ASSERT_EQ(lister.List(found), 0);
  ASSERT_EQ(found.size(), 2u);
  // Listing order is not assumed, so "One" is picked by media name.
  const links::Link one = found[0].mediaName == "One" ? found[0] : found[1];
  ASSERT_EQ(lister.Remove(one), 0);
  EXPECT_FALSE(Exists(folder.LocalPath(one.orvPath)));
  EXPECT_FALSE(Exists(folder.LocalPath(one.iccPath)));
  ASSERT_EQ(lister.List(found), 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].mediaName, "Two");
  // Removed twice: the files are gone, and so it says.
  EXPECT_EQ(lister.Remove(one), links::kFolderMissing);
}

TEST_F(LinkListTest, NoReaderNoFolderNoListing) {
  Install(Offered("Any"));
  // The hook variable is set only for this one Load and cleared right after, so the fixture's
  // library and later loads are not affected.
  setenv("TRELLIS_ORV_HOOK", "null-entry:7", 1);
  OrvLibrary withoutReader;
  ASSERT_EQ(withoutReader.Load(kLibrary), OrvLibrary::Loaded);
  unsetenv("TRELLIS_ORV_HOOK");
  links::LocalLinkFolder folder(links::LocalProfilesFolder(*model));
  std::vector<links::Link> found;
  // Three ways listing fails, each with its own code: a library without its reader, a folder that
  // does not exist, and a folder that cannot be listed. None of them leaves any link in found.
  EXPECT_EQ(links::LinkLister(folder, withoutReader, *model).List(found), links::kLinksNoReader);
  links::LocalLinkFolder nowhere(emulator.TempFolder() + "/nowhere");
  EXPECT_EQ(links::LinkLister(nowhere, library, *model).List(found), links::kFolderMissing);
  links::UnlistableFolder unlistable;
  EXPECT_EQ(links::LinkLister(unlistable, library, *model).List(found), links::kFolderCannotList);
  EXPECT_TRUE(found.empty());
}

// Only a name ending in "_DDMMYY_HHMMSS", with valid ranges, gives a time, and years are read as
// 20YY. For example, "_311299_235959" gives 2099-12-31 23:59:59. A missing underscore, a short
// stamp, a letter, or an out-of-range month, day or hour gives an empty string.
TEST(StampTime, OnlyAWholeStampIsATime) {
  struct Case {
    const char* name;
    const char* time;
  } cases[] = {
      {"P1_720x720_Glossy_Matte_051217_143005", "2017-12-05 14:30:05"},
      {"_311299_235959", "2099-12-31 23:59:59"},
      {"x_051317_143005", ""},  // month 13
      {"x_001217_143005", ""},  // day 0
      {"x_051217_243005", ""},  // hour 24
      {"x_05121a_143005", ""},
      {"x-051217_143005", ""},
      {"51217_143005", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(links::StampTime(c.name), c.time) << c.name;
}

}  // namespace

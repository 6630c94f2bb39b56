// The links of a server reached only through its library: real remote installs into the emulator,
// listed, judged and removed through the library's folder entries, agreeing with the listing of
// the same folder on this computer.

#include "CachedTicketReader.h"
#include "CapabilityModel.h"
#include "ComGUIManager.h"
#include "EmulatorProcess.h"
#include "LinkFolder.h"
#include "LinkList.h"
#include "OrvInstaller.h"
#include "OrvLibrary.h"
#include "RemoteLinkFolder.h"
#include "TempFolder.h"
#include "TicketReader.h"

#include <gtest/gtest.h>
#include <wx/datetime.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const std::string kLibrary = std::string(TRELLIS_BIN_DIR) + "/ORV.dll";
// The date suffix of every link InstallRemotely makes: its install time of 5 December 2017
// 14:30:05 is written as day, month and two-digit year, then hour, minute and second, giving
// "_051217_143005".
const char* kStamp = "_051217_143005";

// F_OK only asks whether the path is present, so a file that cannot be read still counts as
// existing.
bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

class RemoteFolderTest : public ::testing::Test {
 protected:
  // Each test calls this first; the emulator must be running before the manager can reach its
  // port, and the capability objects need a logged-in manager.
  void Start(const std::vector<std::string>& arguments = {}) {
    emulator.SetDescriptionFile(TRELLIS_SOURCE_DIR "/data/sample-server.xml");
    emulator.AddArguments(arguments);
    ASSERT_TRUE(emulator.Start()) << emulator.Error();
    manager = std::make_unique<ComGUIManager>(nullptr, std::string(TRELLIS_BIN_DIR) + "/", false);
    const wxString host = wxS("127.0.0.1");
    int result = manager->IsAlive(host, emulator.Port(), 0);
    // The steps form a chain: Initialize runs only if IsAlive returned 0, and Login only if
    // Initialize did, so the assertion below reports the first failing step's code.
    if (result == 0) result = manager->Initialize(0, wxS("admin"), wxS("qorbe"), host, emulator.Port(), 0);
    if (result == 0) result = manager->Login(0, wxS("admin"), wxS("qorbe"), host, emulator.Port(), 0, 0);
    ASSERT_EQ(result, 0);
    // The model reads through the cache and the cache through the session, each holding the one
    // before; the members are declared in that order, so they are destroyed in reverse and no
    // reader outlives what it reads from.
    session = std::make_unique<capability::SessionTicketReader>(manager.get());
    cache = std::make_unique<capability::CachedTicketReader>(*session);
    model = std::make_unique<capability::CapabilityModel>(*cache);
    ASSERT_EQ(library.Load(kLibrary), OrvLibrary::Loaded) << library.GetError();
  }
  void TearDown() override {
    // manager is null when Start was never called or failed before creating it, so logout runs
    // only after a session was opened.
    if (manager) manager->Logout(0);
  }
  // A remote install of a condition the sample server offers today, with `inkValue` changed.
  void InstallRemotely(const char* mediaName, int inkValue = 3) {
    InstallCondition c;
    c.printerId = 121;
    c.printerName = wxS("Harbour Jet 2400 RGB");
    // The short name and halftone versions come from the server's capabilities for printer 121
    // through the model, not from fixed text.
    c.printerShortName = model->PrinterShortName(121);
    c.halftoneVersions = model->HalftoneVersions(121);
    c.inkValue = inkValue;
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
    c.iccProfilePath = wxS("/usr/share/color/icc/sRGB.icc");
    InstallTarget t;
    t.programFolder = wxString::FromUTF8(TRELLIS_BIN_DIR "/");
    t.session = manager.get();
    // With a remote target the files land directly in "My Profiles", which is what Folder() names;
    // the local installs in the window tests instead go into the printer's own subfolder.
    t.serverIsLocal = false;
    // The fixed time yields the kStamp suffix in every file name; EXPECT rather than ASSERT lets
    // the other installs go on, with the media name in the failure message.
    EXPECT_EQ(InstallOrv(c, t, *model, wxDateTime(5, wxDateTime::Dec, 2017, 14, 30, 5)).code, 0) << mediaName;
  }
  std::string Folder() const { return emulator.Root() + "/System/Folders/PaperProfiles/My Profiles"; }
  // The map is keyed by each link's name, the file base name such as
  // "HJ2400_600x600_InUse_051217_143005", not by its mediaName; a repeated name keeps only the
  // last link. expected is the code List must return, 0 by default.
  std::map<std::string, links::Link> ByMedia(links::LinkFolderSource& folder, int expected = 0) {
    std::vector<links::Link> found;
    EXPECT_EQ(links::LinkLister(folder, library, *model).List(found), expected);
    std::map<std::string, links::Link> byMedia;
    for (const auto& l : found) byMedia[l.name] = l;
    return byMedia;
  }

  trellis::test::EmulatorProcess emulator;
  std::unique_ptr<ComGUIManager> manager;
  std::unique_ptr<capability::SessionTicketReader> session;
  std::unique_ptr<capability::CachedTicketReader> cache;
  std::unique_ptr<capability::CapabilityModel> model;
  OrvLibrary library;
};

TEST_F(RemoteFolderTest, InstallListJudgeAndRemoveRemotely) {
  Start();
  InstallRemotely("InUse");
  // Ink value 77 replaces the default 3, and this link is later expected to be judged no longer
  // offered.
  InstallRemotely("GoneInk", 77);
  InstallRemotely("NoProfile");
  InstallRemotely("Damaged");
  const std::string base = Folder() + "/HJ2400_600x600_";
  // Deleting the .icc beside a link's .orv is what turns this one into profile missing.
  ASSERT_EQ(std::remove((base + "NoProfile" + kStamp + ".icc").c_str()), 0);
  std::string bytes = trellis::test::ReadFile(base + "Damaged" + kStamp + ".orv");
  // Flipping one bit in the middle of the .orv is what turns this one into unreadable, while the
  // file keeps its name and size.
  bytes[bytes.size() / 2] ^= 0x01;
  trellis::test::WriteFile(base + "Damaged" + kStamp + ".orv", bytes);
  // A file that is not a link must be left out of the listing, which the count of 4 below checks.
  trellis::test::WriteFile(Folder() + "/notes.txt", "not a link");

  const std::string remoteFolder = links::RemoteProfilesFolder(*model);
  // The emulator runs on this computer, so the folder the server reports can be compared with the
  // path under its root.
  EXPECT_EQ(remoteFolder, Folder());
  links::RemoteLinkFolder remote(*manager, remoteFolder);
  links::LocalLinkFolder local(Folder());
  // The same folder is listed twice, once through the server's folder requests and once from disk,
  // so each remote result can be checked against the local one.
  const auto found = ByMedia(remote);
  const auto here = ByMedia(local);
  ASSERT_EQ(found.size(), 4u);
  struct Row {
    const char* media;
    links::LinkState state;
  } rows[] = {
      {"InUse", links::LinkState::kInUse},
      {"GoneInk", links::LinkState::kNotOffered},
      {"NoProfile", links::LinkState::kProfileMissing},
      {"Damaged", links::LinkState::kUnreadable},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.media);
    const std::string name = std::string("HJ2400_600x600_") + r.media + kStamp;
    ASSERT_EQ(found.count(name), 1u);
    const links::Link& l = found.at(name);
    EXPECT_EQ(l.state, r.state);
    // The files sit directly in the listed folder, so no subfolder is recorded.
    EXPECT_EQ(l.folder, "");
    EXPECT_EQ(l.installTime, "2017-12-05 14:30:05");
    // The same as read on this computer: link, state, names and the profile's facts.
    const links::Link& h = here.at(name);
    EXPECT_EQ(l.state, h.state);
    EXPECT_EQ(l.readResult, h.readResult);
    EXPECT_EQ(l.orvPath, h.orvPath);
    EXPECT_EQ(l.iccPath, h.iccPath);
    EXPECT_EQ(l.printer, h.printer);
    EXPECT_EQ(l.mediaName, h.mediaName);
    EXPECT_EQ(l.facts.description, h.facts.description);
    // A remote folder maps none of its paths to a file on this computer.
    EXPECT_EQ(remote.LocalPath(l.orvPath), "");
  }
  // The description is the installed sRGB profile's own, read back through the server.
  EXPECT_EQ(found.at(std::string("HJ2400_600x600_InUse") + kStamp).facts.description, "sRGB");

  const links::Link inUse = found.at(std::string("HJ2400_600x600_InUse") + kStamp);
  links::LinkLister lister(remote, library, *model);
  // Removing a link takes both its .orv and its .icc, as the two checks below confirm on disk.
  ASSERT_EQ(lister.Remove(inUse), links::kFolderOk);
  EXPECT_FALSE(Exists(Folder() + "/" + inUse.orvPath));
  EXPECT_FALSE(Exists(Folder() + "/" + inUse.iccPath));
  // Listing again goes through the server and now finds the three other links.
  EXPECT_EQ(ByMedia(remote).size(), 3u);
  // Removed twice: the server finds nothing, and so it says.
  EXPECT_EQ(lister.Remove(inUse), links::kFolderMissing);
  // Paths leaving the folder never reach the server.
  EXPECT_EQ(remote.Remove("../notes.txt"), links::kFolderBadPath);
  // A path inside the folder that is not a link gets a different code, and the file stays.
  EXPECT_EQ(remote.Remove("notes.txt"), links::kFolderNotRemoved);
  EXPECT_TRUE(Exists(Folder() + "/notes.txt"));
}

TEST_F(RemoteFolderTest, ServerWithoutFolderRequestsCannotList) {
  // With "--no-folders" the emulator answers no folder requests, so both listing and removal
  // report that they cannot list, and the installed file stays on disk.
  Start({"--no-folders"});
  InstallRemotely("InUse");
  links::RemoteLinkFolder remote(*manager, links::RemoteProfilesFolder(*model));
  std::vector<links::Link> found;
  EXPECT_EQ(links::LinkLister(remote, library, *model).List(found), links::kFolderCannotList);
  EXPECT_EQ(remote.Remove("HJ2400_600x600_InUse_051217_143005.orv"), links::kFolderCannotList);
  EXPECT_TRUE(Exists(Folder() + "/HJ2400_600x600_InUse_051217_143005.orv"));
}

// With nothing installed yet, "My Profiles" is absent on the server, and the listing reports the
// folder missing instead of an empty list.
TEST_F(RemoteFolderTest, NoFolderYetIsMissing) {
  Start();
  links::RemoteLinkFolder remote(*manager, links::RemoteProfilesFolder(*model));
  std::vector<links::Link> found;
  EXPECT_EQ(links::LinkLister(remote, library, *model).List(found), links::kFolderMissing);
}

}  // namespace

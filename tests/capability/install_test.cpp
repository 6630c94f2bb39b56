// The install sequence without a window: its result codes and files for a condition read from the
// sample description, local and remote, with the real profile-link library and the emulator.

#include "CapabilityModel.h"
#include "ComGUIManager.h"
#include "EmulatorProcess.h"
#include "LocalPaths.h"
#include "OrvInstaller.h"
#include "TempFolder.h"
#include "TicketReader.h"

#include <gtest/gtest.h>
#include <wx/datetime.h>
#include <wx/filename.h>

#include <clocale>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <vector>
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

namespace {

std::string Sample() { return trellis::test::ReadFile(TRELLIS_SOURCE_DIR "/data/sample-server.xml"); }

// The sample with the paper-profile folder given as the server's own text.
std::string SampleWithPaperFolder(const std::string& folder) {
  std::string xml = Sample();
  const std::string value =
      "<value key=\"System/Folders/PaperProfiles\" type=\"text\" root-path=\"yes\">System/Folders/PaperProfiles</value>";
  const size_t at = xml.find(value);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) {
    xml.replace(at, value.size(), "<value key=\"System/Folders/PaperProfiles\" type=\"text\">" + folder + "</value>");
  }
  return xml;
}

wxString FromBytes(const std::string& utf8) { return wxString::FromUTF8(utf8.data(), utf8.size()); }

const char kBase[] = "HJ2400_600x600_Poster_051217_143005";

// Install rows against a server started per row: what each outcome leaves on the server, in the
// printer folder and in the temporary folder.
class InstallRows : public ::testing::Test {
 protected:
  void SetUp() override {
    tmpdir = std::make_unique<trellis::test::TempFolder>("install-tmp");
    savedTmpdir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", tmpdir->Path().c_str(), 1);
  }
  void TearDown() override {
    Stop();
    unsetenv("TRELLIS_ORV_HOOK");
    if (savedTmpdir.empty()) unsetenv("TMPDIR"); else setenv("TMPDIR", savedTmpdir.c_str(), 1);
  }
  void Stop() {
    if (manager) manager->Logout(0);
    model.reset();
    reads.reset();
    manager.reset();
    emulator.reset();
  }
  void Start(const std::string& xml, const std::vector<std::string>& arguments = {}) {
    Stop();
    emulator = std::make_unique<trellis::test::EmulatorProcess>();
    emulator->SetDescriptionXml(xml);
    if (!arguments.empty()) emulator->AddArguments(arguments);
    ASSERT_TRUE(emulator->Start()) << emulator->Error();
    manager = std::make_unique<ComGUIManager>(nullptr, std::string(TRELLIS_BIN_DIR) + "/", false);
    const wxString host = wxS("127.0.0.1");
    int result = manager->IsAlive(host, emulator->Port(), 0);
    if (result == 0) result = manager->Initialize(0, wxS("admin"), wxS("qorbe"), host, emulator->Port(), 0);
    if (result == 0) result = manager->Login(0, wxS("admin"), wxS("qorbe"), host, emulator->Port(), 0, 0);
    ASSERT_EQ(result, 0);
    reads = std::make_unique<capability::SessionTicketReader>(manager.get());
    model = std::make_unique<capability::CapabilityModel>(*reads);
    condition = InstallCondition();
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
    condition.iccProfilePath = wxString::FromUTF8(kRgbProfile);
    target = InstallTarget();
    target.programFolder = wxString::FromUTF8(TRELLIS_BIN_DIR "/");
    target.session = manager.get();
  }
  int Install(bool local) {
    target.serverIsLocal = local;
    return InstallOrv(condition, target, *model, wxDateTime(5, wxDateTime::Dec, 2017, 14, 30, 5)).code;
  }
  std::map<std::string, std::string> Held() const { return trellis::test::FilesBelow(emulator->Root()); }
  std::map<std::string, std::string> Temporary() const { return trellis::test::FilesBelow(tmpdir->Path()); }
  std::string Paper() const { return "/System/Folders/PaperProfiles/My Profiles/"; }

  std::unique_ptr<trellis::test::TempFolder> tmpdir;
  std::string savedTmpdir;
  std::unique_ptr<trellis::test::EmulatorProcess> emulator;
  std::unique_ptr<ComGUIManager> manager;
  std::unique_ptr<capability::SessionTicketReader> reads;
  std::unique_ptr<capability::CapabilityModel> model;
  InstallCondition condition;
  InstallTarget target;
};

// No name or path is ever cut: what does not fit the file system or the transfer's field is refused
// with -2016, a control character in the user's name or in a path with -2017, before anything is
// written anywhere.
TEST_F(InstallRows, NamesAndPathsThatDoNotFitAreRefusedBeforeAnythingIsWritten) {
  trellis::test::TempFolder local("install-local");
  std::string wide;  // about 1000 bytes: the remote path exceeds the transfer's 1023
  while (wide.size() < 1000) wide += "/" + std::string(99, 'w');
  const std::string control = "Poster\x1b[2J";
  struct Case {
    const char* name;
    std::string paperFolder;  // empty: the emulator's own
    bool local;
    std::function<void(InstallCondition&)> change;
    int code;
  } cases[] = {
      {"NUL in the media name", "", true, [](InstallCondition& c) { c.mediaName = FromBytes(std::string("Pos\0ter", 7)); }, -2017},
      {"escape in the media name", "", false, [&](InstallCondition& c) { c.mediaName = FromBytes(control); }, -2017},
      {"line feed in the media name", "", true, [](InstallCondition& c) { c.mediaName = wxS("Pos\nter"); }, -2017},
      {"C1 control in the media name", "", true, [](InstallCondition& c) { c.mediaName = FromBytes("Pos\xC2\x9Bter"); }, -2017},
      {"NUL in the profile path", "", false,
       [](InstallCondition& c) { c.iccProfilePath = FromBytes(kRgbProfile + std::string("\0.x", 3)); }, -2017},
      {"tab in the paper-profile folder", "/srv/Paper&#9;Profiles", false, [](InstallCondition&) {}, -2017},
      {"media name above NAME_MAX", "", true, [](InstallCondition& c) { c.mediaName = wxString(wxS('m'), 230); }, -2016},
      {"media name above NAME_MAX, remote", "", false, [](InstallCondition& c) { c.mediaName = wxString(wxS('m'), 230); }, -2016},
      {"remote folder above the transfer's field", wide, false, [](InstallCondition&) {}, -2016},
      {"short name above NAME_MAX", "", true,
       [](InstallCondition& c) { c.printerShortName = wxString(wxS('s'), 250); }, -2016},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.paperFolder.empty() ? Sample() : SampleWithPaperFolder(c.paperFolder));
    c.change(condition);
    const auto held = Held();
    EXPECT_EQ(Install(c.local), c.code);
    EXPECT_EQ(Held(), held);
    EXPECT_TRUE(Temporary().empty());
    EXPECT_EQ(emulator->StderrText().find("upload"), std::string::npos);
    EXPECT_TRUE(trellis::test::FilesBelow(local.Path()).empty());
  }
}

// A server's texts are at most 1024 bytes, so a path above PATH_MAX is checked here alone.
TEST(LocalPaths, FitTheFileSystemOrAreRefused) {
  std::string deep;
  while (deep.size() < 4200) deep += "/" + std::string(200, 'f');
  struct Case {
    std::string path;
    PathFit fit;
  } cases[] = {
      {"/srv/" + std::string(255, 'n'), PathFit::kFits},
      {"/srv/" + std::string(256, 'n'), PathFit::kTooLong},
      {std::string(256, 'n') + "/x", PathFit::kTooLong},
      {deep.substr(0, 4095), PathFit::kFits},
      {deep.substr(0, 4096), PathFit::kTooLong},
      {deep, PathFit::kTooLong},
  };
  for (const Case& c : cases) EXPECT_EQ(FitLocalPath(wxString::FromUTF8(c.path)), c.fit) << c.path.size();
}

// The server's texts that become names have their control characters replaced: the user cannot
// change them, and the link still carries them as the server gave them.
TEST_F(InstallRows, ControlCharactersInTheServersNamesAreReplaced) {
  Start(Sample());
  condition.printerName = FromBytes("Harbour\tJet 2400 RGB");
  condition.printerShortName = FromBytes("HJ\x1b[31m2400");
  condition.resolutionText = FromBytes("600 x 600\r dpi");
  ASSERT_EQ(Install(true), 0);
  const std::string folder = Paper() + "Harbour_Jet 2400 RGB/";
  const auto held = Held();
  EXPECT_EQ(held.size(), 2u);
  EXPECT_TRUE(held.count(folder + "HJ_[31m2400_600x600__Poster_051217_143005.orv")) << ::testing::PrintToString(held);
  EXPECT_TRUE(held.count(folder + "HJ_[31m2400_600x600__Poster_051217_143005.icc"));
}

// The profile goes first and the link last, nothing after the first failure: the server never holds
// a link without its profile. Sent as one transfer, a failure stores neither; an older server, that
// takes the files one by one, keeps the profile when the link fails.
TEST_F(InstallRows, RemoteFailuresLeaveAtMostTheProfile) {
  const std::string icc = Paper() + kBase + ".icc";
  const std::string orv = Paper() + kBase + ".orv";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* hook;
    int code;
    std::set<std::string> held;
  } cases[] = {
      {"both taken", {}, nullptr, 0, {icc, orv}},
      {"the profile's upload fails", {"--fail-upload", "1"}, nullptr, -109, {}},
      {"the link's upload fails", {"--fail-upload", "2"}, nullptr, -109, {}},
      {"the server's check refuses the link", {}, "truncate", -113, {}},
      {"an older server: the profile's upload fails", {"--no-pipelining", "--fail-upload", "1"}, nullptr, -109, {}},
      {"an older server: the link's upload fails", {"--no-pipelining", "--fail-upload", "2"}, nullptr, -109, {icc}},
      {"an older server refuses the link", {"--no-pipelining"}, "truncate", -113, {icc}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(Sample(), c.arguments);
    if (c.hook) setenv("TRELLIS_ORV_HOOK", c.hook, 1);
    EXPECT_EQ(Install(false), c.code);
    unsetenv("TRELLIS_ORV_HOOK");
    std::set<std::string> held;
    for (const auto& file : Held()) held.insert(file.first);
    EXPECT_EQ(held, c.held);
    if (held.count(icc)) EXPECT_EQ(Held().at(icc), trellis::test::ReadFile(kRgbProfile));
    EXPECT_TRUE(Temporary().empty());
  }
}

// A remote server's folder is its own to resolve: relative, or in another system's style.
TEST_F(InstallRows, RemoteFolderInTheServersOwnStyle) {
  struct Case {
    const char* folder;
    std::set<std::string> held;
  } cases[] = {
      {"Paper Profiles", {std::string("/Paper Profiles/My Profiles/") + kBase + ".icc",
                          std::string("/Paper Profiles/My Profiles/") + kBase + ".orv"}},
      {"Paper Profiles/", {std::string("/Paper Profiles/My Profiles/") + kBase + ".icc",
                           std::string("/Paper Profiles/My Profiles/") + kBase + ".orv"}},
      // The emulator separates with slashes only; it stores such a path as one name.
      {"C:\\Server\\PaperProfiles\\", {std::string("/C:\\Server\\PaperProfiles\\My Profiles\\") + kBase + ".icc",
                                       std::string("/C:\\Server\\PaperProfiles\\My Profiles\\") + kBase + ".orv"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    Start(SampleWithPaperFolder(c.folder));
    EXPECT_EQ(Install(false), 0);
    std::set<std::string> held;
    for (const auto& file : Held()) held.insert(file.first);
    EXPECT_EQ(held, c.held);
    EXPECT_NE(emulator->StderrText().find(" links printer 121"), std::string::npos);
  }
  // Locally a relative folder would depend on where the program runs.
  Start(SampleWithPaperFolder("Paper Profiles"));
  EXPECT_EQ(Install(true), kInstallDestinationFolder);
}

// A failing library never touches an ORV of the same name: the new file is written under a
// temporary name and renamed into place only on success.
TEST_F(InstallRows, LibraryFailureLeavesAnOlderLinkOfTheSameName) {
  const std::string folder = Paper() + "Harbour Jet 2400 RGB/";
  const std::string old = "an older link, byte for byte";
  struct Case {
    const char* hook;
    int code;
  } cases[] = {{"fail:0", -35}, {"fail:6", -906}, {"fail:3", -909}, {"fail:2", -909}, {"truncate", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hook);
    Start(Sample());
    trellis::test::WriteFile(emulator->Root() + folder + kBase + ".orv", old);
    setenv("TRELLIS_ORV_HOOK", c.hook, 1);
    EXPECT_EQ(Install(true), c.code);
    unsetenv("TRELLIS_ORV_HOOK");
    const auto held = Held();
    if (c.code != 0) {
      EXPECT_EQ(held, (std::map<std::string, std::string>{{folder + kBase + ".orv", old}}));
    } else {
      EXPECT_EQ(held.size(), 2u);
      EXPECT_NE(held.at(folder + kBase + ".orv"), old);
    }
  }
}

// One set of file-name bytes for every operation: in a locale that is not UTF-8 the files are
// created, flushed and renamed under the locale's bytes. (wx names files in UTF-8 under the C locale,
// and a name the locale cannot write wholly in UTF-8.)
TEST_F(InstallRows, LocalInstallInALocaleThatIsNotUtf8) {
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  const std::string folder = Paper() + "Harbour Jet 2400 RGB/";
  const std::string latin = folder + "HJ2400_600x600_Gl\xE4nzend_051217_143005";
  const std::string utf8 = folder + "HJ2400_600x600_Gl\xC3\xA4nzend";
  struct Case {
    const char* locale;
    const char* media;
    int code;
    std::set<std::string> held;
  } cases[] = {
      {"de_DE.ISO-8859-1", "Gl\xC3\xA4nzend", 0, {latin + ".icc", latin + ".orv"}},
      // Outside ISO 8859-1, wx names the whole file in UTF-8: still one set of bytes throughout.
      {"de_DE.ISO-8859-1", "Gl\xC3\xA4nzend \xE2\x9C\x93", 0,
       {utf8 + " \xE2\x9C\x93_051217_143005.icc", utf8 + " \xE2\x9C\x93_051217_143005.orv"}},
      {"C", "Gl\xC3\xA4nzend", 0, {utf8 + "_051217_143005.icc", utf8 + "_051217_143005.orv"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.media);
    Start(Sample());
    if (!std::setlocale(LC_ALL, c.locale)) {
      std::setlocale(LC_ALL, previous.c_str());
      ADD_FAILURE() << "locale " << c.locale << " missing (localedef -i de_DE -f ISO-8859-1 de_DE.ISO-8859-1)";
      continue;
    }
    condition.mediaName = FromBytes(c.media);
    const int code = Install(true);
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(code, c.code);
    std::set<std::string> held;
    for (const auto& file : Held()) held.insert(file.first);
    EXPECT_EQ(held, c.held);
  }
}

}  // namespace

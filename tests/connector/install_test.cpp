// Install end to end: the real profile-link library loaded at run time, the emulator over loopback,
// real files. Local installs land in the server's paper-profile folder, remote ones go through the
// emulator's upload and its check of ORV files; every failure shows its code and leaves nothing
// half-written.

#include "ComGUIManager.h"
#include "ConnectorTestSupport.h"
#include "DialogSeam.h"
#include "OrvFile.h"
#include "OrvNames.h"
#include "PropertiesConnector.h"
#include "TempFolder.h"
#include "clPropertyConnector.h"

#include <gtest/gtest.h>
#include <wx/datetime.h>
#include <wx/stattext.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using C = clPropertyConnector;
using trellis::test::FilesBelow;
using trellis::test::ReadFile;
using trellis::test::TempFolder;
using trellis::test::WriteFile;
const std::string kRgbProfile = "/usr/share/color/icc/sRGB.icc";
// Path of the paper-profile folder inside the emulator's root; PaperFolder() appends it to
// emulator->Root().
const std::string kPaper = "/System/Folders/PaperProfiles";

// Every file below a folder, as paths relative to it.
std::set<std::string> Files(const std::string& root) {
  // Only the paths FilesBelow reports are kept, sorted, so before/after snapshots compare as sets;
  // the paths start with "/", so callers join them to the root without a separator.
  std::set<std::string> out;
  for (const auto& file : FilesBelow(root)) out.insert(file.first);
  return out;
}

// True when a private folder of a remote install is left in `folder`.
bool HoldsOrvFolder(const std::string& folder) {
  bool found = false;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) found = found || std::string(e->d_name).rfind("ORV_", 0) == 0;
    closedir(dir);
  }
  return found;
}

std::set<std::string> WithSuffix(const std::set<std::string>& files, const std::string& suffix) {
  std::set<std::string> out;
  for (const auto& f : files) {
    // The size check comes first so compare never starts before the string's beginning; a name
    // equal to the suffix still matches.
    if (f.size() >= suffix.size() && f.compare(f.size() - suffix.size(), suffix.size(), suffix) == 0) {
      out.insert(f);
    }
  }
  return out;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // Only the first occurrence is replaced; a missing `from` records a non-fatal failure and the
  // text comes back unchanged, so the test goes on with the plain sample.
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Read anew on each call, so every session starts from an unmodified description.
std::string Sample() { return ReadFile(Source("data/sample-server.xml")); }

// Must match the sample's element character for character, or Replaced fails the test.
const std::string kPaperValue =
    "<value key=\"System/Folders/PaperProfiles\" type=\"text\" root-path=\"yes\">System/Folders/PaperProfiles</value>";

std::string SampleWithPaperFolder(const std::string& folder) {
  // The replacement drops root-path="yes" and carries `folder` as the element's text; the failure
  // cases use it for a relative folder, one below a plain file and one under /etc.
  return Replaced(Sample(), kPaperValue,
                  "<value key=\"System/Folders/PaperProfiles\" type=\"text\">" + folder + "</value>");
}

// The names an Install started now could give, for the next few seconds.
std::vector<std::string> BaseNamesSoon(const std::string& shortName, const std::string& media) {
  // One name per second from one second before now to six after, eight in all, so whichever second
  // the Install stamps its name with is among them; the resolution is fixed to what PickCondition
  // picks.
  std::vector<std::string> names;
  const wxDateTime now = wxDateTime::Now();
  for (int s = -1; s <= 6; ++s) {
    const wxDateTime t = now + wxTimeSpan::Seconds(s);
    names.push_back(Utf8(OrvBaseName(wxString::FromUTF8(shortName), wxS("720 x 720 dpi"),
                                     wxString::FromUTF8(media), OrvTimeStamp(t))));
  }
  return names;
}

wxString StatusText(wxWindow* panel) {
  // The status label is found by its id within the panel.
  return dynamic_cast<wxStaticText*>(wxWindow::FindWindowById(C::kIdStatus, panel))->GetLabel();
}

class ScopedEnv {
 public:
  // `name` is kept as a pointer, not copied, so it must outlive this object; string literals do.
  ScopedEnv(const char* name, const std::string& value) : m_name(name) {
    // Records whether the variable was set, so the destructor can restore the old value or unset
    // it.
    if (const char* old = std::getenv(name)) m_old = old, m_had = true;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (m_had) {
      setenv(m_name, m_old.c_str(), 1);
    } else {
      unsetenv(m_name);
    }
  }

 private:
  const char* m_name;
  std::string m_old;
  bool m_had = false;
};

class InstallTest : public ::testing::Test {
 public:  // the failure table's cases prepare themselves through the fixture
  // TMPDIR points at the test's temp folder before any session opens, so a remote install's
  // private ORV_ folder lands where HoldsOrvFolder looks.
  void SetUp() override {
    RevealedPaths().clear();
    m_tmpdir.reset(new ScopedEnv("TMPDIR", temp.Path()));
    Open(Sample(), true);
  }
  void TearDown() override {
    // Failing handlers go back in, so a box shown after the test body fails instead of blocking.
    InstallFailingDialogHandlers();
    RevealedPaths().clear();
    Close();
  }
  void Close() {
    // The frame uses the session's manager as its ticket source, so it is destroyed and its events
    // pumped before the session is reset; clearing the pointer lets Close run twice.
    if (frame) frame->Destroy();
    frame = nullptr;
    PumpEvents(10);
    emulator.reset();
  }
  void Open(const std::string& description, bool local) {
    // Any earlier frame and session are dropped first, so a case can switch to another description
    // or to remote installs.
    Close();
    emulator.reset(new EmulatorSession(description));
    ASSERT_TRUE(emulator->LoggedIn());
    frame = new ConnectorFrame;
    frame->connector->SetTicketSource(emulator->Manager());
    // `local` chooses between writing into the paper folder directly and uploading through the
    // emulator.
    frame->connector->SetLocalServer(local);
    ASSERT_EQ(frame->connector->SetObject(1), 0);
  }
  wxWindow* Panel() { return frame->panel; }
  std::string PaperFolder() const { return emulator->Root() + kPaper; }
  // Local installs write into this per-printer folder; remote ones do not create it.
  std::string PrinterFolder() const { return PaperFolder() + "/My Profiles/Harbour Jet 1600 RGB"; }

  // Harbour Jet 1600 RGB, CMYK, Glossy Photo Paper 260g named `media`, 720 x 720, Quality 12 pass.
  void PickCondition(const std::string& media = "Glossy/Matte 260") {
    // The printer is picked first, since the other lists are filled from the picked printer's
    // description.
    PickText(Panel(), C::kIdPrinter, wxS("Harbour Jet 1600 RGB"));
    PickText(Panel(), C::kIdInk, wxS("CMYK"));
    PickText(Panel(), C::kIdMediaType, wxS("Glossy Photo Paper 260g"));
    Type(Panel(), C::kIdMediaName, wxString::FromUTF8(media));
    PickText(Panel(), C::kIdResolution, wxS("720 x 720 dpi"));
    PickText(Panel(), C::kIdPrintMode, wxS("Quality 12 pass"));
    // Uses the `profile` member, the system's sRGB profile unless a test changes it.
    frame->connector->SetIccProfile(wxString::FromUTF8(profile));
  }
  // Presses Install and returns the message boxes it showed, as "caption: text".
  std::vector<std::string> Install() {
    std::vector<std::string> boxes;
    // Every box is answered with OK and recorded as "caption: text"; the click returns only after
    // the install has finished, so all boxes are in the list.
    ui::SetMessageBoxHandler([&](const wxString& message, const wxString& caption, long) {
      boxes.push_back(Utf8(caption) + ": " + Utf8(message));
      return wxOK;
    });
    Click(Panel(), C::kIdInstall);
    InstallFailingDialogHandlers();
    return boxes;
  }

  TempFolder temp{"install"};
  std::string profile = kRgbProfile;
  std::unique_ptr<ScopedEnv> m_tmpdir;
  std::unique_ptr<EmulatorSession> emulator;
  ConnectorFrame* frame = nullptr;
};

TEST(OrvNames, BaseNameRule) {
  const wxDateTime time(5, wxDateTime::Dec, 2017, 14, 30, 5);
  // Stamps read _DDMMYY_HHMMSS: 5 Dec 2017 14:30:05 gives _051217_143005.
  EXPECT_EQ(Utf8(OrvTimeStamp(time)), "_051217_143005");
  EXPECT_EQ(Utf8(OrvTimeStamp(wxDateTime(31, wxDateTime::Jan, 2009, 0, 0, 0))), "_310109_000000");
  struct Case {
    const char* shortName;
    const char* resolution;
    const char* media;
    const char* base;
  } cases[] = {
      {"P1", "720 x 720 dpi", "Glossy/Matte", "P1_720x720_Glossy_Matte_051217_143005"},
      {"P1", "1440/720 dpi", "   ", "P1_1440_720_   _051217_143005"},   // blanks only: a name
      {"../../etc", "360 x 360 dpi", "..", ".._.._etc_360x360_.._051217_143005"},
      {"", "720 x 720", "Ä ö", "_720x720_Ä ö_051217_143005"},
      {"HJ", "dpidpi 7 2 0", "a\\b", "HJ_720_a\\b_051217_143005"},
  };
  // The cases show slashes becoming underscores, "dpi" and spaces dropped from the resolution,
  // blanks and backslashes in the media kept, and an empty short name leaving the leading
  // underscore.
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8(OrvBaseName(wxString::FromUTF8(c.shortName), wxString::FromUTF8(c.resolution),
                               wxString::FromUTF8(c.media), OrvTimeStamp(time))),
              c.base);
  }
  struct Folder {
    const char* printer;
    const char* folder;
  } folders[] = {{"Harbour Jet 1600 RGB", "Harbour Jet 1600 RGB"}, {"A/B RGB", "A_B RGB"},
                 {"../..", ".._.."}, {"..", ""}, {".", ""}, {"", ""}, {"/", "_"}};
  // A printer name of only "." or "..", or an empty one, gives an empty folder name; any "/"
  // becomes "_".
  for (const auto& f : folders) {
    EXPECT_EQ(Utf8(OrvPrinterFolderName(wxString::FromUTF8(f.printer))), f.folder) << f.printer;
  }
}

TEST_F(InstallTest, LocalInstallWritesTheLinkAndTheProfileCopy) {
  PickCondition();
  EXPECT_TRUE(Install().empty());
  EXPECT_EQ(Utf8(StatusText(Panel())), "Profile successfully connected");

  const std::set<std::string> files = Files(PrinterFolder());
  // Exactly two files: the link and its profile copy.
  ASSERT_EQ(files.size(), 2u);
  const std::string orv = *WithSuffix(files, ".orv").begin();
  const std::string icc = *WithSuffix(files, ".icc").begin();
  // 32 characters cover the leading slash and "HJ1600_720x720_Glossy_Matte 260", the name's part
  // before the timestamp.
  EXPECT_EQ(orv.substr(0, 32), "/HJ1600_720x720_Glossy_Matte 260");
  // Both files share one base name, differing only in the four-character extension.
  EXPECT_EQ(orv.substr(0, orv.size() - 4), icc.substr(0, icc.size() - 4));
  EXPECT_EQ(ReadFile(PrinterFolder() + icc), ReadFile(kRgbProfile));
  // Only the link's path is revealed after a local install, once.
  ASSERT_EQ(RevealedPaths().size(), 1u);
  EXPECT_EQ(Utf8(RevealedPaths()[0]), PrinterFolder() + orv);

  // The link holds the printing condition as picked.
  const std::string bytes = ReadFile(PrinterFolder() + orv);
  orvfile::Contents c;
  // The expected values below come from printer 120 in the sample description and from the
  // condition PickCondition picks.
  ASSERT_EQ(orvfile::Decode(bytes.data(), bytes.size(), c), orvfile::kOk);
  const OrvParameterBlock& b = c.block;
  EXPECT_EQ(c.recordKind, 16);
  EXPECT_EQ(c.printerId, 120);
  EXPECT_EQ(b.size, sizeof(OrvParameterBlock));
  EXPECT_EQ(b.printerIds, std::vector<int32_t>{120});
  EXPECT_EQ(b.printerNames, std::vector<std::string>{"Harbour Jet 1600 RGB"});
  EXPECT_EQ(b.manufacturerIds, std::vector<int32_t>{7});
  EXPECT_EQ(b.manufacturerNames, std::vector<std::string>{"Harbour Imaging"});
  EXPECT_EQ("/" + b.iccFileName, icc);
  EXPECT_EQ(b.resolutionX, 720);
  EXPECT_EQ(b.resolutionY, 720);
  EXPECT_EQ(b.halftoneVersion, 4);
  EXPECT_EQ(b.inkValue, 1);
  EXPECT_EQ(b.inkName, "CMYK");
  EXPECT_EQ(b.mediaTypeId, 10);
  EXPECT_EQ(b.mediaTypeName, "Glossy Photo Paper 260g");
  EXPECT_EQ(b.mediaName, "Glossy/Matte 260");
  EXPECT_EQ(b.printModeValue, 3);
  EXPECT_EQ(b.printModeName, "Quality 12 pass");
  EXPECT_EQ(b.printDirection, 1);
  EXPECT_EQ(b.uniqueId, "HJ1600-GL260");
  EXPECT_EQ(b.donorId, "10");
  EXPECT_EQ(b.programName, "Trellis");
  EXPECT_EQ(b.colourSpaceName, "RGB");
  EXPECT_EQ(b.halftoneName, "Printer Halftone");
  EXPECT_EQ(b.usageNote, "Use with VQ or Harbour");
  EXPECT_EQ(b.fixed1808[13], 32768);
}

TEST_F(InstallTest, CustomMediumCarriesItsDonorsId) {
  // No media name is typed and no print mode picked; the link's media name then carries the media
  // type's text.
  PickText(Panel(), C::kIdPrinter, wxS("Harbour Jet 1600 RGB"));
  PickText(Panel(), C::kIdInk, wxS("CMYK"));
  PickText(Panel(), C::kIdMediaType, wxS("Canvas Satin (custom)"));
  PickText(Panel(), C::kIdResolution, wxS("720 x 720 dpi"));
  frame->connector->SetIccProfile(wxString::FromUTF8(kRgbProfile));
  EXPECT_TRUE(Install().empty());
  ASSERT_EQ(Utf8(StatusText(Panel())), "Profile successfully connected");
  const std::set<std::string> orvs = WithSuffix(Files(PrinterFolder()), ".orv");
  ASSERT_EQ(orvs.size(), 1u);
  const std::string bytes = ReadFile(PrinterFolder() + *orvs.begin());
  orvfile::Contents c;
  ASSERT_EQ(orvfile::Decode(bytes.data(), bytes.size(), c), orvfile::kOk);
  EXPECT_EQ(c.block.mediaTypeId, 12);
  EXPECT_EQ(c.block.uniqueId, "HJ1600-CUST-0001");
  EXPECT_EQ(c.block.mediaName, "Canvas Satin (custom)");
}

TEST_F(InstallTest, RemoteInstallUploadsBothFiles) {
  // Reopens the default session with remote installs instead of the local one SetUp opened.
  Open(Sample(), false);
  PickCondition();
  EXPECT_TRUE(Install().empty());
  EXPECT_EQ(Utf8(StatusText(Panel())), "Profile successfully connected");
  // No printer folder on a remote server; nothing revealed; the private folder is gone.
  const std::set<std::string> files = Files(PaperFolder() + "/My Profiles");
  ASSERT_EQ(files.size(), 2u) << ::testing::PrintToString(files);
  const std::string orv = *WithSuffix(files, ".orv").begin();
  // No second slash: both files sit directly in My Profiles, with no printer subfolder.
  EXPECT_EQ(orv.find('/', 1), std::string::npos);
  EXPECT_EQ(ReadFile(PaperFolder() + "/My Profiles" + *WithSuffix(files, ".icc").begin()),
            ReadFile(kRgbProfile));
  EXPECT_TRUE(RevealedPaths().empty());
  // The private upload folder in TMPDIR is removed once the upload is done.
  EXPECT_FALSE(HoldsOrvFolder(temp.Path()));
  EXPECT_NE(emulator->Log().find(" links printer 120 'Harbour Jet 1600 RGB'"), std::string::npos)
      << emulator->Log();
}

TEST_F(InstallTest, TwoInstallsInOneSecondWithTheSameProfile) {
  PickCondition();
  // Whatever second the first one falls into, an earlier copy of the same profile is kept.
  for (const std::string& base : BaseNamesSoon("HJ1600", "Glossy_Matte 260")) {
    WriteFile(PrinterFolder() + "/" + base + ".icc", ReadFile(kRgbProfile));
  }
  EXPECT_TRUE(Install().empty());
  EXPECT_EQ(Utf8(StatusText(Panel())), "Profile successfully connected");
  EXPECT_EQ(WithSuffix(Files(PrinterFolder()), ".orv").size(), 1u);
}

// Each failure: its code in the status line, the box it shows, and nothing new left behind.
TEST_F(InstallTest, FailuresShowTheirCodeAndLeaveNothingBehind) {
  const std::string bin = Binary("");
  struct Case {
    const char* name;
    int code;
    const char* box;
    bool local;
    // Prepares the case after the condition is picked; may open another server.
    std::function<void(InstallTest&)> prepare;
  };
  // The environment variable set here is read when the install runs and is unset right after each
  // Install, so no hook leaks into the next case.
  auto hook = [](const char* value) {
    return [value](InstallTest&) { setenv("TRELLIS_ORV_HOOK", value, 1); };
  };
  auto library = [](const std::string& bytes) {
    // Plants `bytes` as ORV.dll in a folder of its own and makes it the connector's program
    // folder; ComGUI.Dll serves as a real library without the entry the install looks for.
    return [bytes](InstallTest& t) {
      WriteFile(t.temp.File("prog/ORV.dll"), bytes);
      t.frame->connector->SetProgramFolder(wxString::FromUTF8(t.temp.File("prog")));
    };
  };
  const Case cases[] = {
      {"empty media name", -20, "Trellis: Media name is empty.", true,
       [](InstallTest& t) { Type(t.Panel(), C::kIdMediaName, wxString()); }},
      {"missing profile", -21, "Trellis: ICC Profile is not accessible", true,
       [](InstallTest& t) {
         // The profile is set while the file exists, then deleted, so the path is set but
         // unreadable.
         WriteFile(t.temp.File("p.icc"), ReadFile(kRgbProfile));
         t.frame->connector->SetIccProfile(wxString::FromUTF8(t.temp.File("p.icc")));
         std::remove(t.temp.File("p.icc").c_str());
       }},
      {"relative paper folder", -22, "", true,
       [](InstallTest& t) {
         t.Open(SampleWithPaperFolder("Paper Profiles"), true);
         t.PickCondition();
       }},
      {"paper folder below a file", -22, "", true,
       [](InstallTest& t) {
         WriteFile(t.temp.File("plain"), "x");
         t.Open(SampleWithPaperFolder(t.temp.File("plain/Profiles")), true);
         t.PickCondition();
       }},
      {"no ORV.dll", -25, "", true,
       [](InstallTest& t) {
         t.frame->connector->SetProgramFolder(wxString::FromUTF8(t.temp.File("empty")));
       }},
      {"ORV.dll not a library", -30, "", true, library("not a shared library")},
      {"ORV.dll without its entry", -31, "", true, library(ReadFile(Binary("ComGUI.Dll")))},
      {"no table", -32, "", true, hook("null-table")},
      {"write entry missing", -32, "", true, hook("null-entry:3")},
      {"no context", -33, "", true, hook("null-context")},
      {"open fails", -35, "", true, hook("fail:0")},
      {"set-parameters fails", -906, "", true, hook("fail:6")},
      {"write fails", -909, "", true, hook("fail:3")},
      {"close fails", -909, "", true, hook("fail:2")},
      {"an older copy holds another profile", -26, "", true,
       [](InstallTest& t) {
         for (const std::string& base : BaseNamesSoon("HJ1600", "Glossy_Matte 260")) {
           WriteFile(t.PrinterFolder() + "/" + base + ".icc", "another profile");
         }
       }},
      {"the copy cannot be written", -24, "", true,
       [](InstallTest& t) {
         // A folder takes each candidate .icc name, so the copy cannot be created as a file there.
         for (const std::string& base : BaseNamesSoon("HJ1600", "Glossy_Matte 260")) {
           WriteFile(t.PrinterFolder() + "/" + base + ".icc/in-the-way", "");
         }
       }},
      {"server refuses the link, takes the profile", -113, "", false, hook("truncate")},
      {"server refuses both paths", -107, "", false,
       [](InstallTest& t) {
         t.Open(SampleWithPaperFolder("/etc/trellis-install-test"), false);
         t.PickCondition();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case opens a fresh session, so no case sees another's files, frame or settings.
    Open(Sample(), c.local);
    PickCondition();
    c.prepare(*this);
    // Snapshot taken after prepare, so files a case plants on purpose do not count as new.
    const std::set<std::string> before = Files(emulator->Root());
    const std::vector<std::string> boxes = Install();
    unsetenv("TRELLIS_ORV_HOOK");
    EXPECT_EQ(Utf8(StatusText(Panel())), "Could not connect profile. Error " + std::to_string(c.code));
    std::string box = c.box;
    // The -25 box names the empty program folder, which is known only at run time.
    if (c.code == -25) box = "Trellis: File was not found: '" + temp.File("empty") + "/ORV.dll'";
    EXPECT_EQ(boxes, box.empty() ? std::vector<std::string>{} : std::vector<std::string>{box});
    // No new file anywhere: a link the server refused takes its profile back with it.
    std::set<std::string> added;
    for (const auto& f : Files(emulator->Root())) {
      if (!before.count(f)) added.insert(f);
    }
    EXPECT_TRUE(added.empty()) << ::testing::PrintToString(added);
    if (c.code == -113) {
      EXPECT_NE(emulator->Log().find(" refused: truncated"), std::string::npos) << emulator->Log();
    }
    EXPECT_TRUE(RevealedPaths().empty());
    EXPECT_FALSE(HoldsOrvFolder(temp.Path()));
  }
}

TEST_F(InstallTest, HostileShortNameStaysInsideThePrinterFolder) {
  // The short name becomes a path of parent steps and the media name "../x".
  Open(Replaced(Sample(), ">HJ1600<", ">../../../../../tmp/trellis-evil<"), true);
  PickCondition("../x");
  EXPECT_TRUE(Install().empty());
  EXPECT_EQ(Utf8(StatusText(Panel())), "Profile successfully connected");
  const std::set<std::string> files = Files(PrinterFolder());
  EXPECT_EQ(files.size(), 2u) << ::testing::PrintToString(files);
  // Every "/" in the name turns into "_", so both files stay in the printer folder; the root holds
  // just these two.
  for (const auto& f : files) EXPECT_EQ(f.rfind("/.._.._.._.._.._tmp_trellis-evil_720x720_.._x_", 0), 0u) << f;
  EXPECT_EQ(Files(emulator->Root()).size(), 2u);
}

}  // namespace

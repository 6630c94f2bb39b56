/*
 * Tests reading the 136-byte ICC header, file validation with its error boxes, the profile
 * chooser, and the drop target, using installed profiles under /usr/share/color/icc and odd files
 * in a temporary folder. The ui seam replaces message boxes and file dialogs, so each box is
 * recorded and answered with OK instead of shown. The main function restarts the process under
 * LC_ALL=C so that non-ASCII paths meet a code page that is not UTF-8.
 */
#include "IccChooser.h"
#include "IccProfile.h"
#include "clDropTarget.h"
#include "DialogSeam.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/init.h>
#include <wx/msgdlg.h>
#include <wx/string.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using trellis::test::ReadFile;

namespace {

// Ends in "/", so file names are appended directly.
const std::string kIccDir = "/usr/share/color/icc/";

// Packs four characters big-endian, first character in the top byte: "RGB " gives 0x52474220,
// which compares with the decoded header fields.
uint32_t Sig(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

// One recorded message box: caption, text and style flags.
struct Box {
  wxString caption;
  wxString message;
  long style;
};

// kWrongType is the caption for files that cannot be read or are not ICC profiles; kWrongKind is
// for profiles whose colour space is not RGB.
const wxString kWrongType = wxS("Wrong file type");
const wxString kWrongKind = wxS("Wrong kind of ICC file");
const wxString kNotIcc = wxS(
    "The file you have selected is not an ICC profile.\nPlease select an ICC RGB profile.");
const wxString kNotRgb = wxS(
    "The ICC profile you have selected does not contain a RGB colorspace.\n"
    "Please select an ICC RGB profile.");

// A scratch folder with the odd files the validation must cope with; message boxes and file
// dialogs are answered here and recorded.
class IccTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every box is recorded and answered OK, so no dialog blocks the test.
    ui::SetMessageBoxHandler([this](const wxString& message, const wxString& caption, long style) {
      boxes_.push_back({caption, message, style});
      return wxOK;
    });
  }
  void TearDown() override {
    // Both handlers capture this fixture or a test's locals, so they are removed before those go
    // away.
    ui::SetMessageBoxHandler(nullptr);
    ui::SetFileDialogHandler(nullptr);
  }
  // Written in binary mode so the profile bytes reach disk unchanged; returns the full path.
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + name;
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return path;
  }
  // A real RGB profile's bytes with the colour space replaced.
  std::string WithColorSpace(const char (&space)[5]) {
    std::string bytes = ReadFile(kIccDir + "sRGB.icc");
    // Offset 16, four bytes, is the colour space field, as FieldsAreBigEndian shows by decoding
    // bytes 16 to 19 as colorSpace.
    bytes.replace(16, 4, space, 4);
    return bytes;
  }
  static wxString W(const std::string& utf8) { return wxString::FromUTF8(utf8.c_str()); }

  trellis::test::TempFolder temp_{"icc"};
  // Declared after temp_, and members initialise in declaration order, so the folder exists before
  // its path is read here.
  const std::string dir_ = temp_.Path() + "/";
  std::vector<Box> boxes_;
};

TEST(IccHeaderDecode, FieldsAreBigEndian) {
  // Each byte holds its own offset, so every decoded field shows where it was read from: bytes 0
  // to 3 give size 0x00010203.
  unsigned char bytes[kIccHeaderBytes] = {};
  for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(i);
  const unsigned char acsp[] = {'a', 'c', 's', 'p'};
  // The signature at offset 36 must read "acsp", or decoding stops with kIccNoSignature.
  std::copy(acsp, acsp + 4, bytes + 36);
  IccHeader h{};
  ASSERT_EQ(DecodeIccHeader(bytes, sizeof bytes, h), kIccOk);
  EXPECT_EQ(h.size, 0x00010203u);
  EXPECT_EQ(h.preferredCmm, 0x04050607u);
  EXPECT_EQ(h.deviceClass, 0x0c0d0e0fu);
  EXPECT_EQ(h.colorSpace, 0x10111213u);
  EXPECT_EQ(h.date[0], 0x1819u);
  EXPECT_EQ(h.date[5], 0x2223u);
  EXPECT_EQ(h.signature, kIccSignatureAcsp);
  EXPECT_EQ(h.renderingIntent, 0x40414243u);
  EXPECT_EQ(h.creator, 0x50515253u);
  // A single byte, the one at offset 84.
  EXPECT_EQ(h.reserved[0], 84);
  EXPECT_EQ(h.tagCount, 0x80818283u);
  EXPECT_EQ(h.firstTagSignature, 0x84858687u);

  // 135 bytes is one short: the header needs 136, and ReadResultCodes accepts a file of exactly
  // 136.
  EXPECT_EQ(DecodeIccHeader(bytes, 135, h), kIccTooShort);
  EXPECT_EQ(DecodeIccHeader(nullptr, 0, h), kIccTooShort);
  bytes[36] = 'A';
  EXPECT_EQ(DecodeIccHeader(bytes, sizeof bytes, h), kIccNoSignature);
}

// Colour spaces and classes as the installed profiles declare them (checked with od).
TEST(IccHeaderRead, RealProfiles) {
  // Both fields refer to string literals, so Sig reads exactly four characters.
  struct Case { const char* file; const char (&space)[5]; const char (&cls)[5]; } cases[] = {
      {"sRGB.icc", "RGB ", "mntr"},
      {"compatibleWithAdobeRGB1998.icc", "RGB ", "mntr"},
      {"LStar-RGB.icc", "RGB ", "mntr"},
      {"CineonLog_M.icc", "RGB ", "mntr"},
      {"Gray.icc", "GRAY", "mntr"},
      {"Gray-CIE_L.icc", "GRAY", "mntr"},
      {"ITULab.icc", "Lab ", "spac"},
      {"CineLogCurve.icc", "Lab ", "abst"},
      {"LCMSLABI.ICM", "Lab ", "mntr"},
      {"LCMSXYZI.ICM", "XYZ ", "mntr"},
  };
  for (const auto& c : cases) {
    const std::string path = kIccDir + c.file;
    IccHeader h{};
    ASSERT_EQ(ReadIccHeader(path.c_str(), &h), kIccOk) << c.file;
    EXPECT_EQ(h.colorSpace, Sig(c.space)) << c.file;
    EXPECT_EQ(h.deviceClass, Sig(c.cls)) << c.file;
    // Each installed profile's size field equals the file's length.
    EXPECT_EQ(h.size, ReadFile(path).size()) << c.file;
    uint32_t space = 0, cls = 0;
    EXPECT_EQ(GetIccInfo(path.c_str(), space, cls), kIccOk);
    EXPECT_EQ(space, Sig(c.space)) << c.file;
    EXPECT_EQ(cls, Sig(c.cls)) << c.file;
  }
}

TEST_F(IccTest, ReadResultCodes) {
  const std::string srgb = ReadFile(kIccDir + "sRGB.icc");
  std::string noSig = srgb;
  noSig[36] = 'x';
  const std::string folder = dir_ + "folder.icc";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string fifo = dir_ + "pipe.icc";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::string link = dir_ + "link.icc";
  ASSERT_EQ(symlink((kIccDir + "sRGB.icc").c_str(), link.c_str()), 0);
  const std::string dangling = dir_ + "dangling.icc";
  ASSERT_EQ(symlink((dir_ + "nothing").c_str(), dangling.c_str()), 0);

  // A 300-byte text file is long enough but lacks "acsp", so it gives kIccNoSignature. A folder, a
  // FIFO with no writer and /dev/zero must all give kIccCannotOpen. An open that waited for a
  // writer would hang the test. /dev/zero would otherwise supply 136 zero bytes.
  struct Case { const char* name; std::string path; int expected; } cases[] = {
      {"136 bytes", Write("exact.icc", srgb.substr(0, 136)), kIccOk},
      {"132 bytes", Write("short.icc", srgb.substr(0, 132)), kIccTooShort},
      {"empty", Write("empty.icc", ""), kIccTooShort},
      {"text", Write("text.icc", std::string(300, 'x') + "\nnot a profile\n"), kIccNoSignature},
      {"no acsp", Write("nosig.icc", noSig), kIccNoSignature},
      {"missing", dir_ + "missing.icc", kIccCannotOpen},
      {"folder", folder, kIccCannotOpen},
      {"fifo without writer", fifo, kIccCannotOpen},
      {"device", "/dev/zero", kIccCannotOpen},
      {"symlink", link, kIccOk},
      {"dangling symlink", dangling, kIccCannotOpen},
      {"empty path", "", kIccCannotOpen},
  };
  for (const auto& c : cases) {
    IccHeader h{};
    EXPECT_EQ(ReadIccHeader(c.path.c_str(), &h), c.expected) << c.name;
  }
  IccHeader h{};
  // A null path or a null output is reported as kIccNoArgument, not as a file error.
  EXPECT_EQ(ReadIccHeader(nullptr, &h), kIccNoArgument);
  EXPECT_EQ(ReadIccHeader(link.c_str(), nullptr), kIccNoArgument);
}

TEST_F(IccTest, OutValuesUntouchedOnFailure) {
  const std::string path = Write("short.icc", ReadFile(kIccDir + "sRGB.icc").substr(0, 132));
  // The values 7 and 9 show that a failed read leaves both outputs as they were.
  uint32_t space = 7, cls = 9;
  EXPECT_EQ(GetIccInfo(path.c_str(), space, cls), kIccTooShort);
  EXPECT_EQ(space, 7u);
  EXPECT_EQ(cls, 9u);
}

// Only the header is read: a sparse file of 8 GiB behind a valid header passes like any other.
TEST_F(IccTest, HugeSparseFileReadsOnlyTheHeader) {
  const std::string path = Write("huge.icc", ReadFile(kIccDir + "sRGB.icc"));
  // Extends the file to 8 GiB (8 << 30) without writing data; only the first 136 bytes are real.
  ASSERT_EQ(truncate(path.c_str(), off_t(8) << 30), 0);
  uint32_t space = 0, cls = 0;
  EXPECT_EQ(GetIccInfo(path.c_str(), space, cls), kIccOk);
  EXPECT_EQ(space, kIccColorSpaceRgb);
  // An all-zero 8 GiB file fails on the signature, which is only reachable by reading the header
  // and no more.
  const std::string zeros = Write("zeros.icc", "");
  ASSERT_EQ(truncate(zeros.c_str(), off_t(8) << 30), 0);
  EXPECT_EQ(GetIccInfo(zeros.c_str(), space, cls), kIccNoSignature);
}

// Root reads whatever the mode says, so as root the check runs in a child that has become nobody.
TEST_F(IccTest, UnreadableFile) {
  const std::string path = Write("locked.icc", ReadFile(kIccDir + "sRGB.icc"));
  // The folder must be searchable so the unprivileged child can reach the file; the file itself
  // gets mode 0.
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  if (geteuid() == 0) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group is dropped before the user, since the process may no longer change its group
      // once it has given up root. Exit code 3 marks a failed drop.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
      uint32_t space = 0, cls = 0;
      // The result travels in the exit code, because gtest assertions made in the forked child
      // never reach the parent.
      _exit(GetIccInfo(path.c_str(), space, cls) == kIccCannotOpen ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    return;
  }
  uint32_t space = 0, cls = 0;
  EXPECT_EQ(GetIccInfo(path.c_str(), space, cls), kIccCannotOpen);
  // An unreadable file shows the same box as a file that is not a profile.
  EXPECT_EQ(ValidateIccProfile(W(path), true), wxString());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, kWrongType);
}

TEST(IccNarrowPath, Conversions) {
  EXPECT_EQ(ToNarrowPath(wxS("/tmp/plain.icc")), "/tmp/plain.icc");
  EXPECT_EQ(ToNarrowPath(wxString()), "");
  // Not in the C locale's code page nor in ISO-8859-1: UTF-8.
  EXPECT_EQ(ToNarrowPath(wxString::FromUTF8("/tmp/\xE6\x97\xA5.icc")), "/tmp/\xE6\x97\xA5.icc");
  // In ISO-8859-1: the local code page's bytes, else Latin-1's.
  const std::string latin = ToNarrowPath(wxString::FromUTF8("/tmp/Gr\xC3\xBCn.icc"));
  EXPECT_TRUE(latin == "/tmp/Gr\xFCn.icc" || latin == "/tmp/Gr\xC3\xBCn.icc") << latin;
}

TEST_F(IccTest, Validation) {
  // passes means ValidateIccProfile returns the path itself; otherwise it returns an empty string
  // and shows one box with caption.
  struct Case { const char* name; std::string path; bool rgbRequired; bool passes; wxString caption; };
  const std::string srgb = ReadFile(kIccDir + "sRGB.icc");
  const std::string folder = dir_ + "folder.icc";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  std::vector<Case> cases = {
      {"sRGB", kIccDir + "sRGB.icc", true, true, wxString()},
      {"Adobe RGB compatible", kIccDir + "compatibleWithAdobeRGB1998.icc", true, true, wxString()},
      {"L* RGB", kIccDir + "LStar-RGB.icc", true, true, wxString()},
      {"Cineon RGB", kIccDir + "CineonLog_M_Knee_20.icc", true, true, wxString()},
      {"Gray", kIccDir + "Gray.icc", true, false, kWrongKind},
      {"Gray CIE L", kIccDir + "Gray-CIE_L.icc", true, false, kWrongKind},
      {"Lab colorspace class", kIccDir + "ITULab.icc", true, false, kWrongKind},
      {"Lab abstract", kIccDir + "CineLogCurve.icc", true, false, kWrongKind},
      {"Lab identity", kIccDir + "LCMSLABI.ICM", true, false, kWrongKind},
      {"XYZ identity", kIccDir + "LCMSXYZI.ICM", true, false, kWrongKind},
      {"CMYK header", Write("cmyk.icc", WithColorSpace("CMYK")), true, false, kWrongKind},
      {"Gray accepted without RGB rule", kIccDir + "Gray.icc", false, true, wxString()},
      {"132 bytes", Write("short.icc", srgb.substr(0, 132)), true, false, kWrongType},
      {"text named .icc", Write("notes.icc", "This is not a profile.\n" + std::string(200, '.')),
       true, false, kWrongType},
      {"missing", dir_ + "missing.icc", true, false, kWrongType},
      {"folder", folder, true, false, kWrongType},
      {"huge text", Write("big.icc", std::string(1 << 20, 'a')), true, false, kWrongType},
  };
  // icc-profiles-free has no CMYK profile; Ghostscript's is used when installed.
  if (access("/usr/share/color/icc/ghostscript/ps_cmyk.icc", R_OK) == 0)
    cases.push_back({"CMYK", "/usr/share/color/icc/ghostscript/ps_cmyk.icc", true, false, kWrongKind});

  for (const auto& c : cases) {
    boxes_.clear();
    const wxString path = W(c.path);
    EXPECT_EQ(ValidateIccProfile(path, c.rgbRequired), c.passes ? path : wxString()) << c.name;
    if (c.caption.empty()) {
      EXPECT_TRUE(boxes_.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(boxes_.size(), 1u) << c.name;
    EXPECT_EQ(boxes_[0].caption, c.caption) << c.name;
    // The caption decides the message: kWrongType pairs with kNotIcc, kWrongKind with kNotRgb.
    EXPECT_EQ(boxes_[0].message, c.caption == kWrongType ? kNotIcc : kNotRgb) << c.name;
    EXPECT_EQ(boxes_[0].style, long(wxOK | wxICON_ERROR)) << c.name;
  }
}

TEST_F(IccTest, EmptyPathIsNotTested) {
  // An empty path returns empty at once, with no box.
  EXPECT_EQ(ValidateIccProfile(wxString(), true), wxString());
  EXPECT_TRUE(boxes_.empty());
}

// The process runs in the C locale (see main), whose code page is not the file system's UTF-8.
TEST_F(IccTest, NonAsciiPaths) {
  const std::string srgb = ReadFile(kIccDir + "sRGB.icc");
  const char* names[] = {"Gr\xC3\xBCn Profil.icc", "\xE6\x97\xA5\xE6\x9C\xAC.icc",
                         "caf\xC3\xA9 \xE2\x82\xAC.icm"};
  // The local code page turns the umlaut into a byte that names no UTF-8 file.
  EXPECT_EQ(ToNarrowPath(W(dir_ + names[0])), dir_ + "Gr\xFCn Profil.icc");
  for (const char* name : names) {
    const std::string path = Write(name, srgb);
    // Each name must still validate and come back unchanged, with no box.
    EXPECT_EQ(ValidateIccProfile(W(path), true), W(path)) << name;
  }
  EXPECT_TRUE(boxes_.empty());
  // A non-ASCII gray profile is rejected as the wrong kind, not the wrong type, so its file was
  // opened and read.
  const std::string gray = Write("Gr\xC3\xA4u.icc", ReadFile(kIccDir + "Gray.icc"));
  EXPECT_EQ(ValidateIccProfile(W(gray), true), wxString());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, kWrongKind);
}

TEST_F(IccTest, ChooseDialogSettingsAndOutcomes) {
  const wxString paperFolder = W(dir_);
  const wxString rgb = W(kIccDir + "sRGB.icc");
  // currentText is the text already shown for the profile. startFolder is the folder the dialog
  // must be handed: the current file's folder, without a trailing slash, when that text names a
  // file, and the paper folder otherwise, as for "/usr/.../sRGB.icc".
  struct Case {
    const char* name;
    wxString currentText;
    bool ok;
    wxString chosen;
    wxString expected;
    wxString startFolder;
    wxString caption;
  } cases[] = {
      {"cancelled", wxString(), false, rgb, wxString(), paperFolder, wxString()},
      {"RGB chosen", wxString(), true, rgb, rgb, paperFolder, wxString()},
      {"Lab chosen", wxString(), true, W(kIccDir + "ITULab.icc"), wxString(), paperFolder, kWrongKind},
      {"current profile's folder", rgb, true, rgb, rgb, W(kIccDir.substr(0, kIccDir.size() - 1)),
       wxString()},
      {"shortened current text", wxS("/usr/.../sRGB.icc"), false, wxString(), wxString(), paperFolder,
       wxString()},
  };
  for (const auto& c : cases) {
    boxes_.clear();
    std::vector<wxString> seen;
    // Checks the fixed request fields and records the start folder. The path is set only when the
    // dialog is accepted, so a cancel leaves it untouched.
    ui::SetFileDialogHandler([&](const ui::FileRequest& r, wxString& path) {
      EXPECT_EQ(r.parent, nullptr);
      EXPECT_EQ(*r.message, wxS("Choose a RGB ICC profile"));
      EXPECT_EQ(*r.wildcard, wxS("ICC files (*.icc *.icm)|*.icc;*.icm"));
      EXPECT_EQ(r.style, long(wxFD_OPEN));
      seen.push_back(*r.defaultFolder);
      if (c.ok) path = c.chosen;
      return c.ok;
    });
    // Returns the chosen path after validation, or empty when cancelled or rejected. A rejected
    // choice, as in the Lab row, shows one box.
    EXPECT_EQ(ChooseIccProfile(nullptr, true, paperFolder, c.currentText), c.expected) << c.name;
    ASSERT_EQ(seen.size(), 1u) << c.name;
    EXPECT_EQ(seen[0], c.startFolder) << c.name;
    ASSERT_EQ(boxes_.size(), c.caption.empty() ? 0u : 1u) << c.name;
    if (!c.caption.empty()) {
      EXPECT_EQ(boxes_[0].caption, c.caption) << c.name;
    }
  }
}

// The drop target hands on the first name only; the callback here does what the connector's
// SetIccProfile does with it.
TEST_F(IccTest, DropHandsOnTheFirstFileOnly) {
  const std::string folder = dir_ + "dropped folder";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const wxString rgb = W(kIccDir + "sRGB.icc");
  const wxString gray = W(kIccDir + "Gray.icc");
  // 200 bytes pass the length check but hold no signature, so this file fails with kWrongType.
  const wxString text = W(Write("a.icc", std::string(200, 't')));

  struct Case { const char* name; std::vector<wxString> files; wxString stored; wxString caption; };
  std::vector<Case> cases = {
      {"three, RGB first", {rgb, gray, text}, rgb, wxString()},
      {"three, Gray first", {gray, rgb, rgb}, wxString(), kWrongKind},
      {"three, text first", {text, rgb, gray}, wxString(), kWrongType},
      {"folder", {W(folder)}, wxString(), kWrongType},
  };
  for (const auto& c : cases) {
    boxes_.clear();
    std::vector<wxString> received;
    wxString stored = wxS("previous");
    clDropTarget target([&](const wxString& path) {
      received.push_back(path);
      stored = ValidateIccProfile(path, true);
    });
    wxArrayString names;
    for (const auto& f : c.files) names.Add(f);
    // The drop reports success even when the first file fails validation. Later files are never
    // looked at: "three, Gray first" rejects although two RGB files follow.
    EXPECT_TRUE(target.OnDropFiles(0, 0, names)) << c.name;
    ASSERT_EQ(received.size(), 1u) << c.name;
    EXPECT_EQ(received[0], c.files[0]) << c.name;
    // A rejected file replaces "previous" with an empty string.
    EXPECT_EQ(stored, c.stored) << c.name;
    ASSERT_EQ(boxes_.size(), c.caption.empty() ? 0u : 1u) << c.name;
    if (!c.caption.empty()) {
      EXPECT_EQ(boxes_[0].caption, c.caption) << c.name;
    }
  }
}

TEST(IccDropTarget, NothingToHandOn) {
  int calls = 0;
  clDropTarget target([&](const wxString&) { ++calls; });
  // An empty list is accepted without calling the callback.
  EXPECT_TRUE(target.OnDropFiles(0, 0, wxArrayString()));
  EXPECT_EQ(calls, 0);
  // A target built without a callback still accepts a drop.
  clDropTarget orphan;
  wxArrayString names;
  names.Add(wxS("/usr/share/color/icc/sRGB.icc"));
  EXPECT_TRUE(orphan.OnDropFiles(0, 0, names));
}

}  // namespace

int main(int argc, char** argv) {
  // The hardest locale for paths: the C locale, whose code page does not name UTF-8 files. wxWidgets
  // takes the code page from the environment the process started with, hence the new start.
  const char* all = std::getenv("LC_ALL");
  // Anything other than exactly "C" triggers a restart with LC_ALL=C. The restarted process sees
  // "C" and goes on, so it never loops.
  if (all == nullptr || std::strcmp(all, "C") != 0) {
    setenv("LC_ALL", "C", 1);
    execv("/proc/self/exe", argv);
    // Reached only if execv failed.
    return 2;
  }
  // Adopts the C locale from the environment, so the C library's conversions use its code page.
  std::setlocale(LC_ALL, "");
  ::testing::InitGoogleTest(&argc, argv);
  // Initialises wx without a GUI for the whole run; if that fails, no test runs.
  wxInitializer init;
  if (!init.IsOk()) return 2;
  return RUN_ALL_TESTS();
}

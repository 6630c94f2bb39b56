// trellis-cli as a user runs it: its exit statuses and one-line errors, a batch with one bad record,
// the profile facts beside lcms2's own reading of Debian's profiles, and the password kept out of
// the process's arguments and out of the debug log.

#include "CliRunner.h"
#include "ConnectorTestSupport.h"
#include "ClosedPort.h"
#include "EmulatorProcess.h"
#include "JsonWriter.h"
#include "Options.h"
#include "NetNamespaces.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using trellis::test::ReadFile;
using trellis::test::TempFolder;
using trellis::test::WriteFile;
// A profile the command accepts; the check test expects the verdict "accepted" for this path.
const std::string kRgbProfile = "/usr/share/color/icc/sRGB.icc";
// Scanned whole by the profile-facts test; besides profiles it holds Gray.icc and FOGRA39L.ti3,
// whose verdicts that test asserts.
const std::string kIccFolder = "/usr/share/color/icc";

// Uses getline, so a separator at the end adds no empty part: "a\nb\n" gives two parts and ""
// gives none. Two separators in a row give an empty part, so "x\t\ty" gives three.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

// SetUp keeps the debug log path from PrepareDataFolder; the password test reads that log after
// its runs.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logFile = PrepareDataFolder(data.Path());
    env.dataFolder = data.Path();
  }
  // Replaces the sample's login password. If the sample lacked the exact text, find would return
  // npos and replace would throw std::out_of_range. With the default "qorbe" the text is
  // unchanged.
  void StartSample(const std::string& password = "qorbe") {
    std::string xml = ReadFile(TRELLIS_SOURCE_DIR "/data/sample-server.xml");
    const std::string login = "password=\"qorbe\"";
    xml.replace(xml.find(login), login.size(), "password=\"" + password + "\"");
    emulator.SetDescriptionXml(xml);
    ASSERT_TRUE(emulator.Start()) << emulator.Error();
    server = "127.0.0.1:" + std::to_string(emulator.Port());
  }
  // Installed links land under this folder, so output paths are checked against it as a prefix.
  std::string MyProfiles() const { return emulator.Root() + "/System/Folders/PaperProfiles/My Profiles"; }

  TempFolder data{"cli-data"};
  std::string logFile;
  CliEnvironment env;
  trellis::test::EmulatorProcess emulator;
  std::string server;
};

// Every failure ends with its documented status and exactly one line on standard error.
TEST_F(CliTest, ExitStatusesAndOneLineErrors) {
  StartSample();
  TempFolder files("cli-files");
  WriteFile(files.File("text.icc"), "not a profile at all\n");
  // A port with no listener, so the command gets status 3 ("no server answers") instead of a usage
  // error.
  const std::string closed = "127.0.0.1:" + std::to_string(trellis::test::ClosedPort());
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* errorHolds;
  };
  // A null errorHolds skips the stderr checks. The check case names one bad and one good profile
  // and only asserts status 5. Port 99999 is above 65535, so it is refused as "not a port".
  const std::vector<Case> cases{
      {{"frobnicate"}, 2, "unknown command"},
      {{"printers"}, 2, "--server"},
      {{"printers", "--server", "127.0.0.1:99999"}, 2, "not a port"},
      {{"printers", "--server", server, "--kind", "laser"}, 2, "--kind"},
      {{"printers", "--server", server, "--colour"}, 2, "unknown option --colour"},
      {{"printers", "--server", closed}, 3, "no server answers"},
      {{"conditions", "--server", server, "--printer", "Harbour Jet 9000"}, 4, "\"Harbour Jet 2400 RGB\""},
      {{"install", "--server", server, "--printer", "Harbour Jet 2400 RGB", "--media-type", "Vinyl",
        "--media-name", "x", kRgbProfile},
       4, "admitted: \"Fine Art Rag 310g\", \"Poster Paper 200g\", \"Polyester Banner\""},
      {{"install", "--server", server, "--printer", "Harbour Jet 1600 RGB", "--ink", "CMYK", "--media-type",
        "Glossy Photo Paper 260g", "--media-name", "x", "--resolution", "720 x 720 dpi", kRgbProfile},
       4, "--print-mode is needed"},
      {{"install", "--server", server, "--printer", "Harbour Jet 2400 RGB", "--media-type", "Poster Paper 200g",
        "--media-name", "", kRgbProfile},
       6, "Could not connect profile. Error -20: Media name is empty."},
      {{"install", "--server", server, "--printer", "Harbour Jet 2400 RGB", "--media-type", "Poster Paper 200g",
        "--media-name", "x", files.File("text.icc")},
       5, "Wrong file type"},
      {{"check", files.File("text.icc"), kRgbProfile}, 5, nullptr},
      {{"check"}, 2, "at least one profile"},
      {{"install", "--server", server, "--batch", files.File("missing.txt")}, 2, "cannot read the batch file"},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const auto& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    const CliRun run = RunCli(c.args, env);
    EXPECT_EQ(run.status, c.status) << run.err;
    // A documented failure prints exactly one stderr line, prefixed "trellis-cli: " and holding
    // the expected text.
    if (c.errorHolds) {
      ASSERT_EQ(run.ErrorLines().size(), 1u) << run.err;
      EXPECT_EQ(run.err.rfind("trellis-cli: ", 0), 0u) << run.err;
      EXPECT_NE(run.err.find(c.errorHolds), std::string::npos) << run.err;
    }
  }
  EXPECT_EQ(RunCli({"--help"}, env).status, 0);
}

TEST_F(CliTest, BatchWithOneBadRecordInstallsTheOthers) {
  StartSample();
  TempFolder files("cli-batch");
  const std::string batch = files.File("batch.txt");
  WriteFile(batch,
            "# printer\tink\tmedia type\tmedia name\tresolution\tprint mode\tprint direction\tprofile\n"
            "Harbour Jet 1600 RGB\tCMYK\tGlossy Photo Paper 260g\tFirst\t720 x 720 dpi\tQuality 12 pass\t\t" +
                kRgbProfile +
                "\n"
                "Harbour Jet 1600 RGB\tPigment\tGlossy Photo Paper 260g\tSecond\t720 x 720 dpi\tQuality 12 pass\t\t" +
                kRgbProfile +
                "\n"
                "\n"
                "Harbour Jet 2400 RGB\t\tPoster Paper 200g\tThird\t\t\tBidirectional\t" +
                kRgbProfile + "\n");
  const CliRun run = RunCli({"install", "--server", server, "--batch", batch}, env);
  // Status 7 means some records were refused while others were installed.
  EXPECT_EQ(run.status, 7);
  const std::vector<std::string> errors = run.ErrorLines();
  ASSERT_EQ(errors.size(), 1u) << run.err;
  EXPECT_EQ(errors[0], "trellis-cli: line 3: ink \"Pigment\" is not admitted for printer \"Harbour Jet 1600 RGB\"; "
                       "admitted: \"CMYK\", \"CMYK Lc Lm\"");
  // Each installed record prints four tab fields: "line N", "installed", the link's path and the
  // installed profile's path. The profile's bytes must equal the source.
  const std::vector<std::string> lines = Split(run.out, '\n');
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_EQ(lines[0].rfind("line 2\tinstalled\t" + MyProfiles() + "/Harbour Jet 1600 RGB/HJ1600_720x720_First_", 0), 0u)
      << lines[0];
  EXPECT_EQ(lines[1].rfind("line 5\tinstalled\t" + MyProfiles() + "/Harbour Jet 2400 RGB/HJ2400_600x600_Third_", 0), 0u)
      << lines[1];
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = Split(line, '\t');
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_FALSE(ReadFile(fields[2]).empty()) << fields[2];
    EXPECT_EQ(ReadFile(fields[3]), ReadFile(kRgbProfile));
  }
  // Nothing of the refused record reached the server.
  size_t files1600 = 0;
  if (DIR* dir = opendir((MyProfiles() + "/Harbour Jet 1600 RGB").c_str())) {
    while (dirent* e = readdir(dir)) files1600 += e->d_name[0] != '.' ? 1 : 0;
    closedir(dir);
  }
  EXPECT_EQ(files1600, 2u);
}

// A printer without a print-direction option installs with every option left to the lists, as the
// window installs it, and its link carries no direction.
TEST_F(CliTest, PrinterWithoutPrintDirectionsInstalls) {
  emulator.SetDescriptionXml(PlainPrinterWithoutDirectionsXml());
  ASSERT_TRUE(emulator.Start()) << emulator.Error();
  server = "127.0.0.1:" + std::to_string(emulator.Port());
  const CliRun run = RunCli({"install", "--server", server, "--printer", "Plain RGB", "--media-name", "Satin",
                             kRgbProfile},
                            env);
  EXPECT_EQ(run.status, 0) << run.err;
  // Without --batch the output line has no "line N" field and starts with "installed".
  EXPECT_EQ(run.out.rfind("installed\t" + MyProfiles() + "/Plain RGB/PL_600x600_Satin_", 0), 0u) << run.out;
  // Naming a direction the printer does not offer is refused, with nothing admitted.
  const CliRun named = RunCli({"install", "--server", server, "--printer", "Plain RGB", "--media-name", "Satin",
                               "--print-direction", "Bidirectional", kRgbProfile},
                              env);
  // Status 4 is the status the other tests use for a condition the server does not admit.
  EXPECT_EQ(named.status, 4) << named.err;
}

// The names carry the second of the install: two records for one printer, resolution and media name
// (here with two different profiles) must give two links, never one replacing the other.
TEST_F(CliTest, BatchRecordsWithTheSameNamesKeepEveryLink) {
  StartSample();
  TempFolder files("cli-batch-names");
  const std::string batch = files.File("batch.txt");
  const std::string adobe = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
  // Both records share every condition field and differ only in the profile. The two link paths
  // must differ and each must keep its own profile's bytes.
  const std::string condition = "Harbour Jet 1600 RGB\tCMYK\tGlossy Photo Paper 260g\tSame\t720 x 720 dpi\tQuality 12 pass\t\t";
  WriteFile(batch, condition + kRgbProfile + "\n" + condition + adobe + "\n");
  const CliRun run = RunCli({"install", "--server", server, "--batch", batch}, env);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Split(run.out, '\n');
  ASSERT_EQ(lines.size(), 2u) << run.out;
  const std::vector<std::string> first = Split(lines[0], '\t');
  const std::vector<std::string> second = Split(lines[1], '\t');
  ASSERT_EQ(first.size(), 4u);
  ASSERT_EQ(second.size(), 4u);
  EXPECT_NE(first[2], second[2]);
  EXPECT_EQ(ReadFile(first[3]), ReadFile(kRgbProfile));
  EXPECT_EQ(ReadFile(second[3]), ReadFile(adobe));
  EXPECT_FALSE(ReadFile(first[2]).empty());
  EXPECT_FALSE(ReadFile(second[2]).empty());
}

// Turns a four-byte ICC signature into its characters, high byte first, then trims trailing
// spaces. For example 0x52474220 gives "RGB " and then "RGB". Zero gives an empty string.
std::string Signature(cmsUInt32Number value) {
  if (value == 0) return std::string();
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>((value >> shift) & 0xff);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// What lcms2 itself reads from the profile, in the command's text form; empty when it cannot open it.
std::vector<std::string> Lcms2Facts(const std::string& path) {
  // Returns six facts in the order of the command's fields 2 to 7: description, device class,
  // colour space, version, creator and creation date.
  cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
  if (!profile) return {};
  char description[512] = {0};
  cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", description, sizeof description);
  char version[32];
  const double v = cmsGetProfileVersion(profile);
  // Two decimals, then trailing zeros and a bare point are dropped. For example 2.1 prints "2.10"
  // and becomes "2.1", while 4.0 prints "4.00", then "4.", and becomes "4".
  std::snprintf(version, sizeof version, "%.2f", v);
  std::string versionText = version;
  // 2.10 is shown as 2.1, 4.30 as 4.3.
  while (versionText.back() == '0') versionText.pop_back();
  if (versionText.back() == '.') versionText.pop_back();
  struct tm when {};
  char date[64] = {0};
  // tm_year counts from 1900; an unreadable date or a year of 1900 or earlier leaves the field
  // empty.
  if (cmsGetHeaderCreationDateTime(profile, &when) && when.tm_year > 0) {
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &when);
  }
  std::vector<std::string> facts{description, Signature(cmsGetDeviceClass(profile)),
                                 Signature(cmsGetColorSpace(profile)), versionText,
                                 Signature(cmsGetHeaderCreator(profile)), date};
  // Closed only after every fact has been copied into std::string values, which no longer depend
  // on the profile.
  cmsCloseProfile(profile);
  return facts;
}

TEST_F(CliTest, ProfileFactsAsLcms2ReadsThem) {
  // Each file of the folder gives one line. It holds the path and the verdict, then the six facts
  // unless the verdict is "Wrong file type".
  const CliRun run = RunCli({"check", kIccFolder}, env);
  // The folder holds measurement files beside the profiles: some are refused.
  EXPECT_EQ(run.status, 5);
  const std::vector<std::string> lines = Split(run.out, '\n');
  size_t profiles = 0;
  std::map<std::string, std::string> verdicts;
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = Split(line, '\t');
    ASSERT_GE(fields.size(), 2u) << line;
    // Keyed by path so the final checks can look up particular files.
    verdicts[fields[0]] = fields[1];
    // Computed before the verdict branch; for a file of the wrong type the result goes unused.
    const std::vector<std::string> expected = Lcms2Facts(fields[0]);
    if (fields[1] == "Wrong file type") {
      EXPECT_EQ(fields.size(), 2u) << line;
      continue;
    }
    // Path, verdict and six facts make eight fields.
    ASSERT_EQ(fields.size(), 8u) << line;
    ASSERT_FALSE(expected.empty()) << fields[0];
    ++profiles;
    // lcms2's ASCII reading turns what is not ASCII into '?': compare where both are ASCII.
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(fields[2 + i], expected[i]) << fields[0] << " field " << i;
    // expected[2] is the colour space: only RGB profiles are accepted, and every other readable
    // profile is the wrong kind.
    EXPECT_EQ(fields[1], expected[2] == "RGB" ? "accepted" : "Wrong kind of ICC file") << fields[0];
  }
  // At least ten lines must be real profiles, so the comparison covers more than a couple of
  // files.
  EXPECT_GE(profiles, 10u);
  EXPECT_EQ(verdicts[kRgbProfile], "accepted");
  EXPECT_EQ(verdicts[kIccFolder + "/Gray.icc"], "Wrong kind of ICC file");
  EXPECT_EQ(verdicts[kIccFolder + "/FOGRA39L.ti3"], "Wrong file type");
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(CliTest, PasswordNeverInArgumentsOrLog) {
  const std::string password = "Wd-7xQ-secret";
  StartSample(password);
  // No password is set here; the next runs show the command then has none and, without a terminal,
  // refuses with status 2.
  env.withPassword = false;

  // On the command line it is refused before anything else happens.
  CliRun run = RunCli({"printers", "--server", server, "--password", password}, env);
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(Contains(run.err, "TRELLIS_PASSWORD")) << run.err;
  run = RunCli({"printers", "--server", server, "--password=" + password}, env);
  EXPECT_EQ(run.status, 2);

  // Without the variable and without a terminal there is nobody to ask.
  run = RunCli({"printers", "--server", server}, env);
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(Contains(run.err, "no password")) << run.err;

  // From the environment: while the command waits on a server that answers nothing, its arguments
  // are what any user can read of it.
  env.extra = {{"TRELLIS_PASSWORD", password}};
  std::string cmdline;
  // The suspended server keeps the command waiting, so its arguments can be read while it runs.
  // The callback polls /proc/<pid>/cmdline up to 100 times, 20 ms apart, until "printers" shows.
  // It then resumes the server, so the run can finish with status 0.
  emulator.Suspend();
  run = RunCli({"printers", "--server", server}, env, [&](pid_t pid) {
    for (int i = 0; i < 100 && cmdline.find("printers") == std::string::npos; ++i) {
      ::usleep(20000);
      cmdline = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
    }
    emulator.Resume();
  });
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(cmdline, "printers"));
  EXPECT_FALSE(Contains(cmdline, password));
  EXPECT_TRUE(Contains(run.out, "Harbour Jet 2400 RGB"));

  // A wrong password reaches the server and fails at login with status 3; the log checks below
  // expect that failure.
  env.extra = {{"TRELLIS_PASSWORD", password + "-wrong"}};
  run = RunCli({"printers", "--server", server}, env);
  EXPECT_EQ(run.status, 3);

  // Read after all runs, so the password must be absent even from the failed login's entries.
  const std::string log = ReadFile(logFile);
  EXPECT_TRUE(Contains(log, "trellis-cli")) << "the command logs its work";
  EXPECT_TRUE(Contains(log, "TrellisCli::Main(): printers --server " + server));
  EXPECT_TRUE(Contains(log, "TrellisCli::LoginToServer(): m_pComGUIManager->Login() returned error"));
  EXPECT_FALSE(Contains(log, password));
}

// discover lists what the window's discovery finds: inside namespaces of the test's own, since it
// broadcasts.
TEST(CliDiscover, FindsTheEmulatorOfItsKind) {
  // Skips when network namespaces cannot be made here, with the reason as the message.
  const std::string unavailable = trellis::test::NamespacesUnavailable();
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  trellis::test::NetNamespaces net("clidisc");
  const std::string server = net.Add("s");
  const std::string client = net.Add("c");
  // The client's default route goes through the server side's address, 10.7.0.1.
  net.Link(server, "10.7.0.1/16", client, "10.7.0.2/16");
  net.Ip(client, "route add default via 10.7.0.1");
  ASSERT_TRUE(net.Ok()) << net.Error();
  trellis::test::EmulatorProcess emu;
  // An empty description is enough; the test only needs discovery to answer as kind "vq" on
  // 10.7.0.1.
  emu.SetDescriptionXml("<emulator-description/>");
  emu.SetKind("vq");
  emu.SetNetworkNamespace(server);
  emu.AddArguments({"--discovery", "--bind", "10.7.0.1"});
  ASSERT_TRUE(emu.Start()) << emu.Error();
  TempFolder data("cli-disc");
  PrepareDataFolder(data.Path());
  // The env prefix carries the data folder into the command run inside the client namespace; every
  // discover run waits 500 for answers.
  const std::string tool = "env TRELLIS_DATA_DIR=" + data.Path() + " " + TRELLIS_BIN_DIR "/trellis-cli discover --timeout 500 ";
  int status = -1;
  // Kind vq must report the emulator's address and the kind "KOV VQ".
  const std::string vq = trellis::test::RunCommandIn(client, tool + "--kind vq --json", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(vq.find("\"address\":\"10.7.0.1\""), std::string::npos) << vq;
  EXPECT_NE(vq.find("\"kind\":\"KOV VQ\""), std::string::npos) << vq;
  // A known kind with no server answering gives empty output and status 0.
  EXPECT_EQ(trellis::test::RunCommandIn(client, tool + "--kind harbour", &status), "");
  EXPECT_EQ(status, 0);
  // An unknown kind is a usage error, status 2, as in the printers test.
  trellis::test::RunCommandIn(client, tool + "--kind laser", &status);
  EXPECT_EQ(status, 2);
}

TEST(CliOptions, ParsedOrRefused) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    const char* command;
    const char* errorHolds;
  };
  // Options may come before the command, and "--" ends option parsing, so "--b.icc" after it is an
  // operand.
  const std::vector<Case> cases{
      {{"printers", "--server", "h:1", "--json"}, true, "printers", nullptr},
      {{"--json", "conditions", "--server=h", "--printer", "A B"}, true, "conditions", nullptr},
      {{"check", "a.icc", "--", "--b.icc"}, true, "check", nullptr},
      {{"printers", "--server"}, false, nullptr, "--server needs a value"},
      {{"printers", "--json=yes"}, false, nullptr, "--json takes no value"},
      {{"printers", "--pasword", "x"}, false, nullptr, "unknown option --pasword"},
      {{"printers", "--password", "x"}, false, nullptr, "TRELLIS_PASSWORD"},
      {{"printers", "--passwd=x"}, false, nullptr, "not accepted"},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    std::vector<std::string> copy = c.args;
    for (std::string& a : copy) argv.push_back(&a[0]);
    cli::Options options;
    std::string error;
    const bool ok = cli::ParseOptions(static_cast<int>(argv.size()), argv.data(), options, error);
    // Every case has at least two arguments, so args[1] exists.
    EXPECT_EQ(ok, c.ok) << c.args[0] << " " << c.args[1];
    if (c.command) {
      EXPECT_EQ(options.command, c.command);
    }
    if (c.errorHolds) {
      EXPECT_NE(error.find(c.errorHolds), std::string::npos) << error;
      // A refused password never appears in the message.
      EXPECT_EQ(error.find(" x"), std::string::npos) << error;
    }
  }
  // Checks the operands themselves: argc 4 covers every argument, and the "--" marker is not kept.
  cli::Options options;
  std::vector<std::string> args{"check", "a.icc", "--", "--b.icc"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  std::string error;
  ASSERT_TRUE(cli::ParseOptions(4, argv.data(), options, error));
  EXPECT_EQ(options.operands, (std::vector<std::string>{"a.icc", "--b.icc"}));
}

TEST(CliJson, QuotesWhatNeedsIt) {
  EXPECT_EQ(cli::JsonWriter::Quote("a\"b\\c\n\t\x01\xc3\xa9"), "\"a\\\"b\\\\c\\n\\t\\u0001\xc3\xa9\"");
}

}  // namespace

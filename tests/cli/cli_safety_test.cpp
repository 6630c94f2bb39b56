// trellis-cli against hostile input: server names and file names with terminal escapes and bytes
// that are no UTF-8, batch fields with NUL and other control characters, signals at the password
// prompt and in the middle of a remote install, the password in the process's environment block,
// and private temporary folders that killed runs left behind.

#include "CliRunner.h"
#include "ControlChars.h"
#include "EmulatorProcess.h"
#include "JsonWriter.h"
#include "Options.h"
#include "TempFolder.h"
#include "TerminalJob.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using trellis::test::ReadFile;
using trellis::test::TempFolder;
using trellis::test::WriteFile;
const std::string kRgbProfile = "/usr/share/color/icc/sRGB.icc";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// What a terminal would act on: a C0 control other than the tab between fields and the line end,
// DEL, a C1 control, or a byte that is no UTF-8.
bool TerminalSafe(const std::string& output) {
  for (const std::string& line : Lines(output)) {
    std::string withoutTabs = line;
    for (char& c : withoutTabs) c = c == '\t' ? ' ' : c;
    if (text::HasControlCharacters(withoutTabs) || text::ToValidUtf8(withoutTabs) != withoutTabs) return false;
  }
  return true;
}

// Python's own JSON reader over the bytes, beside the check that they are UTF-8.
bool ValidJson(const std::string& output, const std::string& folder) {
  const std::string file = folder + "/output.json";
  WriteFile(file, output);
  const std::string command = "python3 -c 'import json,sys; json.load(sys.stdin)' < '" + file + "'";
  return text::ToValidUtf8(output) == output && std::system(command.c_str()) == 0;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    }
    ::closedir(dir);
  }
  return names;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

class CliSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareDataFolder(data.Path());
    env.dataFolder = data.Path();
  }
  // The sample description, with the 2400's name, short name and one media type from a hostile
  // server: a C1 CSI (ESC [ in one character), carriage return, DEL, line feed, tab, NEL.
  void StartHostile(const std::vector<std::string>& extraArguments = {}) {
    std::string xml = ReadFile(TRELLIS_SOURCE_DIR "/data/sample-server.xml");
    Replace(xml, ">Harbour Jet 2400 RGB<", ">Harbour&#x9b;2J&#13;Jet&#x7f;&#10;2400&#9;RGB<");
    Replace(xml, ">HJ2400<", ">HJ&#x9b;31m2400<");
    Replace(xml, "<item>Poster Paper 200g</item>", "<item>Poster&#x85;Paper 200g</item>");
    emulator.SetDescriptionXml(xml);
    emulator.AddArguments(extraArguments);
    ASSERT_TRUE(emulator.Start()) << emulator.Error();
    server = "127.0.0.1:" + std::to_string(emulator.Port());
  }

  TempFolder data{"cli-safety"};
  TempFolder files{"cli-safety-files"};
  CliEnvironment env;
  trellis::test::EmulatorProcess emulator;
  std::string server;
};

// Every printed line shows what a terminal would act on as an escape, whatever printed it.
TEST_F(CliSafetyTest, HostileNamesArePrintedEscaped) {
  StartHostile();
  const std::string escapedPrinter = "Harbour\\u009B2J\\x0DJet\\x7F\\x0A2400\\x09RGB";
  const std::string escProfile = files.File("a\x1b[31mred.icc");
  WriteFile(escProfile, "not a profile\n");
  WriteFile(files.File("b\xff\xfe.icc"), "not a profile either\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* stream;  // "out" or "err"
    std::string holds;
  };
  const std::vector<Case> cases{
      {{"printers", "--server", server}, 0, "out", escapedPrinter + "\t121\tHJ\\u009B31m2400"},
      {{"conditions", "--server", server}, 0, "out", "printer: " + escapedPrinter},
      {{"conditions", "--server", server}, 0, "out", "    media type: Poster\\u0085Paper 200g"},
      {{"conditions", "--server", server, "--printer", "Nope"}, 4, "err", "\"" + escapedPrinter + "\""},
      {{"install", "--server", server, "--printer", "Harbour Jet 1600 RGB", "--ink", "CMYK", "--media-type", "Nope",
        "--media-name", "x", kRgbProfile},
       4, "err", "not admitted for printer \"Harbour Jet 1600 RGB\""},
      {{"install", "--server", server, "--printer", "Harbour Jet 1600 RGB", "--ink", "CMYK", "--media-type",
        "Glossy Photo Paper 260g", "--media-name", "x", "--resolution", "720 x 720 dpi", "--print-mode",
        "Quality 12 pass", escProfile},
       5, "err", "profile '" + files.Path() + "/a\\x1B[31mred.icc': Wrong file type"},
      {{"check", files.Path()}, 5, "out", files.Path() + "/a\\x1B[31mred.icc\tWrong file type"},
      {{"check", files.Path()}, 5, "out", files.Path() + "/b\\xFF\\xFE.icc\tWrong file type"},
      {{"check", files.File("c\x1b]0;title\x07.icc")}, 5, "out", "/c\\x1B]0;title\\x07.icc\tWrong file type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text::EscapeForDisplay(c.args[0] + " " + c.args.back()));
    const CliRun run = RunCli(c.args, env);
    EXPECT_EQ(run.status, c.status) << run.err;
    const std::string& stream = std::string(c.stream) == "out" ? run.out : run.err;
    EXPECT_TRUE(Contains(stream, c.holds)) << text::EscapeForDisplay(stream);
    EXPECT_TRUE(TerminalSafe(run.out)) << text::EscapeForDisplay(run.out);
    EXPECT_TRUE(TerminalSafe(run.err)) << text::EscapeForDisplay(run.err);
  }
}

TEST_F(CliSafetyTest, JsonIsValidUtf8WithHostileNames) {
  StartHostile();
  WriteFile(files.File("a\xff\xfe.icc"), "not a profile\n");
  WriteFile(files.File("b\x1b[2J\xc2\x85.icc"), "not a profile\n");
  WriteFile(files.File("c\xe9t\xe9.icc"), "not a profile\n");  // ISO 8859-1, not UTF-8
  const std::string latin1Profile = files.File("d\xe9.icc");
  WriteFile(latin1Profile, ReadFile(kRgbProfile).substr(0, 64));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string holds;
  };
  const std::vector<Case> cases{
      {{"printers", "--server", server, "--json"}, 0, "\"Harbour\\u009b2J\\rJet\\u007f\\n2400\\tRGB\""},
      {{"conditions", "--server", server, "--json", "--printer", "Harbour Jet 1600 RGB"}, 0, "\"CMYK\""},
      {{"conditions", "--server", server, "--json"}, 0, "\"Poster\\u0085Paper 200g\""},
      {{"check", "--json", files.Path()}, 5, "a\xef\xbf\xbd\xef\xbf\xbd.icc"},
      {{"check", "--json", files.Path()}, 5, "b\\u001b[2J\\u0085.icc"},
      {{"install", "--json", "--server", server, "--printer", "Harbour Jet 1600 RGB", "--ink", "CMYK", "--media-type",
        "Glossy Photo Paper 260g", "--media-name", "x", "--resolution", "720 x 720 dpi", "--print-mode",
        "Quality 12 pass", latin1Profile},
       5, "d\xef\xbf\xbd.icc': Wrong"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text::EscapeForDisplay(c.args[0] + " " + c.args.back()));
    const CliRun run = RunCli(c.args, env);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(ValidJson(run.out, files.Path())) << text::EscapeForDisplay(run.out);
    EXPECT_TRUE(Contains(run.out, c.holds)) << text::EscapeForDisplay(run.out);
  }
}

// Each line with a control character in a field gets one error line with its number and -2017; CRLF
// line ends are line ends; the other records are installed.
TEST_F(CliSafetyTest, BatchFieldsWithControlCharactersAreRefused) {
  StartHostile();
  const std::string good = "Harbour Jet 1600 RGB\tCMYK\tGlossy Photo Paper 260g\t";
  const std::string tail = "\t720 x 720 dpi\tQuality 12 pass\t\t" + kRgbProfile;
  std::string batch = "# printer\tink\tmedia type\tmedia name\tresolution\tprint mode\tprint direction\tprofile\n";
  batch += good + "Crlf" + tail + "\r\n";                                                             // 2
  batch += good + std::string("Me\0dia", 6) + tail + "\n";                                            // 3
  batch += "Harbour\x1b[2J Jet 1600 RGB\tCMYK\tGlossy Photo Paper 260g\tEsc" + tail + "\n";           // 4
  batch += "Harbour Jet 1600 RGB\tCM\rYK\tGlossy Photo Paper 260g\tCr" + tail + "\n";                 // 5
  batch += good + "Nel\t720 x 720 dpi\tQuality\xc2\x85 12 pass\t\t" + kRgbProfile + "\n";            // 6
  batch += std::string("short\t\0\tline\n", 13);                                                      // 7
  batch += good + "Trailing" + tail + "\r\r\n";                                                       // 8
  batch += good + "Plain" + tail + "\n";                                                              // 9
  const std::string file = files.File("batch.txt");
  WriteFile(file, batch);
  const CliRun run = RunCli({"install", "--server", server, "--batch", file}, env);
  EXPECT_EQ(run.status, 7);
  const std::vector<std::string> expected{
      "trellis-cli: line 3: field 4 (media name) holds a control character. Error -2017",
      "trellis-cli: line 4: field 1 (printer) holds a control character. Error -2017",
      "trellis-cli: line 5: field 2 (ink) holds a control character. Error -2017",
      "trellis-cli: line 6: field 6 (print mode) holds a control character. Error -2017",
      "trellis-cli: line 7: field 2 holds a control character. Error -2017",
      "trellis-cli: line 8: field 8 (profile) holds a control character. Error -2017",
  };
  EXPECT_EQ(run.ErrorLines(), expected) << run.err;
  const std::vector<std::string> installed = Lines(run.out);
  ASSERT_EQ(installed.size(), 2u) << run.out;
  EXPECT_EQ(installed[0].rfind("line 2\tinstalled\t", 0), 0u) << installed[0];
  EXPECT_TRUE(Contains(installed[0], "_Crlf_")) << installed[0];
  EXPECT_EQ(installed[1].rfind("line 9\tinstalled\t", 0), 0u) << installed[1];

  // As JSON, each refused record carries the code.
  WriteFile(file, good + std::string("A\0", 2) + tail + "\n" + good + "B\x1b" + tail + "\n");
  const CliRun json = RunCli({"install", "--json", "--server", server, "--batch", file}, env);
  EXPECT_EQ(json.status, 7);
  EXPECT_TRUE(ValidJson(json.out, files.Path())) << json.out;
  EXPECT_TRUE(Contains(json.out, "{\"line\":1,\"installed\":false,\"code\":-2017,")) << json.out;
  EXPECT_TRUE(Contains(json.out, "{\"line\":2,\"installed\":false,\"code\":-2017,")) << json.out;
}

TEST(CliSafetyOptions, ValuesWithControlCharactersAreRefused) {
  struct Case {
    std::vector<std::string> args;
    const char* errorHolds;
  };
  const std::vector<Case> cases{
      {{"install", "--media-name", "a\x1b[2Jb"}, "--media-name: the value holds a control character"},
      {{"install", "--printer=Jet\rX"}, "--printer: the value holds a control character"},
      {{"printers", "--user", "adm\xc2\x85in"}, "--user: the value holds a control character"},
      {{"printers", "--server", "host\tname"}, "--server: the value holds a control character"},
      {{"install", "--batch", "list\n.txt"}, "--batch: the value holds a control character"},
      {{"install", "--media-name", "caf\xc3\xa9 \xe9"}, nullptr},  // no control: accepted
  };
  for (const Case& c : cases) {
    std::vector<std::string> copy = c.args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(&a[0]);
    cli::Options options;
    std::string error;
    const bool ok = cli::ParseOptions(static_cast<int>(argv.size()), argv.data(), options, error);
    SCOPED_TRACE(text::EscapeForDisplay(c.args[1]));
    EXPECT_EQ(ok, c.errorHolds == nullptr);
    if (c.errorHolds) {
      EXPECT_TRUE(Contains(error, c.errorHolds)) << error;
    }
  }
  TempFolder data("cli-safety-options");
  CliEnvironment env;
  env.dataFolder = data.Path();
  PrepareDataFolder(data.Path());
  const CliRun run = RunCli({"install", "--server", "127.0.0.1", "--media-name", "a\x1b[2Jb", kRgbProfile}, env);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "trellis-cli: --media-name: the value holds a control character (a\\x1B[2Jb) "
                     "(see trellis-cli --help)\n");
}

TEST(CliSafetyJson, QuoteGivesValidUtf8AndEscapesC1Controls) {
  EXPECT_EQ(cli::JsonWriter::Quote("a\xff\xc2\x9b[2J\xc3\xa9\x1b"), "\"a\xef\xbf\xbd\\u009b[2J\xc3\xa9\\u001b\"");
  EXPECT_EQ(cli::JsonWriter::Quote("\xed\xa0\x80"), "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"");  // a surrogate
}

// The test's environment without a password, with its own data folder.
std::vector<std::string> PromptEnvironment(const std::string& dataFolder) {
  std::vector<std::string> environment{"TRELLIS_DATA_DIR=" + dataFolder};
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("TRELLIS_", 0) != 0) environment.push_back(entry);
  }
  return environment;
}

bool WaitForState(const TerminalJob& job, char state) {
  for (int i = 0; i < 2000 && job.State() != state; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return job.State() == state;
}

// A signal at the password prompt never leaves the terminal without echo.
TEST(CliPrompt, SignalsGiveTheTerminalItsEchoBack) {
  TempFolder data("cli-prompt");
  PrepareDataFolder(data.Path());
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    TerminalJob job({"printers", "--server", "127.0.0.1:1"}, PromptEnvironment(data.Path()));
    ASSERT_TRUE(job.Started());
    ASSERT_TRUE(job.WaitForOutput("Password: "));
    EXPECT_FALSE(job.Echoes());
    ::kill(job.Pid(), sig);
    EXPECT_EQ(job.WaitForEndingSignal(), sig);
    EXPECT_TRUE(job.Echoes());
  }

  // Stopped at the prompt the terminal echoes; continued, echo is off again until the next signal.
  TerminalJob job({"printers", "--server", "127.0.0.1:1"}, PromptEnvironment(data.Path()));
  ASSERT_TRUE(job.Started());
  ASSERT_TRUE(job.WaitForOutput("Password: "));
  EXPECT_FALSE(job.Echoes());
  ::kill(job.Pid(), SIGTSTP);
  ASSERT_TRUE(WaitForState(job, 'T'));
  EXPECT_TRUE(job.Echoes());
  ::kill(job.Pid(), SIGCONT);
  EXPECT_TRUE(job.WaitForEcho(false));
  ::kill(job.Pid(), SIGINT);
  EXPECT_EQ(job.WaitForEndingSignal(), SIGINT);
  EXPECT_TRUE(job.Echoes());
}

// The command itself (not the test's copy before exec) holds a socket.
bool CommandHasSocket(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  char exe[512] = {0};
  if (::readlink((proc + "/exe").c_str(), exe, sizeof exe - 1) <= 0 || !Contains(exe, "/trellis-cli")) return false;
  const std::string fds = proc + "/fd";
  for (const std::string& fd : Entries(fds)) {
    char target[128] = {0};
    if (::readlink((fds + "/" + fd).c_str(), target, sizeof target - 1) > 0 && Contains(target, "socket:")) return true;
  }
  return false;
}

// While the command talks to the server the password is in neither its environment block nor a
// core file it could write.
TEST_F(CliSafetyTest, PasswordLeavesTheEnvironmentBlock) {
  StartHostile();
  const std::string password = "qorbe";
  env.withPassword = true;
  std::string environment, limits;
  bool talking = false;
  emulator.Suspend();
  const CliRun run = RunCli({"printers", "--server", server}, env, [&](pid_t pid) {
    // A socket is opened only once the password has been taken.
    for (int i = 0; i < 2000 && !talking; ++i) {
      talking = CommandHasSocket(pid);
      if (!talking) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    environment = ReadFile("/proc/" + std::to_string(pid) + "/environ");
    limits = ReadFile("/proc/" + std::to_string(pid) + "/limits");
    emulator.Resume();
  });
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(talking);
  EXPECT_TRUE(Contains(environment, "TRELLIS_DATA_DIR=")) << "the block was read";
  EXPECT_FALSE(Contains(environment, "TRELLIS_PASSWORD=" + password));
  EXPECT_FALSE(Contains(environment, password));
  std::string coreLine;
  for (const std::string& line : Lines(limits)) {
    if (line.rfind("Max core file size", 0) == 0) coreLine = line;
  }
  std::istringstream fields(coreLine.substr(std::string("Max core file size").size()));
  std::string soft, hard;
  fields >> soft >> hard;
  EXPECT_EQ(soft, "0") << coreLine;
  EXPECT_EQ(hard, "0") << coreLine;
}

std::vector<std::string> RemoteInstall(const std::string& server, const std::string& media) {
  return {"install",         "--remote",        "--server",     server,        "--printer", "Harbour Jet 1600 RGB",
          "--ink",           "CMYK",            "--media-type", "Glossy Photo Paper 260g", "--media-name", media,
          "--resolution",    "720 x 720 dpi",   "--print-mode", "Quality 12 pass",         kRgbProfile};
}

// Killed while its upload is under way, the command still removes its private folder.
TEST_F(CliSafetyTest, SignalMidInstallRemovesTheTemporaryFolder) {
  // The upload is held back so that the install is caught in flight.
  StartHostile({"--reply-delay", "upload=2000", "--reply-delay", "transfer=2000"});
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    TempFolder temp("cli-safety-tmp");
    env.extra = {{"TMPDIR", temp.Path()}};
    bool seen = false;
    const CliRun run = RunCli(RemoteInstall(server, "Killed"), env, [&](pid_t pid) {
      for (int i = 0; i < 3000 && !seen; ++i) {
        for (const std::string& name : Entries(temp.Path())) seen = seen || name.rfind("ORV_", 0) == 0;
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      ::kill(pid, sig);
    });
    ASSERT_TRUE(seen);
    EXPECT_EQ(run.status, -1) << "ended by the signal: " << run.err;
    EXPECT_EQ(Entries(temp.Path()), std::vector<std::string>{});
  }
}

void MakeFolder(const std::string& path, mode_t mode) {
  ASSERT_EQ(::mkdir(path.c_str(), mode), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

void SetOld(const std::string& path) {
  const timespec twoMinutesAgo{::time(nullptr) - 120, 0};
  const timespec times[2] = {twoMinutesAgo, twoMinutesAgo};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A remote install removes the folders of killed runs, and only those.
TEST_F(CliSafetyTest, RemoteInstallSweepsStaleFoldersOfKilledRuns) {
  StartHostile();
  TempFolder temp("cli-safety-sweep");
  TempFolder outside("cli-safety-outside");
  const std::string t = temp.Path() + "/";
  struct Row {
    std::string name;
    bool removed;
  };
  // Each row's folder holds one file; all are two minutes old unless the row says otherwise.
  const std::vector<Row> rows{
      {"ORV_010120_000000_aaaaaa", true},    // a killed run's
      {"ORV_010120_000000_bbbbbb", false},   // changed just now: a run in progress
      {"ORV_010120_000000_cccccc", false},   // mode 0755: not made by mkdtemp
      {"ORV_010120_000000_dddddd", false},   // another user's
      {"ORV_010120_000000_eeeeee", false},   // holds a folder
      {"ORV_010120_000000_ffffff", false},   // a link to an old private folder elsewhere
      {"ORV_010120_000000_gggggg", false},   // holds a link to a file elsewhere
      {"ORV_010120_000000_iiiiii", false},   // its file was written just now
      {"XYZ_010120_000000_hhhhhh", false},   // another prefix
      {"ORV_short", false},                  // named otherwise
  };
  for (const Row& row : rows) {
    const std::string folder = t + row.name;
    if (row.name.back() == 'f') {
      MakeFolder(outside.File("target"), 0700);
      WriteFile(outside.File("target/file.orv"), "x");
      SetOld(outside.File("target/file.orv"));
      SetOld(outside.File("target"));
      ASSERT_EQ(::symlink(outside.File("target").c_str(), folder.c_str()), 0);
      SetOld(folder);
      continue;
    }
    MakeFolder(folder, row.name.back() == 'c' ? 0755 : 0700);
    WriteFile(folder + "/file.orv", "x");
    if (row.name.back() != 'i') SetOld(folder + "/file.orv");
    if (row.name.back() == 'e') MakeFolder(folder + "/inner", 0700);
    if (row.name.back() == 'g') {
      WriteFile(outside.File("kept.orv"), "kept");
      ASSERT_EQ(::symlink(outside.File("kept.orv").c_str(), (folder + "/link.orv").c_str()), 0);
    }
    if (row.name.back() == 'd') {
      ASSERT_EQ(::chown(folder.c_str(), 4321, 4321), 0);
    }
    if (row.name.back() != 'b') SetOld(folder);
  }
  env.extra = {{"TMPDIR", temp.Path()}};
  const CliRun run = RunCli(RemoteInstall(server, "Sweep"), env);
  EXPECT_EQ(run.status, 0) << run.err;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Exists(t + row.name), !row.removed);
    if (!row.removed && row.name.back() != 'f') {
      EXPECT_TRUE(Exists(t + row.name + "/file.orv"));
    }
  }
  EXPECT_EQ(ReadFile(outside.File("target/file.orv")), "x");
  EXPECT_EQ(ReadFile(outside.File("kept.orv")), "kept");
  // The install's own folder went with it.
  EXPECT_EQ(Entries(temp.Path()).size(), rows.size() - 1);
}

}  // namespace

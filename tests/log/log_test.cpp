/*
 * Tests for CLogger and CClientPipeInstance. Each fixture test points the data root at a private
 * temporary folder through TRELLIS_DATA_DIR, so the logger derives its log folder, log file and
 * notification file below it. The fixture builds those expected paths and switches the process to
 * a UTF-8 locale, because the logger turns messages into bytes through the current locale;
 * TearDown restores both. Records() splits the log file on CR LF so the tests can check each
 * comma-separated record: timestamp, sequence number, level, thread id, a name given to Init, host
 * name and message. The LogFolder tests choose the folder through environment variables alone, and
 * the last test covers the pipe target's path handling and refusals.
 */
#include "CClientPipeInstance.h"
#include "CLogger.h"
#include "TempFolder.h"
#include "platform.h"

#include <gtest/gtest.h>
#include <wx/thread.h>

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

using trellis::test::ReadFile;
using trellis::test::TempFolder;

namespace {

// stat succeeds for folders as well as files, so this answers true for either.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Counts overlapping matches, because each search resumes one past the previous hit: "aaa" with
// needle "aa" gives 2.
size_t Count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

// A data root of its own under /tmp, named by TRELLIS_DATA_DIR for the test's lifetime.
class LogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The overwrite flag 1 replaces any inherited value, so the folder under test takes precedence
    // over the XDG_STATE_HOME and HOME rules tested further down.
    setenv("TRELLIS_DATA_DIR", root_.Path().c_str(), 1);
    // The trailing slash matters, because logPath_ and notifyPath_ are built from this by plain
    // concatenation.
    logFolder_ = root_.File("KOV/KOV Harbour/Log/");
    logPath_ = logFolder_ + "Trellis.log";
    notifyPath_ = logFolder_ + "Temp/KovHarbourDbg.log";
    // A null locale only queries the current setting. It is copied into a string because the
    // returned pointer may be overwritten by the next setlocale call.
    oldLocale_ = setlocale(LC_ALL, nullptr);
    // With a UTF-8 locale, non-ASCII messages reach the file as the same UTF-8 bytes.
    setlocale(LC_ALL, "C.UTF-8");
  }
  void TearDown() override {
    setlocale(LC_ALL, oldLocale_.c_str());
    unsetenv("TRELLIS_DATA_DIR");
  }
  void MakeLogFolders() {
    // Creates Temp as well, so both the log file and the notification file have a folder. The
    // quotes are needed because the path contains a space.
    std::string cmd = "mkdir -p '" + logFolder_ + "Temp'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  // Returns the records without their CR LF. Any text after the last CR LF is not returned; the
  // check below flags it instead.
  std::vector<std::string> Records() {
    std::vector<std::string> lines;
    std::string all = ReadFile(logPath_);
    size_t start = 0;
    // Each search restarts at start, just past the previous CR LF, so consecutive CR LF pairs
    // yield empty records.
    for (size_t end = all.find("\r\n"); end != std::string::npos; end = all.find("\r\n", start)) {
      lines.push_back(all.substr(start, end - start));
      start = end + 2;
    }
    EXPECT_EQ(start, all.size()) << "file does not end in CR LF";
    return lines;
  }

  TempFolder root_{"log"};
  std::string logFolder_, logPath_, notifyPath_, oldLocale_;
};

TEST_F(LogFixture, InitNamesTheFilesAndNotifies) {
  MakeLogFolders();
  CLogger log;
  // Before Init, Log is ignored and no sequence number is used up.
  EXPECT_FALSE(log.IsEnabled());
  log.Log(wxS("before init"));
  EXPECT_EQ(log.GetSequenceNumber(), 0u);

  log.Init(3000, "Trellis", "Trellis");
  EXPECT_TRUE(log.IsEnabled());
  EXPECT_EQ(log.GetLogPath().utf8_string(), logPath_);
  EXPECT_EQ(log.GetNotificationPath().utf8_string(), notifyPath_);
  // Init writes its notification at once, but the log file itself appears only with the first
  // record.
  EXPECT_EQ(ReadFile(notifyPath_), "createlog,Trellis");
  EXPECT_FALSE(Exists(logPath_));
}

TEST_F(LogFixture, RecordLayoutAndSequenceNumbers) {
  MakeLogFolders();
  CLogger log;
  log.Init(3000, "Trellis", "Trellis");
  // As these cases show, a record passes while level / 1000 is at most the threshold given to
  // Init: 3000999 / 1000 = 3000 passes, and 3001000 / 1000 = 3001 is dropped.
  struct Case { uint32_t level; const char* message; bool written; } cases[] = {
      {0, "MainFrame::LoginToServer(): first", true},
      {2000, "at level 2000", true},
      {3000999, "level / 1000 == 3000 still passes", true},
      {3001000, "dropped by the level test", false},
      {0, "after a dropped record", true},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    log.Write(c.level, wxString::FromUTF8(c.message));
    if (c.written) expected.push_back(c.message);
  }
  // Five writes give four numbers, because the dropped record takes no sequence number.
  EXPECT_EQ(log.GetSequenceNumber(), 4u);

  std::string host = ".";
  platform::ComputerName(host);
  const std::string thread = std::to_string(static_cast<unsigned long long>(wxThread::GetCurrentId()));
  // Groups 1 to 7 are the date and time with milliseconds, then 8 sequence, 9 level, 10 thread, 11
  // name, 12 host and 13 message. Group 13 takes the rest of the line, so a message may itself
  // contain commas.
  const std::regex layout(R"((\d\d)/(\d\d)/(\d{4}) (\d\d):(\d\d):(\d\d)\.(\d{3}),(\d+),(\d+),(\d+),([^,]*),([^,]*),(.*))");
  std::vector<std::string> lines = Records();
  ASSERT_EQ(lines.size(), expected.size());
  // Expected levels for the written records only, with the dropped 3001000 left out. Sequence
  // numbers count from 0, which the loop checks against i.
  uint32_t levels[] = {0, 2000, 3000999, 0};
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, layout)) << lines[i];
    // The clock's actual value is unknown, so only the day and month ranges are checked.
    EXPECT_LE(std::stoi(m[1]), 31);
    EXPECT_LE(std::stoi(m[2]), 12);
    EXPECT_EQ(m[8], std::to_string(i));
    EXPECT_EQ(m[9], std::to_string(levels[i]));
    EXPECT_EQ(m[10], thread);
    EXPECT_EQ(m[11], "Trellis");
    EXPECT_EQ(m[12], host);
    EXPECT_EQ(m[13], expected[i]);
  }
}

TEST_F(LogFixture, MessagesAreWrittenCharacterForCharacter) {
  MakeLogFolders();
  CLogger log;
  log.Init(3000, "Trellis", "Trellis");
  // The pairs show that messages are not treated as printf formats, commas are not escaped, a lone
  // LF becomes CR LF, and an existing CR LF is not doubled.
  struct Case { const char* message; const char* stored; } cases[] = {
      {"rate %d done", "rate %d done"},
      {"100% sure, %s %n %%", "100% sure, %s %n %%"},
      {"a,b,c", "a,b,c"},
      {"first\nsecond", "first\r\nsecond"},
      {"already\r\nCR LF", "already\r\nCR LF"},
      {"Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e"},  // the locale here is UTF-8
      {"ends in a line feed\n", "ends in a line feed\r\n"},
      {"next", "next"},
  };
  std::string expected;
  for (const auto& c : cases) log.Log(wxString::FromUTF8(c.message));
  std::string all = ReadFile(logPath_);
  // Each search starts after the previous match, so the records must appear in the order they were
  // logged.
  size_t at = 0;
  for (const auto& c : cases) {
    // The leading comma anchors the message as the record's last field.
    std::string needle = std::string(",") + c.stored + "\r\n";
    size_t found = all.find(needle, at);
    ASSERT_NE(found, std::string::npos) << c.message;
    at = found + needle.size();
  }
  // The record that ends in its own line feed is followed by an empty line.
  EXPECT_NE(all.find("ends in a line feed\r\n\r\n"), std::string::npos);
  EXPECT_EQ(log.GetSequenceNumber(), 8u);
  EXPECT_TRUE(log.IsEnabled());
}

TEST_F(LogFixture, MissingOrUnwritableFolderLosesRecordsButStaysEnabled) {
  struct Case { const char* name; bool create; } cases[] = {{"absent", false}, {"unwritable", true}};
  // The absent case runs first, before MakeLogFolders has created anything, so its folder really
  // does not exist.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.create) {
      MakeLogFolders();
      // A folder in place of the file fails to open even for root; mode 0500 covers other users.
      ASSERT_EQ(mkdir(logPath_.c_str(), 0700), 0);
      ASSERT_EQ(chmod(logFolder_.c_str(), 0500), 0);
    }
    CLogger log;
    log.Init(3000, "Trellis", "Trellis");
    log.Log(wxS("one"));
    log.Log(wxS("two"));
    EXPECT_TRUE(log.IsEnabled());
    EXPECT_EQ(log.GetSequenceNumber(), 2u);
    struct stat st;
    if (c.create) {
      ASSERT_EQ(stat(logPath_.c_str(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      // No failed attempts: only Init's notification could reach the (unwritable) Temp folder.
      EXPECT_LE(Count(ReadFile(notifyPath_), "createlog,"), 1u);
    } else {
      EXPECT_FALSE(Exists(logFolder_));
    }
  }
}

TEST_F(LogFixture, UnconvertibleCharactersAreReplacedAndTheLogGoesOn) {
  MakeLogFolders();
  CLogger log;
  log.Init(3000, "Trellis", "Trellis");
  log.Log(wxS("plain"));
  ASSERT_NE(setlocale(LC_ALL, "C"), nullptr);
  log.Log(wxString::FromUTF8("Gr\xC3\xBC\xC3\x9F" "e"));
  EXPECT_TRUE(log.IsEnabled());
  log.Log(wxS("later, convertible"));
  setlocale(LC_ALL, "C.UTF-8");

  EXPECT_EQ(log.GetSequenceNumber(), 3u);
  EXPECT_EQ(Count(ReadFile(notifyPath_), "createlog,Trellis"), 1u);  // Init's only: no failed attempt
  std::vector<std::string> lines = Records();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find(",plain"), std::string::npos);
  EXPECT_NE(lines[1].find(",Gr??e"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find(",later, convertible"), std::string::npos);
}

// Sets or removes an environment variable for one scope and restores it afterwards.
class ScopedEnv {
 public:
  // A null value unsets the variable. The old value is copied because the pointer from getenv may
  // not survive the next setenv.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() { if (had_) setenv(name_, old_.c_str(), 1); else unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; every caller here passes a
  // string literal.
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// An installed program runs as a user who cannot write the machine-wide folders: the log lives in
// the user's state folder, with the same fixed parts below it.
TEST(LogFolder, FollowsTheOverrideThenXdgStateHomeThenHome) {
  // Cases in order: the override wins when it is non-empty and is ignored when empty; a relative
  // XDG_STATE_HOME is ignored; otherwise HOME plus .local/state is used, without doubling a
  // trailing slash; with nothing set the folder is empty and the log path is the bare file name.
  struct Case { const char* data; const char* state; const char* home; const char* folder; } cases[] = {
      {nullptr, "/x/state/", "/home/u", "/x/state/KOV/KOV Harbour/Log/"},
      {nullptr, nullptr, "/home/u", "/home/u/.local/state/KOV/KOV Harbour/Log/"},
      {nullptr, "state", "/home/u/", "/home/u/.local/state/KOV/KOV Harbour/Log/"},  // must be absolute
      {"/t/data", "/x/state", "/home/u", "/t/data/KOV/KOV Harbour/Log/"},
      {"", "/x/state", "/home/u", "/x/state/KOV/KOV Harbour/Log/"},
      {nullptr, nullptr, nullptr, ""},  // relative to the working folder, as without a shell folder
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    ScopedEnv d("TRELLIS_DATA_DIR", c.data), s("XDG_STATE_HOME", c.state), h("HOME", c.home);
    // UserStateFolder is empty in exactly the case where the expected folder is empty.
    EXPECT_EQ(platform::UserStateFolder().empty(), *c.folder == 0);
    CLogger log;
    log.Init(3000, "Trellis", "Trellis");
    EXPECT_EQ(log.GetLogFolder().utf8_string(), c.folder);
    EXPECT_EQ(log.GetLogPath().utf8_string(), std::string(c.folder) + "Trellis.log");
  }
}

// Nothing makes the folder: the user turns the log on by making it.
TEST(LogFolder, TheUserTurnsTheLogOnByMakingTheFolder) {
  TempFolder home("loghome");
  // HOME points at a fresh folder, and the other two variables are removed for this scope.
  ScopedEnv d("TRELLIS_DATA_DIR", nullptr), s("XDG_STATE_HOME", nullptr), h("HOME", home.Path().c_str());
  const std::string folder = home.File(".local/state/KOV/KOV Harbour/Log/");
  {
    CLogger log;
    log.Init(3000, "Trellis", "Trellis");
    log.Log(wxS("lost"));
    EXPECT_TRUE(log.IsEnabled());
    // Neither Init nor Log creates any folder, so the record is lost and .local never appears.
    EXPECT_FALSE(Exists(home.File(".local")));
  }
  ASSERT_EQ(system(("mkdir -p '" + folder + "'").c_str()), 0);
  CLogger log;
  log.Init(3000, "Trellis", "Trellis");
  log.Log(wxS("kept"));
  const std::string text = ReadFile(folder + "Trellis.log");
  EXPECT_NE(text.find(",kept\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("lost"), std::string::npos);
  // Temp is not created either, so Init's notification has nowhere to go.
  EXPECT_FALSE(Exists(folder + "Temp"));
}

TEST(ClientPipeInstance, PathAndRefusals) {
  TempFolder temp("pipe");
  const std::string file = temp.File("out.log");

  CClientPipeInstance target;
  // Without a path, WriteText refuses.
  EXPECT_FALSE(target.WriteText(wxS("no path")));
  target.SetPath(wxString::FromUTF8(file.c_str()).wc_str());
  // A null path is ignored and the previous path is kept, as the next check shows.
  target.SetPath(nullptr);
  EXPECT_EQ(target.GetPath().utf8_string(), file);
  // Empty text is refused even when a path is set.
  EXPECT_FALSE(target.WriteText(wxString()));
  EXPECT_TRUE(target.WriteText(wxS("a")));
  EXPECT_TRUE(target.WriteText(wxS("b\n")));
  // Writes append to the file, and a lone LF is stored as CR LF.
  EXPECT_EQ(ReadFile(file), "ab\r\n");

  // A file that cannot be opened still counts as written.
  const std::string missing = temp.File("no/such/folder.log");
  target.SetPath(wxString::FromUTF8(missing.c_str()).wc_str());
  EXPECT_TRUE(target.WriteText(wxS("lost")));

  // An empty path clears the path, and WriteText then refuses again.
  target.SetPath(wxS(""));
  EXPECT_TRUE(target.GetPath().empty());
  EXPECT_FALSE(target.WriteText(wxS("empty path")));
}

}  // namespace

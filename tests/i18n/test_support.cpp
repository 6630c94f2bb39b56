/*
 * Initialises wxWidgets once for the test binary through a global gtest environment, registered
 * during static initialisation, and turns wx assertions into test failures. It also provides
 * helpers that write dictionary fixture files, convert between UTF-8 and wxString, and run a child
 * program with a changed environment and captured output.
 */
#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/string.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace {

// A failed wx assertion would otherwise open a dialog or abort; here it fails the running test.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  // ADD_FAILURE is non-fatal, so the test goes on after a wx assertion and can report further
  // failures.
  ADD_FAILURE() << "wx assertion " << Utf8(cond) << " " << Utf8(msg) << " in " << Utf8(func)
                << " at " << Utf8(file) << ":" << line;
}

class WxEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Kept on the heap so wx stays initialised from SetUp of the first test to TearDown after the
    // last.
    m_init = new wxInitializer;
    ASSERT_TRUE(m_init->IsOk());
    wxSetAssertHandler(FailOnAssert);
  }
  void TearDown() override {
    delete m_init;
    m_init = nullptr;
  }

 private:
  wxInitializer* m_init = nullptr;
};

::testing::Environment* const g_wxEnvironment =
    ::testing::AddGlobalTestEnvironment(new WxEnvironment);

}  // namespace

void WriteStrings(const std::string& programFolder, const std::string& suffix,
                  const std::string& bytes) {
  WriteFile(programFolder + "/Dictionary/KOV_Sandcastle_Harbour.strings" + suffix, bytes);
}

wxString Wide(const char* utf8) { return wxString::FromUTF8(utf8); }

std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

int RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               const std::string& outputPath) {
  std::vector<std::string> env;
  // Copies the parent's environment, leaving out each variable that one of the given "NAME=value"
  // entries names; the comparison includes the "=".
  for (char** entry = environ; *entry; ++entry) {
    const std::string current = *entry;
    bool replaced = false;
    for (const auto& mine : environment) {
      const std::string name = mine.substr(0, mine.find('=') + 1);
      if (current.compare(0, name.size(), name) == 0) replaced = true;
    }
    if (!replaced) env.push_back(current);
  }
  // Appended after the copy, so the given values take the place of the parent's.
  env.insert(env.end(), environment.begin(), environment.end());

  // Both arrays are built before fork, so the child only opens, duplicates and execs and allocates
  // nothing.
  std::vector<char*> argp, envp;
  for (const auto& a : argv) argp.push_back(const_cast<char*>(a.c_str()));
  argp.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // If the output file cannot be opened, the child keeps writing to the parent's standard output
    // and error.
    const int fd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
    }
    execve(argp[0], argp.data(), envp.data());
    // 127 marks a failed execve. The parent reports it as -1, as it does for a program that itself
    // exits with 127.
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  if (!WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
}

/*
 * Runs the built command-line program in a forked child and collects what it did. Standard input
 * comes from /dev/null, and standard output and standard error go to two files in a temporary
 * folder. The parent waits for the child and then reads those files, so the captured text is
 * complete. PrepareDataFolder builds the folder tree the program logs into.
 */
#include "CliRunner.h"

#include "TempFolder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

// An empty err gives no lines. A last line without a newline is still kept.
std::vector<std::string> CliRun::ErrorLines() const {
  std::vector<std::string> lines;
  std::istringstream in(err);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string PrepareDataFolder(const std::string& folder) {
  // mkdir does not create parents, so each parent is listed before its children. Errors are
  // ignored, so folders that already exist are fine; the base folder must exist.
  for (const char* sub : {"/KOV", "/KOV/KOV Harbour", "/KOV/KOV Harbour/Log", "/KOV/KOV Harbour/Temp"}) {
    ::mkdir((folder + sub).c_str(), 0700);
  }
  return folder + "/KOV/KOV Harbour/Log/Trellis.log";
}

CliRun RunCli(const std::vector<std::string>& args, const CliEnvironment& environment,
              const std::function<void(pid_t)>& whileRunning) {
  trellis::test::TempFolder capture("cli-run");
  const std::string outPath = capture.File("out");
  const std::string errPath = capture.File("err");
  const std::string program = std::string(TRELLIS_BIN_DIR) + "/trellis-cli";
  std::vector<std::string> argvText{program};
  argvText.insert(argvText.end(), args.begin(), args.end());

  const pid_t pid = ::fork();
  if (pid == 0) {
    // No controlling terminal: the command must never wait at a prompt in a test.
    ::setsid();
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::unsetenv("TRELLIS_PASSWORD");
    ::setenv("TRELLIS_DATA_DIR", environment.dataFolder.c_str(), 1);
    if (environment.withPassword) ::setenv("TRELLIS_PASSWORD", "qorbe", 1);
    for (const auto& e : environment.extra) ::setenv(e.first.c_str(), e.second.c_str(), 1);
    std::vector<char*> argv;
    for (std::string& a : argvText) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  CliRun run;
  // When fork fails, status stays -1 and out and err stay empty.
  if (pid < 0) return run;
  if (whileRunning) whileRunning(pid);
  int status = 0;
  // Loops until waitpid succeeds, for example after an interruption.
  while (::waitpid(pid, &status, 0) < 0) {
  }
  // A child ended by a signal gives -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = trellis::test::ReadFile(outPath);
  run.err = trellis::test::ReadFile(errPath);
  return run;
}

#pragma once
// The few operating-system facilities the program needs, as free functions. All texts are UTF-8.
// One implementation file per OS; callers never test the platform themselves.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The separator between folders in a path.
char PathSeparator();

// Per-user application-settings root ($XDG_CONFIG_HOME, else $HOME/.config), without a trailing
// separator; empty when no such folder can be named.
std::string UserConfigFolder();

// Machine-wide application-data root, without a trailing separator. TRELLIS_DATA_DIR overrides the
// system default.
std::string CommonDataFolder();

// Root of the debug log: the per-user state folder ($XDG_STATE_HOME, else $HOME/.local/state), since
// the machine-wide folder is not writable for users. TRELLIS_DATA_DIR overrides it so that tests and
// the run command can point the log at a place of their own. No trailing separator; empty when no
// such folder can be named.
std::string UserStateFolder();

// Name of this computer; false when it cannot be obtained or does not fit 31 characters.
bool ComputerName(std::string& name);

// Folder of the running executable, ending in a separator.
std::string ProgramFolder();

// Numeric id of the user running the program, for per-user names.
unsigned long UserId();

void SleepMs(unsigned milliseconds);

// Milliseconds from a monotonic clock; wraps like a 32-bit tick count.
uint32_t TickCountMs();

// Socket start-up; true once it has succeeded, and every later call is free.
bool StartSockets();

struct NetworkAdapter {
  uint32_t address;  // IPv4, network byte order
  uint32_t netmask;  // network byte order
};

// Interfaces that are up, not loopback, with an IPv4 address: the first address and mask of each,
// in system order, at most eight. `listed`, when given, becomes false when the system could not list
// its interfaces at all.
std::vector<NetworkAdapter> ListNetworkAdapters(bool* listed = nullptr);

// Shows a folder, or a file selected in its folder, in the desktop's file manager. Asynchronous;
// false only when nothing could be started.
bool ShowInFileManager(const std::string& folder, const std::string& fileName);

// Overwrites memory with zeros in a way the compiler may not drop as a dead store: for secrets
// about to be freed.
void WipeMemory(void* data, size_t size);

// For a process that holds a password: no core file is written and no other process of the same
// user may trace it or read its memory. false when the system refused either.
bool ProtectProcessSecrets();

// The value of an environment variable that holds a secret, and the variable removed. Its bytes are
// overwritten in the environment block itself, which /proc/PID/environ shows for the life of the
// process whatever unsetenv does. false (and `value` empty) when it is not set.
bool TakeSecretFromEnvironment(const char* name, std::string& value);

enum HiddenLineResult : int {
  kHiddenLineRead = 0,
  kHiddenLineNoTerminal = -1,    // no controlling terminal to ask on
  kHiddenLineCannotHide = -2,    // the terminal's settings cannot be read, so echo cannot be turned off
};
// Writes `prompt` on the controlling terminal and reads one line (at most maxLength bytes) with echo
// off. SIGINT, SIGTERM and SIGHUP at the prompt give the terminal its settings back before they take
// effect; SIGTSTP gives them back while the process is stopped, and echo goes off again when it is
// continued in the foreground.
int ReadHiddenLine(const char* prompt, size_t maxLength, std::string& line);

// From now on SIGINT, SIGTERM and SIGHUP call `cleanup`, which must be async-signal-safe, and then end
// the process by the same signal as its default action would. Null restores the default actions.
void CleanUpOnTerminationSignals(void (*cleanup)());

// The program icon compiled into the executable, as XPM lines.
const char* const* ProgramIconXpm();

}  // namespace platform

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
// system default so that tests and the run command can point the log at a writable place.
std::string CommonDataFolder();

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

// The program icon compiled into the executable, as XPM lines.
const char* const* ProgramIconXpm();

}  // namespace platform

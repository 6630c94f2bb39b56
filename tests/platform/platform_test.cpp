/*
 * Checks the platform layer's user and shared data folders against the environment variables that
 * steer them, then the program folder, computer name, network adapter list, millisecond tick clock
 * and file-manager call on the machine running the tests. ScopedEnv sets or clears one variable
 * and puts back its earlier value or absence at scope end, so no case leaks settings into the next
 * or into later tests.
 */
#include "platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Sets an environment variable for one scope and restores it afterwards.
class ScopedEnv {
 public:
  // Only the name pointer is kept, so the string must outlive the object; every caller here passes
  // a literal.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() { if (had_) setenv(name_, old_.c_str(), 1); else unsetenv(name_); }
 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

TEST(PlatformFolders, UserConfigFollowsXdgThenHome) {
  // A trailing slash is trimmed, a relative XDG value falls back to HOME, and with neither
  // variable set the result is empty.
  struct Case { const char* xdg; const char* home; const char* expected; } cases[] = {
      {"/x/cfg/", "/home/u", "/x/cfg"},
      {nullptr, "/home/u", "/home/u/.config"},
      {"relative", "/home/u", "/home/u/.config"},  // XDG paths must be absolute
      {nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    // Both variables are set per iteration and restored as it ends, in reverse order of
    // declaration.
    ScopedEnv x("XDG_CONFIG_HOME", c.xdg), h("HOME", c.home);
    EXPECT_EQ(platform::UserConfigFolder(), c.expected) << (c.xdg ? c.xdg : "-");
  }
}

TEST(PlatformFolders, CommonDataCanBeOverridden) {
  {
    ScopedEnv d("TRELLIS_DATA_DIR", nullptr);
    EXPECT_EQ(platform::CommonDataFolder(), "/var/lib");
  }
  // The override also has its trailing slash trimmed.
  ScopedEnv d("TRELLIS_DATA_DIR", "/tmp/data/");
  EXPECT_EQ(platform::CommonDataFolder(), "/tmp/data");
}

TEST(Platform, ProgramFolderEndsInSeparator) {
  std::string folder = platform::ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  // Tests run from the build's bin folder, so the program folder is that folder plus '/'.
  EXPECT_EQ(folder, std::string(TRELLIS_BIN_DIR) + "/");
}

TEST(Platform, ComputerNameFitsItsBuffer) {
  // The name starts as "." so the failure branch can check that it was left untouched.
  std::string name = ".";
  if (platform::ComputerName(name)) {
    EXPECT_LT(name.size(), 32u);
    EXPECT_FALSE(name.empty());
  } else {
    EXPECT_EQ(name, ".");
  }
}

TEST(Platform, AdaptersAreNeverLoopbackAndAtMostEight) {
  auto adapters = platform::ListNetworkAdapters();
  EXPECT_LE(adapters.size(), 8u);
  // Loopback adapters are detected by testing the low byte of address against 127.
  for (const auto& a : adapters) EXPECT_NE(a.address & 0xFF, 127u);
}

TEST(Platform, TickCountIsMonotonic) {
  uint32_t a = platform::TickCountMs();
  platform::SleepMs(5);
  // The unsigned subtraction is cast back to uint32_t, so a counter wrapping past its maximum
  // still gives the elapsed time.
  EXPECT_GE(static_cast<uint32_t>(platform::TickCountMs() - a), 5u);
}

TEST(Platform, ShowInFileManagerRefusesMissingFolder) {
  EXPECT_FALSE(platform::ShowInFileManager("/no/such/folder", ""));
}

}  // namespace

#pragma once
// The server both links benchmarks list: the emulator with the sample description, logged into
// through the real ComGUI.Dll, holding one link made by a real install that the benchmark then copies
// a thousand times.

#include "EmulatorProcess.h"

#include <memory>
#include <string>

class ComGUIManager;

namespace capability {
class SessionTicketReader;
}

struct LinksBenchServer {
  LinksBenchServer();
  ~LinksBenchServer();
  trellis::test::EmulatorProcess emulator;
  std::unique_ptr<ComGUIManager> manager;
  std::unique_ptr<capability::SessionTicketReader> session;
};

// Starts the emulator (its arguments added beforehand), logs in and installs one link, locally or
// through the library's transfer; false when any step fails.
bool StartAndInstallOne(LinksBenchServer& server, bool remote);

// Copies the installed link and its profile in `folder` until it holds `count` links, under the names
// that many installs over a day would give; false when the installed link is not there.
bool CopyTheLink(const std::string& folder, int count);

#pragma once
// Shared pieces of the session tests and benchmark: fixture files and the debug log in a temporary
// data folder.

#include "ClosedPort.h"
#include "TempFolder.h"

#include <string>

namespace sessiontest {

using trellis::test::ClosedPort;
using trellis::test::ReadFile;
using trellis::test::TempFolder;
using trellis::test::WriteFile;

// Points TRELLIS_DATA_DIR at a fresh folder holding KOV/KOV Harbour/Log/ once per process; returns the
// log file that a CLogger initialised with the name "Trellis" writes.
std::string PrepareLogFolder();

}  // namespace sessiontest

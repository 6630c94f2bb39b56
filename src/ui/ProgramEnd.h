#pragma once

namespace ui {

// Ends the program from anywhere, also while the main window is still being built: the top-level
// window is closed by force and destroyed at the next idle time, which ends the main loop.
void EndProgram();

}  // namespace ui

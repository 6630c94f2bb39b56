/*
 * Shows a path in the file manager unless a test handler takes it. A folder is opened itself, a
 * file is shown by name within its folder, and a path that exists as neither is ignored.
 */
#include "Reveal.h"

#include "platform.h"

#include <wx/filename.h>
#include <wx/string.h>

#include <utility>

namespace ui {
namespace {
RevealHandler& Handler() {
  static RevealHandler handler;
  return handler;
}
}  // namespace

void RevealInExplorer(const wxString& path) {
  if (Handler()) {
    Handler()(path);
    return;
  }
  if (wxFileName::DirExists(path)) {
    platform::ShowInFileManager(std::string(path.utf8_str()), std::string());
  } else if (wxFileName::FileExists(path)) {
    const wxFileName name(path);
    platform::ShowInFileManager(std::string(name.GetPath().utf8_str()),
                                std::string(name.GetFullName().utf8_str()));
  }
}

void SetRevealHandler(RevealHandler handler) { Handler() = std::move(handler); }

}  // namespace ui

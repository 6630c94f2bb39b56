/*
 * Starts trellis-links by setting up localization, taking the server from the first argument or
 * else the preferences, then opening the links window.
 */
#include "LinksApp.h"

#include "LinksFrame.h"
#include "LinksSession.h"
#include "LocalizationDictionary.h"
#include "platform.h"

bool LinksApp::OnInit() {
  InitializeLocalization(nullptr);
  LinksServer server = CurrentServer(PreferencesFolder());
  // A first argument that names no server ends the program.
  if (argc > 1 && !NameServer(argv[1], server)) return false;
  auto* frame = new LinksFrame(wxString::FromUTF8(platform::ProgramFolder() + "/"), server);
  frame->Show();
  return true;
}

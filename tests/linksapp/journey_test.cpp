// The journey of a link: installed from the Trellis window's panel (picks, profile, Install), listed
// by the links window as in use, removed there after its confirmation, and both files gone.

#include "ConnectorTestSupport.h"
#include "DialogSeam.h"
#include "LinkList.h"
#include "LinksFrame.h"
#include "LinksPanel.h"
#include "PropertiesConnector.h"
#include "clPropertyConnector.h"

#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>

#include <dirent.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using C = clPropertyConnector;

// Names starting with '.' are skipped, which drops "." and ".." as well as hidden files; a folder
// that cannot be opened gives an empty list.
std::vector<std::string> Files(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) {
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    }
    closedir(dir);
  }
  return names;
}

TEST(LinksJourney, InstalledInTrellisRemovedInTrellisLinks) {
  auto emulator = EmulatorSession::FromFile(Source("data/sample-server.xml"));
  ASSERT_TRUE(emulator->LoggedIn());
  auto* trellis = new ConnectorFrame;
  trellis->connector->SetTicketSource(emulator->Manager());
  // A local server puts the install into the printer's own subfolder under "My Profiles", the
  // folder checked below.
  trellis->connector->SetLocalServer(true);
  ASSERT_EQ(trellis->connector->SetObject(1), 0);
  wxWindow* panel = trellis->panel;
  PickText(panel, C::kIdPrinter, wxS("Harbour Jet 1600 RGB"));
  PickText(panel, C::kIdInk, wxS("CMYK"));
  PickText(panel, C::kIdMediaType, wxS("Glossy Photo Paper 260g"));
  Type(panel, C::kIdMediaName, wxS("Journey"));
  PickText(panel, C::kIdResolution, wxS("720 x 720 dpi"));
  PickText(panel, C::kIdPrintMode, wxS("Quality 12 pass"));
  trellis->connector->SetIccProfile(wxS("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc"));
  Click(panel, C::kIdInstall);
  const std::string folder = emulator->Root() + "/System/Folders/PaperProfiles/My Profiles/Harbour Jet 1600 RGB";
  // One install makes exactly two files, the .orv link and its .icc profile.
  ASSERT_EQ(Files(folder).size(), 2u);

  LinksServer server;
  server.host = wxS("127.0.0.1");
  server.port = emulator->Process().Port();
  auto* window = new LinksFrame(wxString::FromUTF8(Binary("")), server);
  window->Show();
  // Pumping events lets the window connect and list before its rows are read.
  PumpEvents(20);
  const std::vector<const links::Link*> shown = window->Panel()->ShownLinks();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->state, links::LinkState::kInUse) << links::StateName(shown[0]->state);
  EXPECT_EQ(shown[0]->mediaName, "Journey");
  EXPECT_EQ(shown[0]->printDirection, "Bidirectional");
  // The gamut of the Adobe RGB compatible profile is expected to exceed sRGB's by more than a
  // quarter.
  EXPECT_GT(shown[0]->chromaticity.areaRelativeToSrgb, 1.25);

  bool asked = false;
  // The handler answers Yes to the confirmation without showing it; resetting it to null
  // afterwards keeps later dialogs from being answered by this lambda.
  ui::SetModalDialogHandler([&](wxDialog&) {
    asked = true;
    return wxID_YES;
  });
  wxCommandEvent remove(wxEVT_BUTTON, kIdLinksRemove);
  window->FindWindow(kIdLinksRemove)->GetEventHandler()->ProcessEvent(remove);
  ui::SetModalDialogHandler(nullptr);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(Files(folder).empty());
  EXPECT_TRUE(window->Panel()->ShownLinks().empty());
  window->Destroy();
  trellis->Destroy();
  // Destroy only schedules deletion of top-level windows, so the pending events are pumped for the
  // frames to go before the test ends.
  PumpEvents(10);
}

}  // namespace

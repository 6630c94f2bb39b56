/*
 * Sets up the server that the links benchmarks share. StartAndInstallOne starts the emulator and
 * logs in through IsAlive, Initialize and Login, each step only when the one before returned 0. It
 * then builds a session ticket reader and a capability model from it, and installs one link from a
 * fixed condition at a fixed time. CopyTheLink runs after it and multiplies that installed pair of
 * files. The fixed time fixes the installed file name, and that name is what CopyTheLink looks
 * for.
 */
#include "LinksBenchServer.h"

#include "CapabilityModel.h"
#include "ComGUIManager.h"
#include "OrvInstaller.h"
#include "TempFolder.h"
#include "TicketReader.h"

#include <wx/datetime.h>

#include <cstdio>
#include <string>

// Defaulted here rather than in the header, because unique_ptr needs ComGUIManager and
// SessionTicketReader as complete types to destroy them, and only this file includes them.
LinksBenchServer::LinksBenchServer() = default;
LinksBenchServer::~LinksBenchServer() = default;

bool StartAndInstallOne(LinksBenchServer& s, bool remote) {
  s.emulator.SetDescriptionFile(TRELLIS_SOURCE_DIR "/data/sample-server.xml");
  if (!s.emulator.Start()) return false;
  s.manager = std::make_unique<ComGUIManager>(nullptr, std::string(TRELLIS_BIN_DIR) + "/", false);
  const wxString host = wxS("127.0.0.1");
  int result = s.manager->IsAlive(host, s.emulator.Port(), 0);
  if (result == 0) result = s.manager->Initialize(0, wxS("admin"), wxS("qorbe"), host, s.emulator.Port(), 0);
  if (result == 0) result = s.manager->Login(0, wxS("admin"), wxS("qorbe"), host, s.emulator.Port(), 0, 0);
  // A remote install also needs a session that can list folders, so a login without that ability
  // fails set-up.
  if (result != 0 || (remote && !s.manager->CanListFolders())) return false;
  s.session = std::make_unique<capability::SessionTicketReader>(s.manager.get());
  capability::CapabilityModel model(*s.session);
  InstallCondition c;
  c.printerId = 121;
  c.printerName = wxS("Harbour Jet 2400 RGB");
  c.printerShortName = model.PrinterShortName(121);
  c.halftoneVersions = model.HalftoneVersions(121);
  c.inkValue = 3;
  c.inkName = wxS("Pigment RGB+");
  c.mediaTypeId = 21;
  c.mediaTypeName = wxS("Poster Paper 200g");
  c.mediaName = wxS("Bench");
  c.resolutionX = c.resolutionY = 600;
  c.resolutionText = wxS("600 x 600 dpi");
  c.printModeValue = 1;
  c.printModeName = wxS("Production");
  c.iccProfilePath = wxS("/usr/share/color/icc/sRGB.icc");
  InstallTarget target;
  target.programFolder = wxString::FromUTF8(TRELLIS_BIN_DIR "/");
  target.serverIsLocal = !remote;
  // Only the remote install hands the session to InstallOrv; the local one gets null.
  target.session = remote ? s.manager.get() : nullptr;
  // Success means a result code of 0.
  return InstallOrv(c, target, model, wxDateTime(5, wxDateTime::Dec, 2017, 14, 30, 5)).code == 0;
}

bool CopyTheLink(const std::string& folder, int count) {
  // The name the install above writes for its condition and time, with .orv and .icc appended
  // below.
  const std::string base = folder + "HJ2400_600x600_Bench_051217_143005";
  const std::string orv = trellis::test::ReadFile(base + ".orv");
  const std::string icc = trellis::test::ReadFile(base + ".icc");
  // An empty read of either file counts as a missing link.
  if (orv.empty() || icc.empty()) return false;
  // The installed link counts as the first, so count 1000 gives 999 copies. Each copy takes i as
  // hours, minutes and seconds: i = 75 gives 00, 01, 15. Names stay distinct while i is below
  // 86400.
  for (int i = 1; i < count; ++i) {
    char name[96];
    std::snprintf(name, sizeof name, "HJ2400_600x600_Bench_0512%02d_%02d%02d%02d", 17, (i / 3600) % 24,
                  (i / 60) % 60, i % 60);
    trellis::test::WriteFile(folder + name + ".orv", orv);
    trellis::test::WriteFile(folder + name + ".icc", icc);
  }
  return true;
}

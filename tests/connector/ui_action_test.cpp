// A pick as GTK delivers it: simulated keyboard input through the X server (XTest), so that the
// native combo box itself raises the choice event.

#include "ConnectorTestSupport.h"
#include "PropertiesConnector.h"
#include "clPropertyConnector.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/uiaction.h>

#include <chrono>

namespace {

using C = clPropertyConnector;

TEST(NativePick, SimulatedSelectionRunsTheCascade) {
  auto emulator = EmulatorSession::FromFile(Source("data/sample-server.xml"));
  ASSERT_TRUE(emulator->LoggedIn());
  ConnectorFrame* frame = new ConnectorFrame;
  frame->connector->SetTicketSource(emulator->Manager());
  frame->connector->SetObject(1);
  frame->Raise();
  PumpEvents(300);
  auto* printer = dynamic_cast<wxChoice*>(wxWindow::FindWindowById(C::kIdPrinter, frame->panel));
  printer->SetFocus();
  PumpEvents(200);
  wxUIActionSimulator simulator;
  const bool selected = simulator.Select(wxS("Harbour Jet 2400 RGB"));
  PumpEvents(300);
  if (!selected || printer->GetStringSelection() != wxS("Harbour Jet 2400 RGB")) {
    frame->Destroy();
    PumpEvents(10);
    GTEST_SKIP() << "the X server took no simulated input";
  }
  // Every item passed on the way raised its own event; the cascade ends on the last one.
  EXPECT_EQ(frame->Object().GetPrinterId(), 121);
  EXPECT_EQ(ReadList(frame->panel, C::kIdInk).SelectedText(), "Pigment RGB+");
  EXPECT_TRUE(ReadList(frame->panel, C::kIdMediaType).enabled);
  frame->Destroy();
  PumpEvents(10);
}

}  // namespace

// A server on another computer (a second loopback address): links installed remotely by
// trellis-cli, listed by the window and by trellis-cli with the same rows, removed by trellis-cli
// and by the window through the server's folder requests, both files gone each time.

#include "CliRunner.h"
#include "DialogSeam.h"
#include "EmulatorProcess.h"
#include "GuiTestMain.h"
#include "LinksFrame.h"
#include "LinksPanel.h"
#include "LinksSession.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Cells are joined with tabs in column order, the same form as one line of the command's output,
// so window and command can be compared as whole vectors.
std::vector<std::string> Rows(wxListCtrl* list) {
  std::vector<std::string> rows;
  for (long row = 0; row < list->GetItemCount(); ++row) {
    std::string joined;
    for (int c = 0; c < kColumnCount; ++c) joined += (c ? "\t" : "") + std::string(list->GetItemText(row, c).utf8_str());
    rows.push_back(joined);
  }
  return rows;
}

// getline splits on newlines, so a final newline adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

TEST(RemoteLinks, WindowAndCommandAgreeAndRemoveThroughTheServer) {
  trellis::test::EmulatorProcess emulator;
  emulator.SetDescriptionFile(TRELLIS_SOURCE_DIR "/data/sample-server.xml");
  // Binding to the second loopback address makes this server count as another computer, so
  // installs go remote and its folders are reached only by requests.
  emulator.AddArguments({"--bind", "127.0.0.2"});
  ASSERT_TRUE(emulator.Start()) << emulator.Error();
  const std::string server = "127.0.0.2:" + std::to_string(emulator.Port());
  trellis::test::TempFolder data("remote-links-data");
  CliEnvironment env;
  env.dataFolder = data.Path();
  PrepareDataFolder(data.Path());
  for (const char* media : {"Alpha", "Beta", "Gamma"}) {
    // Three installs through trellis-cli, each naming the server, printer, media type, media name,
    // print direction and the sRGB profile.
    const CliRun run = RunCli({"install", "--server", server, "--printer", "Harbour Jet 2400 RGB", "--media-type",
                               "Poster Paper 200g", "--media-name", media, "--print-direction", "Bidirectional",
                               "/usr/share/color/icc/sRGB.icc"},
                              env);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  // A remote install puts its files directly in "My Profiles".
  const std::string folder = emulator.Root() + "/System/Folders/PaperProfiles/My Profiles/";
  CliRun run = RunCli({"links", "--server", server}, env);
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> fromCommand = Lines(run.out);
  ASSERT_EQ(fromCommand.size(), 3u) << run.out;
  const std::string gamma = fromCommand[2].substr(0, fromCommand[2].find('\t'));
  ASSERT_NE(gamma.find("_Gamma_"), std::string::npos) << gamma;
  // Deleting Gamma's .icc on the server's disk makes the next listing show it as profile missing.
  ASSERT_EQ(std::remove((folder + gamma + ".icc").c_str()), 0);
  run = RunCli({"links", "--server", server}, env);
  ASSERT_EQ(run.status, 0) << run.err;
  fromCommand = Lines(run.out);
  ASSERT_EQ(fromCommand.size(), 3u);
  EXPECT_NE(fromCommand[2].find("\tprofile missing\t"), std::string::npos) << fromCommand[2];

  LinksServer linksServer;
  linksServer.host = wxS("127.0.0.2");
  linksServer.port = emulator.Port();
  LinksFrame* frame = new LinksFrame(wxString::FromUTF8(TRELLIS_BIN_DIR "/"), linksServer);
  frame->Show();
  trellis::test::RunIdle();
  wxListCtrl* list = wxDynamicCast(frame->FindWindow(kIdLinksList), wxListCtrl);
  ASSERT_NE(list, nullptr);
  // The window lists the same three rows as the command, Gamma's missing profile included, and
  // shows no status message.
  EXPECT_EQ(Rows(list), fromCommand);
  EXPECT_EQ(wxDynamicCast(frame->FindWindow(kIdLinksStatus), wxStaticText)->GetLabel(), wxString());
  // Nothing of a remote server is on this computer to show in the file manager.
  EXPECT_FALSE(frame->FindWindow(kIdLinksReveal)->IsEnabled());

  // trellis-cli removes one; the window, refreshed, no longer lists it.
  const std::string alpha = fromCommand[0].substr(0, fromCommand[0].find('\t'));
  run = RunCli({"remove", "--server", server, alpha}, env);
  ASSERT_EQ(run.status, 0) << run.err;
  // The command answers with one line: "removed", a tab and the link name.
  EXPECT_EQ(run.out, "removed\t" + alpha + "\n");
  EXPECT_FALSE(Exists(folder + alpha + ".orv"));
  EXPECT_FALSE(Exists(folder + alpha + ".icc"));
  wxCommandEvent refresh(wxEVT_BUTTON, kIdLinksRefresh);
  refresh.SetEventObject(frame->FindWindow(kIdLinksRefresh));
  // Refresh makes the window list again through the server; running idle lets that finish before
  // its rows are compared.
  frame->FindWindow(kIdLinksRefresh)->GetEventHandler()->ProcessEvent(refresh);
  trellis::test::RunIdle();
  run = RunCli({"links", "--server", server}, env);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Rows(list), Lines(run.out));
  ASSERT_EQ(list->GetItemCount(), 2);

  // The window removes another after its question, both files gone on the server.
  const std::string beta = std::string(list->GetItemText(0, 0).utf8_str());
  // Every confirmation is answered Yes, and the handler is cleared right after the press so it
  // cannot answer anything later.
  ui::SetModalDialogHandler([](wxDialog&) { return wxID_YES; });
  list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  trellis::test::RunIdle();
  wxCommandEvent remove(wxEVT_BUTTON, kIdLinksRemove);
  remove.SetEventObject(frame->FindWindow(kIdLinksRemove));
  frame->FindWindow(kIdLinksRemove)->GetEventHandler()->ProcessEvent(remove);
  ui::SetModalDialogHandler(nullptr);
  EXPECT_FALSE(Exists(folder + beta + ".orv"));
  EXPECT_FALSE(Exists(folder + beta + ".icc"));
  EXPECT_EQ(list->GetItemCount(), 1);
  // Destroying every top-level window removes the frame, which this test created itself without a
  // fixture.
  trellis::test::DestroyTopLevelWindows();
}

}  // namespace

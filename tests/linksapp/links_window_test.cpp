// The links window on a real server: links made by real installs are listed with their states,
// sorted and filtered; Remove asks first (answered through the dialog seam) and removes both files;
// Show in file manager reveals the link; a remote server without folder requests gets its one
// message; and trellis-cli's listing of the same server says the same.

#include "Accessibility.h"
#include "CapabilityModel.h"
#include "CliRunner.h"
#include "ComGUIManager.h"
#include "DialogSeam.h"
#include "EmulatorProcess.h"
#include "ConnectionsFile.h"
#include "TicketDocument.h"
#include "GuiTestMain.h"
#include "KeyboardWalk.h"
#include "LinksSession.h"
#include "LinkList.h"
#include "LocalizationDictionary.h"
#include "SystemLanguage.h"
#include "LinksFrame.h"
#include "LinksPanel.h"
#include "OrvInstaller.h"
#include "Reveal.h"
#include "TempFolder.h"
#include "TicketReader.h"

#include <gtest/gtest.h>
#include <wx/datetime.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kSrgb = "/usr/share/color/icc/sRGB.icc";

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

class LinksWindowTest : public ::testing::Test {
 protected:
  // Three links are installed locally before the window opens, in the order Beta, Alpha, Gamma,
  // with install seconds 0, 1 and 2; the list's default order by name and its order by install
  // time therefore differ.
  void SetUp() override {
    emulator.SetDescriptionFile(TRELLIS_SOURCE_DIR "/data/sample-server.xml");
    ASSERT_TRUE(emulator.Start()) << emulator.Error();
    // This manager lives only during setup; the window opens its own connection from the
    // LinksServer below.
    ComGUIManager manager(nullptr, std::string(TRELLIS_BIN_DIR) + "/", false);
    const wxString host = wxS("127.0.0.1");
    int result = manager.IsAlive(host, emulator.Port(), 0);
    if (result == 0) result = manager.Initialize(0, wxS("admin"), wxS("qorbe"), host, emulator.Port(), 0);
    if (result == 0) result = manager.Login(0, wxS("admin"), wxS("qorbe"), host, emulator.Port(), 0, 0);
    ASSERT_EQ(result, 0);
    capability::SessionTicketReader reads(&manager);
    capability::CapabilityModel model(reads);
    InstallTarget target;
    target.programFolder = wxString::FromUTF8(TRELLIS_BIN_DIR "/");
    int second = 0;
    for (const char* media : {"Beta", "Alpha", "Gamma"}) {
      InstallCondition c;
      c.printerId = 121;
      c.printerName = wxS("Harbour Jet 2400 RGB");
      c.printerShortName = model.PrinterShortName(121);
      c.halftoneVersions = model.HalftoneVersions(121);
      c.inkValue = 3;
      c.inkName = wxS("Pigment RGB+");
      c.mediaTypeId = 21;
      c.mediaTypeName = wxS("Poster Paper 200g");
      c.mediaName = wxString::FromUTF8(media);
      c.resolutionX = c.resolutionY = 600;
      c.resolutionText = wxS("600 x 600 dpi");
      c.printModeValue = 1;
      c.printModeName = wxS("Production");
      c.printDirectionValue = media[0] == 'G' ? 9 : 0;  // Gamma's direction is not offered
      c.iccProfilePath = wxString::FromUTF8(kSrgb);
      // second++ gives each install its own stamp: Beta _143000, Alpha _143001, Gamma _143002.
      ASSERT_EQ(InstallOrv(c, target, model, wxDateTime(5, wxDateTime::Dec, 2017, 14, 30, second++)).code, 0);
    }
    // The setup session ends before the window connects to the same emulator.
    manager.Logout(0);
    LinksServer server;
    server.host = wxS("127.0.0.1");
    server.port = emulator.Port();
    frame = new LinksFrame(wxString::FromUTF8(TRELLIS_BIN_DIR "/"), server);
    frame->Show();
    // Running idle work lets the frame finish its first listing before any test reads the list.
    trellis::test::RunIdle();
  }
  void TearDown() override {
    // The handlers are lambdas capturing a finished test's locals by reference, so they are
    // cleared before the next test can trigger a dialog or a reveal.
    ui::SetModalDialogHandler(nullptr);
    ui::SetRevealHandler(nullptr);
    trellis::test::DestroyTopLevelWindows();
  }
  wxListCtrl* List() { return wxDynamicCast(frame->FindWindow(kIdLinksList), wxListCtrl); }
  // Reads one column's text for every row in the order shown, so sorting and filtering can be
  // compared as whole vectors.
  std::vector<std::string> Column(int column) {
    std::vector<std::string> cells;
    for (long row = 0; row < List()->GetItemCount(); ++row) {
      cells.push_back(std::string(List()->GetItemText(row, column).utf8_str()));
    }
    return cells;
  }
  void Press(int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    // The button is set as the event object, and the event is processed at once, before Press
    // returns.
    event.SetEventObject(frame->FindWindow(id));
    frame->FindWindow(id)->GetEventHandler()->ProcessEvent(event);
  }
  void Select(long row) {
    // The same mask and state make the row both selected and focused; running idle afterwards lets
    // the detail fields follow the selection.
    List()->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    trellis::test::RunIdle();
  }
  // Unlike the remote folder test, the path ends with a slash so kPrefix, which starts with the
  // printer's subfolder, can be appended directly.
  std::string Folder() const { return emulator.Root() + "/System/Folders/PaperProfiles/My Profiles/"; }

  trellis::test::EmulatorProcess emulator;
  LinksFrame* frame = nullptr;
};

const std::string kPrefix = "Harbour Jet 2400 RGB/HJ2400_600x600_";

TEST_F(LinksWindowTest, ListsSortsAndFiltersWithStatesAndDetails) {
  ASSERT_EQ(List()->GetItemCount(), 3);
  // The default order is by link name, so Alpha comes before Beta even though Beta was installed
  // first.
  EXPECT_EQ(Column(kColumnLink), (std::vector<std::string>{kPrefix + "Alpha_051217_143001", kPrefix + "Beta_051217_143000",
                                                           kPrefix + "Gamma_051217_143002"}));
  EXPECT_EQ(Column(kColumnState), (std::vector<std::string>{"in use", "in use", "no longer offered"}));
  // Row 1 is Beta, installed at second 0.
  EXPECT_EQ(Column(kColumnInstalled)[1], "2017-12-05 14:30:00");
  // A click on the installed column sorts by it, a second reverses it.
  wxListEvent click(wxEVT_LIST_COL_CLICK, kIdLinksList);
  click.m_col = kColumnInstalled;
  List()->GetEventHandler()->ProcessEvent(click);
  // Ascending install time gives Beta (second 0), Alpha (1), Gamma (2); the second click below
  // gives the reverse.
  EXPECT_EQ(Column(kColumnMediaName), (std::vector<std::string>{"Beta", "Alpha", "Gamma"}));
  List()->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(Column(kColumnMediaName), (std::vector<std::string>{"Gamma", "Alpha", "Beta"}));
  auto* filter = wxDynamicCast(frame->FindWindow(kIdLinksFilter), wxTextCtrl);
  // The filter matches the state text "no longer offered", so only Gamma, the link whose print
  // direction is not offered, remains.
  filter->SetValue(wxS("no longer"));
  EXPECT_EQ(Column(kColumnMediaName), (std::vector<std::string>{"Gamma"}));
  filter->SetValue(wxString());
  // The first row is selected: its details and every field's accessible name.
  Select(0);
  auto* description = wxDynamicCast(frame->FindWindow(kIdLinksDetail), wxTextCtrl);
  EXPECT_EQ(description->GetValue(), wxS("sRGB"));
  // Detail field 6 is the gamut area relative to sRGB, which is 100 % for the sRGB profile itself.
  EXPECT_EQ(wxDynamicCast(frame->FindWindow(kIdLinksDetail + 6), wxTextCtrl)->GetValue(), wxS("100 %"));
  const char* names[] = {"Profile", "Profile class", "Colour space", "Version", "Creator", "Date",
                         "Gamut area relative to sRGB"};
  // Each detail field id is kIdLinksDetail plus its index, 0 to 6, matching the order of names
  // above.
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(std::string(ui::AccessibleName(frame->FindWindow(kIdLinksDetail + i)).utf8_str()), names[i]);
  }
  EXPECT_EQ(ui::AccessibleName(frame->FindWindow(kIdLinksServer)), wxS("Server"));
  EXPECT_EQ(ui::AccessibleName(frame->FindWindow(kIdLinksFilter)), wxS("Filter"));
}

TEST_F(LinksWindowTest, RemoveAsksNamingBothFilesThenRemovesThem) {
  // Row 0 is Alpha in the default name order, which is why base names Alpha.
  Select(0);
  const std::string base = Folder() + kPrefix + "Alpha_051217_143001";
  std::string asked;
  int answer = wxID_NO;
  // The lambda reads answer by reference, so setting it to Yes below changes the reply to the
  // second Remove.
  ui::SetModalDialogHandler([&](wxDialog& dialog) {
    auto* box = dynamic_cast<wxMessageDialog*>(&dialog);
    if (box) asked = std::string(box->GetMessage().utf8_str());
    return answer;
  });
  Press(kIdLinksRemove);
  // The question names both files by their path under "My Profiles", printer subfolder included.
  EXPECT_NE(asked.find(kPrefix + "Alpha_051217_143001.orv"), std::string::npos) << asked;
  EXPECT_NE(asked.find(kPrefix + "Alpha_051217_143001.icc"), std::string::npos) << asked;
  // Answering No leaves both files and all three rows.
  EXPECT_TRUE(Exists(base + ".orv"));
  EXPECT_EQ(List()->GetItemCount(), 3);
  answer = wxID_YES;
  Select(0);
  Press(kIdLinksRemove);
  EXPECT_FALSE(Exists(base + ".orv"));
  EXPECT_FALSE(Exists(base + ".icc"));
  EXPECT_EQ(List()->GetItemCount(), 2);
}

TEST_F(LinksWindowTest, ShowInFileManagerRevealsTheLink) {
  std::vector<std::string> revealed;
  ui::SetRevealHandler([&](const wxString& path) { revealed.push_back(std::string(path.utf8_str())); });
  // Row 1 is Beta in the default order; the handler records the absolute path of its .orv instead
  // of opening a file manager.
  Select(1);
  Press(kIdLinksReveal);
  EXPECT_EQ(revealed, std::vector<std::string>{Folder() + kPrefix + "Beta_051217_143000.orv"});
}

TEST_F(LinksWindowTest, ARemoteServerWithoutFolderRequestsCannotBeListed) {
  // A second loopback address is another computer to the program.
  trellis::test::EmulatorProcess remote;
  remote.SetDescriptionFile(TRELLIS_SOURCE_DIR "/data/sample-server.xml");
  remote.AddArguments({"--bind", "127.0.0.2", "--no-folders"});
  ASSERT_TRUE(remote.Start()) << remote.Error();
  wxDynamicCast(frame->FindWindow(kIdLinksServer), wxTextCtrl)
      ->SetValue(wxString::Format(wxS("127.0.0.2:%d"), remote.Port()));
  // Connecting to the typed address replaces the fixture's listing: no rows, the one status
  // message, and Remove disabled.
  Press(kIdLinksConnect);
  EXPECT_EQ(List()->GetItemCount(), 0);
  EXPECT_EQ(wxDynamicCast(frame->FindWindow(kIdLinksStatus), wxStaticText)->GetLabel(),
            wxS("This server cannot list its profile links."));
  EXPECT_FALSE(frame->FindWindow(kIdLinksRemove)->IsEnabled());
}

TEST_F(LinksWindowTest, TheCommandListsWhatTheWindowLists) {
  // trellis-cli gets its own prepared data folder, separate from the window's settings.
  trellis::test::TempFolder data("links-window-data");
  CliEnvironment env;
  env.dataFolder = data.Path();
  PrepareDataFolder(data.Path());
  // The command lists the fixture's server in its default order, which the window also still
  // shows, so rows can be compared line by line.
  const CliRun run = RunCli({"links", "--server", "127.0.0.1:" + std::to_string(emulator.Port())}, env);
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> fromCommand;
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) fromCommand.push_back(line);
  std::vector<std::string> fromWindow;
  for (long row = 0; row < List()->GetItemCount(); ++row) {
    std::string joined;
    for (int c = 0; c < kColumnCount; ++c) {
      // Cells are joined with tabs in column order, the form each line of the command's output
      // takes.
      joined += (c ? "\t" : "") + std::string(List()->GetItemText(row, c).utf8_str());
    }
    fromWindow.push_back(joined);
  }
  EXPECT_EQ(fromWindow, fromCommand);
}

TEST_F(LinksWindowTest, KeyboardReachesEveryControlAndDeleteRemoves) {
  // The frame must be drawn before its controls can take part in the Tab order.
  ASSERT_TRUE(trellis::test::WaitUntilDrawn(frame));
  Select(0);
  // The walk starts at the server field; a null entry in the cycle is recorded as -1.
  const std::vector<wxWindow*> cycle = trellis::test::TabCycle(frame, frame->FindWindow(kIdLinksServer));
  std::vector<int> ids;
  // The generic list control takes the focus in its inner window.
  for (wxWindow* w : cycle) ids.push_back(!w ? -1 : w->GetParent() == List() ? kIdLinksList : w->GetId());
  // Only reaching each control is checked, not the order in which Tab reaches them.
  for (int id : std::initializer_list<int>{kIdLinksServer, kIdLinksConnect, kIdLinksFilter, kIdLinksList, kIdLinksDetail, kIdLinksDetail + 6,
                 kIdLinksReveal, kIdLinksRefresh, kIdLinksRemove}) {
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << "Tab never reaches control " << id;
  }
  // Delete on the list asks, as Remove does.
  int asked = 0;
  ui::SetModalDialogHandler([&](wxDialog&) {
    ++asked;
    return wxID_YES;
  });
  wxListEvent key(wxEVT_LIST_KEY_DOWN, kIdLinksList);
  // The key event carries the list as its object, as a real key press on it would.
  key.m_code = WXK_DELETE;
  key.SetEventObject(List());
  List()->GetEventHandler()->ProcessEvent(key);
  EXPECT_EQ(asked, 1);
  // Row 0 was selected, so Delete removes that one link after a single question, leaving two rows.
  EXPECT_EQ(List()->GetItemCount(), 2);
}

// The server the window opens on: the connections file's current connection, else localhost.
TEST(LinksServerChoice, ConnectionsFileAndNamedServers) {
  trellis::test::TempFolder prefs("links-prefs");
  const wxString folder = wxString::FromUTF8(prefs.Path() + "/");
  // With an empty preferences folder the choice falls back to localhost on port 50205 with server
  // type 0.
  LinksServer none = CurrentServer(folder);
  EXPECT_EQ(none.host, wxS("localhost"));
  EXPECT_EQ(none.port, 50205);
  EXPECT_EQ(none.serverType, 0);
  ConnectionsFile file(folder);
  TicketDocument document;
  file.Load(document);
  ConnectionChoice choice;
  choice.address = wxS("10.1.2.3");
  choice.serverType = wxS("KOV VQ");
  choice.user = wxS("operator");
  choice.password = wxS("secret");
  // Recording a "KOV VQ" connection makes it current; that type is expected to read back as server
  // type 1 with port 50005.
  ASSERT_TRUE(file.Record(document, choice));
  const LinksServer current = CurrentServer(folder);
  EXPECT_EQ(current.host, wxS("10.1.2.3"));
  EXPECT_EQ(current.port, 50005);
  EXPECT_EQ(current.serverType, 1);
  EXPECT_EQ(current.user, wxS("operator"));
  EXPECT_EQ(current.password, wxS("secret"));
  EXPECT_FALSE(current.IsLocal());

  struct Case {
    const char* text;
    bool ok;
    const char* host;
    int port;
    const char* password;
  } cases[] = {
      {"10.1.2.3", true, "10.1.2.3", 50005, "secret"},     // the same server keeps its login
      {" 10.1.2.3:7000 ", true, "10.1.2.3", 7000, "secret"},
      {"127.0.0.1:4000", true, "127.0.0.1", 4000, "qorbe"},  // another server never gets that password
      {"", false, "", 0, ""},
      {"host:0", false, "", 0, ""},
      {"host:70000", false, "", 0, ""},
      {"host:x", false, "", 0, ""},
      {"two words", false, "", 0, ""},
      {"host\x1b[2J", false, "", 0, ""},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh copy of the current server, so a name accepted in one case
    // never changes the next.
    LinksServer s = current;
    // Blanks around the text are dropped; an empty text, a port of 0, a port above 65535 such as
    // 70000, a port that is not a number, a blank inside the name or a control character all make
    // NameServer return false.
    EXPECT_EQ(NameServer(wxString::FromUTF8(c.text), s), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(s.host, wxString::FromUTF8(c.host)) << c.text;
    EXPECT_EQ(s.port, c.port) << c.text;
    EXPECT_EQ(s.password, wxString::FromUTF8(c.password)) << c.text;
  }
}

// In other languages: headings are the labels without their colon (French sets a blank before it,
// Chinese writes a full-width one), and the window's texts come from the dictionary.
TEST(LinksWindowLanguages, HeadingsAndMessagesFromTheDictionary) {
  struct Case {
    const char* locale;
    const char* stateHeading;
    const char* printerHeading;
    const char* status;
  } cases[] = {
      {"fr_FR", "État", "Nom de l’imprimante", "Ce serveur ne peut pas lister ses liens de profil."},
      {"zh_CN", "状态", "", "此服务器无法列出其配置文件链接。"},
      {"en_GB", "State", "Printer name", "This server cannot list its profile links."},
  };
  // A server on another computer (a second loopback address) without folder requests.
  trellis::test::EmulatorProcess unlisted;
  unlisted.SetDescriptionFile(TRELLIS_SOURCE_DIR "/data/sample-server.xml");
  unlisted.AddArguments({"--bind", "127.0.0.2", "--no-folders"});
  // One server without folder requests serves every language, so the status label always carries
  // the same message.
  ASSERT_TRUE(unlisted.Start()) << unlisted.Error();
  LocalizationDictionary& dictionary = LocalizationDictionary::Instance();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    const wxLanguageInfo* info = wxLocale::FindLanguageInfo(wxString::FromUTF8(c.locale));
    ASSERT_NE(info, nullptr);
    // The locale's wx language code is converted with Wx28LanguageCode before choosing the primary
    // and fallback dictionary languages.
    const DictionaryLanguages chosen = ChooseDictionaryLanguages(Wx28LanguageCode(info->Language));
    dictionary.SetLanguages(chosen.primary, chosen.fallback);
    // The dictionary is loaded before the frame is built, since the frame's headings and status
    // are checked right after construction.
    ASSERT_EQ(dictionary.LoadEntries(DictionaryBasePath(wxS(TRELLIS_BIN_DIR))), LocalizationDictionary::Loaded);
    LinksServer remote;
    remote.host = wxS("127.0.0.2");
    remote.port = unlisted.Port();
    auto* frame = new LinksFrame(wxString::FromUTF8(TRELLIS_BIN_DIR "/"), remote);
    auto* list = wxDynamicCast(frame->FindWindow(kIdLinksList), wxListCtrl);
    wxListItem column;
    column.SetMask(wxLIST_MASK_TEXT);
    ASSERT_TRUE(list->GetColumn(kColumnState, column));
    EXPECT_EQ(std::string(column.GetText().utf8_str()), c.stateHeading);
    // An empty expected heading, as for Chinese, skips the printer heading check.
    if (*c.printerHeading) {
      ASSERT_TRUE(list->GetColumn(kColumnPrinter, column));
      EXPECT_EQ(std::string(column.GetText().utf8_str()), c.printerHeading);
    }
    EXPECT_EQ(std::string(wxDynamicCast(frame->FindWindow(kIdLinksStatus), wxStaticText)->GetLabel().utf8_str()),
              c.status);
    // Each frame is destroyed and idle work run before the next language is set, so texts are
    // never read from an earlier frame.
    frame->Destroy();
    trellis::test::RunIdle();
  }
}

}  // namespace

int main(int argc, char** argv) {
  trellis::test::GuiTestOptions options;
  // The GUI tests run with privateHome set in their options.
  options.privateHome = true;
  return trellis::test::RunGuiTests(argc, argv, options);
}

/*
 * Drives the client's start-up and main frame from the outside and checks the results.
 * AppTest::SetUp gives each test its own temporary home, config, program and data folders and
 * resets the process-wide recorders. A test then builds a MainFrame from a MainFrameSetup with
 * chosen ports and reads what happened from the frame's getters, from child windows found by id,
 * and from g_boxes, g_dialogs and g_discoveries. main installs handlers that send the ui layer's
 * modal dialogs, message boxes, file dialogs and the login dialog's discovery into those globals,
 * and g_answerDialog scripts a dialog's answer. Some tests serve an emulator process as the
 * server, and a few spawn the real program and a window manager and watch them from outside.
 */
#include "ClientApp.h"
#include "ClosedPort.h"
#include "ComGUIManager.h"
#include "ConnectionsFile.h"
#include "DialogSeam.h"
#include "EmulatorProcess.h"
#include "GuiTestMain.h"
#include "InstanceCheck.h"
#include "KeyboardWalk.h"
#include "PropertiesConnector.h"
#include "Accessibility.h"
#include "SystemLanguage.h"
#include "TempFolder.h"
#include "MainFrame.h"
#include "Reveal.h"
#include "clFontEnumerator.h"
#include "clUnidriverLoginDialog.h"
#include "Discovery.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/ctrlsub.h>
#include <wx/dcclient.h>
#include <wx/dnd.h>
#include <wx/filename.h>
#include <wx/fontenum.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/snglinst.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/choice.h>
#include <wx/dialog.h>

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Passed to posix_spawn so that spawned processes inherit this process's environment, including
// the HOME and XDG_CONFIG_HOME that SetUp pointed into the temporary folder.
extern char** environ;

using trellis::test::ClosedPort;

namespace {

// Lets EXPECT_EQ compare wx strings against plain literals and print readable text when a check
// fails.
std::string Utf8(const wxString& s) { return std::string(s.utf8_str()); }

// One message box as main's handler recorded it; tests compare style against flag sets such as
// wxOK | wxICON_ERROR.
struct Box {
  std::string message;
  std::string caption;
  long style;
};
// Every box shown since the last clear, in order. SetUp clears it, and looping tests clear it
// again for each case because it outlives a single frame.
std::vector<Box> g_boxes;

// The login dialog's modal part; by default the user cancels. Every dialog shown is counted.
std::function<int(wxDialog&)> g_answerDialog;
// Raised before g_answerDialog runs, so a dialog that is cancelled is counted too.
int g_dialogs = 0;
// Raised on each discovery call; the stub in main always returns an empty list, so a count of 1
// only shows that the dialog asked once.
int g_discoveries = 0;

class AppTest : public ::testing::Test {
 protected:
  // Builds the folder tree the program looks in and points HOME, XDG_CONFIG_HOME and
  // TRELLIS_DATA_DIR into it, so no test reads or writes the real user's files. setenv with
  // overwrite 1 replaces whatever an earlier test left, such as a HOME moved elsewhere. The
  // globals are reset because they are shared by every test in the process.
  void SetUp() override {
    for (const char* sub : {"/home", "/config", "/program", "/data/KOV/KOV Harbour/Log/Temp", "/root"}) {
      // A failed Mkdir is a fatal failure in SetUp, which keeps the test body from running.
      ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(temp_ + sub), 0777, wxPATH_MKDIR_FULL));
    }
    setenv("HOME", (temp_ + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (temp_ + "/config").c_str(), 1);
    setenv("TRELLIS_DATA_DIR", (temp_ + "/data").c_str(), 1);
    g_boxes.clear();
    g_answerDialog = nullptr;
    g_dialogs = 0;
    g_discoveries = 0;
  }
  // Destroys any top-level window a test left behind, so the next test starts with none.
  void TearDown() override { trellis::test::DestroyTopLevelWindows(); }
  // wx defers window destruction to idle time, so a Close(true) must be followed by this before
  // checking whether the frame is gone.
  static void Idle() { trellis::test::RunIdle(); }
  // Binary mode writes the bytes unchanged; an empty content still creates the file, and the ""
  // case in the identity table depends on that.
  void WriteIdentity(const char* content) {
    std::ofstream(temp_ + "/program/Identity", std::ios::binary) << content;
  }
  // Ends with '/', because tests compare GetPreferencesFolder with it exactly and append file
  // names to it.
  std::string PreferencesFolder() const { return temp_ + "/config/KOV/Preferences/"; }
  // The program folder is where the Identity file is read from. Which of the two ports the frame
  // then uses depends on that identity; in the table below, identities 1 and 3 use portVq.
  MainFrameSetup FrameSetup(int portHarbour, int portVq) const {
    MainFrameSetup setup;
    setup.programFolder = wxString::FromUTF8(temp_ + "/program");
    setup.portHarbour = portHarbour;
    setup.portVq = portVq;
    return setup;
  }
  // On a start failure the emulator's own error text is printed with the assertion.
  void StartEmulator(trellis::test::EmulatorProcess& emulator) {
    emulator.SetDescriptionFile(TRELLIS_SOURCE_DIR "/data/sample-server.xml");
    emulator.SetRoot(temp_ + "/root");
    ASSERT_TRUE(emulator.Start()) << emulator.Error();
  }
  // Sends the pick of the item with this text in the choice `id`, as the user's pick would.
  static void Pick(wxWindow* frame, int id, const wxString& text) {
    wxWindow* window = frame->FindWindow(id);
    auto* items = dynamic_cast<wxItemContainer*>(window);
    ASSERT_NE(items, nullptr);
    // The second argument makes the lookup case-sensitive.
    const int index = items->FindString(text, true);
    ASSERT_NE(index, wxNOT_FOUND) << Utf8(text);
    // SetSelection does not send an event by itself, so the choice event is built by hand with the
    // index and the text a handler may read.
    items->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, id);
    event.SetEventObject(window);
    event.SetInt(index);
    event.SetString(text);
    // Processed synchronously; a command event then travels up the parent chain, which is how a
    // pick on a panel's control reaches the frame.
    window->GetEventHandler()->ProcessEvent(event);
    Idle();
  }
  // Compares pointers only and never dereferences frame, so it can be asked after the frame has
  // been destroyed; a destroyed frame is no longer in wxTopLevelWindows.
  static bool IsTopLevel(wxWindow* frame) {
    for (wxWindow* w : wxTopLevelWindows) {
      if (w == frame) return true;
    }
    return false;
  }

  // Declared before temp_, so it is constructed first and temp_ can be initialised from its path.
  trellis::test::TempFolder folder_{"app"};
  const std::string temp_ = folder_.Path();
};

// Exact texts, including the leading newline; the test compares them byte for byte.
const char kHarbourMessage[] =
    "\nUnable to connect to KOV Harbour.\nMake sure KOV Harbour is running on this computer.";
const char kVqMessage[] = "\nUnable to connect to KOV VQ.\nMake sure KOV VQ is running on this computer.";

// The table records how the Identity file is read. A missing file, "0", "4", "a" and the empty
// file all give identity 0 and portHarbour, and "12" gives 1. Identities 2 and 3 open the login
// dialog on a stored kind, which this test cancels; the others try the server directly on a
// ClosedPort port and fail with a message.
TEST_F(AppTest, IdentityDecidesPortDialogAndFailureMessage) {
  const int harbour = ClosedPort();
  const int vq = ClosedPort();
  struct Case {
    const char* content;  // null: no Identity file
    int identity;
    bool vqPort;
    const char* message;  // null: the program ends without one
    const char* storedType;
  } cases[] = {
      {nullptr, 0, false, kHarbourMessage, nullptr},
      {"0", 0, false, kHarbourMessage, nullptr},
      {"1", 1, true, kVqMessage, nullptr},
      {"2", 2, false, nullptr, "Corvo Harbour"},
      {"3", 3, true, nullptr, "KOV VQ"},
      {"4", 0, false, kHarbourMessage, nullptr},
      {"a", 0, false, kHarbourMessage, nullptr},
      {"", 0, false, kHarbourMessage, nullptr},
      {"12", 1, true, kVqMessage, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content ? c.content : "no file");
    // Removes the Identity and connections files from the previous case so each case runs like a
    // first start; remove on a missing file simply fails.
    std::remove((temp_ + "/program/Identity").c_str());
    std::remove((PreferencesFolder() + "Trellis Connections.xml").c_str());
    if (c.content) WriteIdentity(c.content);
    g_boxes.clear();
    g_dialogs = 0;
    std::string dialogType = "<no dialog>";
    // Captures dialogType by reference, records the kind shown in choice 6002 (or marks it
    // missing) and cancels.
    g_answerDialog = [&](wxDialog& dialog) {
      auto* types = dynamic_cast<wxChoice*>(dialog.FindWindow(6002));
      dialogType = types ? Utf8(types->GetStringSelection()) : "<no type choice>";
      return wxID_CANCEL;
    };

    // The whole login happens inside the constructor, so every check below sees its finished
    // outcome.
    MainFrame* frame = new MainFrame(FrameSetup(harbour, vq));
    // The dialog opens on the kind of the identity; cancelling it ends the program without a word.
    EXPECT_EQ(g_dialogs, c.storedType ? 1 : 0);
    EXPECT_EQ(dialogType, c.storedType ? c.storedType : "<no dialog>");
    EXPECT_EQ(frame->GetIdentity(), c.identity);
    EXPECT_EQ(frame->GetPort(), c.vqPort ? vq : harbour);
    EXPECT_EQ(Utf8(frame->GetHost()), "localhost");
    EXPECT_EQ(Utf8(frame->GetPreferencesFolder()), PreferencesFolder());
    // The login gave up: the frame closed itself during construction and is never shown.
    EXPECT_TRUE(frame->IsClosing());
    EXPECT_FALSE(frame->IsShown());
    if (c.message) {
      ASSERT_EQ(g_boxes.size(), 1u);
      EXPECT_EQ(g_boxes[0].message, c.message);
      EXPECT_EQ(g_boxes[0].caption, "Trellis");
      EXPECT_EQ(g_boxes[0].style, wxOK | wxICON_ERROR);
      // A failed direct login leaves a non-zero connect result, while a cancelled dialog leaves 0
      // together with no box.
      EXPECT_NE(frame->GetConnectResult(), 0);
    } else {
      EXPECT_TRUE(g_boxes.empty());
      EXPECT_EQ(frame->GetConnectResult(), 0);
    }
    // For the dialog cases the kind was written before the dialog opened. The stored port is 50005
    // for the VQ kind and 50205 otherwise, whatever ports the setup passed.
    ConnectionsFile file(frame->GetPreferencesFolder());
    if (c.storedType) {
      wxString user, pass, host;
      int port = 0;
      EXPECT_EQ(file.LoadLoginSettings(user, pass, host, port), 0);
      EXPECT_EQ(port, std::string(c.storedType) == "KOV VQ" ? 50005 : 50205);
    } else {
      EXPECT_FALSE(wxFileName::FileExists(file.GetPath()));
    }
    // A second close request while the first is under way is swallowed: no second destruction.
    frame->Close(true);
    EXPECT_TRUE(frame->IsClosing());
    Idle();
    EXPECT_FALSE(IsTopLevel(frame));  // destroyed at idle time, so the main loop would end
  }
}

// Only the program folder's Identity counts: a "3" in the preferences folder leaves identity 0.
// Idle lets the frame, which closed itself after the failed login, be destroyed.
TEST_F(AppTest, IdentityFileInThePreferencesFolderIsIgnored) {
  ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(PreferencesFolder()), 0777, wxPATH_MKDIR_FULL));
  std::ofstream(PreferencesFolder() + "Identity") << "3";
  MainFrame* frame = new MainFrame(FrameSetup(ClosedPort(), ClosedPort()));
  EXPECT_EQ(frame->GetIdentity(), 0);
  Idle();
}

// With the dialog the message names the host in quotes. Without it, identity 3 still yields the
// Harbour text, so the wording follows the dialog flag here and not the identity.
TEST_F(AppTest, FailureMessageWithTheDialogNamesTheHost) {
  EXPECT_EQ(Utf8(ConnectionErrorMessage(true, 2, wxS("10.1.2.3"))),
            "\nUnable to connect to \"10.1.2.3\"\n");
  EXPECT_EQ(Utf8(ConnectionErrorMessage(false, 3, wxS("x"))), kHarbourMessage);
}

TEST_F(AppTest, SecondInstanceOfTheSameUserIsRefused) {
  // The lock's name joins the program name and the user id, so locks of different users do not
  // collide.
  EXPECT_EQ(Utf8(InstanceName()), "Trellis-" + Utf8(wxGetUserId()));

  // The real program, started with this test's HOME, holds the lock whether it logged in or waits
  // on its message box; a start from here then is the second one.
  const std::string exe = std::string(TRELLIS_BIN_DIR) + "/Trellis";
  // posix_spawn wants mutable, null-terminated argv; args owns the strings for as long as argv
  // points at them.
  std::vector<std::string> args = {exe};
  std::vector<char*> argv = {&args[0][0], nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  bool refused = false;
  // Polls for about ten seconds (100 tries of 100 ms) while the child starts and takes the lock.
  // Each attempt deletes its checker before the next, and g_boxes is cleared each time so only the
  // final attempt's box is examined.
  for (int i = 0; i < 100 && !refused; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    g_boxes.clear();
    wxSingleInstanceChecker* checker = nullptr;
    refused = RefuseSecondInstance(checker);
    delete checker;
  }
  ASSERT_TRUE(refused);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].message, "Another program instance is already running, aborting.");
  EXPECT_EQ(g_boxes[0].caption, "Trellis");
  EXPECT_EQ(g_boxes[0].style, wxOK | wxICON_INFORMATION);

  // Another user's lock lives in another home: the same start is allowed there.
  setenv("HOME", (temp_ + "/config").c_str(), 1);
  g_boxes.clear();
  wxSingleInstanceChecker* other = nullptr;
  EXPECT_FALSE(RefuseSecondInstance(other));
  delete other;
  EXPECT_TRUE(g_boxes.empty());
  setenv("HOME", (temp_ + "/home").c_str(), 1);

  // Once the first has ended, the next start goes ahead.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  wxSingleInstanceChecker* again = nullptr;
  EXPECT_FALSE(RefuseSecondInstance(again));
  delete again;
}

// The real program, started where no server answers: it shows its error box, and once that is
// answered it ends by itself, normally, without having shown its main window.
TEST_F(AppTest, FailedLoginEndsTheRealProgramNormally) {
  {
    // 50205 is the default Harbour port from LoginPortsFromTheEnvironment. If something already
    // accepts connections there, the spawned program could log in and the premise of the test
    // fails, so the test is skipped.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(50205);
    const bool taken = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    if (taken) GTEST_SKIP() << "a server listens on 127.0.0.1:50205 here";
  }
  std::vector<std::string> wmArgs = {"openbox"};
  std::vector<char*> wmArgv = {&wmArgs[0][0], nullptr};
  pid_t wm = -1;
  // posix_spawnp searches PATH; a non-zero result means the window manager could not be started at
  // all.
  if (posix_spawnp(&wm, "openbox", nullptr, nullptr, wmArgv.data(), environ) != 0) {
    GTEST_SKIP() << "openbox is not installed";
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(700));  // keys go to the window it activates

  const std::string exe = std::string(TRELLIS_BIN_DIR) + "/Trellis";
  std::vector<std::string> args = {exe};
  std::vector<char*> argv = {&args[0][0], nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  std::string window;
  // Polls for about ten seconds until a visible window titled exactly "Trellis" exists; the first
  // output line is its id, with the newline cut off.
  for (int i = 0; i < 100 && window.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (FILE* p = popen("xdotool search --onlyvisible --name '^Trellis$' 2>/dev/null", "r")) {
      char line[64] = {};
      if (std::fgets(line, sizeof line, p)) window = std::string(line, std::strcspn(line, "\n"));
      pclose(p);
    }
  }
  ASSERT_FALSE(window.empty());
  // Only the error box carries the title: the main window never appears.
  std::string height;
  // Takes the height from the "Geometry: WxH" line as the text after 'x'; atoi reads its leading
  // digits. A height under 200 pixels is taken as the error box rather than the main window.
  if (FILE* p = popen(("xdotool getwindowgeometry " + window).c_str(), "r")) {
    char line[128];
    while (std::fgets(line, sizeof line, p)) {
      if (const char* g = std::strstr(line, "Geometry: ")) height = std::strchr(g, 'x') + 1;
    }
    pclose(p);
  }
  EXPECT_LT(std::atoi(height.c_str()), 200);
  // Activates the box and presses Return to answer it; std::system returns 0 when the command
  // succeeded.
  EXPECT_EQ(std::system(("xdotool windowactivate --sync " + window + " key Return").c_str()), 0);

  int status = -1;
  pid_t done = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs, so this waits for about ten
  // seconds for it to end by itself.
  for (int i = 0; i < 100 && done == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    done = waitpid(pid, &status, WNOHANG);
  }
  // The child is killed and reaped either way, so a hung program does not outlive the test.
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "the program did not end after its error box";
  } else {
    // A normal exit with status 0, not a signal or an error code, is what answering the box must
    // lead to.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  kill(wm, SIGTERM);
  waitpid(wm, nullptr, 0);
}

// Identity 0 logs in on portHarbour, which is the emulator's port, so the frame opens without any
// box or dialog.
TEST_F(AppTest, LogsIntoTheEmulatorAndFillsThePrinters) {
  trellis::test::EmulatorProcess emulator;
  StartEmulator(emulator);
  WriteIdentity("0");
  MainFrame* frame = new MainFrame(FrameSetup(emulator.Port(), ClosedPort()));
  EXPECT_TRUE(g_boxes.empty());
  ASSERT_FALSE(frame->IsClosing());
  EXPECT_EQ(frame->GetConnectResult(), 0);
  ASSERT_NE(frame->GetSessionManager(), nullptr);
  EXPECT_TRUE(frame->GetSessionManager()->IsLoggedIn());
  EXPECT_EQ(Utf8(frame->GetTitle()), "Trellis");

  auto* printers = dynamic_cast<wxItemContainer*>(frame->FindWindow(12001));
  ASSERT_NE(printers, nullptr);
  std::vector<std::string> names;
  for (unsigned i = 0; i < printers->GetCount(); ++i) names.push_back(Utf8(printers->GetString(i)));
  // The placeholder plus the four printers of the sample description, whose order is not checked.
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[0], "Select device type");
  for (const char* name : {"Harbour Jet 1600 RGB", "Harbour Jet 2400 RGB", "Canvas RGB 44", "Photo Lab 24"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }

  // A pick travels from the panel's control up to the frame, which hands it to the connector.
  auto* inks = dynamic_cast<wxItemContainer*>(frame->FindWindow(12003));
  ASSERT_NE(inks, nullptr);
  Pick(frame, 12001, wxS("Harbour Jet 1600 RGB"));
  // This count only changes if the hand-made event in Pick reached the connector.
  EXPECT_EQ(inks->GetCount(), 3u);  // the placeholder and the two inks

  // Every window takes drops of its own.
  std::vector<wxWindow*> stack = {frame};
  int windows = 0;
  while (!stack.empty()) {
    wxWindow* w = stack.back();
    stack.pop_back();
    ++windows;
    EXPECT_NE(w->GetDropTarget(), nullptr) << Utf8(w->GetClassInfo()->GetClassName());
    for (wxWindow* child : w->GetChildren()) stack.push_back(child);
  }
  EXPECT_GT(windows, 20);

  // A dropped RGB profile reaches the connector's profile field.
  wxWindow* field = frame->FindWindow(12015);
  ASSERT_NE(field, nullptr);
  // Calls the printer list's drop handler directly, as a drop would. Of the two files the second
  // does not exist; the check needs no box to have appeared.
  auto* target = static_cast<wxFileDropTarget*>(frame->FindWindow(12001)->GetDropTarget());
  wxArrayString files;
  files.Add(wxS("/usr/share/color/icc/sRGB.icc"));
  files.Add(wxS("/usr/share/color/icc/missing.icc"));
  // The drop is only exercised where the profile exists on this machine.
  if (wxFileName::FileExists(files[0])) {
    target->OnDropFiles(1, 1, files);
    Idle();
    auto* text = dynamic_cast<wxTextCtrl*>(field);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(Utf8(text->GetValue()), "");
    EXPECT_TRUE(g_boxes.empty());
  }
  frame->Close(true);
  Idle();
  EXPECT_FALSE(IsTopLevel(frame));
  // Destroying the frame logs the session out before the library goes.
  emulator.Stop();
  EXPECT_NE(emulator.StderrText().find("logged out"), std::string::npos) << emulator.StderrText();
}

// A keyboard user starts at the printer list and meets, Tab after Tab, only controls a screen reader
// can name, in the order of the rows; the lists below the printer join as the picks enable them.
TEST_F(AppTest, KeyboardStartsAtThePrintersAndTabVisitsNamedControlsInRowOrder) {
  trellis::test::EmulatorProcess emulator;
  StartEmulator(emulator);
  WriteIdentity("0");
  MainFrame* frame = new MainFrame(FrameSetup(emulator.Port(), ClosedPort()));
  ASSERT_EQ(frame->GetConnectResult(), 0);
  frame->Show();
  Idle();
  // Without a pick the ink list 12003 is not a stop; after picking a printer it joins the cycle
  // right after the printer list.
  const struct {
    const char* printer;  // null: nothing picked
    std::vector<int> stops;
  } cases[] = {
      {nullptr, {12001, 12015, 12016, 12020}},
      {"Harbour Jet 1600 RGB", {12001, 12003, 12015, 12016, 12020}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printer ? c.printer : "nothing picked");
    if (c.printer) Pick(frame, 12001, wxString::FromUTF8(c.printer));
    // Waits until the frame has been drawn, because the tab order is read from the toolkit only
    // once the widgets exist on screen.
    ASSERT_TRUE(trellis::test::WaitUntilDrawn(frame));
    std::vector<int> stops;
    std::vector<std::string> names;
    // A null stop is recorded as id 0 with an empty name, which fails both checks.
    for (wxWindow* stop : trellis::test::TabCycle(frame, frame->FindWindow(12001))) {
      stops.push_back(stop ? stop->GetId() : 0);
      names.push_back(stop ? Utf8(ui::AccessibleName(stop)) : "");
    }
    EXPECT_EQ(stops, c.stops);
    for (size_t i = 0; i < names.size(); ++i) EXPECT_NE(names[i], "") << "stop " << stops[i] << " has no name";
  }
  frame->Close(true);
  Idle();
}

// Where the window opens, the focus is on the printer list, not on a pane without a name.
TEST_F(AppTest, TheWindowOpensWithTheFocusOnThePrinters) {
  trellis::test::EmulatorProcess emulator;
  StartEmulator(emulator);
  WriteIdentity("0");
  MainFrame* frame = new MainFrame(FrameSetup(emulator.Port(), ClosedPort()));
  ASSERT_EQ(frame->GetConnectResult(), 0);
  frame->Show();
  ASSERT_TRUE(trellis::test::WaitUntilDrawn(frame));
  // Asks the toolkit for its focused widget rather than wx, so the check covers what a keyboard
  // user actually reaches.
  wxWindow* focused = trellis::test::GtkFocusedWindow(frame);
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->GetId(), 12001);
  EXPECT_FALSE(frame->GetConnector()->IsShown());
  frame->Close(true);
  Idle();
}

// Returns an empty list when window 12001 is missing or is not an item container.
std::vector<std::string> PrinterNames(wxWindow* frame) {
  std::vector<std::string> names;
  auto* printers = dynamic_cast<wxItemContainer*>(frame->FindWindow(12001));
  if (!printers) return names;
  for (unsigned i = 0; i < printers->GetCount(); ++i) names.push_back(Utf8(printers->GetString(i)));
  return names;
}

// Identity 2 logs into a Corvo-kind emulator and 3 into a VQ-kind one through the dialog. Only the
// VQ kind enables the user field and fills it with "admin".
TEST_F(AppTest, IdentitiesTwoAndThreeLogInThroughTheDialog) {
  struct Case {
    const char* identity;
    const char* kind;
    const char* storedType;
    bool loginFields;
  } cases[] = {{"2", "corvo", "Corvo Harbour", false}, {"3", "vq", "KOV VQ", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identity);
    std::remove((PreferencesFolder() + "Trellis Connections.xml").c_str());
    trellis::test::EmulatorProcess emulator;
    emulator.SetKind(c.kind);
    StartEmulator(emulator);
    WriteIdentity(c.identity);
    const bool vq = std::string(c.kind) == "vq";
    g_dialogs = 0;
    g_discoveries = 0;
    g_answerDialog = [&](wxDialog& dialog) {
      auto* user = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(6003));
      EXPECT_EQ(user && user->IsEnabled(), c.loginFields);
      EXPECT_EQ(user ? Utf8(user->GetValue()) : "", c.loginFields ? "admin" : "");
      auto* address = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(6001));
      if (address) address->SetValue(wxS("127.0.0.1"));
      return static_cast<int>(wxID_OK);
    };
    // The emulator's port goes into the slot the identity uses: portVq for 3 and portHarbour for
    // 2, with a ClosedPort in the other.
    MainFrame* frame = new MainFrame(vq ? FrameSetup(ClosedPort(), emulator.Port())
                                        : FrameSetup(emulator.Port(), ClosedPort()));
    // Exactly one dialog and one discovery run: the dialog asks for servers once while it opens.
    EXPECT_EQ(g_dialogs, 1);
    EXPECT_EQ(g_discoveries, 1);
    EXPECT_TRUE(g_boxes.empty());
    ASSERT_FALSE(frame->IsClosing());
    EXPECT_EQ(frame->GetConnectResult(), 0);
    EXPECT_EQ(Utf8(frame->GetHost()), "127.0.0.1");
    EXPECT_EQ(frame->GetPort(), emulator.Port());
    EXPECT_EQ(PrinterNames(frame).size(), 5u);
    wxString user, pass, host;
    int port = 0;
    EXPECT_EQ(ConnectionsFile(frame->GetPreferencesFolder()).LoadLoginSettings(user, pass, host, port), 0);
    EXPECT_EQ(Utf8(host), "127.0.0.1");
    // The stored port is the kind's default, not the emulator's port the login actually used.
    EXPECT_EQ(port, vq ? 50005 : 50205);
    frame->Close(true);
    Idle();
  }
}

// The server the user names in the dialog is remote (not "localhost" nor 127.0.0.1): Install hands
// it both files through the library instead of writing into a folder of this computer.
TEST_F(AppTest, ServerNamedInTheDialogGetsItsFilesThroughTheRemotePath) {
  if (!wxFileName::FileExists(wxS("/usr/share/color/icc/sRGB.icc"))) GTEST_SKIP() << "no sRGB profile";
  trellis::test::EmulatorProcess emulator;
  emulator.AddArguments({"--bind", "127.0.0.2"});
  StartEmulator(emulator);
  WriteIdentity("2");
  // The profile link is written by the library beside the program.
  std::filesystem::copy_file(std::string(TRELLIS_BIN_DIR) + "/ORV.dll", temp_ + "/program/ORV.dll");
  g_answerDialog = [](wxDialog& dialog) {
    dynamic_cast<wxTextCtrl*>(dialog.FindWindow(6001))->SetValue(wxS("127.0.0.2"));
    return static_cast<int>(wxID_OK);
  };
  std::vector<std::string> revealed;
  // Every path the program asks to reveal is recorded; the test expects none.
  ui::SetRevealHandler([&](const wxString& path) { revealed.push_back(Utf8(path)); });
  MainFrame* frame = new MainFrame(FrameSetup(emulator.Port(), ClosedPort()));
  ASSERT_FALSE(frame->IsClosing());
  EXPECT_EQ(Utf8(frame->GetHost()), "127.0.0.2");

  // A printer, then the first real item of every list below it, as a user picks them.
  Pick(frame, 12001, wxS("Harbour Jet 1600 RGB"));
  for (int id : {12003, 12005}) {
    auto* items = dynamic_cast<wxItemContainer*>(frame->FindWindow(id));
    ASSERT_TRUE(items && items->GetCount() > 1) << id;
    Pick(frame, id, items->GetString(1));
  }
  // The name typed here is what the received files are recognised by later.
  dynamic_cast<wxTextCtrl*>(frame->FindWindow(12007))->SetValue(wxS("Remote Glossy"));
  Idle();
  for (int id : {12009, 12011, 12013}) {
    auto* items = dynamic_cast<wxItemContainer*>(frame->FindWindow(id));
    ASSERT_NE(items, nullptr);
    // A selection of 0 or below means only the placeholder or nothing is chosen, so an item is
    // picked only then.
    if (items->GetSelection() <= 0 && items->GetCount() > 1) Pick(frame, id, items->GetString(1));
  }
  frame->OnFileDropped(wxS("/usr/share/color/icc/sRGB.icc"));
  Idle();
  wxWindow* install = frame->FindWindow(12019);
  ASSERT_NE(install, nullptr);
  ASSERT_TRUE(install->IsEnabled());
  // Presses Install with a hand-made button event, which is processed synchronously.
  wxCommandEvent press(wxEVT_BUTTON, 12019);
  press.SetEventObject(install);
  install->GetEventHandler()->ProcessEvent(press);
  Idle();

  EXPECT_EQ(Utf8(frame->FindWindow(12018)->GetLabel()), "Profile successfully connected");
  EXPECT_TRUE(revealed.empty());  // nothing of this computer to show
  // Both files arrived in the server's own folder.
  std::vector<std::string> received;
  // Collects the extensions of the files carrying the typed name anywhere under the emulator's
  // root; sorting makes the comparison independent of the walk's order.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(emulator.Root())) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name.find("Remote Glossy") != std::string::npos) {
      received.push_back(entry.path().extension().string());
    }
  }
  std::sort(received.begin(), received.end());
  EXPECT_EQ(received, (std::vector<std::string>{".icc", ".orv"})) << emulator.StderrText();
  // Removes the handler before its lambda's captured vector goes out of scope.
  ui::SetRevealHandler(nullptr);
  frame->Close(true);
  Idle();
}

// Recording fails when the preferences folder cannot be made (a file stands where a folder should).
TEST_F(AppTest, ChoiceThatCannotBeRecordedIsStillTheServerLoggedInto) {
  trellis::test::EmulatorProcess emulator;
  emulator.SetKind("vq");
  StartEmulator(emulator);
  WriteIdentity("2");
  // With XDG_CONFIG_HOME pointing at a plain file, the preferences folder cannot be created below
  // it.
  trellis::test::WriteFile(temp_ + "/blocked", "a file");
  setenv("XDG_CONFIG_HOME", (temp_ + "/blocked").c_str(), 1);
  g_answerDialog = [&](wxDialog& dialog) {
    // Pick works on the dialog as on the frame: it finds choice 6002 by id and sends the event.
    Pick(&dialog, 6002, wxS("KOV VQ"));
    dynamic_cast<wxTextCtrl*>(dialog.FindWindow(6003))->SetValue(wxS("admin"));
    dynamic_cast<wxTextCtrl*>(dialog.FindWindow(6005))->SetValue(wxS("qorbe"));
    dynamic_cast<wxTextCtrl*>(dialog.FindWindow(6001))->SetValue(wxS("127.0.0.1"));
    return static_cast<int>(wxID_OK);
  };
  // The dialog switches the kind to VQ, so the emulator's port goes into portVq even though the
  // identity is 2.
  MainFrame* frame = new MainFrame(FrameSetup(ClosedPort(), emulator.Port()));
  EXPECT_EQ(g_dialogs, 1);
  // Failing to record the choice must not show a box; any box's text is printed to explain a
  // failure.
  EXPECT_TRUE(g_boxes.empty()) << (g_boxes.empty() ? "" : g_boxes[0].message);
  ASSERT_FALSE(frame->IsClosing());
  EXPECT_EQ(Utf8(frame->GetHost()), "127.0.0.1");
  EXPECT_EQ(frame->GetPort(), emulator.Port());
  EXPECT_EQ(PrinterNames(frame).size(), 5u);
  EXPECT_FALSE(wxFileName::FileExists(ConnectionsFile(frame->GetPreferencesFolder()).GetPath()));
  frame->Close(true);
  Idle();
}

TEST_F(AppTest, FirstRunWithoutAConfigFolderKeepsWhatItRecords) {
  // Without XDG_CONFIG_HOME the preferences folder is looked for under HOME's .config, in a home
  // that has no such folder yet.
  unsetenv("XDG_CONFIG_HOME");
  const std::string home = temp_ + "/fresh-home";
  // Without wxPATH_MKDIR_FULL, because temp_ already exists and only the last level is new.
  ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(home), 0777));
  setenv("HOME", home.c_str(), 1);
  WriteIdentity("2");
  std::string dialogType;
  g_answerDialog = [&](wxDialog& dialog) {
    dialogType = Utf8(dynamic_cast<wxChoice*>(dialog.FindWindow(6002))->GetStringSelection());
    return static_cast<int>(wxID_CANCEL);
  };
  MainFrame* frame = new MainFrame(FrameSetup(ClosedPort(), ClosedPort()));
  EXPECT_EQ(Utf8(frame->GetPreferencesFolder()), home + "/.config/KOV/Preferences/");
  // The kind written before the dialog reached the file, so the dialog opened on it.
  EXPECT_EQ(dialogType, "Corvo Harbour");
  EXPECT_TRUE(wxFileName::FileExists(wxString::FromUTF8(home + "/.config/KOV/Preferences/Trellis Connections.xml")));
  Idle();
}

TEST_F(AppTest, ProgramFolderWhoseNameIsNotUtf8) {
  // "\xE9" followed by '-' is not valid UTF-8, so the folder name cannot be decoded as UTF-8.
  const std::string bytes = temp_ + "/caf\xE9-program/";
  ASSERT_EQ(mkdir(bytes.c_str(), 0777), 0);
  std::ofstream(bytes + "Identity", std::ios::binary) << "3";
  const wxString folder = ProgramFolderPath(bytes);
  ASSERT_FALSE(folder.empty());
  // Converting back with fn_str must give the original bytes, so files inside the folder can still
  // be opened.
  EXPECT_EQ(std::string(folder.fn_str()), bytes);

  MainFrameSetup setup = FrameSetup(ClosedPort(), ClosedPort());
  setup.programFolder = folder;
  MainFrame* frame = new MainFrame(setup);
  EXPECT_EQ(frame->GetIdentity(), 3);
  Idle();
}

// With HOME a plain file the lock cannot be created. The start is not refused; instead one warning
// box names the folder.
TEST_F(AppTest, InstanceLockThatCannotBeCreatedIsOneClearMessage) {
  trellis::test::WriteFile(temp_ + "/home-file", "not a folder");
  setenv("HOME", (temp_ + "/home-file").c_str(), 1);
  wxSingleInstanceChecker* checker = nullptr;
  EXPECT_FALSE(RefuseSecondInstance(checker));
  delete checker;
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].message, "The instance lock cannot be created in the home folder:\n" + temp_ +
                                    "/home-file\nA second running instance will not be detected.");
  EXPECT_EQ(g_boxes[0].caption, "Trellis");
  EXPECT_EQ(g_boxes[0].style, wxOK | wxICON_WARNING);
}

// Unset, "0", "65536", "12x" and "" all fall back to the defaults 50205 and 50005. 65535 and 1 are
// accepted, so the valid range is 1 to 65535 and the whole text must be a number.
TEST_F(AppTest, LoginPortsFromTheEnvironment) {
  struct Case {
    const char* harbour;  // null: unset
    const char* vq;
    int expectHarbour, expectVq;
  } cases[] = {{nullptr, nullptr, 50205, 50005}, {"40001", "40002", 40001, 40002},
               {"0", "65536", 50205, 50005},    {"12x", "", 50205, 50005},
               {"65535", "1", 65535, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.harbour ? c.harbour : "unset");
    if (c.harbour) setenv("TRELLIS_PORT_HARBOUR", c.harbour, 1); else unsetenv("TRELLIS_PORT_HARBOUR");
    if (c.vq) setenv("TRELLIS_PORT_VQ", c.vq, 1); else unsetenv("TRELLIS_PORT_VQ");
    const MainFrameSetup setup = MainFrameSetupFromEnvironment();
    EXPECT_EQ(setup.portHarbour, c.expectHarbour);
    EXPECT_EQ(setup.portVq, c.expectVq);
    EXPECT_TRUE(setup.programFolder.empty());
  }
  // Unset again so that later tests, and programs they spawn, get the default ports.
  unsetenv("TRELLIS_PORT_HARBOUR");
  unsetenv("TRELLIS_PORT_VQ");
}

TEST_F(AppTest, ServerThatDiesAfterLoginStillOffersWhatStartUpRead) {
  trellis::test::EmulatorProcess emulator;
  StartEmulator(emulator);
  // No Identity file is written, so identity 0 sends the login to portHarbour, which is the
  // emulator's port.
  MainFrame* frame = new MainFrame(FrameSetup(emulator.Port(), ClosedPort()));
  ASSERT_FALSE(frame->IsClosing());
  emulator.Kill();
  Pick(frame, 12001, wxS("Harbour Jet 1600 RGB"));
  auto* inks = dynamic_cast<wxItemContainer*>(frame->FindWindow(12003));
  ASSERT_NE(inks, nullptr);
  // Start-up fetched every printer's description, and a server's ticket does not change while it
  // runs: the placeholder and the printer's two inks, with no server to ask.
  EXPECT_EQ(inks->GetCount(), 3u);
  frame->Close(true);
  Idle();
  EXPECT_FALSE(IsTopLevel(frame));
}

TEST_F(AppTest, FontFaceMissingLeavesTheFrameFont) {
  wxFrame* plain = new wxFrame(nullptr, wxID_ANY, wxS("plain"));
  const wxFont standard = plain->GetFont();
  plain->Destroy();
  // Faces installed here are skipped in the loop, because with them the frame could legitimately
  // change its font.
  const wxArrayString faces = wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM, false);
  struct Case {
    int language;
    const char* face;
  } cases[] = {{wxLANGUAGE_ENGLISH_US, "Tahoma"}, {wxLANGUAGE_GERMAN, "Tahoma"},
               {wxLANGUAGE_JAPANESE, "MS UI Gothic"}, {wxLANGUAGE_KOREAN, "MS UI Gothic"},
               {wxLANGUAGE_CHINESE_SIMPLIFIED, "MS UI Gothic"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    if (faces.Index(wxString::FromUTF8(c.face), true) != wxNOT_FOUND) continue;  // installed here
    // Makes the frame pick its face as for this language; the override is reset after the loop so
    // later frames use the real language.
    SetSystemLanguageOverride(c.language);
    MainFrame* frame = new MainFrame(FrameSetup(ClosedPort(), ClosedPort()));
    EXPECT_EQ(frame->GetFont().GetPointSize(), standard.GetPointSize());
    EXPECT_EQ(Utf8(frame->GetFont().GetFaceName()), Utf8(standard.GetFaceName()));
    Idle();
  }
  SetSystemLanguageOverride(kNoSystemLanguageOverride);
}

TEST_F(AppTest, WidthBetween400And700HeightFixed) {
  trellis::test::EmulatorProcess emulator;
  StartEmulator(emulator);
  MainFrame* frame = new MainFrame(FrameSetup(emulator.Port(), ClosedPort()));
  ASSERT_FALSE(frame->IsClosing());
  frame->Show(true);
  Idle();
  const wxSize start = frame->GetSize();
  // The frame opens 500 wide; width is clamped to between 400 and 700, while min and max height
  // are equal, so the height cannot change.
  EXPECT_EQ(start.x, 500);
  EXPECT_EQ(frame->GetMinSize().x, 400);
  EXPECT_EQ(frame->GetMaxSize().x, 700);
  EXPECT_EQ(frame->GetMinSize().y, frame->GetMaxSize().y);
  // The fixed height holds the whole layout.
  EXPECT_GE(frame->GetClientSize().y, frame->GetSizer()->GetMinSize().y);

  struct Case {
    int w, h, expectW;
  } cases[] = {{1000, start.y, 700}, {300, start.y, 400}, {650, start.y, 650}, {500, start.y + 200, 500},
               {500, 50, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    frame->SetSize(c.w, c.h);
    Idle();
    EXPECT_EQ(frame->GetSize().x, c.expectW);
    EXPECT_EQ(frame->GetSize().y, start.y);
  }

  // A profile chosen in a wide window keeps its file name in sight when the window narrows.
  frame->SetSize(700, start.y);
  Idle();
  frame->OnFileDropped(wxS("/usr/share/color/icc/sRGB.icc"));
  Idle();
  auto* field = dynamic_cast<wxTextCtrl*>(frame->FindWindow(12015));
  ASSERT_NE(field, nullptr);
  // At 700 wide the path is shown with a "/.../" prefix in front of its full text.
  EXPECT_EQ(Utf8(field->GetValue()), "/.../usr/share/color/icc/sRGB.icc");
  frame->SetSize(400, start.y);
  Idle();
  const wxString shown = field->GetValue();
  EXPECT_TRUE(shown.EndsWith(wxS("/sRGB.icc"))) << Utf8(shown);
  wxClientDC dc(field);
  dc.SetFont(field->GetFont());
  // The shown text plus the control's own overhead, measured as the size needed for zero-width
  // text, must fit within the field's width.
  EXPECT_LE(dc.GetTextExtent(shown).GetWidth() + field->GetSizeFromTextSize(0, -1).GetWidth(),
            field->GetSize().GetWidth())
      << Utf8(shown);
  frame->Close(true);
  Idle();
}

TEST_F(AppTest, ClientKeepsTheLayoutHeightUnderAWindowManager) {
  // Decorations arrive only once the frame is mapped by a window manager.
  std::vector<std::string> args = {"openbox"};
  std::vector<char*> argv = {&args[0][0], nullptr};
  pid_t wm = -1;
  if (posix_spawnp(&wm, "openbox", nullptr, nullptr, argv.data(), environ) != 0) {
    GTEST_SKIP() << "openbox is not installed";
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  trellis::test::EmulatorProcess emulator;
  StartEmulator(emulator);
  MainFrame* frame = new MainFrame(FrameSetup(emulator.Port(), ClosedPort()));
  ASSERT_FALSE(frame->IsClosing());
  frame->Show(true);
  const int need = frame->GetSizer()->GetMinSize().y;
  bool decorated = false;
  // Polls for up to three seconds (60 tries of 50 ms) until the window manager has added
  // decorations and the layout has settled at the sizer's minimum height and 500 wide.
  for (int i = 0; i < 60; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Idle();
    decorated = frame->GetSize().y > frame->GetClientSize().y;
    if (decorated && frame->GetClientSize().y == need && frame->GetSize().x == 500) break;
  }
  EXPECT_TRUE(decorated);
  EXPECT_EQ(frame->GetClientSize().y, need);
  EXPECT_EQ(frame->GetSize().x, 500);
  EXPECT_EQ(frame->GetMinSize().y, frame->GetMaxSize().y);
  EXPECT_EQ(frame->GetMinSize().x, 400);
  EXPECT_EQ(frame->GetMaxSize().x, 700);
  frame->Close(true);
  Idle();
  kill(wm, SIGTERM);
  waitpid(wm, nullptr, 0);
}

TEST_F(AppTest, BoldLabelsStayBold) {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxS("fonts"));
  wxPanel* panel = new wxPanel(frame);
  wxStaticText* plain = new wxStaticText(panel, wxID_ANY, wxS("plain"));
  wxStaticText* bold = new wxStaticText(panel, wxID_ANY, wxS("bold"));
  wxFont heavy = bold->GetFont();
  heavy.SetWeight(wxFONTWEIGHT_BOLD);
  bold->SetFont(heavy);

  wxFont font(wxFontInfo(13).Family(wxFONTFAMILY_TELETYPE));
  // Sets size 13 and the teletype face on the frame and all its children; the bold label must keep
  // its weight while the plain one stays normal.
  ApplyFontRecursively(frame, font);
  for (wxWindow* w : {static_cast<wxWindow*>(frame), static_cast<wxWindow*>(panel),
                      static_cast<wxWindow*>(plain), static_cast<wxWindow*>(bold)}) {
    EXPECT_EQ(w->GetFont().GetPointSize(), 13);
    EXPECT_EQ(Utf8(w->GetFont().GetFaceName()), Utf8(font.GetFaceName()));
  }
  EXPECT_EQ(bold->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
  EXPECT_EQ(plain->GetFont().GetWeight(), wxFONTWEIGHT_NORMAL);
  frame->Destroy();
}

TEST_F(AppTest, FontEnumeratorCollectsEveryFace) {
  clFontEnumerator enumerator;
  enumerator.EnumerateFacenames(wxFONTENCODING_SYSTEM, false);
  wxArrayString expected = wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM, false);
  // Compares only the counts with wx's own enumeration; the list must not be empty either.
  EXPECT_EQ(enumerator.GetFacenames().GetCount(), expected.GetCount());
  EXPECT_FALSE(enumerator.GetFacenames().IsEmpty());
}

}  // namespace

// Everything installed in beforeTests stays in force for all tests. Modal dialogs are counted and
// answered by g_answerDialog, or cancelled when none is set. Discovery finds no servers but
// reports success. Message boxes are recorded and answered wxOK. File dialogs return false, as if
// the user cancelled them.
int main(int argc, char** argv) {
  trellis::test::GuiTestOptions options;
  options.beforeTests = [] {
    ui::SetModalDialogHandler([](wxDialog& dialog) {
      ++g_dialogs;
      return g_answerDialog ? g_answerDialog(dialog) : static_cast<int>(wxID_CANCEL);
    });
    // No test broadcasts: the dialog's discovery finds nobody.
    clUnidriverLoginDialog::SetDiscoveryFunction(
        [](uint16_t, uint32_t, std::vector<discovery::DiscoveredServer>& result) {
          ++g_discoveries;
          result.clear();
          return true;
        });
    ui::SetMessageBoxHandler([](const wxString& message, const wxString& caption, long style) {
      g_boxes.push_back({Utf8(message), Utf8(caption), style});
      return wxOK;
    });
    ui::SetFileDialogHandler([](const ui::FileRequest&, wxString&) { return false; });
  };
  return trellis::test::RunGuiTests(argc, argv, options);
}

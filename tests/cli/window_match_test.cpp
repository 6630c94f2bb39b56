// The command beside the window on the same sample description: the printers it lists, every
// printing condition of its tree, and the files an Install leaves, byte for byte.

#include "CliRunner.h"
#include "ConnectorTestSupport.h"
#include "DialogSeam.h"
#include "PropertiesConnector.h"
#include "TempFolder.h"
#include "clPropertyConnector.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using C = clPropertyConnector;
using trellis::test::ReadFile;
using trellis::test::TempFolder;
// The profile installed and compared in this file; its bytes also seed the truncated file in the
// check test.
const std::string kRgbProfile = "/usr/share/color/icc/sRGB.icc";
// The six lists in tree order: index i is both a node's depth in the command's tree and the
// position of its pick in each install case.
const int kListIds[6] = {C::kIdPrinter, C::kIdInk, C::kIdMediaType, C::kIdResolution, C::kIdPrintMode,
                         C::kIdPrintDirection};

// One node of the command's text tree.
struct Node {
  std::string name;
  // Set when the line ends in " [default]", which is then cut from the name.
  bool isDefault = false;
  std::vector<Node> children;
};

// "  ink: CMYK [default]" lines, two blanks a level.
std::vector<Node> ParseTree(const std::string& text) {
  std::vector<Node> roots;
  // Stack of the child vectors open at each depth; a node of depth d is appended to open[d].
  std::vector<std::vector<Node>*> open{&roots};
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Two blanks per level: "    resolution: 720 x 1440 dpi" has indent 4 and depth 2. A blank
    // line gives npos here, a huge depth that the check below rejects.
    const size_t indent = line.find_first_not_of(' ');
    const size_t depth = indent / 2;
    const size_t colon = line.find(": ", indent);
    // A line may go at most one level deeper than the last one: after a root line open has size 2,
    // so depths 0 and 1 pass and 2 is rejected.
    if (colon == std::string::npos || depth + 1 > open.size()) {
      ADD_FAILURE() << "not a tree line: " << line;
      continue;
    }
    // Drops the deeper levels first, so every pointer still on the stack names a live vector; a
    // push into open[depth] may move its elements, but the only pointer into them, the previous
    // sibling's children, is already gone.
    open.resize(depth + 1);
    Node node;
    // The label before ": " is discarded; only the value is compared with the window.
    node.name = line.substr(colon + 2);
    const std::string mark = " [default]";
    // The length test keeps a name that is exactly " [default]" from being cut to nothing.
    if (node.name.size() > mark.size() && node.name.compare(node.name.size() - mark.size(), mark.size(), mark) == 0) {
      node.isDefault = true;
      node.name.resize(node.name.size() - mark.size());
    }
    open[depth]->push_back(node);
    open.push_back(&open[depth]->back().children);
  }
  return roots;
}

// Items whose second value is -9999 are left out, so only the remaining items are compared with
// the command's output.
std::vector<std::string> RealTexts(wxWindow* panel, int id) {
  std::vector<std::string> texts;
  for (const auto& item : ReadList(panel, id).items) {
    if (item.second != -9999) texts.push_back(item.first);
  }
  return texts;
}

std::vector<std::string> Names(const std::vector<Node>& nodes) {
  std::vector<std::string> names;
  for (const Node& n : nodes) names.push_back(n.name);
  return names;
}

// Every file below a folder with its bytes, by path relative to it.
void CollectFiles(const std::string& root, const std::string& relative, std::map<std::string, std::string>& out) {
  // A folder that cannot be opened contributes nothing and raises no failure.
  DIR* dir = opendir((root + relative).c_str());
  if (!dir) return;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // Keys start with "/" and are relative to the root, so the files of two different server roots
    // compare key by key.
    const std::string path = relative + "/" + name;
    struct stat st {};
    // lstat does not follow a symbolic link, so a link to a folder is read as a file instead of
    // being descended into.
    if (lstat((root + path).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      CollectFiles(root, path, out);
    } else {
      out[path] = ReadFile(root + path);
    }
  }
  closedir(dir);
}

class WindowMatch : public ::testing::Test {
 protected:
  // One emulator serves the whole suite; it is released from its unique_ptr here and deleted in
  // TearDownTestSuite.
  static void SetUpTestSuite() {
    emulator = EmulatorSession::FromFile(Source("data/sample-server.xml")).release();
  }
  static void TearDownTestSuite() {
    delete emulator;
    emulator = nullptr;
  }
  void SetUp() override {
    // Also catches a null session, since FromFile's result is not checked in SetUpTestSuite.
    ASSERT_TRUE(emulator && emulator->LoggedIn());
    PrepareDataFolder(data.Path());
    env.dataFolder = data.Path();
    server = "127.0.0.1:" + std::to_string(emulator->Process().Port());
    // Each test starts with a window on the shared emulator as a local server.
    NewFrame(*emulator, true);
  }
  void TearDown() override {
    // Destroy followed by a short event pump gives the event loop a chance to finish tearing down
    // the frame before the next test.
    if (frame) frame->Destroy();
    PumpEvents(10);
  }
  // Any earlier frame is destroyed first, so frame always points at the one window whose picks are
  // being checked.
  void NewFrame(EmulatorSession& session, bool local) {
    if (frame) frame->Destroy();
    frame = new ConnectorFrame;
    frame->connector->SetTicketSource(session.Manager());
    frame->connector->SetLocalServer(local);
    ASSERT_EQ(frame->connector->SetObject(1), 0);
  }
  wxWindow* Panel() { return frame->panel; }

  // Picks each node in the window and holds the list it fills below against the node's children.
  void Walk(const std::vector<Node>& nodes, int level, std::string trace) {
    for (const Node& node : nodes) {
      SCOPED_TRACE(trace + " / " + node.name);
      PickText(Panel(), kListIds[level], wxString::FromUTF8(node.name));
      if (level + 1 >= 6) continue;
      const int below = kListIds[level + 1];
      EXPECT_EQ(RealTexts(Panel(), below), Names(node.children)) << "list " << below;
      for (const Node& child : node.children) {
        // The window's fill selects the default; the print direction is selected anew on every fill.
        if (child.isDefault) {
          // Only a child marked as default is held to the selection; for other children the
          // selected item is not checked.
          EXPECT_EQ(ReadList(Panel(), below).SelectedText(), child.name) << "list " << below;
        }
      }
      ++checked;
      Walk(node.children, level + 1, trace + " / " + node.name);
    }
  }

  static EmulatorSession* emulator;
  TempFolder data{"cli-window-data"};
  CliEnvironment env;
  std::string server;
  ConnectorFrame* frame = nullptr;
  // The number of nodes at levels 0 to 4 whose list below was compared.
  int checked = 0;
};

EmulatorSession* WindowMatch::emulator = nullptr;

TEST_F(WindowMatch, PrintersAreTheWindowsList) {
  const CliRun run = RunCli({"printers", "--server", server}, env);
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> names;
  std::istringstream in(run.out);
  std::string line;
  while (std::getline(in, line)) names.push_back(line.substr(0, line.find('\t')));
  EXPECT_EQ(names, RealTexts(Panel(), C::kIdPrinter));
  EXPECT_EQ(names.size(), 4u);
}

TEST_F(WindowMatch, EveryConditionIsTheWindows) {
  const CliRun run = RunCli({"conditions", "--server", server}, env);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<Node> tree = ParseTree(run.out);
  EXPECT_EQ(Names(tree), RealTexts(Panel(), C::kIdPrinter));
  for (const Node& printer : tree) {
    // A fresh window per printer, so that no earlier pick is kept below it.
    NewFrame(*emulator, true);
    Walk({printer}, 0, "");
  }
  // Every node above the print directions was held against the window.
  EXPECT_GT(checked, 100);

  // One printer alone is the same subtree.
  const CliRun one = RunCli({"conditions", "--server", server, "--printer", "Photo Lab 24"}, env);
  ASSERT_EQ(one.status, 0) << one.err;
  const std::vector<Node> photo = ParseTree(one.out);
  ASSERT_EQ(photo.size(), 1u);
  EXPECT_EQ(photo[0].name, "Photo Lab 24");
  size_t total = 0;
  // total stays 0 if the full tree has no "Photo Lab 24" node.
  for (const Node& printer : tree) {
    if (printer.name == "Photo Lab 24") total = printer.children.size();
  }
  EXPECT_EQ(photo[0].children.size(), total);
}

// The window on one server and the command on another, each with its own folder: the same files,
// byte for byte. Both name their files by the second they install in; an attempt that straddles a
// second is made again.
TEST_F(WindowMatch, InstallLeavesTheWindowsFiles) {
  struct Case {
    bool local;
    // An empty pick leaves the window's own choice in place and omits that option from the
    // command.
    std::vector<std::string> picks;  // printer, ink, media type, resolution, print mode, print direction
    const char* mediaName;
  };
  const std::vector<Case> cases{
      {true, {"Harbour Jet 1600 RGB", "CMYK", "Canvas Satin (custom)", "720 x 1440 dpi", "Max Quality 16 pass",
        "Unidirectional"},
       "Satin/Custom"},
      {false, {"Harbour Jet 2400 RGB", "", "Fine Art Rag 310g", "1200 x 1200 dpi", "", ""}, "Rag"},
      {true, {"Photo Lab 24", "Photo 8 colour", "", "", "Gallery", ""}, "Lustre Gallery"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picks[0] + (c.local ? " local" : " remote"));
    bool same = false;
    // Up to five attempts, each on two new servers, because the file names depend on the second in
    // which the install ran.
    for (int attempt = 0; attempt < 5 && !same; ++attempt) {
      auto windowServer = EmulatorSession::FromFile(Source("data/sample-server.xml"));
      auto cliServer = EmulatorSession::FromFile(Source("data/sample-server.xml"));
      ASSERT_TRUE(windowServer->LoggedIn() && cliServer->LoggedIn());
      NewFrame(*windowServer, c.local);
      for (size_t i = 0; i < 6; ++i) {
        if (!c.picks[i].empty()) PickText(Panel(), kListIds[i], wxString::FromUTF8(c.picks[i]));
        // The media name is typed right after the media type is picked, before the resolution and
        // the later lists.
        if (i == 2) Type(Panel(), C::kIdMediaName, wxString::FromUTF8(c.mediaName));
      }
      frame->connector->SetIccProfile(wxString::FromUTF8(kRgbProfile));
      Click(Panel(), C::kIdInstall);
      ASSERT_EQ(Utf8(frame->FindWindow(C::kIdStatus)->GetLabel()), "Profile successfully connected");

      std::vector<std::string> args{"install", "--server",
                                    "127.0.0.1:" + std::to_string(cliServer->Process().Port())};
      // Cases for a local server run the command without --remote.
      if (!c.local) args.push_back("--remote");
      const char* options[6] = {"--printer", "--ink", "--media-type", "--resolution", "--print-mode",
                                "--print-direction"};
      for (size_t i = 0; i < 6; ++i) {
        if (!c.picks[i].empty()) {
          args.push_back(options[i]);
          args.push_back(c.picks[i]);
        }
      }
      args.insert(args.end(), {"--media-name", c.mediaName, kRgbProfile});
      const CliRun run = RunCli(args, env);
      ASSERT_EQ(run.status, 0) << run.err;

      std::map<std::string, std::string> windowFiles;
      std::map<std::string, std::string> cliFiles;
      CollectFiles(windowServer->Root(), "", windowFiles);
      CollectFiles(cliServer->Root(), "", cliFiles);
      // Each server root must hold exactly two files after its one install.
      ASSERT_EQ(windowFiles.size(), 2u);
      ASSERT_EQ(cliFiles.size(), 2u);
      same = windowFiles == cliFiles;
      // Map order puts the lexically first path first; if those paths still differ once their last
      // 17 characters are dropped, retrying cannot help, so the case fails at once.
      if (!same && windowFiles.begin()->first.substr(0, windowFiles.begin()->first.size() - 17) !=
                       cliFiles.begin()->first.substr(0, cliFiles.begin()->first.size() - 17)) {
        ADD_FAILURE() << "different names: " << windowFiles.begin()->first << " and " << cliFiles.begin()->first;
        break;
      }
    }
    EXPECT_TRUE(same);
  }
}

// check gives, for every file, the verdict the window's profile field gives it (its box's caption,
// or no box at all).
TEST_F(WindowMatch, CheckIsTheProfileFieldsVerdict) {
  TempFolder files("cli-check");
  trellis::test::WriteFile(files.File("text.icc"), "plain text, not a profile\n");
  const std::string profile = ReadFile(kRgbProfile);
  // A truncated copy of the sRGB profile, so that check meets a partial profile as well as plain
  // text.
  trellis::test::WriteFile(files.File("short.icc"), profile.substr(0, 132));
  std::vector<std::string> args{"check", files.Path(), "/usr/share/color/icc"};
  const CliRun run = RunCli(args, env);
  // Status 5 goes with a rejected profile, as with the Gray profile in the failures test.
  EXPECT_EQ(run.status, 5);
  std::istringstream in(run.out);
  std::string line;
  int compared = 0;
  while (std::getline(in, line)) {
    const std::string file = line.substr(0, line.find('\t'));
    const size_t verdictStart = file.size() + 1;
    // If the line has no second tab, npos minus the start still reaches the end, so the verdict is
    // the rest of the line.
    const std::string verdict = line.substr(verdictStart, line.find('\t', verdictStart) - verdictStart);
    // A file that opens no box must be reported as "accepted".
    std::string caption = "accepted";
    ui::SetMessageBoxHandler([&](const wxString&, const wxString& boxCaption, long) {
      caption = Utf8(boxCaption);
      return wxOK;
    });
    frame->connector->SetIccProfile(wxString::FromUTF8(file));
    InstallFailingDialogHandlers();
    EXPECT_EQ(verdict, caption) << file;
    ++compared;
  }
  // At least 20 lines must be compared, so output that lists only a few files cannot pass.
  EXPECT_GE(compared, 20);
}

}  // namespace

// The login dialog on real windows under Xvfb, with real connections files; discovery is played by
// the test (no broadcast leaves this process) and the modal run is answered through the dialog seam.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/valtext.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Accessibility.h"
#include "ConnectionsFile.h"
#include "DialogSeam.h"
#include "Discovery.h"
#include "GuiTestMain.h"
#include "KeyboardWalk.h"
#include "LayoutDirection.h"
#include "TempFolder.h"
#include "TicketDocument.h"
#include "clChoice.h"
#include "clChoicePopup.h"
#include "clUnidriverLoginDialog.h"

// Passed to posix_spawnp, so the window manager inherits the test's environment.
extern char** environ;

using trellis::test::TempFolder;

namespace {

// Utf8 and Wx convert in both directions through UTF-8, so non-ASCII names compare byte for byte.
std::string Utf8(const wxString& s) { return std::string(s.utf8_str()); }
wxString Wx(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

struct Server {
  std::string ip, host, type;
};

// Records the arguments of one discovery call, so tests can check which port was queried and with
// what timeout.
struct DiscoveryCall {
  uint16_t port;
  uint32_t timeoutMs;
};

class LoginDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = temp_.File("KOV/Preferences/");
    // Replaces network discovery. It answers with corvo_ for the request port of the first server
    // type and with vq_ for any other port, always reports success, and records every call.
    clUnidriverLoginDialog::SetDiscoveryFunction(
        [this](uint16_t port, uint32_t timeoutMs, std::vector<discovery::DiscoveredServer>& result) {
          calls_.push_back({port, timeoutMs});
          // Cleared first, so the result holds only this test's servers.
          result.clear();
          for (const Server& s : port == discovery::kCorvoRequestPort ? corvo_ : vq_) {
            discovery::DiscoveredServer d;
            d.address = s.ip;
            d.hostName = s.host;
            d.typeLabel = s.type;
            result.push_back(d);
          }
          return true;
        });
  }
  void TearDown() override {
    // Both hooks are reset, because the discovery lambda captures this and would otherwise outlive
    // the fixture.
    clUnidriverLoginDialog::SetDiscoveryFunction(nullptr);
    ui::SetModalDialogHandler(nullptr);
  }

  // Builds a connections file. An empty type leaves out the Type element, and Previous lists Ip,
  // Host and Type for each server in order. Values are inserted unescaped, so test data must avoid
  // XML special characters.
  void WriteConnections(const std::string& type, const std::string& currentIp, const std::string& currentHost,
                        const std::vector<Server>& previous, const std::string& user = "someone",
                        const std::string& pass = "secret") {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ticket>\n<PrnData>";
    if (!type.empty()) xml += "<Type type=\"string\">" + type + "</Type>";
    xml += "<CrtConectionIP type=\"string\">" + currentIp + "</CrtConectionIP>";
    xml += "<CrtConectionHost type=\"string\">" + currentHost + "</CrtConectionHost></PrnData>\n";
    xml +=
        "<Login><user type=\"string\">" + user + "</user><pass type=\"string\">" + pass + "</pass></Login>\n";
    xml += "<Previous>";
    for (const Server& s : previous) {
      xml += "<Ip type=\"int\">" + s.ip + "</Ip><Host type=\"int\">" + s.host + "</Host><Type type=\"int\">" +
             s.type + "</Type>";
    }
    xml += "</Previous>\n</ticket>\n";
    trellis::test::WriteFile(folder_ + "Trellis Connections.xml", xml);
  }
  std::string Get(const char* key) {
    TicketDocument doc;
    doc.Load(Wx(folder_ + "Trellis Connections.xml"));
    wxString out;
    doc.GetString(Wx(key), out, wxS("<none>"));
    return Utf8(out);
  }

  // Runs a dialog whose modal part is `answer`; returns Run's result.
  int RunDialog(const std::function<int(clUnidriverLoginDialog&)>& answer) {
    // Created on the heap and closed with Destroy, as top-level windows are. Pump afterwards lets
    // the pending deletion happen.
    clUnidriverLoginDialog* dialog = new clUnidriverLoginDialog(Wx(folder_), nullptr);
    // The handler stands in for the modal loop: Run hands it the dialog it shows, and its return
    // value becomes Run's result.
    ui::SetModalDialogHandler([&](wxDialog& shown) {
      EXPECT_EQ(&shown, dialog);
      return answer(*dialog);
    });
    const int result = dialog->Run();
    // Read before Destroy, because the dialog is deleted afterwards.
    recorded_ = dialog->WasRecorded();
    ui::SetModalDialogHandler(nullptr);
    dialog->Destroy();
    Pump();
    return result;
  }

  static void Pump() {
    // Several rounds, so that events posted while handling other events are processed too.
    for (int i = 0; i < 3; ++i) {
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
    }
  }
  // Ids as used throughout: 6000 the connection list, 6001 the address, 6002 the server type, 6003
  // user, 6005 password, with 6004 and 6006 their labels.
  static clChoice* Connections(wxDialog& d) { return dynamic_cast<clChoice*>(d.FindWindow(6000)); }
  static wxTextCtrl* Text(wxDialog& d, int id) { return dynamic_cast<wxTextCtrl*>(d.FindWindow(id)); }
  static wxChoice* Types(wxDialog& d) { return dynamic_cast<wxChoice*>(d.FindWindow(6002)); }
  // The items as shown, a separator as "---", the selected one in brackets.
  static std::vector<std::string> Items(wxDialog& d) {
    std::vector<std::string> items;
    clChoice* choice = Connections(d);
    for (unsigned i = 0; i < choice->GetCount(); ++i) {
      std::string text = choice->IsSeparator(i) ? "---" : Utf8(choice->GetString(i));
      // GetSelection returns -1 when nothing is selected, so then no item gets brackets.
      if (static_cast<int>(i) == choice->GetSelection()) text = "[" + text + "]";
      items.push_back(text);
    }
    return items;
  }
  // The user's pick in the list, as the choice reports it once its delay has passed.
  static void Pick(wxDialog& d, int item) {
    // SetSelection sends no event, so the test sends the wxEVT_CHOICE that the choice itself would
    // send after its delay.
    Connections(d)->SetSelection(item);
    wxCommandEvent event(wxEVT_CHOICE, 6000);
    event.SetEventObject(Connections(d));
    d.GetEventHandler()->ProcessEvent(event);
    Pump();
  }
  static void PickType(wxDialog& d, const char* type) {
    // Matched case-sensitively, and the test fails if the type item is missing.
    EXPECT_NE(Types(d)->FindString(wxString::FromUTF8(type), true), wxNOT_FOUND);
    Types(d)->SetSelection(Types(d)->FindString(wxString::FromUTF8(type), true));
    wxCommandEvent event(wxEVT_CHOICE, 6002);
    event.SetEventObject(Types(d));
    d.GetEventHandler()->ProcessEvent(event);
    Pump();
  }
  static int ItemOf(wxDialog& d, const char* text) {
    clChoice* choice = Connections(d);
    for (unsigned i = 0; i < choice->GetCount(); ++i) {
      if (!choice->IsSeparator(i) && Utf8(choice->GetString(i)) == text) return static_cast<int>(i);
    }
    ADD_FAILURE() << "no item " << text;
    return 0;
  }

  TempFolder temp_{"login"};
  std::string folder_;
  std::vector<Server> corvo_, vq_;
  std::vector<DiscoveryCall> calls_;
  bool recorded_ = false;
};

// The third server has empty host and type, so every type lists it, and it is shown by its
// address.
const std::vector<Server> kStored = {
    {"10.0.0.5", "rip1", "Corvo Harbour"}, {"10.0.0.6", "vq1", "KOV VQ"}, {"10.0.0.7", "", ""}};

TEST_F(LoginDialogTest, ControlsIdsAndTexts) {
  clUnidriverLoginDialog dialog(Wx(folder_), nullptr);
  EXPECT_EQ(Utf8(dialog.GetTitle()), "Enter network IP address");
  // Without a connections file, the built-in localhost is the only item and is selected.
  EXPECT_EQ(Items(dialog), (std::vector<std::string>{"[localhost]"}));
  EXPECT_EQ(Utf8(Connections(dialog)->GetName()), "wxKovChoice");
  EXPECT_EQ(Utf8(Text(dialog, 6001)->GetValue()), "127.0.0.1");
  EXPECT_EQ(Types(dialog)->GetCount(), 2u);
  EXPECT_EQ(Utf8(Types(dialog)->GetString(0)), "Corvo Harbour");
  EXPECT_EQ(Utf8(Types(dialog)->GetString(1)), "KOV VQ");
  EXPECT_TRUE(Text(dialog, 6005)->HasFlag(wxTE_PASSWORD));
  EXPECT_EQ(Utf8(dialog.FindWindow(6004)->GetLabel()), "User:");
  EXPECT_EQ(Utf8(dialog.FindWindow(6006)->GetLabel()), "Password:");
  EXPECT_EQ(Utf8(dialog.FindWindow(wxID_OK)->GetLabel()), "Connect");
  EXPECT_EQ(Utf8(dialog.FindWindow(wxID_CANCEL)->GetLabel()), "Cancel");
  EXPECT_EQ(dialog.FindWindow(wxID_OK)->GetSize(), wxSize(106, 23));
  auto* connect = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_OK));
  ASSERT_NE(connect, nullptr);
  EXPECT_EQ(dialog.GetDefaultItem(), connect);
  // Merely constructed and never run, the dialog reports kind -1.
  EXPECT_EQ(dialog.GetServerKind(), -1);
  // Screen readers name the fields after their labels.
  EXPECT_EQ(Utf8(ui::AccessibleName(dialog.FindWindow(6003))), "User");
  EXPECT_EQ(Utf8(ui::AccessibleName(dialog.FindWindow(6005))), "Password");
  EXPECT_EQ(Utf8(ui::AccessibleName(dialog.FindWindow(6002))), "Type");
}

TEST_F(LoginDialogTest, FieldsAreNamedAfterTheirLabelsForScreenReaders) {
  clUnidriverLoginDialog dialog(Wx(folder_), nullptr);
  const struct { int field; const char* name; } cases[] = {
      {6002, "Type"}, {6000, "Connection"}, {6003, "User"}, {6005, "Password"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8(ui::AccessibleName(dialog.FindWindow(c.field))), c.name) << c.field;
    wxWindow* label = ui::AccessibleLabelOf(dialog.FindWindow(c.field));
    ASSERT_NE(label, nullptr) << c.field;
    EXPECT_EQ(Utf8(label->GetLabel()), std::string(c.name) + ":");
  }
  EXPECT_EQ(Utf8(ui::AccessibleName(dialog.FindWindow(wxID_OK))), "Connect");
}

TEST_F(LoginDialogTest, NoConnectionsFileOnlyLocalhostNoDiscoveryAndConnectCreatesTheFile) {
  // A folder that does not exist yet: recording on Connect creates the missing folders along with
  // the file.
  folder_ = temp_.File("not/yet/KOV/Preferences/");
  const int result = RunDialog([&](clUnidriverLoginDialog& d) {
    EXPECT_EQ(Items(d), (std::vector<std::string>{"[localhost]"}));
    // No type is selected without a file, yet the kind is 1 and the login fields are enabled.
    EXPECT_EQ(Types(d)->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(Utf8(Text(d, 6001)->GetValue()), "127.0.0.1");
    for (int id : {6003, 6005}) {
      EXPECT_TRUE(Text(d, id)->IsEnabled()) << id;
      EXPECT_TRUE(Text(d, id)->IsEmpty()) << id;
    }
    EXPECT_EQ(d.GetServerKind(), 1);
    return wxID_OK;
  });
  EXPECT_EQ(result, wxID_OK);
  // With no type known, discovery is never started.
  EXPECT_TRUE(calls_.empty());
  EXPECT_TRUE(recorded_);
  ASSERT_TRUE(wxFileName::FileExists(Wx(folder_ + "Trellis Connections.xml")));
  EXPECT_EQ(Get("PrnData/CrtConectionIP"), "127.0.0.1");
  EXPECT_EQ(Get("PrnData/CrtConectionHost"), "localhost");
}

TEST_F(LoginDialogTest, CancelRecordsNothing) {
  WriteConnections("Corvo Harbour", "10.0.0.5", "rip1", kStored);
  const std::string before = trellis::test::ReadFile(folder_ + "Trellis Connections.xml");
  // Cancel leaves the file byte for byte as it was.
  EXPECT_EQ(RunDialog([](clUnidriverLoginDialog&) { return wxID_CANCEL; }), wxID_CANCEL);
  EXPECT_EQ(trellis::test::ReadFile(folder_ + "Trellis Connections.xml"), before);
}

TEST_F(LoginDialogTest, StoredThenSeparatorThenDiscoveredOfTheSelectedType) {
  corvo_ = {{"10.0.0.9", "corvo9", "Corvo Harbour"}, {"10.0.0.10", "10.0.0.10", "Corvo Harbour"}};
  vq_ = {{"10.0.0.20", "vq20", "KOV VQ"}};
  struct Case {
    const char* type;
    std::vector<std::string> items;
    uint16_t port;
    bool loginFields;
    int kind;
  } cases[] = {
      {"Corvo Harbour", {"localhost", "[rip1]", "10.0.0.7", "---", "corvo9", "10.0.0.10"}, 20022, false, 0},
      {"KOV VQ", {"localhost", "vq1", "10.0.0.7", "---", "vq20"}, 20020, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    calls_.clear();
    WriteConnections(c.type, "10.0.0.5", "rip1", kStored);
    RunDialog([&](clUnidriverLoginDialog& d) {
      Pump();
      std::vector<std::string> items = c.items;
      // Under the second type the current server rip1 is not listed, so localhost is selected and
      // the address falls back to 127.0.0.1.
      if (std::string(c.type) == "KOV VQ") items[0] = "[localhost]";  // rip1 is not listed for VQ
      EXPECT_EQ(Items(d), items);
      EXPECT_EQ(Utf8(Types(d)->GetStringSelection()), c.type);
      EXPECT_EQ(Utf8(Text(d, 6001)->GetValue()), std::string(c.kind == 0 ? "10.0.0.5" : "127.0.0.1"));
      for (int id : {6003, 6004, 6005, 6006}) EXPECT_EQ(d.FindWindow(id)->IsEnabled(), c.loginFields) << id;
      // With "Corvo Harbour" the stored user and password are not shown.
      EXPECT_EQ(Utf8(Text(d, 6003)->GetValue()), c.loginFields ? "someone" : "");
      // The stored password belongs to 10.0.0.5, which only "Corvo Harbour" shows; there it is hidden.
      EXPECT_EQ(Utf8(Text(d, 6005)->GetValue()), "");
      EXPECT_EQ(d.GetServerKind(), c.kind);
      return wxID_CANCEL;
    });
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].port, c.port);
    // Each run makes exactly one discovery call, on the port of the stored type, with a 2500 ms
    // timeout.
    EXPECT_EQ(calls_[0].timeoutMs, 2500u);
  }
}

// Discovered names are 8-bit: the locale's encoding (UTF-8 here) first, then ISO 8859-1.
TEST_F(LoginDialogTest, DiscoveredNamesInEitherEncoding) {
  // The second name is not valid UTF-8, so the ISO 8859-1 fallback applies, and the list shows it
  // re-encoded in UTF-8.
  corvo_ = {{"10.0.0.9", "caf\xC3\xA9", "Corvo Harbour"}, {"10.0.0.10", "gar\xE7on", "Corvo Harbour"}};
  // No stored servers and localhost as the current one, so the list is localhost, the separator
  // and the two discovered names.
  WriteConnections("Corvo Harbour", "127.0.0.1", "localhost", {});
  const std::string before = setlocale(LC_ALL, nullptr);
  ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr);
  RunDialog([&](clUnidriverLoginDialog& d) {
    EXPECT_EQ(Items(d), (std::vector<std::string>{"[localhost]", "---", "caf\xC3\xA9", "gar\xC3\xA7on"}));
    return wxID_CANCEL;
  });
  setlocale(LC_ALL, before.c_str());
}

TEST_F(LoginDialogTest, SwitchingTheTypeDiscoversAnewAndKeepsUntypedEntries) {
  corvo_ = {{"10.0.0.9", "corvo9", "Corvo Harbour"}};
  vq_ = {{"10.0.0.20", "vq20", "KOV VQ"}, {"10.0.0.21", "vq21", "KOV VQ"}};
  WriteConnections("Corvo Harbour", "10.0.0.7", "10.0.0.7", kStored);
  RunDialog([&](clUnidriverLoginDialog& d) {
    Pump();
    EXPECT_EQ(Items(d), (std::vector<std::string>{"localhost", "rip1", "[10.0.0.7]", "---", "corvo9"}));
    PickType(d, "KOV VQ");
    EXPECT_EQ(Items(d), (std::vector<std::string>{"localhost", "vq1", "[10.0.0.7]", "---", "vq20", "vq21"}));
    // The earlier type's discovered server corvo9 no longer counts once the type switches.
    EXPECT_EQ(d.GetConnections().size(), 6u);  // four stored, two discovered
    EXPECT_TRUE(Text(d, 6003)->IsEnabled());
    EXPECT_EQ(d.GetServerKind(), 1);
    PickType(d, "Corvo Harbour");
    EXPECT_EQ(Items(d), (std::vector<std::string>{"localhost", "rip1", "[10.0.0.7]", "---", "corvo9"}));
    EXPECT_FALSE(Text(d, 6003)->IsEnabled());
    EXPECT_EQ(Utf8(Text(d, 6001)->GetValue()), "10.0.0.7");
    return wxID_CANCEL;
  });
  // One call when the dialog opens and one for each switch, so switching back discovers anew
  // instead of reusing earlier replies.
  ASSERT_EQ(calls_.size(), 3u);
  EXPECT_EQ(calls_[1].port, 20020);
  EXPECT_EQ(calls_[2].port, 20022);
}

TEST_F(LoginDialogTest, TypingAddsOneCustomItemAndPickingAServerRemovesIt) {
  WriteConnections("Corvo Harbour", "10.0.0.5", "rip1", kStored);
  RunDialog([&](clUnidriverLoginDialog& d) {
    Pump();
    wxTextCtrl* address = Text(d, 6001);
    // SetValue sends a text event, so it stands in for typing. An address that matches no entry
    // adds one disabled, selected "Custom IP Address" item.
    address->SetValue(wxS("10.0.0.1"));
    EXPECT_EQ(Items(d), (std::vector<std::string>{"localhost", "rip1", "10.0.0.7", "[Custom IP Address]"}));
    EXPECT_TRUE(Connections(d)->IsItemDisabled(3));
    address->SetValue(wxS("10.0.0.12"));
    // A second typed address reuses the same custom item instead of adding another.
    EXPECT_EQ(Items(d).size(), 4u);
    // Picking a real server removes the custom item and puts that server's address into the field.
    Pick(d, 1);
    EXPECT_EQ(Items(d), (std::vector<std::string>{"localhost", "[rip1]", "10.0.0.7"}));
    EXPECT_EQ(Utf8(address->GetValue()), "10.0.0.5");

    // Emptying the address disables "Connect"; any address enables it again.
    address->SetValue(wxString());
    EXPECT_FALSE(d.FindWindow(wxID_OK)->IsEnabled());
    address->SetValue(wxS("1"));
    EXPECT_TRUE(d.FindWindow(wxID_OK)->IsEnabled());
    address->SetValue(wxS("10.0.0.33"));
    return wxID_OK;
  });
  // A typed address is recorded with itself as host name and joins the list.
  EXPECT_EQ(Get("PrnData/CrtConectionIP"), "10.0.0.33");
  EXPECT_EQ(Get("PrnData/CrtConectionHost"), "10.0.0.33");
}

TEST_F(LoginDialogTest, RecordedUserAndPasswordFollowTheServerType) {
  struct Case {
    const char* type;
    const char* user;
    const char* pass;
  } cases[] = {{"Corvo Harbour", "admin", "qorbe"}, {"KOV VQ", "bob", "pw"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    WriteConnections(c.type, "10.0.0.7", "10.0.0.7", kStored, "old", "oldpw");
    RunDialog([&](clUnidriverLoginDialog& d) {
      Pump();
      Text(d, 6003)->SetValue(wxS("bob"));
      Text(d, 6005)->SetValue(wxS("pw"));
      return wxID_OK;
    });
    EXPECT_TRUE(recorded_);
    EXPECT_EQ(Get("PrnData/Type"), c.type);
    EXPECT_EQ(Get("PrnData/CrtConectionIP"), "10.0.0.7");
    EXPECT_EQ(Get("Login/user"), c.user);
    EXPECT_EQ(Get("Login/pass"), c.pass);
  }
}

// "Connect" within the choice's notification delay after a pick.
TEST_F(LoginDialogTest, ConnectRightAfterAPickRecordsTheServerOnScreen) {
  WriteConnections("Corvo Harbour", "10.0.0.5", "rip1", kStored);
  RunDialog([&](clUnidriverLoginDialog& d) {
    Pump();
    EXPECT_EQ(Utf8(Text(d, 6001)->GetValue()), "10.0.0.5");
    Connections(d)->MoveSelection(+1);  // the down arrow: 10.0.0.7, notified 500 ms later
    return wxID_OK;
  });
  EXPECT_EQ(Get("PrnData/CrtConectionIP"), "10.0.0.7");
  EXPECT_EQ(Get("PrnData/CrtConectionHost"), "10.0.0.7");
}

TEST_F(LoginDialogTest, ItemsWithoutAnEntryNeverSelectLocalhost) {
  corvo_ = {{"10.0.0.9", "corvo9", "Corvo Harbour"}};
  WriteConnections("Corvo Harbour", "10.0.0.5", "rip1", kStored);
  RunDialog([&](clUnidriverLoginDialog& d) {
    Pump();
    clChoice* choice = Connections(d);
    // An item whose client data refers to no connection entry, so picking it finds nothing to
    // apply.
    const int ghost = choice->Append(wxS("ghost"), reinterpret_cast<void*>(static_cast<wxIntPtr>(99)), 0, 0);
    struct Case {
      const char* what;
      int item;
    } cases[] = {{"separator", 3}, {"stale index", ghost}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // Confirms that index 3 really is the separator before it is picked.
      EXPECT_TRUE(c.item != 3 || choice->IsSeparator(3));
      Pick(d, c.item);
      // Neither pick moves the selection to localhost, and the address keeps its previous value.
      EXPECT_EQ(Utf8(Text(d, 6001)->GetValue()), "10.0.0.5");
    }
    return wxID_CANCEL;
  });

  // Without a connections file the list is empty, and the built-in item has no entry behind it.
  folder_ = temp_.File("none/");
  // With the list empty, picking the built-in item 0 leaves the default address in place.
  RunDialog([&](clUnidriverLoginDialog& d) {
    Pick(d, 0);
    EXPECT_EQ(Utf8(Text(d, 6001)->GetValue()), "127.0.0.1");
    return wxID_CANCEL;
  });
}

TEST_F(LoginDialogTest, AServerCalledCustomIpAddressIsAServer) {
  WriteConnections("Corvo Harbour", "10.0.0.5", "rip1",
                   {{"10.0.0.5", "rip1", ""}, {"10.0.0.8", "Custom IP Address", ""}});
  RunDialog([&](clUnidriverLoginDialog& d) {
    Pump();
    // Typing still adds the custom item beside the server of that name.
    Text(d, 6001)->SetValue(wxS("10.1.1.1"));
    EXPECT_EQ(Items(d),
              (std::vector<std::string>{"localhost", "rip1", "Custom IP Address", "[Custom IP Address]"}));
    // Index 2 is the stored server; picking it removes the custom item despite the shared label,
    // so items are told apart by their entry, not their text.
    Pick(d, 2);
    EXPECT_EQ(Items(d), (std::vector<std::string>{"localhost", "rip1", "[Custom IP Address]"}));
    EXPECT_EQ(Utf8(Text(d, 6001)->GetValue()), "10.0.0.8");
    return wxID_OK;
  });
  EXPECT_EQ(Get("PrnData/CrtConectionIP"), "10.0.0.8");
  EXPECT_EQ(Get("PrnData/CrtConectionHost"), "Custom IP Address");
}

TEST_F(LoginDialogTest, AddressTakesDigitsAndDotsOnlyAlsoWhenPastedAndWithoutActivation) {
  WriteConnections("Corvo Harbour", "10.0.0.5", "rip1", kStored);
  RunDialog([&](clUnidriverLoginDialog& d) {
    Pump();
    wxTextCtrl* address = Text(d, 6001);
    // Never activated (no window manager), yet the typing filter is in place.
    auto* filter = dynamic_cast<wxTextValidator*>(address->GetValidator());
    EXPECT_NE(filter, nullptr);
    if (filter) {
      EXPECT_TRUE(filter->HasFlag(wxFILTER_INCLUDE_CHAR_LIST));
      EXPECT_FALSE(filter->IsValid(wxS("a")).empty());
      EXPECT_TRUE(filter->IsValid(wxS("10.0.0.1")).empty());
    }
    struct Case {
      const char* pasted;
      const char* kept;
    } cases[] = {
        {"10.0.0.1", "10.0.0.1"}, {" 192.168.1.20\n", "192.168.1.20"}, {"host-a", ""}, {"1a2b.3", "12.3"}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.pasted);
      address->SetValue(wxString::FromUTF8(c.pasted));
      EXPECT_EQ(Utf8(address->GetValue()), c.kept);
      EXPECT_EQ(d.FindWindow(wxID_OK)->IsEnabled(), *c.kept != '\0');
    }
    address->SetValue(wxS("10.0.0.1"));
    return wxID_OK;
  });
  EXPECT_EQ(Get("PrnData/CrtConectionIP"), "10.0.0.1");
}

// The stored password belongs to the stored current connection alone: any other address, picked from
// the list (a discovered reply may carry any name), typed, or preselected, gets an empty field unless
// the user types a password.
TEST_F(LoginDialogTest, StoredPasswordOnlyForTheStoredConnection) {
  const std::vector<Server> stored = {{"10.0.0.5", "rip1", "Corvo Harbour"}, {"10.0.0.6", "vq1", "KOV VQ"},
                                      {"10.0.0.7", "", ""}};
  vq_ = {{"10.0.0.66", "vq1", "KOV VQ"}, {"10.0.0.67", "rip1", "KOV VQ"}};
  struct Case {
    const char* name;
    const char* currentIp;
    const char* currentHost;
    std::function<void(clUnidriverLoginDialog&)> act;
    const char* address;   // shown on "Connect"
    const char* password;  // shown on "Connect", and what the login gets
  } cases[] = {
      {"the stored server", "10.0.0.6", "vq1", [](clUnidriverLoginDialog&) {}, "10.0.0.6", "secret"},
      {"a discovered server of the same name", "10.0.0.6", "vq1", [](clUnidriverLoginDialog& d) { Pick(d, 4); },
       "10.0.0.66", ""},
      {"another stored server", "10.0.0.6", "vq1", [](clUnidriverLoginDialog& d) { Pick(d, 2); }, "10.0.0.7", ""},
      {"another one, then the stored one again", "10.0.0.6", "vq1",
       [](clUnidriverLoginDialog& d) {
         Pick(d, 4);
         Pick(d, 1);
       },
       "10.0.0.6", "secret"},
      {"a typed address", "10.0.0.6", "vq1", [](clUnidriverLoginDialog& d) { Text(d, 6001)->SetValue(wxS("10.9.9.9")); },
       "10.9.9.9", ""},
      {"another server with a typed password", "10.0.0.6", "vq1",
       [](clUnidriverLoginDialog& d) {
         Pick(d, 4);
         // A typed password survives the move to another server and is the one shown and recorded.
         Text(d, 6005)->SetValue(wxS("typed"));
         Pick(d, 2);
       },
       "10.0.0.7", "typed"},
      // The stored server is of the other kind, so the reply that carries its name is selected.
      {"a discovered server preselected by the stored name", "10.0.0.5", "rip1", [](clUnidriverLoginDialog&) {},
       "10.0.0.67", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteConnections("KOV VQ", c.currentIp, c.currentHost, stored, "someone", "secret");
    RunDialog([&](clUnidriverLoginDialog& d) {
      Pump();
      c.act(d);
      EXPECT_EQ(Utf8(Text(d, 6001)->GetValue()), c.address);
      EXPECT_EQ(Utf8(Text(d, 6005)->GetValue()), c.password);
      return wxID_OK;
    });
    wxString user, password, host;
    int port = 0;
    // LoadLoginSettings returns 0 on success. The values it loads are what a login would use, so
    // they must match what the screen showed.
    ASSERT_EQ(ConnectionsFile(Wx(folder_)).LoadLoginSettings(user, password, host, port), 0);
    EXPECT_EQ(Utf8(host), c.address);
    EXPECT_EQ(Utf8(password), c.password);
  }
}

// The dialog shown for real (its first transfer to the window echoes the address field): without a
// file it can load it opens on "localhost" and records the local server, as the screen shows.
TEST_F(LoginDialogTest, OpensOnLocalhostWithoutALoadableFile) {
  struct Case {
    const char* name;
    const char* content;  // null: no file
  } cases[] = {{"no file", nullptr}, {"not a document", "\x01 not <xml"}, {"an empty file", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes any file left by the previous case; a failure when there is none is harmless.
    std::remove((folder_ + "Trellis Connections.xml").c_str());
    if (c.content) trellis::test::WriteFile(folder_ + "Trellis Connections.xml", c.content);
    clUnidriverLoginDialog* dialog = new clUnidriverLoginDialog(Wx(folder_), nullptr);
    std::vector<std::string> items;
    std::string address;
    bool connectEnabled = false;
    // No modal handler is set here, so Run enters the real modal loop. A one-shot timer owned by
    // the dialog reads the screen after 200 ms and ends the loop.
    wxTimer timer(dialog);
    dialog->Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      items = Items(*dialog);
      address = Utf8(Text(*dialog, 6001)->GetValue());
      connectEnabled = dialog->FindWindow(wxID_OK)->IsEnabled();
      dialog->EndModal(wxID_OK);
    });
    timer.StartOnce(200);
    EXPECT_EQ(dialog->Run(), wxID_OK);
    dialog->Destroy();
    Pump();
    EXPECT_EQ(items, std::vector<std::string>{"[localhost]"});
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_TRUE(connectEnabled);
    EXPECT_EQ(Get("PrnData/CrtConectionIP"), "127.0.0.1");
    EXPECT_EQ(Get("PrnData/CrtConectionHost"), "localhost");
  }
}

// "Connect" is enabled exactly while the address field holds something, after the dialog's own
// changes as after typing.
TEST_F(LoginDialogTest, ConnectFollowsTheAddressThroughEveryChange) {
  struct Step {
    const char* name;
    std::function<void(clUnidriverLoginDialog&)> act;
  };
  // The steps run in order on one dialog, and Connect is checked after each of them.
  const std::vector<Step> steps = {
      {"opened", [](clUnidriverLoginDialog&) {}},
      {"shown", [](clUnidriverLoginDialog&) { Pump(); }},
      {"switched to KOV VQ", [](clUnidriverLoginDialog& d) { PickType(d, "KOV VQ"); }},
      {"address emptied", [](clUnidriverLoginDialog& d) { Text(d, 6001)->SetValue(wxString()); }},
      {"switched back", [](clUnidriverLoginDialog& d) { PickType(d, "Corvo Harbour"); }},
      {"address emptied again", [](clUnidriverLoginDialog& d) { Text(d, 6001)->SetValue(wxString()); }},
      {"first item picked", [](clUnidriverLoginDialog& d) { Pick(d, 0); }},
  };
  struct Case {
    const char* name;
    bool file;
  } cases[] = {{"no file", false}, {"a file without a current address", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case, so the "no file" case really has none.
    folder_ = temp_.File(std::string(c.name) + "/");
    if (c.file) WriteConnections("Corvo Harbour", "", "", kStored);
    RunDialog([&](clUnidriverLoginDialog& d) {
      for (const Step& step : steps) {
        step.act(d);
        const bool hasAddress = !Text(d, 6001)->GetValue().empty();
        EXPECT_EQ(d.FindWindow(wxID_OK)->IsEnabled(), hasAddress) << step.name;
      }
      EXPECT_EQ(Utf8(Text(d, 6001)->GetValue()), "127.0.0.1");
      return wxID_OK;
    });
    EXPECT_EQ(Get("PrnData/CrtConectionIP"), "127.0.0.1");
    EXPECT_EQ(Get("PrnData/CrtConectionHost"), "localhost");
  }
}

// A new server recorded beside an earlier one whose host and type elements are empty: each keeps its
// own values, as the list shows them under each type afterwards.
TEST_F(LoginDialogTest, RecordingKeepsEachServersValuesInItsPlace) {
  WriteConnections("KOV VQ", "10.0.0.6", "vq1", kStored);  // 10.0.0.7 has empty host and type elements
  RunDialog([&](clUnidriverLoginDialog& d) {
    Pump();
    Text(d, 6001)->SetValue(wxS("10.0.0.40"));
    return wxID_OK;
  });
  struct Case {
    const char* type;
    std::vector<std::string> items;
  } cases[] = {
      {"Corvo Harbour", {"[localhost]", "rip1", "10.0.0.7"}},
      {"KOV VQ", {"localhost", "vq1", "10.0.0.7", "[10.0.0.40]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    RunDialog([&](clUnidriverLoginDialog& d) {
      Pump();
      PickType(d, c.type);
      EXPECT_EQ(Items(d), c.items);
      return wxID_CANCEL;
    });
  }
}

// The stored type and the servers' types are matched to the type items without regard to case.
TEST_F(LoginDialogTest, ServerTypeFoundWithoutRegardToCase) {
  vq_ = {{"10.0.0.20", "vq20", "KOV VQ"}};
  corvo_ = {{"10.0.0.9", "corvo9", "Corvo Harbour"}};
  struct Case {
    const char* stored;
    const char* selected;
    uint16_t port;
    bool loginFields;
    std::vector<std::string> items;
  } cases[] = {
      {"kov vq", "KOV VQ", 20020, true, {"[localhost]", "vq1", "10.0.0.7", "---", "vq20"}},
      {"Kov Vq", "KOV VQ", 20020, true, {"[localhost]", "vq1", "10.0.0.7", "---", "vq20"}},
      {"CORVO HARBOUR", "Corvo Harbour", 20022, false, {"[localhost]", "10.0.0.7", "---", "corvo9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    calls_.clear();
    WriteConnections(c.stored, "127.0.0.1", "localhost",
                     {{"10.0.0.6", "vq1", "kov vq"}, {"10.0.0.7", "", ""}});
    RunDialog([&](clUnidriverLoginDialog& d) {
      Pump();
      EXPECT_EQ(Utf8(Types(d)->GetStringSelection()), c.selected);
      EXPECT_EQ(Text(d, 6003)->IsEnabled(), c.loginFields);
      EXPECT_EQ(Items(d), c.items);
      return wxID_CANCEL;
    });
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].port, c.port);
  }
}

// What Tab visits, from where the dialog opens: every stop a named control, none an invisible one,
// and the login fields only when the server type uses them.
TEST_F(LoginDialogTest, TabVisitsNamedControlsFromTheServerTypeOn) {
  const struct {
    const char* type;
    std::vector<int> stops;
  } cases[] = {
      {"KOV VQ", {6002, 6000, 6001, 6003, 6005, wxID_OK, wxID_CANCEL}},
      {"Corvo Harbour", {6002, 6000, 6001, wxID_OK, wxID_CANCEL}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    WriteConnections(c.type, "10.0.0.5", "rip1", kStored);
    std::vector<int> stops;
    std::vector<std::string> names;
    RunDialog([&](clUnidriverLoginDialog& d) {
      // Shown for real, so that focus and Tab go through GTK; WaitUntilDrawn waits until the
      // window has been drawn.
      d.Show();
      EXPECT_TRUE(trellis::test::WaitUntilDrawn(&d));
      wxWindow* first = trellis::test::GtkFocusedWindow(&d);
      EXPECT_EQ(first ? first->GetId() : 0, 6002) << "the dialog opens elsewhere";
      // One full Tab round, starting from the window that holds the focus when the dialog opens.
      for (wxWindow* stop : trellis::test::TabCycle(&d, first)) {
        stops.push_back(stop ? stop->GetId() : 0);
        names.push_back(stop ? Utf8(ui::AccessibleName(stop)) : "");
      }
      // The round ends on the connection list; Shift+Tab goes back to the type, then round to Cancel.
      wxWindow* back = trellis::test::PressTab(&d, false);
      EXPECT_EQ(back ? back->GetId() : 0, 6002);
      back = trellis::test::PressTab(&d, false);
      EXPECT_EQ(back ? back->GetId() : 0, wxID_CANCEL);
      return wxID_CANCEL;
    });
    EXPECT_EQ(stops, c.stops);
    ASSERT_EQ(names.size(), stops.size());
    for (size_t i = 0; i < names.size(); ++i) EXPECT_NE(names[i], "") << "stop " << stops[i] << " has no name";
  }
  clUnidriverLoginDialog dialog(Wx(folder_), nullptr);
  EXPECT_EQ(Utf8(ui::AccessibleName(dialog.FindWindow(6001))), "IP address");
  wxWindow* label = ui::AccessibleLabelOf(dialog.FindWindow(6001));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(Utf8(label->GetLabel()), "Connection:");
}

// Under a right-to-left language the dialog is mirrored as GTK mirrors its own: each label right of
// its field, the address left of the list, "Connect" right of "Cancel", the list's arrow at its left.
TEST_F(LoginDialogTest, RightToLeftMirrorsTheDialog) {
  struct Direction {
    // The destructor restores left-to-right even when a failed assertion leaves the loop body
    // early.
    explicit Direction(bool rtl) { ui::SetRightToLeftLayout(rtl); }
    ~Direction() { ui::SetRightToLeftLayout(false); }
  };
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    Direction direction(rtl);
    WriteConnections("KOV VQ", "10.0.0.5", "rip1", kStored);
    RunDialog([&](clUnidriverLoginDialog& d) -> int {
      d.Show();
      EXPECT_TRUE(trellis::test::WaitUntilDrawn(&d));
      EXPECT_EQ(d.GetLayoutDirection(), rtl ? wxLayout_RightToLeft : wxLayout_LeftToRight);
      auto labelOf = [&](int id) { return ui::AccessibleLabelOf(d.FindWindow(id)); };
      // Pairs of windows, the first before the second in reading order.
      const std::pair<wxWindow*, wxWindow*> pairs[] = {
          {labelOf(6002), d.FindWindow(6002)}, {labelOf(6000), d.FindWindow(6000)},
          {d.FindWindow(6000), d.FindWindow(6001)}, {d.FindWindow(6004), d.FindWindow(6003)},
          {d.FindWindow(6006), d.FindWindow(6005)}, {d.FindWindow(wxID_OK), d.FindWindow(wxID_CANCEL)},
      };
      for (const auto& pair : pairs) {
        if (!pair.first || !pair.second) {
          ADD_FAILURE() << "a window of the pairs is missing";
          continue;
        }
        const wxRect first = trellis::test::DrawnRect(pair.first);
        const wxRect second = trellis::test::DrawnRect(pair.second);
        const std::string what = std::to_string(pair.first->GetId()) + " '" + Utf8(pair.first->GetLabel()) +
                                 "' and " + std::to_string(pair.second->GetId());
        if (rtl) {
          // Right to left, the first window must lie wholly to the right of the second; left to
          // right, wholly to its left.
          EXPECT_GT(first.GetLeft(), second.GetRight()) << what;
        } else {
          EXPECT_LT(first.GetRight(), second.GetLeft()) << what;
        }
        // A rectangle the size of the dialog at the origin; both windows must lie inside it.
        const wxRect client(wxPoint(0, 0), d.GetSize());
        EXPECT_TRUE(client.Contains(first) && client.Contains(second)) << what << " leave the dialog";
      }
      clChoice* choice = Connections(d);
      const wxRect arrow = choice->ArrowRect();
      if (rtl) {
        // The list's arrow must lie in the left half right to left, and in the right half
        // otherwise.
        EXPECT_LT(arrow.GetRight(), choice->GetClientSize().x / 2);
      } else {
        EXPECT_GT(arrow.GetLeft(), choice->GetClientSize().x / 2);
      }
      return wxID_CANCEL;
    });
  }
}

// The real modal loop under a window manager (keys reach only an active window): a click on the
// connection choice opens its list, a click on a row picks it, and typed keys meet the filter.
TEST_F(LoginDialogTest, ListOpensAndPicksInsideTheModalDialog) {
  std::vector<std::string> wmArgs = {"openbox"};
  std::vector<char*> wmArgv = {&wmArgs[0][0], nullptr};
  pid_t wm = -1;
  // posix_spawnp returns an error number instead of setting errno, so any nonzero value means the
  // window manager was not started.
  if (posix_spawnp(&wm, "openbox", nullptr, nullptr, wmArgv.data(), environ) != 0) {
    GTEST_SKIP() << "openbox is not installed";
  }
  // Gives the window manager time to start before the dialog is mapped.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  WriteConnections("Corvo Harbour", "127.0.0.1", "localhost",
                   {{"127.0.0.2", "second-server", "Corvo Harbour"}});
  clUnidriverLoginDialog* dialog = new clUnidriverLoginDialog(Wx(folder_), nullptr);
  clChoice* choice = Connections(*dialog);
  wxTimer timer(dialog);
  int step = 0;
  bool opened = false;
  std::string picked, typed;
  wxUIActionSimulator sim;
  // The timer fires every 150 ms and step counts the ticks. Ticks with no case, 5 to 11 and 17,
  // let events settle, such as the choice's delayed notification after the pick.
  dialog->Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    const wxPoint centre = choice->ClientToScreen(wxPoint(choice->GetSize().x / 2, choice->GetSize().y / 2));
    switch (step++) {
      case 0:
        sim.MouseMove(centre + wxPoint(3, 2));
        break;
      case 1:
        sim.MouseMove(centre);
        break;
      case 2:
        sim.MouseClick();
        break;
      case 3: {
        opened = choice->IsPopupOpen();
        if (!opened) break;
        const int h = choice->GetPopupList()->GetRowHeight();
        sim.MouseMove(choice->GetPopupList()->ClientToScreen(wxPoint(20, h + h / 2 + 1)));
        break;
      }
      case 4:
        sim.MouseClick();
        break;
      // Seven ticks after the click, about 1050 ms, well past the choice's notification delay, so
      // the pick has reached the address field.
      case 12: {
        picked = Utf8(Text(*dialog, 6001)->GetValue());
        Text(*dialog, 6001)->SetFocus();
        break;
      }
      case 13:
        // The caret goes to the end, so typed characters are appended to the picked address.
        Text(*dialog, 6001)->SetInsertionPointEnd();
        break;
      case 14:
        sim.Char('x');
        break;
      case 15:
        sim.Char('-');
        break;
      case 16:
        sim.Char('9');
        break;
      case 18:
        typed = Utf8(Text(*dialog, 6001)->GetValue());
        break;
      case 19:
        dialog->EndModal(wxID_OK);
        break;
      default:
        break;
    }
  });
  timer.Start(150);
  // No modal handler is set, so this is the real modal loop that the timer drives.
  EXPECT_EQ(dialog->Run(), wxID_OK);
  timer.Stop();
  EXPECT_TRUE(opened);
  EXPECT_EQ(picked, "127.0.0.2");
  // Typed at the end of the address: the letter and the dash are refused, the digit is taken, and
  // the typed address is recorded as its own host name.
  EXPECT_EQ(typed, "127.0.0.29");
  dialog->Destroy();
  Pump();
  // Stops the window manager and reaps it before the file is read back.
  kill(wm, SIGTERM);
  waitpid(wm, nullptr, 0);
  EXPECT_EQ(Get("PrnData/CrtConectionIP"), "127.0.0.29");
  EXPECT_EQ(Get("PrnData/CrtConectionHost"), "127.0.0.29");
}

}  // namespace

int main(int argc, char** argv) {
  trellis::test::GuiTestOptions options;
  options.privateHome = true;
  return trellis::test::RunGuiTests(argc, argv, options);
}

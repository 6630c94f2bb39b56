/*
 * Support code for GUI tests of the connector panel. ConnectorFrame hosts a PropertiesConnector
 * and a panel built by BuildConnectorPanel, and its event table forwards button, choice and text
 * commands from control ids 12000 to 12021 to the connector. Pick, PickText, Type and Click drive
 * those controls by id and send the events a user's action would, while ReadList captures a choice
 * control's items, client data, selection and enabled state. EmulatorSession starts an emulator
 * from description XML or a file, then checks it is alive, initialises a ComGUIManager and logs
 * in, undoing these steps in its destructor. The remaining functions build description XML by
 * string concatenation.
 */
#include "ConnectorTestSupport.h"

#include "ComGUIManager.h"
#include "GuiTestMain.h"
#include "ConnectorPanel.h"
#include "PropertiesConnector.h"
#include "clPropertyConnector.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/ctrlsub.h>
#include <wx/evtloop.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/utils.h>


#include <chrono>
#include <cstdlib>
#include <thread>

void PumpEvents(int ms) { trellis::test::PumpEvents(ms); }

// Both ends of each id range are included; commands from controls outside it are not forwarded.
wxBEGIN_EVENT_TABLE(ConnectorFrame, wxFrame)
  EVT_COMMAND_RANGE(12000, 12021, wxEVT_BUTTON, ConnectorFrame::OnPanelCommand)
  EVT_COMMAND_RANGE(12000, 12021, wxEVT_CHOICE, ConnectorFrame::OnPanelCommand)
  EVT_COMMAND_RANGE(12000, 12021, wxEVT_TEXT, ConnectorFrame::OnPanelCommand)
wxEND_EVENT_TABLE()

ConnectorFrame::ConnectorFrame(CLogger* logger) : wxFrame(nullptr, wxID_ANY, wxS("Trellis")) {
  connector = new PropertiesConnector(this, logger);
  panel = new wxPanel(this);
  // The panel and its controls are built before the panel is handed to the connector as its parent
  // window.
  BuildConnectorPanel(panel, false, true);
  connector->SetParentWindow(panel);
  connector->SetProgramFolder(wxString::FromUTF8(TRELLIS_BIN_DIR));
  SetClientSize(600, 420);
  // The panel is sized to the client area explicitly, so Layout places the controls within the
  // frame's size.
  panel->SetSize(GetClientSize());
  panel->Layout();
  Show();
}

// Precondition: the connector already has a property object, since the result is dereferenced.
clPropertyConnector& ConnectorFrame::Object() { return *connector->GetPropertyObject(); }

void ConnectorFrame::OnPanelCommand(wxCommandEvent& event) { connector->OnCommand(event); }

namespace {
wxWindow* Find(wxWindow* parent, int id) {
  wxWindow* window = wxWindow::FindWindowById(id, parent);
  // EXPECT rather than ASSERT, so the helper can still return a value; each caller checks the
  // result for null itself.
  EXPECT_NE(window, nullptr) << "no control " << id;
  return window;
}
}  // namespace

// SetSelection sends no event, so one is built with the index and text and processed by the
// control. Command events propagate up to the frame, whose table forwards them to the connector.
void Pick(wxWindow* parent, int id, int index) {
  wxChoice* choice = dynamic_cast<wxChoice*>(Find(parent, id));
  ASSERT_NE(choice, nullptr);
  ASSERT_GE(index, 0);
  // The cast is valid only because the index was checked as non-negative on the line above.
  ASSERT_LT(static_cast<unsigned>(index), choice->GetCount());
  choice->SetSelection(index);
  wxCommandEvent event(wxEVT_CHOICE, id);
  event.SetEventObject(choice);
  event.SetInt(index);
  event.SetString(choice->GetString(index));
  choice->GetEventHandler()->ProcessEvent(event);
}

void PickText(wxWindow* parent, int id, const wxString& text) {
  wxChoice* choice = dynamic_cast<wxChoice*>(Find(parent, id));
  ASSERT_NE(choice, nullptr);
  // The match is case-sensitive; a missing item fails the test instead of picking something else.
  const int index = choice->FindString(text, true);
  ASSERT_NE(index, wxNOT_FOUND) << "no item '" << Utf8(text) << "' in " << id;
  Pick(parent, id, index);
}

void Type(wxWindow* parent, int id, const wxString& text) {
  wxTextCtrl* control = dynamic_cast<wxTextCtrl*>(Find(parent, id));
  ASSERT_NE(control, nullptr);
  // In wx, SetValue emits wxEVT_TEXT, so the connector sees the change without a synthetic event.
  control->SetValue(text);
}

void Click(wxWindow* parent, int id) {
  wxWindow* button = Find(parent, id);
  ASSERT_NE(button, nullptr);
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

std::string ListState::SelectedText() const {
  // A selection of wxNOT_FOUND or past the end yields an empty string.
  if (selection < 0 || static_cast<size_t>(selection) >= items.size()) return std::string();
  return items[selection].first;
}

ListState ReadList(wxWindow* parent, int id) {
  ListState state;
  wxChoice* choice = dynamic_cast<wxChoice*>(Find(parent, id));
  if (!choice) return state;
  for (unsigned i = 0; i < choice->GetCount(); ++i) {
    // Client data is read as an integer stored in the pointer, and only when the control has
    // untyped data; otherwise each item gets 0.
    const int data = choice->HasClientUntypedData()
                         ? static_cast<int>(reinterpret_cast<wxIntPtr>(choice->GetClientData(i)))
                         : 0;
    state.items.emplace_back(Utf8(choice->GetString(i)), data);
  }
  state.selection = choice->GetSelection();
  state.enabled = choice->IsEnabled();
  return state;
}

std::vector<std::string> Texts(const ListState& list) {
  std::vector<std::string> texts;
  for (const auto& item : list.items) texts.push_back(item.first);
  return texts;
}

std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }
std::string Source(const std::string& relative) { return std::string(TRELLIS_SOURCE_DIR) + "/" + relative; }
std::string Binary(const std::string& name) { return std::string(TRELLIS_BIN_DIR) + "/" + name; }

// ---- emulator ----

EmulatorSession::EmulatorSession(const std::string& descriptionXml) : EmulatorSession(descriptionXml, false) {}

std::unique_ptr<EmulatorSession> EmulatorSession::FromFile(const std::string& path,
                                                           const std::vector<std::string>& emulatorArgs) {
  return std::unique_ptr<EmulatorSession>(new EmulatorSession(path, true, emulatorArgs));
}

// Emulator arguments are added before the description is set and the process is started.
EmulatorSession::EmulatorSession(const std::string& text, bool isFile, const std::vector<std::string>& emulatorArgs) {
  m_process.AddArguments(emulatorArgs);
  if (isFile) {
    m_process.SetDescriptionFile(text);
  } else {
    m_process.SetDescriptionXml(text);
  }
  // When the start fails the manager stays null, so the destructor skips the logout.
  if (!m_process.Start()) {
    ADD_FAILURE() << "emulator did not start: " << m_process.Error() << " " << m_process.StderrText();
    return;
  }
  m_manager.reset(new ComGUIManager(nullptr, std::string(TRELLIS_BIN_DIR) + "/", false));
  const wxString host = wxS("127.0.0.1");
  const wxString user = wxS("admin");
  const wxString password = wxS("qorbe");
  const int port = m_process.Port();
  // Each step runs only when the previous one returned 0, so result holds the first non-zero code.
  int result = m_manager->IsAlive(host, port, 0);
  if (result == 0) result = m_manager->Initialize(0, user, password, host, port, 0);
  if (result == 0) result = m_manager->Login(0, user, password, host, port, 0, 0);
  m_loggedIn = result == 0 && m_manager->IsLoggedIn();
  EXPECT_TRUE(m_loggedIn) << "login to the emulator failed: " << result;
}

void EmulatorSession::Kill() { m_process.Kill(); }

const std::string& EmulatorSession::Root() const { return m_process.Root(); }

std::string EmulatorSession::Log() const { return m_process.StderrText(); }

EmulatorSession::~EmulatorSession() {
  // Logout is attempted only while the process still runs, so a session ended by Kill just tears
  // down.
  if (m_manager && m_process.Running()) m_manager->Logout(0);
  // The manager is released before the emulator stops.
  m_manager.reset();
  m_process.Stop();
}

// ---- descriptions ----

std::string DescriptionXml(const std::string& systemValues, const std::vector<std::string>& printers) {
  // Object type 0 with id 0 holds the system values; printer objects follow it.
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<emulator-description kind=\"corvo\">\n"
                    "  <login user=\"admin\" password=\"qorbe\"/>\n  <object type=\"0\" id=\"0\">\n" +
                    systemValues + "  </object>\n";
  for (const std::string& printer : printers) xml += printer;
  return xml + "</emulator-description>\n";
}

std::string PlainPrinterWithoutDirectionsXml() {
  // Keys are built from shared prefixes, so one printer's whole capability set comes from a few
  // paths.
  const std::string info = "Output/Prn/Info/";
  const std::string media = info + "Media/Spec/";
  return DescriptionXml(
      "    <value key=\"System/Folders/PaperProfiles\" type=\"text\" root-path=\"yes\">"
      "System/Folders/PaperProfiles</value>\n",
      {PrinterXml(310, Value(info + "Manufacturer/PrnID", "int", "310") +
                           Value(info + "Manufacturer/PrnName", "text", "Plain RGB") +
                           Value(info + "Manufacturer/PrnShortname", "text", "PL") +
                           IntList(info + "Color/LinMode", "37") + IntList(info + "Halftone/Version", "2") +
                           IntList(info + "Ink/Value", "1") + TextList(info + "Ink/Name", {"Dye"}) +
                           IntList(media + "TypeID", "40") + TextList(media + "TypeName", {"Satin"}) +
                           DoubleList(info + "Resolution/X", "600") + DoubleList(info + "Resolution/Y", "600") +
                           IntList(info + "Quality/Value", "5") + TextList(info + "Quality/Name", {"Standard"}) +
                           IntList(info + "Quality/Index", "0"))});
}

std::string PrinterXml(int id, const std::string& body) {
  return "  <object type=\"5\" id=\"" + std::to_string(id) + "\">\n" + body + "  </object>\n";
}

// Key, type and text are inserted verbatim with no escaping, so callers must pass text that is
// already valid XML.
std::string Value(const std::string& key, const std::string& type, const std::string& text) {
  return "    <value key=\"" + key + "\" type=\"" + type + "\">" + text + "</value>\n";
}

// The values go in as one preformatted string, unlike TextList, which wraps each item.
std::string IntList(const std::string& key, const std::string& values) {
  return "    <list key=\"" + key + "\" type=\"int\">" + values + "</list>\n";
}

std::string DoubleList(const std::string& key, const std::string& values) {
  return "    <list key=\"" + key + "\" type=\"double\">" + values + "</list>\n";
}

std::string TextList(const std::string& key, const std::vector<std::string>& items) {
  std::string xml = "    <list key=\"" + key + "\" type=\"text\">";
  for (const std::string& item : items) xml += "<item>" + item + "</item>";
  return xml + "</list>\n";
}

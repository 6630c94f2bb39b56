#pragma once
// Shared pieces of the connector tests: a frame wired like the main window, user-style picks, list
// snapshots, and a logged-in session on an emulator.

#include "EmulatorProcess.h"

#include <wx/frame.h>
#include <wx/string.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CLogger;
class ComGUIManager;
class PropertiesConnector;
class clPropertyConnector;
class wxPanel;

std::vector<wxString>& CapturedLog();
// Message boxes and file dialogs that a test does not answer itself fail it; a file that an Install
// would show in the file manager is recorded in RevealedPaths() instead.
void InstallFailingDialogHandlers();
std::vector<wxString>& RevealedPaths();

// Runs pending events for about `ms` milliseconds.
void PumpEvents(int ms);

// Like the main window: a PropertiesConnector child, a plain panel holding the built controls, and
// one handler for the panel's button, choice and text events over ids 12000 to 12021.
class ConnectorFrame : public wxFrame {
 public:
  explicit ConnectorFrame(CLogger* logger = nullptr);
  PropertiesConnector* connector;
  wxPanel* panel;
  clPropertyConnector& Object();

 private:
  void OnPanelCommand(wxCommandEvent& event);
  wxDECLARE_EVENT_TABLE();
};

// A user's pick: the selection changes, then the choice sends its event.
void Pick(wxWindow* parent, int id, int index);
// Picks the item with that text; fails the test when there is none.
void PickText(wxWindow* parent, int id, const wxString& text);
// Typing into a text field.
void Type(wxWindow* parent, int id, const wxString& text);
void Click(wxWindow* parent, int id);

struct ListState {
  std::vector<std::pair<std::string, int>> items;  // text and client data
  int selection = -1;
  bool enabled = false;
  std::string SelectedText() const;
};
ListState ReadList(wxWindow* parent, int id);
std::vector<std::string> Texts(const ListState& list);

std::string Utf8(const wxString& text);
std::string Source(const std::string& relative);  // path in the source tree
std::string Binary(const std::string& name);       // path in the build's bin folder

// A running emulator with a description and a ComGUIManager logged into it.
class EmulatorSession {
 public:
  // description: XML text of the description; written to a temporary file.
  explicit EmulatorSession(const std::string& descriptionXml);
  // emulatorArgs: further emulator options, e.g. {"--reply-delay-ms", "1000"}.
  static std::unique_ptr<EmulatorSession> FromFile(const std::string& path,
                                                   const std::vector<std::string>& emulatorArgs = {});
  ~EmulatorSession();
  bool LoggedIn() const { return m_loggedIn; }
  ComGUIManager* Manager() { return m_manager.get(); }
  // Ends the emulator process at once (no logout), as a crash would.
  void Kill();
  // The server's own folder.
  const std::string& Root() const;
  // What the emulator has logged so far.
  std::string Log() const;
  trellis::test::EmulatorProcess& Process() { return m_process; }

 private:
  EmulatorSession(const std::string& text, bool isFile, const std::vector<std::string>& emulatorArgs = {});
  trellis::test::EmulatorProcess m_process;
  bool m_loggedIn = false;
  std::unique_ptr<ComGUIManager> m_manager;
};

// A description of one or more printers in the emulator's format, built from small pieces.
std::string DescriptionXml(const std::string& systemValues, const std::vector<std::string>& printers);
// One capability object; `body` holds its value and list elements.
std::string PrinterXml(int id, const std::string& body);
std::string Value(const std::string& key, const std::string& type, const std::string& text);
std::string IntList(const std::string& key, const std::string& values);
std::string DoubleList(const std::string& key, const std::string& values);
std::string TextList(const std::string& key, const std::vector<std::string>& items);
// A description whose paper-profile folder lies in the server's root, holding one printer "Plain RGB"
// (id 310, short name "PL") whose every list has a single item and which offers no print direction.
std::string PlainPrinterWithoutDirectionsXml();

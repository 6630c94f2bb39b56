#pragma once
// The main window. Its constructor runs the whole start-up: window defaults, debug log, preferences
// folder and identity, font, dictionary, controls, drop targets, server library, login and the
// hand-over of the session to the connector. A login that gives up closes the frame before it is
// ever shown.

#include <wx/frame.h>
#include <wx/string.h>

#include <string>

class CLogger;
class ComGUIManager;
class PropertiesConnector;
class wxCloseEvent;
class wxCommandEvent;
class wxFont;
class wxPanel;
class wxShowEvent;
class wxSizeEvent;

// Where the start-up takes what the program would otherwise find for itself. The program uses the
// defaults; tests read the Identity file from a folder of their own and reach the emulator on a port
// of its choosing.
struct MainFrameSetup {
  wxString programFolder;  // empty: the folder of the running executable
  int portHarbour = 50205;  // login port of the "Corvo Harbour" kind
  int portVq = 50005;       // login port of the "KOV VQ" kind
};

// The program's own setup: TRELLIS_PORT_HARBOUR and TRELLIS_PORT_VQ, when they hold a port number,
// replace the two login ports, so that a test can run the real program against a server of its own.
MainFrameSetup MainFrameSetupFromEnvironment();

// The program folder's bytes as a path: in the file-name encoding, so that a folder whose name is
// not UTF-8 still names itself.
wxString ProgramFolderPath(const std::string& bytes);

class MainFrame : public wxFrame {
 public:
  enum : int {
    kErrorNoManager = -1999,
    kErrorNotLoggedIn = -1998,
    kErrorNoConnector = -1997
  };

  explicit MainFrame(const MainFrameSetup& setup = MainFrameSetup());
  ~MainFrame() override;

  // The first dropped file of a drop anywhere on the window.
  void OnFileDropped(const wxString& path);

  bool IsClosing() const { return m_closing; }
  int GetIdentity() const { return m_identity; }
  int GetPort() const { return m_port; }
  const wxString& GetHost() const { return m_host; }
  const wxString& GetUser() const { return m_user; }
  const wxString& GetPreferencesFolder() const { return m_preferencesFolder; }
  ComGUIManager* GetSessionManager() const { return m_pComGUIManager; }
  PropertiesConnector* GetConnector() const { return m_pPropertiesConnector; }
  wxPanel* GetPanel() const { return m_pPanel; }
  CLogger* GetLogger() const { return m_pLogger; }
  // Result of the login flow of this start-up (0 when logged in).
  int GetConnectResult() const { return m_connectResult; }

  // The connections-file steps of the login flow, on the preferences folder.
  int SaveServerType(int identity);
  int LoadLoginSettings(wxString& user, wxString& password, wxString& host, int& port);
  // The login port of this start-up for a port the connections file names.
  int MapPort(int port) const;

 private:
  void InitializeMembers();
  void CreateLogger();
  void ReadIdentity();
  void InitializeFont();
  void InitializeLocalization();
  void CreateControls();
  int SetupComGUICommunication();
  int ConnectToServer();
  // Creates, runs and deletes the login dialog on the preferences folder: wxID_OK or wxID_CANCEL.
  int RunLoginDialog();
  int LoginToServer(wxString user, wxString password, wxString host, int port);
  int ConnectPropertiesToSession();
  void ReleaseSession();

  void OnPanelCommand(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  // A window manager adds its decorations only once the frame is on screen, and on GTK the size
  // hints cover them: the fixed height is corrected then, so that the client keeps the layout's height.
  void OnSize(wxSizeEvent& event);
  void OnShow(wxShowEvent& event);
  void FocusPrinters();
  void KeepClientHeight();
  void RefitProfileField();

  bool m_closing;
  CLogger* m_pLogger;
  ComGUIManager* m_pComGUIManager;
  wxPanel* m_pPanel;
  PropertiesConnector* m_pPropertiesConnector;
  wxString m_preferencesFolder;
  int m_identity;
  wxString m_user;
  wxString m_password;
  wxString m_host;
  int m_port;

  wxString m_programFolder;  // ends in a separator
  int m_portHarbour;
  int m_portVq;
  int m_connectResult;
  bool m_fittingHeight;
  // Set when the dialog's choice could not be written: the login then takes the server kind from the
  // choice (m_chosenVq) instead of the file.
  bool m_loginFromChoice;
  bool m_chosenVq;

  wxDECLARE_EVENT_TABLE();
};

// Sets the font on the window and every descendant, children first; a bold font stays bold.
void ApplyFontRecursively(wxWindow* window, const wxFont& font);

// Depth first, every descendant and then the window itself gets its own file drop target that hands
// the first dropped file to the main window.
void InstallDropTargets(wxWindow* window);

// The text of the box shown when the login fails.
wxString ConnectionErrorMessage(bool withDialog, int identity, const wxString& host);

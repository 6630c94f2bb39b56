#include "MainFrame.h"

#include <wx/filename.h>
#include <wx/font.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "Accessibility.h"
#include "CLogger.h"
#include "ComGUIManager.h"
#include "ConnectorPanel.h"
#include "Folders.h"
#include "Identity.h"
#include "LayoutDirection.h"
#include "LocalizationDictionary.h"
#include "PropertiesConnector.h"
#include "SizerWalk.h"
#include "SystemLanguage.h"
#include "Translate.h"
#include "clDropTarget.h"
#include "clFontEnumerator.h"
#include "platform.h"

#include <algorithm>
#include <cstdlib>

namespace {

const int kFirstPanelId = 12000;
const int kLastPanelId = 12021;
const int kInitialWidth = 500;
const int kPrinterId = 12001;

wxString WithSeparator(const wxString& folder) {
  if (folder.empty() || folder.Last() == platform::PathSeparator()) return folder;
  return folder + wxUniChar(platform::PathSeparator());
}

int PortFromEnvironment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  const long port = std::strtol(text, &end, 10);
  if (*end != '\0' || port < 1 || port > 65535) return fallback;
  return static_cast<int>(port);
}

}  // namespace

MainFrameSetup MainFrameSetupFromEnvironment() {
  MainFrameSetup setup;
  setup.portHarbour = PortFromEnvironment("TRELLIS_PORT_HARBOUR", setup.portHarbour);
  setup.portVq = PortFromEnvironment("TRELLIS_PORT_VQ", setup.portVq);
  return setup;
}

wxString ProgramFolderPath(const std::string& bytes) { return wxString(bytes.c_str(), *wxConvFileName); }

// clang-format off
wxBEGIN_EVENT_TABLE(MainFrame, wxFrame)
  EVT_COMMAND_RANGE(kFirstPanelId, kLastPanelId, wxEVT_BUTTON, MainFrame::OnPanelCommand)
  EVT_COMMAND_RANGE(kFirstPanelId, kLastPanelId, wxEVT_CHOICE, MainFrame::OnPanelCommand)
  EVT_COMMAND_RANGE(kFirstPanelId, kLastPanelId, wxEVT_TEXT, MainFrame::OnPanelCommand)
  EVT_CLOSE(MainFrame::OnClose)
  EVT_SIZE(MainFrame::OnSize)
  EVT_SHOW(MainFrame::OnShow)
wxEND_EVENT_TABLE()
// clang-format on

MainFrame::MainFrame(const MainFrameSetup& setup)
    : wxFrame(nullptr, wxID_ANY, wxS("Trellis"), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE),
      m_closing(false),
      m_pLogger(nullptr),
      m_pComGUIManager(nullptr),
      m_pPanel(nullptr),
      m_pPropertiesConnector(nullptr),
      m_identity(0),
      m_port(50205),
      m_portHarbour(setup.portHarbour),
      m_portVq(setup.portVq),
      m_connectResult(0),
      m_fittingHeight(false),
      m_loginFromChoice(false),
      m_chosenVq(false) {
  m_programFolder = WithSeparator(setup.programFolder.empty() ? ProgramFolderPath(platform::ProgramFolder())
                                                              : setup.programFolder);
  Show(false);
  InitializeMembers();
  CreateLogger();
  ReadIdentity();
  InitializeFont();
  InitializeLocalization();
  CreateControls();
  InstallDropTargets(this);
  SetupComGUICommunication();
  m_connectResult = ConnectToServer();
  ConnectPropertiesToSession();
  wxUpdateUIEvent::SetUpdateInterval(500);
  FocusPrinters();
}

MainFrame::~MainFrame() {
  // The connector and the drop targets hold the logger and the manager without owning them: the
  // window tree goes first so that nothing is left pointing at them once they are deleted.
  DestroyChildren();
  m_pPropertiesConnector = nullptr;
  m_pPanel = nullptr;
  ReleaseSession();
  delete m_pComGUIManager;
  m_pComGUIManager = nullptr;
  delete m_pLogger;
  m_pLogger = nullptr;
}

void MainFrame::InitializeMembers() {
  // The icon file sits in the working folder; the compiled-in icon stands in when it is absent.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_ICO)) wxImage::AddHandler(new wxICOHandler);
  wxIcon icon;
  if (wxFileName::FileExists(wxS("Icon_Trellis.ico"))) {
    wxLogNull quiet;  // an unreadable icon file must not become an error box
    icon.LoadFile(wxS("Icon_Trellis.ico"), wxBITMAP_TYPE_ICO);
  }
  if (!icon.IsOk()) icon = wxIcon(platform::ProgramIconXpm());
  SetIcon(icon);

  m_closing = false;
  m_pLogger = nullptr;
  m_pComGUIManager = nullptr;
  m_pPanel = nullptr;
  m_pPropertiesConnector = nullptr;
  m_preferencesFolder.clear();
  m_identity = 0;
  m_user = wxS("admin");
  m_password = wxS("qorbe");
  m_host = wxS("localhost");
  m_port = m_portHarbour;
}

void MainFrame::CreateLogger() {
  m_pLogger = new CLogger();
  m_pLogger->Init(3000, "Trellis", "Trellis");
}

void MainFrame::ReadIdentity() {
  const wxString separator{wxUniChar(platform::PathSeparator())};
  const wxString common = wxString::FromUTF8(platform::CommonDataFolder());
  m_preferencesFolder = common + separator + wxS("KOV") + separator + wxS("Preferences") + separator;
  const wxString user = wxString::FromUTF8(platform::UserConfigFolder());
  if (!user.empty()) {
    m_preferencesFolder = user + separator + wxS("KOV") + separator + wxS("Preferences") + separator;
  }
  // A first run may find no ~/.config at all: the whole path is made, or the connections file that
  // the login records would have no folder.
  if (!wxFileName::DirExists(m_preferencesFolder)) {
    wxLogNull quiet;
    wxFileName::Mkdir(m_preferencesFolder, 0777, wxPATH_MKDIR_FULL);
  }

  const wxString identityFile = m_programFolder + wxS("Identity");
  if (!m_preferencesFolder.empty()) m_identity = ReadIdentityFile(identityFile);
  if (m_identity == 1 || m_identity == 3) m_port = m_portVq;
}

void MainFrame::InitializeFont() {
  wxFont font = GetFont();
  clFontEnumerator enumerator;
  enumerator.EnumerateFacenames(wxFONTENCODING_SYSTEM, false);
  const wxArrayString& faces = enumerator.GetFacenames();
  if (faces.IsEmpty()) return;

  wxString face = wxS("Tahoma");
  int points = 8;
  switch (Wx28LanguageCode(SystemLanguage())) {
    case 43:   // Chinese
    case 44:   // Chinese simplified
    case 45:   // Chinese traditional
    case 110:  // Japanese
    case 121:  // Korean
      face = wxS("MS UI Gothic");
      points = 10;
      break;
    default:
      break;
  }
  font.SetPointSize(points);
  if (faces.Index(face, true) == wxNOT_FOUND) return;
  font.SetFaceName(face);
  if (font.IsOk()) SetFont(font);
}

void MainFrame::InitializeLocalization() {
  LocalizationDictionary& dictionary = LocalizationDictionary::Instance();
  const bool loaded =
      ::InitializeLocalization(dictionary, m_programFolder, m_pLogger) == LocalizationDictionary::Loaded;
  // The windows read in the direction of the language they are shown in: untranslated, left to right.
  ui::SetRightToLeftLayout(loaded && ui::IsRightToLeftLanguage(dictionary.GetPrimaryLanguage()));
  ui::ApplyLayoutDirection(this);
}

void MainFrame::CreateControls() {
  m_pPropertiesConnector = new PropertiesConnector(this, m_pLogger);
  // The connector is logic in a window of its own with nothing to show: shown, it would be an empty,
  // nameless stop of the Tab order (the first, where the window's focus starts).
  m_pPropertiesConnector->Hide();
  m_pPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
  SetTitle(Translate(GetTitle()));

  BuildConnectorPanel(m_pPanel, true, true);
  m_pPropertiesConnector->SetParentWindow(m_pPanel);
  // A screen reader names each field after its (translated) label.
  ui::NameFieldsByTheirLabels(m_pPanel);
  wxString folder = m_programFolder;
  if (folder.Last() == platform::PathSeparator()) folder.RemoveLast();
  m_pPropertiesConnector->SetProgramFolder(folder);

  for (int i = 0; i < 3; ++i) ui::RemoveSizerGroup(ConnectorPanelSpacerBox(i));

  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_pPanel, 0, wxALL | wxSHRINK | wxEXPAND, 0);
  SetSizer(sizer, true);
  sizer->SetSizeHints(this);

  ApplyFontRecursively(this, GetFont());

  // Size hints of a GTK frame include the decorations the window manager adds, so the fixed height
  // comes from the client height the layout needs.
  const wxSize clientMin = sizer->GetMinSize();
  const int height = ClientToWindowSize(wxSize(kInitialWidth, clientMin.y)).y;
  const wxSize best(kInitialWidth, std::max(height, GetEffectiveMinSize().y));
  SetInitialSize(best);
  SetSizeHints(kInitialWidth - 100, best.y, kInitialWidth + 200, best.y, -1, -1);
}

int MainFrame::SetupComGUICommunication() {
  m_pComGUIManager = new ComGUIManager(m_pLogger);
  if (m_pComGUIManager && hSTicketInstance) return 0;
  if (m_pLogger) {
    m_pLogger->Log(wxString::Format(
        wxS("MainFrame::SetupComGUICommunication(): new ComGUIManager() m_pComGUIManager=%ld, "
            "hSTicketInstance=%ld"),
        static_cast<long>(reinterpret_cast<wxIntPtr>(m_pComGUIManager)),
        static_cast<long>(reinterpret_cast<wxIntPtr>(hSTicketInstance))));
  }
  return kErrorNoManager;
}

int MainFrame::ConnectPropertiesToSession() {
  int result = 0;
  if (!m_pComGUIManager) {
    result = kErrorNoManager;
  } else if (!m_pComGUIManager->IsLoggedIn()) {
    result = kErrorNotLoggedIn;
  } else if (!m_pPropertiesConnector) {
    result = kErrorNoConnector;
  }
  if (result != 0) return result;

  m_pPropertiesConnector->SetTicketSource(m_pComGUIManager);
  m_pPropertiesConnector->SetLocalServer(m_host == wxS("localhost") || m_host == wxS("127.0.0.1"));
  m_pPropertiesConnector->SetObject(1);
  return 0;
}

void MainFrame::ReleaseSession() {
  if (m_pComGUIManager) m_pComGUIManager->Logout(0);
}

void MainFrame::OnFileDropped(const wxString& path) {
  if (m_pPropertiesConnector) m_pPropertiesConnector->SetIccProfile(path);
}

void MainFrame::OnPanelCommand(wxCommandEvent& event) {
  if (m_pPropertiesConnector) m_pPropertiesConnector->OnCommand(event);
}

void MainFrame::OnClose(wxCloseEvent& event) {
  // A second close request while the first is under way must not destroy the window twice.
  if (m_closing) return;
  m_closing = true;
  event.Skip();
}

void MainFrame::FocusPrinters() {
  if (wxWindow* printers = m_pPanel ? m_pPanel->FindWindow(kPrinterId) : nullptr) printers->SetFocus();
}

// The window opens where its use begins. A focus given while the window was hidden is where GTK
// starts it, but Tab would then lead from the window's first control, the printer list again.
void MainFrame::OnShow(wxShowEvent& event) {
  event.Skip();
  if (event.IsShown() && !m_closing) FocusPrinters();
}

void MainFrame::OnSize(wxSizeEvent& event) {
  event.Skip();
  KeepClientHeight();
  // The profile field gets its new width only when the layout runs after this handler.
  if (m_pPropertiesConnector) CallAfter(&MainFrame::RefitProfileField);
}

void MainFrame::RefitProfileField() {
  if (m_pPropertiesConnector && !m_closing) m_pPropertiesConnector->RefitProfileField();
}

void MainFrame::KeepClientHeight() {
  if (m_fittingHeight || m_closing || !GetSizer()) return;
  // GTK passes through sizes below the minimum while a window manager takes the frame over; only a
  // settled size tells the real decorations.
  if (GetSize().x < kInitialWidth - 100) return;
  const int need = GetSizer()->GetMinSize().y;
  const int have = GetClientSize().y;
  if (have == need || have <= 0) return;
  m_fittingHeight = true;
  const int height = GetSize().y + (need - have);
  // New hints alone: the window manager then resizes the frame itself, keeping its width; a size
  // request on top of them makes it pass through a tiny size and settle at the minimum width.
  SetSizeHints(kInitialWidth - 100, height, kInitialWidth + 200, height, -1, -1);
  m_fittingHeight = false;
}

void ApplyFontRecursively(wxWindow* window, const wxFont& font) {
  if (!window) return;
  for (wxWindow* child : window->GetChildren()) ApplyFontRecursively(child, font);
  const wxFont current = window->GetFont();
  wxFont wanted = font;
  if (current.GetWeight() == wxFONTWEIGHT_BOLD) wanted.SetWeight(wxFONTWEIGHT_BOLD);
  // Setting a GTK widget's font restyles it even when nothing changes; most windows already have it.
  if (current.IsOk() && current == wanted) return;
  window->SetFont(wanted);
}

void InstallDropTargets(wxWindow* window) {
  if (!window) return;
  for (wxWindow* child : window->GetChildren()) InstallDropTargets(child);
  // The targets belong to windows of the frame, so they never outlive it.
  MainFrame* frame = dynamic_cast<MainFrame*>(wxGetTopLevelParent(window));
  window->SetDropTarget(new clDropTarget([frame](const wxString& path) {
    if (frame) frame->OnFileDropped(path);
  }));
}

// The connect-and-login flow of the main window: one attempt, with the local server or the server
// the login dialog names, and the end of the program when it does not succeed.

#include "MainFrame.h"

#include <wx/defs.h>

#include "CLogger.h"
#include "ComGUIManager.h"
#include "ConnectionsFile.h"
#include "DialogSeam.h"
#include "Identity.h"
#include "ProgramEnd.h"
#include "Translate.h"
#include "clUnidriverLoginDialog.h"

// With the dialog the text names the host that was tried; without it, it names the local server
// and asks that it run on this computer. For identity 1 and no dialog an untranslated hint gives
// "\nUnable to connect to KOV VQ.\nMake sure KOV VQ is running on this computer.".
wxString ConnectionErrorMessage(bool withDialog, int identity, const wxString& host) {
  wxString message = wxS("\n") + Translate(wxS("Unable to connect to"));
  if (withDialog) {
    message += wxS(" \"") + host + wxS("\"\n");
    return message;
  }
  message += wxS(" KOV Harbour.\n");
  message += Translate(wxS("Make sure KOV Harbour is running on this computer."));
  // Replaces every occurrence, so a translated hint changes only where it kept the word Harbour.
  if (identity == 1) message.Replace(wxS("Harbour"), wxS("VQ"), true);
  return message;
}

int MainFrame::SaveServerType(int identity) {
  return ConnectionsFile(m_preferencesFolder).SaveServerType(identity);
}

int MainFrame::LoadLoginSettings(wxString& user, wxString& password, wxString& host, int& port) {
  const int result = ConnectionsFile(m_preferencesFolder).LoadLoginSettings(user, password, host, port);
  // A missing file leaves the port as passed in; any other result, failing or not, has its port
  // mapped.
  if (result != ConnectionsFile::kErrorNoFile) port = MapPort(port);
  return result;
}

// E.g. a file naming kPortHarbour gives the setup's portHarbour, which an environment variable may
// have set for a test; any other port passes through unchanged.
int MainFrame::MapPort(int port) const {
  if (port == ConnectionsFile::kPortHarbour) return m_portHarbour;
  if (port == ConnectionsFile::kPortVq) return m_portVq;
  return port;
}

// Without the dialog the members log in as they stand. With it, the identity's server kind is
// written first and the dialog runs. On OK the connections file is read back into the members,
// unless the choice could not be recorded. A cancel or a failed login ends the program; only the
// failure shows a message box first.
int MainFrame::ConnectToServer() {
  const bool withDialog = IdentityShowsLoginDialog(m_identity);
  int dialogResult = wxID_CANCEL;
  int result = 0;

  if (!withDialog) {
    dialogResult = wxID_OK;
  } else {
    SaveServerType(m_identity);
    dialogResult = RunLoginDialog();
    if (dialogResult == wxID_OK && !m_loginFromChoice) LoadLoginSettings(m_user, m_password, m_host, m_port);
  }

  if (dialogResult == wxID_OK) {
    result = LoginToServer(m_user, m_password, m_host, m_port);
    if (result != 0) {
      ui::ShowMessageBox(ConnectionErrorMessage(withDialog, m_identity, m_host),
                         Translate(wxS("Trellis")), wxOK | wxICON_ERROR, nullptr);
    }
  }
  if (dialogResult != wxID_OK || result != 0) ui::EndProgram();
  return result;
}

int MainFrame::RunLoginDialog() {
  clUnidriverLoginDialog* dialog = new clUnidriverLoginDialog(m_preferencesFolder, nullptr);
  if (!dialog) return wxID_CANCEL;
  const int result = dialog->Run();
  // A choice that could not be written would otherwise be replaced by whatever the file held
  // before: the login takes it from the dialog's document instead.
  if (result == wxID_OK && !dialog->WasRecorded() && dialog->GetDocument()) {
    // The dialog's document fills the members and marks the choice as their source, so
    // ConnectToServer skips reading the file back.
    ConnectionsFile::ReadLoginSettings(*dialog->GetDocument(), m_user, m_password, m_host, m_port);
    m_port = MapPort(m_port);
    m_chosenVq = ConnectionsFile::IsServerVq(*dialog->GetDocument());
    m_loginFromChoice = true;
    if (m_pLogger) {
      m_pLogger->Log(wxS("MainFrame::RunLoginDialog(): the choice could not be recorded in ") +
                     ConnectionsFile(m_preferencesFolder).GetPath());
    }
  }
  delete dialog;
  return result;
}

// IsAlive, Initialize and Login run in that order, each only after the previous one returned 0;
// the first nonzero result is logged and returned. Initialize takes the members and Login the
// arguments, which ConnectToServer passes from the same members.
int MainFrame::LoginToServer(wxString user, wxString password, wxString host, int port) {
  const bool vq = m_loginFromChoice ? m_chosenVq : ConnectionsFile(m_preferencesFolder).IsServerVq();
  const int isVq = vq ? 1 : 0;
  int result = 0;

  // Without the manager or hSTicketInstance no server call is made.
  if (!m_pComGUIManager || !hSTicketInstance) {
    if (m_pLogger) {
      m_pLogger->Log(wxString::Format(
          wxS("MainFrame::LoginToServer(): m_pComGUIManager=%ld, hSTicketInstance=%ld"),
          static_cast<long>(reinterpret_cast<wxIntPtr>(m_pComGUIManager)),
          static_cast<long>(reinterpret_cast<wxIntPtr>(hSTicketInstance))));
    }
    result = kErrorNoManager;
  }
  if (result == 0) {
    result = m_pComGUIManager->IsAlive(m_host, m_port, 0);
    if (result != 0 && m_pLogger) {
      m_pLogger->Log(wxString::Format(
          wxS("MainFrame::LoginToServer(): m_pComGUIManager->IsAlive() returned error %d"), result));
    }
  }
  if (result == 0) {
    result = m_pComGUIManager->Initialize(isVq, m_user, m_password, m_host, m_port, 0);
    if (result != 0 && m_pLogger) {
      m_pLogger->Log(wxString::Format(
          wxS("MainFrame::LoginToServer(): m_pComGUIManager->Initialize() returned error %d"),
          result));
    }
  }
  if (result == 0) {
    result = m_pComGUIManager->Login(isVq, user, password, host, port, 0, 0);
    if (result != 0 && m_pLogger) {
      m_pLogger->Log(wxString::Format(
          wxS("MainFrame::LoginToServer(): m_pComGUIManager->Login() returned error %d"), result));
    }
  }
  return result;
}

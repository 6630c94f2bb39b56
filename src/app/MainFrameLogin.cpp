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

wxString ConnectionErrorMessage(bool withDialog, int identity, const wxString& host) {
  wxString message = wxS("\n") + Translate(wxS("Unable to connect to"));
  if (withDialog) {
    message += wxS(" \"") + host + wxS("\"\n");
    return message;
  }
  message += wxS(" KOV Harbour.\n");
  message += Translate(wxS("Make sure KOV Harbour is running on this computer."));
  if (identity == 1) message.Replace(wxS("Harbour"), wxS("VQ"), true);
  return message;
}

int MainFrame::SaveServerType(int identity) {
  return ConnectionsFile(m_preferencesFolder).SaveServerType(identity);
}

int MainFrame::LoadLoginSettings(wxString& user, wxString& password, wxString& host, int& port) {
  return ConnectionsFile(m_preferencesFolder).LoadLoginSettings(user, password, host, port);
}

int MainFrame::ConnectToServer() {
  const bool withDialog = IdentityShowsLoginDialog(m_identity);
  int dialogResult = wxID_CANCEL;
  int result = 0;

  if (!withDialog) {
    dialogResult = wxID_OK;
  } else {
    SaveServerType(m_identity);
    dialogResult = RunLoginDialog();
    if (dialogResult == wxID_OK) LoadLoginSettings(m_user, m_password, m_host, m_port);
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
  // The login dialog is not part of this version: a dialog that cannot be created counts as
  // cancelled, so identities 2 and 3 end the program without a message.
  return wxID_CANCEL;
}

int MainFrame::LoginToServer(wxString user, wxString password, wxString host, int port) {
  const int isVq = ConnectionsFile(m_preferencesFolder).IsServerVq() ? 1 : 0;
  int result = 0;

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

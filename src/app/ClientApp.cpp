#include "ClientApp.h"

#include <wx/snglinst.h>

#include <clocale>

#include "InstanceCheck.h"
#include "MainFrame.h"

ClientApp::ClientApp() : m_pMainFrame(nullptr), m_pInstanceChecker(nullptr) {}

bool ClientApp::OnInit() {
  // GTK leaves the C library in the "C" locale; narrow texts from the server and file names need the
  // user's own.
  std::setlocale(LC_ALL, "");
  if (RefuseSecondInstance(m_pInstanceChecker)) return false;

  m_pMainFrame = new MainFrame(MainFrameSetupFromEnvironment());
  if (!m_pMainFrame) return false;

  // A closing frame means the login gave up: it is destroyed at the next idle time and, being the
  // last window, ends the main loop without ever having been shown.
  if (!m_pMainFrame->IsClosing()) {
    m_pMainFrame->Centre(wxBOTH);
    m_pMainFrame->Show(true);
  }
  return true;
}

int ClientApp::OnRun() {
  if (!m_pMainFrame) return 0;
  return wxApp::OnRun();
}

int ClientApp::OnExit() {
  delete m_pInstanceChecker;
  m_pInstanceChecker = nullptr;
  return 0;
}

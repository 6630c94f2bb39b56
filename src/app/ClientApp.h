#pragma once
// The application object: refuses a second instance for the same user, builds the main window (which
// logs in while it is constructed) and shows it unless the start-up gave up.

#include <wx/app.h>

class MainFrame;
class wxSingleInstanceChecker;

class ClientApp : public wxApp {
 public:
  ClientApp();
  bool OnInit() override;
  int OnRun() override;
  int OnExit() override;

 private:
  MainFrame* m_pMainFrame;  // owned by the window tree
  wxSingleInstanceChecker* m_pInstanceChecker;
};

wxDECLARE_APP(ClientApp);

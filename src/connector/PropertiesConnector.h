#pragma once
// The main window's connector: a panel that owns the capability-choice logic and forwards the main
// window's calls to it. The controls themselves live in a plain panel built by BuildConnectorPanel.

#include <wx/panel.h>

class CLogger;
class ComGUIManager;
class clPropertyConnector;
class wxCommandEvent;

class PropertiesConnector : public wxPanel {
 public:
  PropertiesConnector(wxWindow* parent, CLogger* logger);
  ~PropertiesConnector() override;

  // Each does nothing while the property object is missing.
  void SetTicketSource(ComGUIManager* manager);
  void SetProgramFolder(const wxString& folder);
  void SetIccProfile(const wxString& path);
  void RefitProfileField();
  void SetLocalServer(bool local);
  void SetParentWindow(wxWindow* window);
  // "start": the main window calls SetObject(1). 0 while the property object is missing.
  int SetObject(int id);
  void OnCommand(wxCommandEvent& event);
  clPropertyConnector* GetPropertyObject() const;

 private:
  clPropertyConnector* m_pPropertyObject;
};

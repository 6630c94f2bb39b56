/*
 * Wraps a clPropertyConnector that the panel creates in its constructor and deletes in its
 * destructor. Every setter and the command handler forward to it, and skip the call while the
 * pointer is null.
 */
#include "PropertiesConnector.h"

#include "clPropertyConnector.h"

PropertiesConnector::PropertiesConnector(wxWindow* parent, CLogger* logger)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
              wxString::FromAscii(wxPanelNameStr)),
      m_pPropertyObject(new clPropertyConnector(logger)) {}

// Nulling the pointer after deletion makes any forwarding call that comes later do nothing.
PropertiesConnector::~PropertiesConnector() {
  delete m_pPropertyObject;
  m_pPropertyObject = nullptr;
}

void PropertiesConnector::SetTicketSource(ComGUIManager* manager) {
  if (m_pPropertyObject) m_pPropertyObject->SetTicketSource(manager);
}

void PropertiesConnector::SetProgramFolder(const wxString& folder) {
  if (m_pPropertyObject) m_pPropertyObject->SetProgramFolder(folder);
}

void PropertiesConnector::SetIccProfile(const wxString& path) {
  if (m_pPropertyObject) m_pPropertyObject->SetIccProfile(path);
}

void PropertiesConnector::RefitProfileField() {
  if (m_pPropertyObject) m_pPropertyObject->RefitProfileField();
}

void PropertiesConnector::SetLocalServer(bool local) {
  if (m_pPropertyObject) m_pPropertyObject->SetLocalServer(local);
}

void PropertiesConnector::SetParentWindow(wxWindow* window) {
  if (m_pPropertyObject) m_pPropertyObject->SetParentWindow(window);
}

// Passes the object's status through, and gives 0 when there is no object to load.
int PropertiesConnector::SetObject(int id) {
  return m_pPropertyObject ? m_pPropertyObject->SetObject(id) : 0;
}

void PropertiesConnector::OnCommand(wxCommandEvent& event) {
  if (m_pPropertyObject) m_pPropertyObject->OnCommand(event);
}

clPropertyConnector* PropertiesConnector::GetPropertyObject() const { return m_pPropertyObject; }

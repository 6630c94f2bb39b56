// Install from the window: the chosen condition handed to the install sequence, and its outcome
// turned into the boxes the user sees and the file manager's view of the new link.

#include "clPropertyConnector.h"

#include "CapabilityModel.h"
#include "DialogSeam.h"
#include "InstallProgress.h"
#include "OrvInstaller.h"
#include "Reveal.h"
#include "Translate.h"

#include <wx/datetime.h>
#include <wx/msgdlg.h>

namespace {

wxString Tr(const char* english) { return Translate(wxString::FromUTF8(english)); }

}  // namespace

int clPropertyConnector::CreateAndInstallORV() {
  InstallCondition condition;
  condition.printerId = m_printerId;
  condition.printerName = m_printerName;
  condition.printerShortName = m_printerShortName;
  condition.halftoneVersions = m_halftoneVersions;
  condition.inkValue = m_inkValue;
  condition.inkName = m_inkName;
  condition.mediaTypeId = m_resolvedMediaTypeId;
  condition.mediaTypeName = m_mediaTypeName;
  condition.donorId = m_donorId;
  condition.uniqueId = m_uniqueId;
  condition.mediaName = m_mediaName;
  condition.resolutionX = m_resolutionX;
  condition.resolutionY = m_resolutionY;
  condition.resolutionText = m_resolutionText;
  condition.printModeValue = m_printModeValue;
  condition.printModeName = m_printModeName;
  // A printer without directions may be installed with its lone placeholder picked again; its link
  // carries no direction (-1), as after a fill, never the placeholder's data.
  condition.printDirectionValue = m_printDirectionValue == kPlaceholderData ? -1 : m_printDirectionValue;
  condition.iccProfilePath = m_iccProfilePath;

  InstallTarget target;
  target.programFolder = m_programFolder;
  target.serverIsLocal = m_serverIsLocal;
  target.session = GetTicketSource();
  target.logger = GetLogger();
  // A remote install shows its progress once it takes longer than a moment; cancelling it takes back
  // what was sent.
  InstallProgress progress(m_pParentWindow);
  if (!m_serverIsLocal) {
    target.progress = [&progress](uint64_t done, uint64_t total) { return progress.Update(done, total); };
  }

  const InstallResult result = InstallOrv(condition, target, *m_model, wxDateTime::Now());

  const wxString caption = Tr("Trellis");
  switch (result.code) {
    case kInstallMediaNameEmpty:
      ui::ShowMessageBox(Tr("Media name is empty."), caption, wxOK | wxICON_EXCLAMATION, m_pParentWindow);
      break;
    case kInstallProfileMissing:
      ui::ShowMessageBox(Tr("ICC Profile is not accessible"), caption, wxOK | wxICON_EXCLAMATION,
                         m_pParentWindow);
      break;
    case kInstallOrvLibraryMissing:
      ui::ShowMessageBox(Tr("File was not found:") + wxS(" '") + result.libraryPath + wxS("'"), caption,
                         wxOK | wxICON_ERROR, m_pParentWindow);
      break;
    case 0:
      if (m_serverIsLocal) ui::RevealInExplorer(result.orvPath);
      break;
    default:
      break;
  }
  return result.code;
}

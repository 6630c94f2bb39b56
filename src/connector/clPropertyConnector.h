#pragma once
// The user's choice of one printing condition: six cascading lists (printer, ink type, media type,
// resolution, print mode, print direction) kept consistent with the printer's capabilities in the
// server's ticket, plus the media name and the ICC profile. Each change of a list fills every list
// below it anew, keeps earlier selections that still exist, and recomputes which controls are enabled.

#include "clPropertyBase.h"

#include <memory>
#include <vector>

namespace capability {
class CapabilityModel;
struct Item;
}

class clPropertyConnector : public clPropertyBase {
 public:
  // Control ids of the connector panel.
  enum : int {
    kIdPrinterLabel = 12000,
    kIdPrinter = 12001,
    kIdInkLabel = 12002,
    kIdInk = 12003,
    kIdMediaTypeLabel = 12004,
    kIdMediaType = 12005,
    kIdMediaNameLabel = 12006,
    kIdMediaName = 12007,
    kIdResolutionLabel = 12008,
    kIdResolution = 12009,
    kIdPrintModeLabel = 12010,
    kIdPrintMode = 12011,
    kIdPrintDirectionLabel = 12012,
    kIdPrintDirection = 12013,
    kIdIccLabel = 12014,
    kIdIccPath = 12015,
    kIdChoose = 12016,
    kIdLine = 12017,
    kIdStatus = 12018,
    kIdInstall = 12019,
    kIdClose = 12020,
    kIdInstall2 = 12021
  };
  // Cascade levels as IsSelectionComplete counts them.
  enum : int { kLevelInk = 2, kLevelMediaType = 3, kLevelResolution = 4, kLevelPrintMode = 5,
               kLevelPrintDirection = 6 };
  // Status line states.
  enum : int { kStatusClear = 0, kStatusSuccess = 1, kStatusFailure = 2 };
  // Install's results are the install sequence's (InstallError in OrvInstaller.h).

  explicit clPropertyConnector(CLogger* logger);
  ~clPropertyConnector() override;

  int LoadFromTicket() override;
  void OnCommand(wxCommandEvent& event) override;
  clPropertyBase* SetParentWindow(wxWindow* window) override;
  void UpdateControls() override;

  int FillPrinters();
  int FillInkTypes();
  int FillMediaTypes();
  int FillResolutions();
  int FillPrintModes();
  int FillPrintDirections();
  bool IsSelectionComplete(int level) const;
  void ResolveMediaIdentity();
  void SetProgramFolder(const wxString& folder);
  void SetIccProfile(const wxString& path);
  // Shortens the shown profile path anew for the field's present width, after the window was resized.
  void RefitProfileField();
  wxString ChooseIccProfile();
  wxString ValidateIccProfile(const wxString& path, bool rgbRequired);
  void SetLocalServer(bool local);
  void ShowStatus(int status, int code);

  // Writes the profile link for the current choice and installs it beside a copy of the profile;
  // 0 on success. Install runs ResolveMediaIdentity first and shows the outcome with ShowStatus.
  int CreateAndInstallORV();

  // The printing condition, for the profile-link writer and for tests.
  bool IsRgbOnly() const { return m_rgbOnly; }
  bool IsServerLocal() const { return m_serverIsLocal; }
  const wxString& GetProgramFolder() const { return m_programFolder; }
  int GetPrinterId() const { return m_printerId; }
  int GetInkValue() const { return m_inkValue; }
  int GetMediaTypeId() const { return m_mediaTypeId; }
  // The media type id the profile link carries: the chosen one, or its donor's after
  // ResolveMediaIdentity. The lists go on using the chosen one.
  int GetResolvedMediaTypeId() const { return m_resolvedMediaTypeId; }
  const wxString& GetMediaName() const { return m_mediaName; }
  double GetResolutionX() const { return m_resolutionX; }
  double GetResolutionY() const { return m_resolutionY; }
  int GetPrintModeValue() const { return m_printModeValue; }
  int GetPrintDirectionValue() const { return m_printDirectionValue; }
  const wxString& GetIccProfilePath() const { return m_iccProfilePath; }
  const std::vector<int>& GetHalftoneVersions() const { return m_halftoneVersions; }
  const wxString& GetPrinterName() const { return m_printerName; }
  const wxString& GetPrinterShortName() const { return m_printerShortName; }
  const wxString& GetInkName() const { return m_inkName; }
  const wxString& GetMediaTypeName() const { return m_mediaTypeName; }
  const wxString& GetResolutionText() const { return m_resolutionText; }
  const wxString& GetPrintModeName() const { return m_printModeName; }
  const wxString& GetDonorId() const { return m_donorId; }
  const wxString& GetUniqueId() const { return m_uniqueId; }

 private:
  class Reads;

  // Steps 2 to 4 of every fill below the printer: refill when the level is complete, then select
  // the previous item or item 0. Returns the selected item's client data and text.
  void RefillChoice(int id, int level, const std::vector<capability::Item>& items, int& data,
                    wxString& text);
  // Makes the list hold the placeholder (when asked) and the items, in that order.
  void ReplaceItems(wxItemContainer* choice, bool placeholder, const std::vector<capability::Item>& items);
  void ReadSelection(int id, int& data, wxString& text) const;
  // True when the list holds one item that is not the placeholder.
  bool HoldsSingleItem(int id) const;
  // True when a level above `level` shows a server item that chooses nothing (an id below zero), as
  // opposed to its placeholder.
  bool HoldsUnchosenItemAbove(int level) const;
  // The list's items as a fill leaves them when the levels above are not all chosen.
  void ClearUnlessPlaceholderAbove(wxItemContainer* choice, int level);
  void DecodeResolution(int data);
  void ShowIccPath();
  wxString PrinterShortName();
  wxString Placeholder() const;

  bool m_rgbOnly;
  bool m_serverIsLocal;
  wxString m_programFolder;
  int m_printerId;
  int m_inkValue;
  int m_mediaTypeId;
  int m_resolvedMediaTypeId;
  wxString m_mediaName;
  double m_resolutionX;
  double m_resolutionY;
  int m_printModeValue;
  int m_printDirectionValue;
  wxString m_iccProfilePath;
  std::vector<int> m_halftoneVersions;
  wxString m_printerName;
  wxString m_printerShortName;
  wxString m_inkName;
  wxString m_mediaTypeName;
  wxString m_resolutionText;
  wxString m_printModeName;
  wxString m_donorId;
  wxString m_uniqueId;
  // The list rules, reading through this object's ticket source.
  std::unique_ptr<Reads> m_reads;
  std::unique_ptr<capability::CapabilityModel> m_model;
};

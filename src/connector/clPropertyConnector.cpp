#include "clPropertyConnector.h"

#include "IccChooser.h"
#include "ProgramEnd.h"
#include "Translate.h"
#include "platform.h"

#include <wx/colour.h>
#include <wx/ctrlsub.h>
#include <wx/event.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <unordered_set>
#include <utility>

namespace {

const char kKeyPrnId[] = "Output/Prn/Info/Manufacturer/PrnID";
const char kKeyPrnName[] = "Output/Prn/Info/Manufacturer/PrnName";
const char kKeyPrnShortName[] = "Output/Prn/Info/Manufacturer/PrnShortname";
const char kKeyLinMode[] = "Output/Prn/Info/Color/LinMode";
const char kKeyOemId[] = "System/OEMID";
const char kKeyHalftone[] = "Output/Prn/Info/Halftone/Version";
const char kKeyInkValue[] = "Output/Prn/Info/Ink/Value";
const char kKeyInkName[] = "Output/Prn/Info/Ink/Name";
const char kKeyTypeId[] = "Output/Prn/Info/Media/Spec/TypeID";
const char kKeyTypeName[] = "Output/Prn/Info/Media/Spec/TypeName";
const char kKeyTypeUniqueId[] = "Output/Prn/Info/Media/Spec/TypeUniqueID";
const char kKeyTypeDonorId[] = "Output/Prn/Info/Media/Spec/TypeDonorID";
const char kKeyResolutionX[] = "Output/Prn/Info/Resolution/X";
const char kKeyResolutionY[] = "Output/Prn/Info/Resolution/Y";
const char kKeyQualityValue[] = "Output/Prn/Info/Quality/Value";
const char kKeyQualityName[] = "Output/Prn/Info/Quality/Name";
const char kKeyQualityIndex[] = "Output/Prn/Info/Quality/Index";
const char kKeyOptionId[] = "Output/Prn/Info/Option/ID";
const char kKeyOptionDefault[] = "Output/Prn/Info/Option/Default";
const char kKeyOptionCount[] = "Output/Prn/Info/Option/NumOfSup";
const char kKeySupName[] = "Output/Prn/Info/Option/Sup/Name";
const char kKeySupIndex[] = "Output/Prn/Info/Option/Sup/Index";
const char kKeyPaperProfiles[] = "System/Folders/PaperProfiles";

constexpr int kCapabilityObject = 5;
constexpr int kSystemObject = 0;
constexpr int kRgbLinMode = 37;
constexpr int kMinimumPrnId = 100;
constexpr int kPhotoOemId = 21;
constexpr int kPrintDirectionOption = 1;
constexpr int kBidirectionalSupIndex = 23;
constexpr int kDonorFlag = 268435456;  // bit 28 of a media type id: the type borrows a donor's id
constexpr int kIccToolTipWidth = 475;
// A resolution item carries x * 10000 + y as its client data.
constexpr int kResolutionKeyBase = 10000;
// A printer list longer than this is cut; nobody picks from thousands of entries, and a native list
// that long takes seconds to fill.
constexpr size_t kMaxListedPrinters = 1000;

wxString Tr(const char* english) { return Translate(wxString::FromUTF8(english)); }

// "Output/Prn/Info/Media/Spec/TypeID" + media type id + suffix, no separator before the id.
std::string MediaTypeKey(int mediaTypeId, const std::string& suffix) {
  return std::string(kKeyTypeId) + std::to_string(mediaTypeId) + suffix;
}

std::string MediaTypeKey(int mediaTypeId, int index) {
  return MediaTypeKey(mediaTypeId, "/" + std::to_string(index));
}

// A donor id as the leading decimal number of its text, as atoi reads it; 0 for none, and for a
// number outside int, which atoi would not define.
int DonorTypeId(const wxString& text) {
  const wxScopedCharBuffer bytes = text.utf8_str();
  errno = 0;
  const long long value = std::strtoll(bytes.data(), nullptr, 10);
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return 0;
  return static_cast<int>(value);
}

bool ContainsValue(const std::vector<int>& values, int value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// The resolution's client data x * 10000 + y, when it decodes back to the same pair (x >= 0,
// 0 <= y < 10000, no overflow); otherwise false and the resolution is not listed.
bool ResolutionKey(double xValue, double yValue, int& x, int& y, int& key) {
  const double limit = static_cast<double>(INT_MAX) + 1.0;
  if (!(std::isfinite(xValue) && std::isfinite(yValue))) return false;
  const double xt = std::trunc(xValue);
  const double yt = std::trunc(yValue);
  if (xt < 0 || xt >= limit || yt < 0 || yt >= kResolutionKeyBase) return false;
  x = static_cast<int>(xt);
  y = static_cast<int>(yt);
  if (x > (INT_MAX - y) / kResolutionKeyBase) return false;
  key = x * kResolutionKeyBase + y;
  return true;
}

}  // namespace

clPropertyConnector::clPropertyConnector(CLogger* logger)
    : clPropertyBase(0, logger),
      m_rgbOnly(true),
      m_serverIsLocal(true),
      m_printerId(-1),
      m_inkValue(-1),
      m_mediaTypeId(-1),
      m_resolvedMediaTypeId(-1),
      m_resolutionX(-1.0),
      m_resolutionY(-1.0),
      m_printModeValue(-1),
      m_printDirectionValue(-1) {}

clPropertyConnector::~clPropertyConnector() = default;

wxString clPropertyConnector::Placeholder() const { return Tr("Select"); }

int clPropertyConnector::LoadFromTicket() { return FillPrinters(); }

// ---- the cascade ----

bool clPropertyConnector::IsSelectionComplete(int level) const {
  if (level > 1 && m_printerId < 0) return false;
  if (level > 2 && m_inkValue < 0) return false;
  if (level > 3 && !(m_mediaTypeId >= 0 || HoldsSingleItem(kIdMediaType))) return false;
  if (level > 4 && !(m_resolutionX > 0 && m_resolutionY > 0)) return false;
  if (level > 5 && !(m_printModeValue >= 0 || HoldsSingleItem(kIdPrintMode))) return false;
  return true;
}

// A list left with nothing but its placeholder holds one item too, but nothing has been chosen.
bool clPropertyConnector::HoldsSingleItem(int id) const {
  return GetItemCount(m_pParentWindow, id, 0) == 1 &&
         FindItemByData(m_pParentWindow, id, kPlaceholderData, wxNOT_FOUND) == wxNOT_FOUND;
}

void clPropertyConnector::ReadSelection(int id, int& data, wxString& text) const {
  data = GetSelectedData(m_pParentWindow, id, -1);
  text = GetChoiceText(m_pParentWindow, id, wxString());
}

void clPropertyConnector::ReplaceItems(wxItemContainer* choice, bool placeholder,
                                       const std::vector<Item>& items) {
  wxArrayString texts;
  std::vector<void*> data;
  texts.reserve(items.size() + 1);
  data.reserve(items.size() + 1);
  if (placeholder) {
    texts.Add(Placeholder());
    data.push_back(reinterpret_cast<void*>(static_cast<wxIntPtr>(kPlaceholderData)));
  }
  for (const Item& item : items) {
    texts.Add(item.text);
    data.push_back(reinterpret_cast<void*>(static_cast<wxIntPtr>(item.data)));
  }
  // Refilling a native list costs far more than reading it back, and printers of one family often
  // share their lists: a list that already holds exactly these items is left as it is.
  if (choice->GetCount() == texts.size() && (texts.empty() || choice->HasClientUntypedData())) {
    bool same = true;
    for (unsigned i = 0; same && i < texts.size(); ++i) {
      same = choice->GetClientData(i) == data[i] && choice->GetString(i) == texts[i];
    }
    if (same) return;
  }
  choice->Clear();
  if (!texts.empty()) choice->Append(texts, data.data());
}

void clPropertyConnector::RefillChoice(int id, int level, const std::vector<Item>& items, int& data,
                                       wxString& text) {
  const int previous = GetSelectedData(m_pParentWindow, id, -1);
  wxItemContainer* choice = FindChoice(m_pParentWindow, id);
  if (choice && IsSelectionComplete(level)) ReplaceItems(choice, items.size() != 1, items);
  const int found = FindItemByData(m_pParentWindow, id, previous, wxNOT_FOUND);
  SetSelection(m_pParentWindow, id, found != wxNOT_FOUND ? found : 0);
  ReadSelection(id, data, text);
}

wxString clPropertyConnector::PrinterShortName() {
  return TicketString(kCapabilityObject, m_printerId, kKeyPrnShortName, wxString());
}

int clPropertyConnector::FillPrinters() {
  if (!m_pTicketSource) return -1;
  struct Entry {
    int prnId;
    wxString name;
  };
  std::vector<int> ids;
  TicketObjectIds(kCapabilityObject, ids);
  std::vector<Entry> entries;
  for (int id : ids) {
    const int prnId = TicketInt(kCapabilityObject, id, kKeyPrnId, -1);
    wxString name = TicketString(kCapabilityObject, id, kKeyPrnName, wxString());
    name.Trim(true).Trim(false);
    if (name.empty() || prnId < kMinimumPrnId) continue;
    std::vector<int> linModes;
    TicketIntArray(kCapabilityObject, id, kKeyLinMode, linModes);
    if (!ContainsValue(linModes, kRgbLinMode)) continue;
    entries.push_back({prnId, name});
  }
  // Stable, so that among names equal but for case the server's first one is listed.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.name.CmpNoCase(b.name) < 0;
  });
  if (wxItemContainer* choice = FindChoice(m_pParentWindow, kIdPrinter)) {
    wxArrayString names;
    std::vector<void*> data;
    names.Add(Tr("Select device type"));
    data.push_back(reinterpret_cast<void*>(static_cast<wxIntPtr>(kPlaceholderData)));
    std::unordered_set<wxString> listed;
    size_t leftOut = 0;
    bool oemRead = false;
    bool photoAllowed = false;
    const wxString rgb = wxString::FromAscii("RGB");
    const wxString photo = wxString::FromAscii("Photo");
    for (const Entry& entry : entries) {
      if (listed.count(entry.name.Lower())) continue;
      bool allowed = entry.name.Contains(rgb);
      if (!allowed && entry.name.Contains(photo)) {
        if (!oemRead) {
          photoAllowed = TicketInt(kSystemObject, 0, kKeyOemId, 0) == kPhotoOemId;
          oemRead = true;
        }
        allowed = photoAllowed;
      }
      if (!allowed) continue;
      listed.insert(entry.name.Lower());
      if (listed.size() > kMaxListedPrinters) {
        ++leftOut;
        continue;
      }
      names.Add(entry.name);
      data.push_back(reinterpret_cast<void*>(static_cast<wxIntPtr>(entry.prnId)));
    }
    if (leftOut > 0) {
      Log(wxString::Format(L"clPropertyConnector::FillPrinters(): the server describes %zu more printers than "
                           L"the %zu listed; they are left out",
                           leftOut, kMaxListedPrinters));
    }
    choice->Clear();
    choice->Append(names, data.data());
  }
  SetSelection(m_pParentWindow, kIdPrinter, 0);
  ReadSelection(kIdPrinter, m_printerId, m_printerName);
  m_printerShortName = PrinterShortName();
  FillInkTypes();
  return 0;
}

std::vector<clPropertyConnector::Item> clPropertyConnector::NamedValues(const char* valueKey,
                                                                       const char* nameKey) {
  std::vector<int> values;
  wxArrayString names;
  TicketIntArray(kCapabilityObject, m_printerId, valueKey, values);
  TicketStringArray(kCapabilityObject, m_printerId, nameKey, names);
  std::vector<Item> items;
  const size_t n = std::min(values.size(), names.size());
  for (size_t i = 0; i < n; ++i) items.push_back({names[i], values[i]});
  return items;
}

int clPropertyConnector::FillInkTypes() {
  if (!m_pTicketSource) return -1;
  std::vector<Item> items;
  if (IsSelectionComplete(kLevelInk)) items = NamedValues(kKeyInkValue, kKeyInkName);
  RefillChoice(kIdInk, kLevelInk, items, m_inkValue, m_inkName);
  FillMediaTypes();
  return 0;
}

int clPropertyConnector::FillMediaTypes() {
  if (!m_pTicketSource) return -1;
  std::vector<Item> items;
  if (IsSelectionComplete(kLevelMediaType)) {
    items = NamedValues(kKeyTypeId, kKeyTypeName);
    const int inks = std::min(TicketValueCount(kCapabilityObject, m_printerId, kKeyInkValue),
                              TicketValueCount(kCapabilityObject, m_printerId, kKeyInkName));
    if (inks > 1) {
      for (size_t i = items.size(); i-- > 0;) {
        std::vector<int> inkTypes;
        TicketIntArray(kCapabilityObject, m_printerId, MediaTypeKey(items[i].data, "/InkType"),
                       inkTypes);
        if (!inkTypes.empty() && !ContainsValue(inkTypes, m_inkValue)) items.erase(items.begin() + i);
      }
    }
  }
  RefillChoice(kIdMediaType, kLevelMediaType, items, m_mediaTypeId, m_mediaTypeName);
  FillResolutions();
  return 0;
}

void clPropertyConnector::DecodeResolution(int data) {
  m_resolutionY = data % kResolutionKeyBase;
  m_resolutionX = data / kResolutionKeyBase;
}

int clPropertyConnector::FillResolutions() {
  if (!m_pTicketSource) return -1;
  std::vector<Item> items;
  if (IsSelectionComplete(kLevelResolution)) {
    std::vector<double> xs;
    std::vector<double> ys;
    TicketDoubleArray(kCapabilityObject, m_printerId, kKeyResolutionX, xs);
    TicketDoubleArray(kCapabilityObject, m_printerId, kKeyResolutionY, ys);
    const size_t n = std::min(xs.size(), ys.size());
    std::vector<size_t> kept;
    for (size_t i = n; i-- > 0;) {
      if (TicketHasKey(kCapabilityObject, m_printerId, MediaTypeKey(m_mediaTypeId, static_cast<int>(i)),
                       -1)) {
        kept.insert(kept.begin(), i);
      }
    }
    if (kept.empty()) {
      for (size_t i = 0; i < n; ++i) kept.push_back(i);
    }
    for (size_t i : kept) {
      int x = 0;
      int y = 0;
      int key = 0;
      if (ResolutionKey(xs[i], ys[i], x, y, key)) items.push_back({wxString::Format(L"%d x %d dpi", x, y), key});
    }
  }
  int data = -1;
  RefillChoice(kIdResolution, kLevelResolution, items, data, m_resolutionText);
  DecodeResolution(data);
  FillPrintModes();
  return 0;
}

int clPropertyConnector::FillPrintModes() {
  if (!m_pTicketSource) return -1;
  std::vector<Item> items;
  if (IsSelectionComplete(kLevelPrintMode)) {
    std::vector<double> xs;
    std::vector<double> ys;
    TicketDoubleArray(kCapabilityObject, m_printerId, kKeyResolutionX, xs);
    TicketDoubleArray(kCapabilityObject, m_printerId, kKeyResolutionY, ys);
    int resolutionIndex = 0;
    for (size_t i = 0; i < std::min(xs.size(), ys.size()); ++i) {
      if (xs[i] == m_resolutionX && ys[i] == m_resolutionY) {
        resolutionIndex = static_cast<int>(i);
        break;
      }
    }
    std::vector<int> allowed;
    std::vector<int> values;
    wxArrayString names;
    TicketIntArray(kCapabilityObject, m_printerId, MediaTypeKey(m_mediaTypeId, resolutionIndex), allowed);
    TicketIntArray(kCapabilityObject, m_printerId, kKeyQualityValue, values);
    TicketStringArray(kCapabilityObject, m_printerId, kKeyQualityName, names);
    const size_t n = std::min(values.size(), names.size());
    if (!allowed.empty()) {
      for (int a : allowed) {
        for (size_t j = 0; j < n; ++j) {
          if (values[j] == a) {
            items.push_back({names[j], values[j]});
            break;
          }
        }
      }
    } else {
      std::vector<int> index;
      TicketIntArray(kCapabilityObject, m_printerId, kKeyQualityIndex, index);
      const size_t q = names.size();
      for (size_t pos = resolutionIndex * q; pos < (resolutionIndex + 1) * q && pos < index.size(); ++pos) {
        const int k = index[pos];
        // An entry that names no quality gives no item.
        if (k < 0 || static_cast<size_t>(k) >= n) continue;
        items.push_back({names[k], values[k]});
      }
    }
  }
  RefillChoice(kIdPrintMode, kLevelPrintMode, items, m_printModeValue, m_printModeName);
  FillPrintDirections();
  return 0;
}

int clPropertyConnector::FillPrintDirections() {
  if (!m_pTicketSource) return -1;
  std::vector<int> ids;
  std::vector<int> defaults;
  std::vector<int> counts;
  wxArrayString supNames;
  std::vector<int> supIndexes;
  TicketIntArray(kCapabilityObject, m_printerId, kKeyOptionId, ids);
  TicketIntArray(kCapabilityObject, m_printerId, kKeyOptionDefault, defaults);
  TicketIntArray(kCapabilityObject, m_printerId, kKeyOptionCount, counts);
  TicketStringArray(kCapabilityObject, m_printerId, kKeySupName, supNames);
  TicketIntArray(kCapabilityObject, m_printerId, kKeySupIndex, supIndexes);

  // Wider than the server's int: its default may be INT_MAX, and the placeholder shifts it by one.
  long long defaultIndex = -1;
  std::vector<Item> values;
  size_t start = 0;
  for (size_t i = 0; i < ids.size(); ++i) {
    const int count = i < counts.size() ? std::max(counts[i], 0) : 0;
    if (ids[i] == kPrintDirectionOption) {
      defaultIndex = i < defaults.size() ? defaults[i] : -1;
      for (size_t k = start; k < start + count && k < supNames.size() && k < supIndexes.size(); ++k) {
        values.push_back({Translate(supNames[k]), supIndexes[k] == kBidirectionalSupIndex ? 1 : 0});
      }
      break;
    }
    start += count;
  }

  wxItemContainer* choice = FindChoice(m_pParentWindow, kIdPrintDirection);
  if (choice && IsSelectionComplete(kLevelPrintDirection)) {
    if (values.size() != 1) ++defaultIndex;
    ReplaceItems(choice, values.size() != 1, values);
  }
  // A default beyond the list selects the first item rather than asking the control for a missing one.
  const int count = static_cast<int>(GetItemCount(m_pParentWindow, kIdPrintDirection, 0));
  SetSelection(m_pParentWindow, kIdPrintDirection,
               defaultIndex >= 0 && defaultIndex < count ? static_cast<int>(defaultIndex) : 0);
  m_printDirectionValue = GetSelectedData(m_pParentWindow, kIdPrintDirection, -1);
  if (m_printDirectionValue == kPlaceholderData) m_printDirectionValue = -1;
  ShowStatus(kStatusClear, 0);
  return 0;
}

void clPropertyConnector::ResolveMediaIdentity() {
  std::vector<int> ids;
  wxArrayString names;
  wxArrayString unique;
  wxArrayString donors;
  TicketIntArray(kCapabilityObject, m_printerId, kKeyTypeId, ids);
  TicketStringArray(kCapabilityObject, m_printerId, kKeyTypeName, names);
  TicketStringArray(kCapabilityObject, m_printerId, kKeyTypeUniqueId, unique);
  const bool donorsRead = TicketStringArray(kCapabilityObject, m_printerId, kKeyTypeDonorId, donors);
  int p = -1;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == m_mediaTypeName) {
      p = static_cast<int>(i);
      break;
    }
  }
  // The link's id is kept apart from the chosen one, which the lists below go on reading by.
  m_resolvedMediaTypeId = m_mediaTypeId;
  if (p < 0 || names[p].empty()) return;
  // Without a type id at p there is no id to resolve; the donor id alone would not match it.
  if (donors.size() == names.size() && static_cast<size_t>(p) < ids.size()) {
    m_donorId = donors[p];
    if (donorsRead && (ids[p] & kDonorFlag) != 0) {
      m_resolvedMediaTypeId = DonorTypeId(donors[p]);
    } else {
      m_resolvedMediaTypeId = ids[p];
    }
  }
  if (unique.size() == names.size()) m_uniqueId = unique[p];
}

// ---- commands ----

void clPropertyConnector::OnCommand(wxCommandEvent& event) {
  if (m_handlingCommand) return;
  m_handlingCommand = true;
  const int id = event.GetId();
  MarkChanged(id);
  switch (id) {
    case kIdPrinter:
      ReadSelection(kIdPrinter, m_printerId, m_printerName);
      m_printerShortName = PrinterShortName();
      m_halftoneVersions.clear();
      TicketIntArray(kCapabilityObject, m_printerId, kKeyHalftone, m_halftoneVersions);
      FillInkTypes();
      UpdateControls();
      break;
    case kIdInk:
      ReadSelection(kIdInk, m_inkValue, m_inkName);
      FillMediaTypes();
      UpdateControls();
      break;
    case kIdMediaType: {
      ReadSelection(kIdMediaType, m_mediaTypeId, m_mediaTypeName);
      m_mediaName = m_mediaTypeName == Placeholder() ? wxString() : m_mediaTypeName;
      SetText(m_pParentWindow, kIdMediaName, m_mediaName);
      FillResolutions();
      UpdateControls();
      if (wxTextCtrl* name = dynamic_cast<wxTextCtrl*>(FindControl(m_pParentWindow, kIdMediaName))) {
        name->SetFocus();
        name->SelectAll();
      }
      break;
    }
    case kIdMediaName:
      m_mediaName = GetText(m_pParentWindow, kIdMediaName, wxString());
      UpdateControls();
      break;
    case kIdResolution: {
      int data = -1;
      ReadSelection(kIdResolution, data, m_resolutionText);
      DecodeResolution(data);
      FillPrintModes();
      UpdateControls();
      break;
    }
    case kIdPrintMode:
      ReadSelection(kIdPrintMode, m_printModeValue, m_printModeName);
      FillPrintDirections();
      UpdateControls();
      break;
    case kIdPrintDirection:
      m_printDirectionValue = GetSelectedData(m_pParentWindow, kIdPrintDirection, -1);
      ShowStatus(kStatusClear, 0);
      UpdateControls();
      break;
    case kIdChoose:
      m_iccProfilePath = ChooseIccProfile();
      ShowIccPath();
      ShowStatus(kStatusClear, 0);
      UpdateControls();
      break;
    case kIdInstall:
    case kIdInstall2: {
      ResolveMediaIdentity();
      const int result = CreateAndInstallORV();
      ShowStatus(result == 0 ? kStatusSuccess : kStatusFailure, result);
      break;
    }
    case kIdClose:
      ui::EndProgram();
      break;
    default:
      break;
  }
  m_handlingCommand = false;
}

void clPropertyConnector::ShowIccPath() {
  SetShortenedPath(m_pParentWindow, kIdIccPath, m_iccProfilePath,
                   static_cast<wxChar>(platform::PathSeparator()), true);
  SetToolTipText(m_pParentWindow, kIdIccPath, m_iccProfilePath, kIccToolTipWidth);
}

void clPropertyConnector::RefitProfileField() {
  if (!m_iccProfilePath.empty()) ShowIccPath();
}

void clPropertyConnector::SetIccProfile(const wxString& path) {
  m_iccProfilePath = ValidateIccProfile(path, m_rgbOnly);
  ShowIccPath();
  ShowStatus(kStatusClear, 0);
  UpdateControls();
}

wxString clPropertyConnector::ChooseIccProfile() {
  const wxString start = TicketString(kSystemObject, 0, kKeyPaperProfiles, wxString());
  // The field shows a shortened path; the dialog starts from the stored one.
  return ::ChooseIccProfile(m_pParentWindow, m_rgbOnly, start, m_iccProfilePath);
}

wxString clPropertyConnector::ValidateIccProfile(const wxString& path, bool rgbRequired) {
  return ::ValidateIccProfile(path, rgbRequired);
}

void clPropertyConnector::SetProgramFolder(const wxString& folder) {
  m_programFolder = folder + wxString(static_cast<wxChar>(platform::PathSeparator()));
}

void clPropertyConnector::SetLocalServer(bool local) { m_serverIsLocal = local; }

void clPropertyConnector::ShowStatus(int status, int code) {
  wxString text;
  wxColour colour = *wxBLACK;
  if (status == kStatusSuccess) {
    text = Tr("Profile successfully connected");
  } else if (status == kStatusFailure) {
    text = Tr("Could not connect profile");
    if (code != 0) text += wxString::FromAscii(". ") + Tr("Error") + wxString::Format(L" %d", code);
    colour = *wxRED;
  }
  SetLabelText(m_pParentWindow, kIdStatus, text);
  SetTextColour(m_pParentWindow, kIdStatus, colour);
  // The line may show the text shortened; the tool tip always holds all of it.
  SetToolTipText(m_pParentWindow, kIdStatus, text, 0);
  RelayoutControl(m_pParentWindow, kIdStatus);
}

// ---- panel set-up and enabling ----

clPropertyBase* clPropertyConnector::SetParentWindow(wxWindow* window) {
  m_pParentWindow = window;
  if (!window) return this;
  m_handlingCommand = true;
  SetControlRange(kIdPrinterLabel, kIdClose);
  const struct {
    int id;
    const char* text;
  } labels[] = {
      {kIdPrinterLabel, "Printer name:"}, {kIdInkLabel, "Ink type:"},
      {kIdMediaTypeLabel, "Media type:"}, {kIdMediaNameLabel, "Media name:"},
      {kIdResolutionLabel, "Resolution:"}, {kIdPrintModeLabel, "Print mode:"},
      {kIdPrintDirectionLabel, "Print direction:"}, {kIdIccLabel, "ICC-Profile:"},
      {kIdChoose, "Choose..."}, {kIdInstall, "Install"}, {kIdInstall2, "Install"}, {kIdClose, "Close"},
  };
  for (const auto& label : labels) SetLabelText(window, label.id, Tr(label.text));
  SetLabelText(window, kIdStatus, wxString());
  AppendUniqueWithData(window, kIdPrinter, Tr("Select device type"), kPlaceholderData);
  for (int id : {kIdInk, kIdMediaType, kIdResolution, kIdPrintMode, kIdPrintDirection}) {
    AppendUniqueWithData(window, id, Placeholder(), kPlaceholderData);
  }
  ShowControl(window, kIdInstall2, false);
  UpdateControls();
  m_handlingCommand = false;
  return this;
}

void clPropertyConnector::UpdateControls() {
  if (!m_controlsEnabled) return;
  wxWindow* parent = m_pParentWindow;
  const bool p = m_printerId >= 0;
  const bool i = m_inkValue >= 0;
  const bool m = m_mediaTypeId >= 0 || HoldsSingleItem(kIdMediaType);
  const bool r = m_resolutionX > 0 && m_resolutionY > 0;
  const bool q = m_printModeValue >= 0 || HoldsSingleItem(kIdPrintMode);
  const bool d = m_printDirectionValue >= 0 || HoldsSingleItem(kIdPrintDirection);
  const bool f = !m_iccProfilePath.empty();
  EnableControl(parent, kIdInk, p);
  EnableControl(parent, kIdMediaType, p && i);
  EnableControl(parent, kIdMediaName, p && i && m);
  EnableControl(parent, kIdResolution, p && i && m);
  EnableControl(parent, kIdPrintMode, p && i && m && r);
  EnableControl(parent, kIdPrintDirection, p && i && m && r && q);
  EnableControl(parent, kIdIccPath, true);
  EnableControl(parent, kIdChoose, true);
  const bool install = p && i && m && r && q && d && f;
  EnableControl(parent, kIdInstall, install);
  EnableControl(parent, kIdInstall2, install);
}

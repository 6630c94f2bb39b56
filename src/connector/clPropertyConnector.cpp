/*
 * Drives the connector panel's cascade of six lists from the printer capabilities in the server
 * ticket. The nested Reads adapter sends a capability::CapabilityModel's ticket reads back through
 * the base class's Ticket* methods. The model supplies each list's items, and RefillChoice and
 * ReplaceItems put them into the controls, keeping the previous pick wherever it still exists.
 * Each Fill method fills its own list and then calls the next, so a fill at any level runs down to
 * FillPrintDirections. OnCommand reads the changed list, starts the chain one level below it and
 * ends with UpdateControls. Every control access goes through m_pParentWindow: before
 * SetParentWindow the fills find no controls, and selections read back as -1.
 */
#include "clPropertyConnector.h"

#include "CapabilityModel.h"
#include "IccChooser.h"
#include "TicketReader.h"
#include "ProgramEnd.h"
#include "Translate.h"
#include "platform.h"

#include <wx/colour.h>
#include <wx/ctrlsub.h>
#include <wx/event.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <algorithm>
#include <utility>

namespace {

// Key of the system object whose string value is the folder the profile chooser opens in.
const char kKeyPaperProfiles[] = "System/Folders/PaperProfiles";
constexpr int kSystemObject = 0;
constexpr int kIccToolTipWidth = 475;
using capability::kMaxListedPrinters;

// Each English literal is read as UTF-8 and passed through Translate, so every label, placeholder
// and status text shown is the translated one.
wxString Tr(const char* english) { return Translate(wxString::FromUTF8(english)); }

}  // namespace

// The capability rules read through the base's ticket reads, so that the object's count of library
// calls goes on covering them.
class clPropertyConnector::Reads : public capability::TicketReader {
 public:
  // Holds a reference, not ownership: the connector owns this adapter through m_reads.
  explicit Reads(clPropertyConnector& owner) : m_owner(owner) {}
  int Int(int type, int id, const std::string& key, int defaultValue) override {
    return m_owner.TicketInt(type, id, key, defaultValue);
  }
  wxString String(int type, int id, const std::string& key, const wxString& defaultValue) override {
    return m_owner.TicketString(type, id, key, defaultValue);
  }
  int ValueCount(int type, int id, const std::string& key) override {
    return m_owner.TicketValueCount(type, id, key);
  }
  bool HasKey(int type, int id, const std::string& key, int index) override {
    return m_owner.TicketHasKey(type, id, key, index);
  }
  bool IntArray(int type, int id, const std::string& key, std::vector<int>& out) override {
    return m_owner.TicketIntArray(type, id, key, out);
  }
  bool DoubleArray(int type, int id, const std::string& key, std::vector<double>& out) override {
    return m_owner.TicketDoubleArray(type, id, key, out);
  }
  bool StringArray(int type, int id, const std::string& key, wxArrayString& out) override {
    return m_owner.TicketStringArray(type, id, key, out);
  }
  int ObjectIds(int type, std::vector<int>& out) override { return m_owner.TicketObjectIds(type, out); }

 private:
  clPropertyConnector& m_owner;
};

// Mode 0 gives the base its fixed object type. Every selection starts at -1, which UpdateControls
// reads as not chosen. m_model takes a reference to *m_reads, so m_reads must be built first; this
// holds because members are initialised in declaration order, and m_reads is declared before
// m_model.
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
      m_printDirectionValue(-1),
      m_reads(std::make_unique<Reads>(*this)),
      m_model(std::make_unique<capability::CapabilityModel>(*m_reads)) {}

// Defined here and not in the header because destroying the unique_ptr members needs the complete
// Reads and CapabilityModel types.
clPropertyConnector::~clPropertyConnector() = default;

// OnCommand compares media type text against this to recognise the placeholder, so both sides must
// come from the same translation.
wxString clPropertyConnector::Placeholder() const { return Tr("Select"); }

// A load rebuilds the whole cascade, starting from the printer list.
int clPropertyConnector::LoadFromTicket() { return FillPrinters(); }

// ---- the cascade ----

bool clPropertyConnector::IsSelectionComplete(int level) const {
  // The rules for each level live in capability::IsSelectionComplete; this only gathers the
  // current picks. The single-item flags are computed only for levels below the media type and
  // print mode lists, since only those levels consult them.
  capability::Selection selection;
  selection.printerId = m_printerId;
  selection.inkValue = m_inkValue;
  selection.mediaTypeId = m_mediaTypeId;
  selection.resolutionX = m_resolutionX;
  selection.resolutionY = m_resolutionY;
  selection.printModeValue = m_printModeValue;
  selection.singleMediaType = level > capability::kLevelMediaType && HoldsSingleItem(kIdMediaType);
  selection.singlePrintMode = level > capability::kLevelPrintMode && HoldsSingleItem(kIdPrintMode);
  return capability::IsSelectionComplete(selection, level);
}

// A list left with nothing but its placeholder holds one item too, but nothing has been chosen.
bool clPropertyConnector::HoldsSingleItem(int id) const {
  // Example: a media type list holding just one server item with data 4 counts 1 and has no -9999
  // entry, so the result is true. A list holding only "Select" also counts 1, but the placeholder
  // is found, so the result is false.
  return GetItemCount(m_pParentWindow, id, 0) == 1 &&
         FindItemByData(m_pParentWindow, id, kPlaceholderData, wxNOT_FOUND) == wxNOT_FOUND;
}

bool clPropertyConnector::HoldsUnchosenItemAbove(int level) const {
  // A -1 (no selection, or no list) counts as unchosen, but the placeholder's -9999 does not. A
  // level still at its placeholder therefore leaves the lists below it with their items.
  const auto unchosen = [](int data) { return data < 0 && data != kPlaceholderData; };
  if (level > capability::kLevelPrinter && unchosen(m_printerId)) return true;
  if (level > kLevelInk && unchosen(m_inkValue)) return true;
  if (level > kLevelMediaType && unchosen(m_mediaTypeId) && !HoldsSingleItem(kIdMediaType)) return true;
  // The placeholder decodes to 0 x -9999.
  const bool resolutionPlaceholder = m_resolutionX == 0 && m_resolutionY == kPlaceholderData;
  // Resolution keeps no id of its own, so the decoded pair is checked instead.
  if (level > kLevelResolution && !resolutionPlaceholder && (m_resolutionX < 0 || m_resolutionY < 0)) return true;
  return level > kLevelPrintMode && unchosen(m_printModeValue) && !HoldsSingleItem(kIdPrintMode);
}

// A list below an unchosen placeholder keeps its items, disabled, until that level is picked again.
// Below a server item with a negative id it holds only its placeholder: that pick admits nothing, so
// an earlier pick's items would offer what the server never admitted there.
void clPropertyConnector::ClearUnlessPlaceholderAbove(wxItemContainer* choice, int level) {
  // A null choice (the list control is missing) is left untouched.
  if (choice && HoldsUnchosenItemAbove(level)) ReplaceItems(choice, true, {});
}

// Both values come from the current selection. With no list or no selection, the data is -1 and
// the text is empty.
void clPropertyConnector::ReadSelection(int id, int& data, wxString& text) const {
  data = GetSelectedData(m_pParentWindow, id, -1);
  text = GetChoiceText(m_pParentWindow, id, wxString());
}

void clPropertyConnector::ReplaceItems(wxItemContainer* choice, bool placeholder,
                                       const std::vector<capability::Item>& items) {
  // When a placeholder is wanted it goes first, with data -9999, so index 0 is the placeholder and
  // FindItemByData can find it.
  wxArrayString texts;
  std::vector<void*> data;
  texts.reserve(items.size() + 1);
  data.reserve(items.size() + 1);
  if (placeholder) {
    texts.Add(Placeholder());
    data.push_back(reinterpret_cast<void*>(static_cast<wxIntPtr>(kPlaceholderData)));
  }
  for (const capability::Item& item : items) {
    texts.Add(item.text);
    data.push_back(reinterpret_cast<void*>(static_cast<wxIntPtr>(item.data)));
  }
  // Refilling a native list costs far more than reading it back, and printers of one family often
  // share their lists: a list that already holds exactly these items is left as it is.
  if (choice->GetCount() == texts.size() && (texts.empty() || choice->HasClientUntypedData())) {
    bool same = true;
    // Client data and text must both match at every index. A list with the same ids but texts in
    // another language is refilled.
    for (unsigned i = 0; same && i < texts.size(); ++i) {
      same = choice->GetClientData(i) == data[i] && choice->GetString(i) == texts[i];
    }
    if (same) return;
  }
  // Clear drops the selection, so the caller must select again; RefillChoice does that next.
  choice->Clear();
  if (!texts.empty()) choice->Append(texts, data.data());
}

void clPropertyConnector::RefillChoice(int id, int level, const std::vector<capability::Item>& items, int& data,
                                       wxString& text) {
  // Read before the refill because Clear loses the selection. Example: the old list is
  // Select(-9999), Glossy(7) and the new one is Select, Matte(5), Glossy(7). Data 7 is found at
  // index 2 and stays selected. If 7 has gone, index 0 is selected instead.
  const int previous = GetSelectedData(m_pParentWindow, id, -1);
  wxItemContainer* choice = FindChoice(m_pParentWindow, id);
  if (choice && IsSelectionComplete(level)) {
    // Items are offered only when every level above is chosen. Otherwise the list keeps its old
    // items (UpdateControls disables it) or is emptied.
    ReplaceItems(choice, capability::ShowsPlaceholder(items.size()), items);
  } else {
    ClearUnlessPlaceholderAbove(choice, level);
  }
  const int found = FindItemByData(m_pParentWindow, id, previous, wxNOT_FOUND);
  SetSelection(m_pParentWindow, id, found != wxNOT_FOUND ? found : 0);
  ReadSelection(id, data, text);
}

wxString clPropertyConnector::PrinterShortName() {
  return m_model->PrinterShortName(m_printerId);
}

int clPropertyConnector::FillPrinters() {
  // Without a ticket source nothing is read and the lists below are not touched.
  if (!m_pTicketSource) return -1;
  std::vector<capability::Item> candidates = m_model->Candidates();
  if (wxItemContainer* choice = FindChoice(m_pParentWindow, kIdPrinter)) {
    const std::vector<capability::Item> offered = m_model->Offered(std::move(candidates));
    // A longer list is cut to kMaxListedPrinters entries; the rest are logged, not shown.
    const size_t listed = std::min(offered.size(), kMaxListedPrinters);
    wxArrayString names;
    std::vector<void*> data;
    names.Add(Tr("Select device type"));
    data.push_back(reinterpret_cast<void*>(static_cast<wxIntPtr>(kPlaceholderData)));
    for (size_t i = 0; i < listed; ++i) {
      names.Add(offered[i].text);
      data.push_back(reinterpret_cast<void*>(static_cast<wxIntPtr>(offered[i].data)));
    }
    if (offered.size() > listed) {
      Log(wxString::Format(L"clPropertyConnector::FillPrinters(): the server describes %zu more printers than "
                           L"the %zu listed; they are left out",
                           offered.size() - listed, kMaxListedPrinters));
    }
    // Unlike ReplaceItems, this always refills the list.
    choice->Clear();
    choice->Append(names, data.data());
  }
  // Index 0 is the placeholder, so after a load no printer is chosen. m_printerId becomes -9999,
  // or -1 when the list control is missing.
  SetSelection(m_pParentWindow, kIdPrinter, 0);
  ReadSelection(kIdPrinter, m_printerId, m_printerName);
  m_printerShortName = PrinterShortName();
  // The chained fills' results are ignored. Each returns -1 only without a ticket source, which
  // the check above already rules out.
  FillInkTypes();
  return 0;
}

int clPropertyConnector::FillInkTypes() {
  if (!m_pTicketSource) return -1;
  std::vector<capability::Item> items;
  // On an incomplete selection the items stay empty, and RefillChoice does not offer them.
  if (IsSelectionComplete(kLevelInk)) items = m_model->InkTypes(m_printerId);
  RefillChoice(kIdInk, kLevelInk, items, m_inkValue, m_inkName);
  FillMediaTypes();
  return 0;
}

int clPropertyConnector::FillMediaTypes() {
  if (!m_pTicketSource) return -1;
  std::vector<capability::Item> items;
  if (IsSelectionComplete(kLevelMediaType)) items = m_model->MediaTypes(m_printerId, m_inkValue);
  RefillChoice(kIdMediaType, kLevelMediaType, items, m_mediaTypeId, m_mediaTypeName);
  FillResolutions();
  return 0;
}

void clPropertyConnector::DecodeResolution(int data) {
  capability::DecodeResolution(data, m_resolutionX, m_resolutionY);
}

int clPropertyConnector::FillResolutions() {
  if (!m_pTicketSource) return -1;
  std::vector<capability::Item> items;
  if (IsSelectionComplete(kLevelResolution)) items = m_model->Resolutions(m_printerId, m_mediaTypeId);
  int data = -1;
  // Each resolution item carries a single int, which DecodeResolution splits into x and y.
  RefillChoice(kIdResolution, kLevelResolution, items, data, m_resolutionText);
  DecodeResolution(data);
  FillPrintModes();
  return 0;
}

int clPropertyConnector::FillPrintModes() {
  if (!m_pTicketSource) return -1;
  std::vector<capability::Item> items;
  if (IsSelectionComplete(kLevelPrintMode)) {
    items = m_model->PrintModes(m_printerId, m_mediaTypeId, m_resolutionX, m_resolutionY);
  }
  RefillChoice(kIdPrintMode, kLevelPrintMode, items, m_printModeValue, m_printModeName);
  FillPrintDirections();
  return 0;
}

int clPropertyConnector::FillPrintDirections() {
  if (!m_pTicketSource) return -1;
  capability::PrintDirections directions = m_model->Directions(m_printerId);
  // Only the direction names are translated here; the other lists show the model's texts as given.
  for (capability::Item& value : directions.values) value.text = Translate(value.text);

  wxItemContainer* choice = FindChoice(m_pParentWindow, kIdPrintDirection);
  int selection = 0;
  if (choice && IsSelectionComplete(kLevelPrintDirection)) {
    ReplaceItems(choice, capability::ShowsPlaceholder(directions.values.size()), directions.values);
    // For a filled list the model decides the selection; unlike RefillChoice, the previous pick is
    // not looked for.
    selection = directions.ShownSelection();
  } else {
    ClearUnlessPlaceholderAbove(choice, kLevelPrintDirection);
    // The list keeps its items; the default still selects within them, or the first.
    const long long count = GetItemCount(m_pParentWindow, kIdPrintDirection, 0);
    selection = directions.defaultIndex >= 0 && directions.defaultIndex < count
                    ? static_cast<int>(directions.defaultIndex) : 0;
  }
  SetSelection(m_pParentWindow, kIdPrintDirection, selection);
  m_printDirectionValue = GetSelectedData(m_pParentWindow, kIdPrintDirection, -1);
  // Here a direction left at its placeholder is stored as -1.
  if (m_printDirectionValue == kPlaceholderData) m_printDirectionValue = -1;
  // Every fill chain ends in this function, so any new pick in the lists clears an earlier install
  // result from the status line.
  ShowStatus(kStatusClear, 0);
  return 0;
}

void clPropertyConnector::ResolveMediaIdentity() {
  const capability::MediaIdentity identity =
      m_model->ResolveMediaIdentity(m_printerId, m_mediaTypeId, m_mediaTypeName);
  // The link's id is kept apart from the chosen one, which the lists below go on reading by.
  m_resolvedMediaTypeId = identity.mediaTypeId;
  // An absent id leaves the value from an earlier resolve in place.
  if (identity.hasDonorId) m_donorId = identity.donorId;
  if (identity.hasUniqueId) m_uniqueId = identity.uniqueId;
}

// ---- commands ----

void clPropertyConnector::OnCommand(wxCommandEvent& event) {
  // Events arriving while a command or SetParentWindow is running are dropped, so a list changed
  // from code cannot start a second cascade inside the first.
  if (m_handlingCommand) return;
  m_handlingCommand = true;
  const int id = event.GetId();
  // Every command id is marked, buttons and Close included.
  MarkChanged(id);
  switch (id) {
    case kIdPrinter:
      ReadSelection(kIdPrinter, m_printerId, m_printerName);
      m_printerShortName = PrinterShortName();
      // Halftone versions depend only on the printer, so only this branch refreshes them.
      m_halftoneVersions = m_model->HalftoneVersions(m_printerId);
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
      // The media name starts as the chosen type's name and is then focused and fully selected, so
      // typing replaces it. Choosing the placeholder empties the name.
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
      // The ids are resolved right before the install, which works from this identity.
      ResolveMediaIdentity();
      const int result = CreateAndInstallORV();
      // A nonzero result shows in red with its code. UpdateControls is not called here, so the
      // enabled state stays as it was.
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
  // The field may show a shortened path; the tool tip carries the full one.
  SetToolTipText(m_pParentWindow, kIdIccPath, m_iccProfilePath, kIccToolTipWidth);
}

void clPropertyConnector::RefitProfileField() {
  // An empty path is skipped, since there is nothing to shorten.
  if (!m_iccProfilePath.empty()) ShowIccPath();
}

void clPropertyConnector::SetIccProfile(const wxString& path) {
  // Whatever the validation returns replaces the stored path, and with it the field's text and
  // whether Install can be enabled.
  m_iccProfilePath = ValidateIccProfile(path, m_rgbOnly);
  ShowIccPath();
  ShowStatus(kStatusClear, 0);
  UpdateControls();
}

wxString clPropertyConnector::ChooseIccProfile() {
  // Object type 0 with id 0 is the system object; an absent key gives an empty start folder.
  const wxString start = TicketString(kSystemObject, 0, kKeyPaperProfiles, wxString());
  // The field shows a shortened path; the dialog starts from the stored one.
  return ::ChooseIccProfile(m_pParentWindow, m_rgbOnly, start, m_iccProfilePath);
}

wxString clPropertyConnector::ValidateIccProfile(const wxString& path, bool rgbRequired) {
  return ::ValidateIccProfile(path, rgbRequired);
}

void clPropertyConnector::SetProgramFolder(const wxString& folder) {
  // Example: "/opt/app" becomes "/opt/app/" where the separator is '/', so file names can be
  // appended directly.
  m_programFolder = folder + wxString(static_cast<wxChar>(platform::PathSeparator()));
}

void clPropertyConnector::SetLocalServer(bool local) { m_serverIsLocal = local; }

void clPropertyConnector::ShowStatus(int status, int code) {
  wxString text;
  // Any status other than success or failure, kStatusClear included, shows an empty black line.
  wxColour colour = *wxBLACK;
  if (status == kStatusSuccess) {
    text = Tr("Profile successfully connected");
  } else if (status == kStatusFailure) {
    text = Tr("Could not connect profile");
    // Example: a failure with code 5 reads "Could not connect profile. Error 5" (before
    // translation). Code 0 shows only the first sentence.
    if (code != 0) text += wxString::FromAscii(". ") + Tr("Error") + wxString::Format(L" %d", code);
    colour = *wxRED;
  }
  SetLabelText(m_pParentWindow, kIdStatus, text);
  SetTextColour(m_pParentWindow, kIdStatus, colour);
  // The line may show the text shortened; the tool tip always holds all of it.
  SetToolTipText(m_pParentWindow, kIdStatus, text, 0);
  // Lays the label out again so its size follows the new text.
  RelayoutControl(m_pParentWindow, kIdStatus);
}

// ---- panel set-up and enabling ----

clPropertyBase* clPropertyConnector::SetParentWindow(wxWindow* window) {
  m_pParentWindow = window;
  // A null window only detaches the panel; no controls are set up.
  if (!window) return this;
  // Set while labels and lists change, so any events they raise are dropped by OnCommand.
  m_handlingCommand = true;
  // Covers ids 12000 (kIdPrinterLabel) to 12020 (kIdClose).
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
  // Unique appends add each placeholder once, so setting the same window again does not duplicate
  // it.
  AppendUniqueWithData(window, kIdPrinter, Tr("Select device type"), kPlaceholderData);
  for (int id : {kIdInk, kIdMediaType, kIdResolution, kIdPrintMode, kIdPrintDirection}) {
    AppendUniqueWithData(window, id, Placeholder(), kPlaceholderData);
  }
  // The second Install button stays hidden, but UpdateControls still enables it along with the
  // first.
  ShowControl(window, kIdInstall2, false);
  UpdateControls();
  m_handlingCommand = false;
  return this;
}

void clPropertyConnector::UpdateControls() {
  // While the base has its controls disabled, nothing here changes their state.
  if (!m_controlsEnabled) return;
  wxWindow* parent = m_pParentWindow;
  const bool p = m_printerId >= 0;
  const bool i = m_inkValue >= 0;
  const bool m = m_mediaTypeId >= 0 || HoldsSingleItem(kIdMediaType);
  // Both parts must be above zero, so the placeholder's 0 x -9999 counts as unchosen.
  const bool r = m_resolutionX > 0 && m_resolutionY > 0;
  const bool q = m_printModeValue >= 0 || HoldsSingleItem(kIdPrintMode);
  // A printer without a print-direction option leaves the list with its placeholder alone: that is
  // its whole choice, unlike a media type or print mode list emptied by the picks above it.
  const bool d = m_printDirectionValue >= 0 || GetItemCount(m_pParentWindow, kIdPrintDirection, 0) == 1;
  const bool f = !m_iccProfilePath.empty();
  // Each list is enabled only when every level above it holds a real pick. Example: with printer
  // and ink chosen but media type at its placeholder, media name, resolution and every list below
  // stay disabled.
  EnableControl(parent, kIdInk, p);
  EnableControl(parent, kIdMediaType, p && i);
  EnableControl(parent, kIdMediaName, p && i && m);
  EnableControl(parent, kIdResolution, p && i && m);
  EnableControl(parent, kIdPrintMode, p && i && m && r);
  EnableControl(parent, kIdPrintDirection, p && i && m && r && q);
  // The profile field and Choose are always enabled, so a profile can be picked before the
  // printing condition is complete.
  EnableControl(parent, kIdIccPath, true);
  EnableControl(parent, kIdChoose, true);
  // Install needs all six levels chosen and a non-empty profile path.
  const bool install = p && i && m && r && q && d && f;
  EnableControl(parent, kIdInstall, install);
  EnableControl(parent, kIdInstall2, install);
}

#pragma once
// The rules of the printing-condition lists, without any window: which printers are offered, what
// each pick admits below it, what a fresh list selects, and the media identity an Install carries.
// The connector fills its controls from here, and the command-line tool lists and checks the same
// way, so the two cannot disagree. Every rule reads the server ticket through a TicketReader.

#include <wx/string.h>

#include <cstddef>
#include <vector>

namespace capability {

class TicketReader;

// Client data of the placeholder item that heads a list which does not hold exactly one item.
constexpr int kPlaceholderData = -9999;

// The printer list shows at most this many printers; nobody picks from thousands of entries, and a
// native list that long takes seconds to fill.
constexpr size_t kMaxListedPrinters = 1000;

// The cascade's levels, top to bottom, numbered as IsSelectionComplete counts them.
enum Level : int {
  kLevelPrinter = 1,
  kLevelInk = 2,
  kLevelMediaType = 3,
  kLevelResolution = 4,
  kLevelPrintMode = 5,
  kLevelPrintDirection = 6
};

// A level's English name as the command line and the logs give it ("media type"); empty for no level.
const char* LevelName(int level);

// One list entry: the text shown and the integer carried as client data.
struct Item {
  wxString text;
  int data;
  bool operator==(const Item& other) const { return data == other.data && text == other.text; }
};

// What is chosen above a list. A media type or print mode list that holds one real item counts as
// chosen whatever its value.
struct Selection {
  int printerId = -1;
  int inkValue = -1;
  int mediaTypeId = -1;
  double resolutionX = -1.0;
  double resolutionY = -1.0;
  int printModeValue = -1;
  bool singleMediaType = false;
  bool singlePrintMode = false;
};

// True when every level above `level` is chosen, so that the list at `level` is filled anew.
bool IsSelectionComplete(const Selection& selection, int level);

// A list shows its placeholder first unless it holds exactly one item, which then stands alone.
inline bool ShowsPlaceholder(size_t itemCount) { return itemCount != 1; }

// A resolution item's client data back to x and y (the placeholder gives 0 and -9999).
void DecodeResolution(int data, double& x, double& y);
// "%d x %d dpi".
wxString ResolutionText(int x, int y);

// The print direction option: its values (names as the server gives them, data 1 for the
// bidirectional entry) and the ticket's default as an index into them (-1: none).
struct PrintDirections {
  std::vector<Item> values;
  long long defaultIndex = -1;
  // Index into the shown list (placeholder included) that a fill selects.
  int ShownSelection() const;
};

// What an Install carries beside the chosen media type: the type id (the donor's when the type
// borrows one), and the donor and unique ids when the server's lists give them.
struct MediaIdentity {
  int mediaTypeId = -1;
  bool hasDonorId = false;
  wxString donorId;
  bool hasUniqueId = false;
  wxString uniqueId;
};

class CapabilityModel {
 public:
  explicit CapabilityModel(TicketReader& reads) : m_reads(reads) {}

  // The printers the window offers, sorted by name ignoring case, one per name ignoring case,
  // client data PrnID. Without the placeholder.
  std::vector<Item> Printers() { return Offered(Candidates()); }
  // The two halves of Printers: every printer that may be listed (a name, PrnID 100 or more, the
  // RGB linearisation), in the server's order; then the sorted, de-duplicated offer, whose name test
  // may read the server's OEM id.
  std::vector<Item> Candidates();
  std::vector<Item> Offered(std::vector<Item> candidates);
  wxString PrinterShortName(int printerId);
  std::vector<int> HalftoneVersions(int printerId);

  // Each list as a complete selection above it fills it; without the placeholder.
  std::vector<Item> InkTypes(int printerId);
  std::vector<Item> MediaTypes(int printerId, int inkValue);
  std::vector<Item> Resolutions(int printerId, int mediaTypeId);
  std::vector<Item> PrintModes(int printerId, int mediaTypeId, double resolutionX, double resolutionY);
  PrintDirections Directions(int printerId);

  // The identity of the media type named `mediaTypeName`; the chosen id when the server's lists do
  // not name it.
  MediaIdentity ResolveMediaIdentity(int printerId, int mediaTypeId, const wxString& mediaTypeName);

  // Server values an Install needs beside the lists.
  wxString PaperProfilesFolder();
  int ManufacturerId(int printerId);
  wxString ManufacturerName(int printerId);

  TicketReader& Reads() { return m_reads; }

 private:
  std::vector<Item> NamedValues(int printerId, const char* valueKey, const char* nameKey);

  TicketReader& m_reads;
};

}  // namespace capability

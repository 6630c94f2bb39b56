/*
 * Builds the cascade of choices a print setup offers from capability reads through a TicketReader:
 * the printers, then for one printer its inks, media types, resolutions, print modes and print
 * directions, each list narrowed by the choice above it. Most lists pair parallel value and name
 * arrays read under the printer's object id, cut to the shorter array. A resolution travels as one
 * int, x * 10000 + y, which DecodeResolution splits back. IsSelectionComplete tells whether every
 * choice above a level has been made, and ResolveMediaIdentity maps a chosen media type name to
 * the ids it stands for.
 */
#include "CapabilityModel.h"

#include "TicketReader.h"

#include <wx/arrstr.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_set>

namespace capability {

namespace {

const char kKeyPrnId[] = "Output/Prn/Info/Manufacturer/PrnID";
const char kKeyPrnName[] = "Output/Prn/Info/Manufacturer/PrnName";
const char kKeyPrnShortName[] = "Output/Prn/Info/Manufacturer/PrnShortname";
const char kKeyManufacturerId[] = "Output/Prn/Info/Manufacturer/ManufacturerID";
const char kKeyManufacturerName[] = "Output/Prn/Info/Manufacturer/ManufacturerName";
const char kKeyLinMode[] = "Output/Prn/Info/Color/LinMode";
const char kKeyOemId[] = "System/OEMID";
const char kKeyPaperProfiles[] = "System/Folders/PaperProfiles";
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

// Object type of each printer's capability keys; the system keys are read at type 0, id 0.
constexpr int kCapabilityObject = 5;
constexpr int kSystemObject = 0;
constexpr int kRgbLinMode = 37;
constexpr int kMinimumPrnId = 100;
constexpr int kPhotoOemId = 21;
constexpr int kPrintDirectionOption = 1;
constexpr int kBidirectionalSupIndex = 23;
constexpr int kDonorFlag = 268435456;  // bit 28 of a media type id: the type borrows a donor's id
// A resolution item carries x * 10000 + y as its client data.
constexpr int kResolutionKeyBase = 10000;

// "Output/Prn/Info/Media/Spec/TypeID" + media type id + suffix, no separator before the id.
std::string MediaTypeKey(int mediaTypeId, const std::string& suffix) {
  return std::string(kKeyTypeId) + std::to_string(mediaTypeId) + suffix;
}

// E.g. (12, 3) gives "Output/Prn/Info/Media/Spec/TypeID12/3"; the index is a resolution's position
// in the X and Y arrays.
std::string MediaTypeKey(int mediaTypeId, int index) {
  return MediaTypeKey(mediaTypeId, "/" + std::to_string(index));
}

// A donor id as the leading decimal number of its text, as atoi reads it; 0 for none, and for a
// number outside int, which atoi would not define.
int DonorTypeId(const wxString& text) {
  const wxScopedCharBuffer bytes = text.utf8_str();
  // Cleared first so that only this call's overflow counts as ERANGE. strtoll skips leading blanks
  // and stops at the first non-digit: "42abc" gives 42, "abc" gives 0, "99999999999" gives 0.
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
  // INT_MAX + 1 is a power of two and exact in a double, so the bound test on xt is exact.
  const double limit = static_cast<double>(INT_MAX) + 1.0;
  if (!(std::isfinite(xValue) && std::isfinite(yValue))) return false;
  // Fractions are dropped: 600.7 by 300.2 is listed as 600 x 300.
  const double xt = std::trunc(xValue);
  const double yt = std::trunc(yValue);
  if (xt < 0 || xt >= limit || yt < 0 || yt >= kResolutionKeyBase) return false;
  x = static_cast<int>(xt);
  y = static_cast<int>(yt);
  // Rejects x when x * 10000 + y would pass INT_MAX; e.g. 720 and 360 give 7200360.
  if (x > (INT_MAX - y) / kResolutionKeyBase) return false;
  key = x * kResolutionKeyBase + y;
  return true;
}

}  // namespace

// Each level needs every choice above it: level 4 needs a printer, an ink and a media type, but
// not a resolution. A single media type or print mode counts as chosen even with a negative id.
// Level 1 and below are always complete.
bool IsSelectionComplete(const Selection& s, int level) {
  if (level > 1 && s.printerId < 0) return false;
  if (level > 2 && s.inkValue < 0) return false;
  if (level > 3 && !(s.mediaTypeId >= 0 || s.singleMediaType)) return false;
  if (level > 4 && !(s.resolutionX > 0 && s.resolutionY > 0)) return false;
  if (level > 5 && !(s.printModeValue >= 0 || s.singlePrintMode)) return false;
  return true;
}

// Integer division happens before the conversion: 7200360 gives x 720 and y 360.
void DecodeResolution(int data, double& x, double& y) {
  y = data % kResolutionKeyBase;
  x = data / kResolutionKeyBase;
}

const char* LevelName(int level) {
  switch (level) {
    case kLevelPrinter: return "printer";
    case kLevelInk: return "ink";
    case kLevelMediaType: return "media type";
    case kLevelResolution: return "resolution";
    case kLevelPrintMode: return "print mode";
    case kLevelPrintDirection: return "print direction";
  }
  // Any other level has an empty name.
  return "";
}

wxString ResolutionText(int x, int y) { return wxString::Format(L"%d x %d dpi", x, y); }

// E.g. when ShowsPlaceholder holds for two values, default 1 selects index 2 of 3; default -1
// selects 0 either way.
int PrintDirections::ShownSelection() const {
  // Wider than the server's int: its default may be INT_MAX, and the placeholder shifts it by one.
  const long long shifted = ShowsPlaceholder(values.size()) ? defaultIndex + 1 : defaultIndex;
  const long long count = static_cast<long long>(values.size()) + (ShowsPlaceholder(values.size()) ? 1 : 0);
  // A default beyond the list selects the first item.
  return shifted >= 0 && shifted < count ? static_cast<int>(shifted) : 0;
}

// Every capability object id is read in the server's order; an object stays when its trimmed name
// is not empty, its PrnID is at least 100 and its LinMode list holds 37. The item keeps the
// trimmed name with the PrnID as data.
std::vector<Item> CapabilityModel::Candidates() {
  std::vector<int> ids;
  m_reads.ObjectIds(kCapabilityObject, ids);
  std::vector<Item> entries;
  for (int id : ids) {
    const int prnId = m_reads.Int(kCapabilityObject, id, kKeyPrnId, -1);
    wxString name = m_reads.String(kCapabilityObject, id, kKeyPrnName, wxString());
    name.Trim(true).Trim(false);
    if (name.empty() || prnId < kMinimumPrnId) continue;
    std::vector<int> linModes;
    m_reads.IntArray(kCapabilityObject, id, kKeyLinMode, linModes);
    if (!ContainsValue(linModes, kRgbLinMode)) continue;
    entries.push_back({name, prnId});
  }
  return entries;
}

// Sorted without case, later names equal without case are dropped, and a name stays when it
// contains "RGB", or "Photo" when the system OEM id is 21; both tests are case-sensitive.
std::vector<Item> CapabilityModel::Offered(std::vector<Item> entries) {
  // Stable, so that among names equal but for case the server's first one is listed.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Item& a, const Item& b) { return a.text.CmpNoCase(b.text) < 0; });
  std::vector<Item> offered;
  std::unordered_set<wxString> listed;
  bool oemRead = false;
  bool photoAllowed = false;
  const wxString rgb = wxString::FromAscii("RGB");
  const wxString photo = wxString::FromAscii("Photo");
  for (const Item& entry : entries) {
    // A name enters this set only once offered, so a rejected spelling never hides a later one
    // that passes.
    if (listed.count(entry.text.Lower())) continue;
    bool allowed = entry.text.Contains(rgb);
    if (!allowed && entry.text.Contains(photo)) {
      // The OEM id is read at most once, and only if some name needs it.
      if (!oemRead) {
        photoAllowed = m_reads.Int(kSystemObject, 0, kKeyOemId, 0) == kPhotoOemId;
        oemRead = true;
      }
      allowed = photoAllowed;
    }
    if (!allowed) continue;
    listed.insert(entry.text.Lower());
    offered.push_back(entry);
  }
  return offered;
}

wxString CapabilityModel::PrinterShortName(int printerId) {
  return m_reads.String(kCapabilityObject, printerId, kKeyPrnShortName, wxString());
}

std::vector<int> CapabilityModel::HalftoneVersions(int printerId) {
  std::vector<int> versions;
  m_reads.IntArray(kCapabilityObject, printerId, kKeyHalftone, versions);
  return versions;
}

// Items pair the two arrays by index: three values and two names give two items.
std::vector<Item> CapabilityModel::NamedValues(int printerId, const char* valueKey, const char* nameKey) {
  std::vector<int> values;
  wxArrayString names;
  m_reads.IntArray(kCapabilityObject, printerId, valueKey, values);
  m_reads.StringArray(kCapabilityObject, printerId, nameKey, names);
  std::vector<Item> items;
  const size_t n = std::min(values.size(), names.size());
  for (size_t i = 0; i < n; ++i) items.push_back({names[i], values[i]});
  return items;
}

std::vector<Item> CapabilityModel::InkTypes(int printerId) {
  return NamedValues(printerId, kKeyInkValue, kKeyInkName);
}

std::vector<Item> CapabilityModel::MediaTypes(int printerId, int inkValue) {
  std::vector<Item> items = NamedValues(printerId, kKeyTypeId, kKeyTypeName);
  const int inks = std::min(m_reads.ValueCount(kCapabilityObject, printerId, kKeyInkValue),
                            m_reads.ValueCount(kCapabilityObject, printerId, kKeyInkName));
  // With at most one ink there is nothing to narrow. A media type without an InkType list is kept
  // for every ink.
  if (inks > 1) {
    // Back to front, so an erase shifts only entries already checked.
    for (size_t i = items.size(); i-- > 0;) {
      std::vector<int> inkTypes;
      m_reads.IntArray(kCapabilityObject, printerId, MediaTypeKey(items[i].data, "/InkType"), inkTypes);
      if (!inkTypes.empty() && !ContainsValue(inkTypes, inkValue)) items.erase(items.begin() + i);
    }
  }
  return items;
}

std::vector<Item> CapabilityModel::Resolutions(int printerId, int mediaTypeId) {
  std::vector<double> xs;
  std::vector<double> ys;
  m_reads.DoubleArray(kCapabilityObject, printerId, kKeyResolutionX, xs);
  m_reads.DoubleArray(kCapabilityObject, printerId, kKeyResolutionY, ys);
  const size_t n = std::min(xs.size(), ys.size());
  std::vector<size_t> kept;
  // Index i stays when the media type has a key at that index; scanning backwards and inserting in
  // front keeps ascending order. When no index has one, every resolution is offered.
  for (size_t i = n; i-- > 0;) {
    if (m_reads.HasKey(kCapabilityObject, printerId, MediaTypeKey(mediaTypeId, static_cast<int>(i)), -1)) {
      kept.insert(kept.begin(), i);
    }
  }
  if (kept.empty()) {
    for (size_t i = 0; i < n; ++i) kept.push_back(i);
  }
  std::vector<Item> items;
  for (size_t i : kept) {
    int x = 0;
    int y = 0;
    int key = 0;
    // A pair ResolutionKey rejects is left out.
    if (ResolutionKey(xs[i], ys[i], x, y, key)) items.push_back({ResolutionText(x, y), key});
  }
  return items;
}

std::vector<Item> CapabilityModel::PrintModes(int printerId, int mediaTypeId, double resolutionX,
                                              double resolutionY) {
  std::vector<double> xs;
  std::vector<double> ys;
  m_reads.DoubleArray(kCapabilityObject, printerId, kKeyResolutionX, xs);
  m_reads.DoubleArray(kCapabilityObject, printerId, kKeyResolutionY, ys);
  int resolutionIndex = 0;
  // Exact double comparison; a pair not found takes index 0.
  for (size_t i = 0; i < std::min(xs.size(), ys.size()); ++i) {
    if (xs[i] == resolutionX && ys[i] == resolutionY) {
      resolutionIndex = static_cast<int>(i);
      break;
    }
  }
  std::vector<int> allowed;
  std::vector<int> values;
  wxArrayString names;
  m_reads.IntArray(kCapabilityObject, printerId, MediaTypeKey(mediaTypeId, resolutionIndex), allowed);
  m_reads.IntArray(kCapabilityObject, printerId, kKeyQualityValue, values);
  m_reads.StringArray(kCapabilityObject, printerId, kKeyQualityName, names);
  const size_t n = std::min(values.size(), names.size());
  std::vector<Item> items;
  // Allowed values come in the allowed list's order, each with the first quality of that value; a
  // value with no quality is skipped.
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
    m_reads.IntArray(kCapabilityObject, printerId, kKeyQualityIndex, index);
    const size_t q = names.size();
    // Quality/Index is read as rows of names.size() entries, one row per resolution: with three
    // names, resolution 1 reads positions 3 to 5.
    for (size_t pos = resolutionIndex * q; pos < (resolutionIndex + 1) * q && pos < index.size(); ++pos) {
      const int k = index[pos];
      // An entry that names no quality gives no item.
      if (k < 0 || static_cast<size_t>(k) >= n) continue;
      items.push_back({names[k], values[k]});
    }
  }
  return items;
}

PrintDirections CapabilityModel::Directions(int printerId) {
  std::vector<int> ids;
  std::vector<int> defaults;
  std::vector<int> counts;
  wxArrayString supNames;
  std::vector<int> supIndexes;
  m_reads.IntArray(kCapabilityObject, printerId, kKeyOptionId, ids);
  m_reads.IntArray(kCapabilityObject, printerId, kKeyOptionDefault, defaults);
  m_reads.IntArray(kCapabilityObject, printerId, kKeyOptionCount, counts);
  m_reads.StringArray(kCapabilityObject, printerId, kKeySupName, supNames);
  m_reads.IntArray(kCapabilityObject, printerId, kKeySupIndex, supIndexes);

  PrintDirections result;
  size_t start = 0;
  // Each option owns counts[i] consecutive Sup entries, so start is the sum of earlier counts; a
  // negative or missing count takes none. E.g. ids {4, 1} and counts {2, 3} put the direction
  // entries at 2 to 4. Only the first option with id 1 is used.
  for (size_t i = 0; i < ids.size(); ++i) {
    const size_t count = i < counts.size() ? static_cast<size_t>(std::max(counts[i], 0)) : 0;
    if (ids[i] == kPrintDirectionOption) {
      result.defaultIndex = i < defaults.size() ? defaults[i] : -1;
      for (size_t k = start; k < start + count && k < supNames.size() && k < supIndexes.size(); ++k) {
        // An entry's data is 1 for sup index 23, otherwise 0.
        result.values.push_back({supNames[k], supIndexes[k] == kBidirectionalSupIndex ? 1 : 0});
      }
      break;
    }
    start += count;
  }
  return result;
}

MediaIdentity CapabilityModel::ResolveMediaIdentity(int printerId, int mediaTypeId,
                                                    const wxString& mediaTypeName) {
  std::vector<int> ids;
  wxArrayString names;
  wxArrayString unique;
  wxArrayString donors;
  m_reads.IntArray(kCapabilityObject, printerId, kKeyTypeId, ids);
  m_reads.StringArray(kCapabilityObject, printerId, kKeyTypeName, names);
  m_reads.StringArray(kCapabilityObject, printerId, kKeyTypeUniqueId, unique);
  const bool donorsRead = m_reads.StringArray(kCapabilityObject, printerId, kKeyTypeDonorId, donors);
  MediaIdentity identity;
  identity.mediaTypeId = mediaTypeId;
  int p = -1;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == mediaTypeName) {
      p = static_cast<int>(i);
      break;
    }
  }
  // The first exact match of the name is used; no match, or an empty name, keeps the passed id and
  // sets neither flag.
  if (p < 0 || names[p].empty()) return identity;
  // Without a type id at p there is no id to resolve; the donor id alone would not match it.
  if (donors.size() == names.size() && static_cast<size_t>(p) < ids.size()) {
    identity.hasDonorId = true;
    identity.donorId = donors[p];
    // E.g. an id with bit 28 set and donor text "42" resolves to 42; without the bit, or when the
    // donor read failed, the id at p is used.
    identity.mediaTypeId = donorsRead && (ids[p] & kDonorFlag) != 0 ? DonorTypeId(donors[p]) : ids[p];
  }
  // The unique id is taken only when that array lines up with the names.
  if (unique.size() == names.size()) {
    identity.hasUniqueId = true;
    identity.uniqueId = unique[p];
  }
  return identity;
}

wxString CapabilityModel::PaperProfilesFolder() {
  return m_reads.String(kSystemObject, 0, kKeyPaperProfiles, wxString());
}

int CapabilityModel::ManufacturerId(int printerId) {
  return m_reads.Int(kCapabilityObject, printerId, kKeyManufacturerId, 0);
}

wxString CapabilityModel::ManufacturerName(int printerId) {
  return m_reads.String(kCapabilityObject, printerId, kKeyManufacturerName, wxString());
}

}  // namespace capability

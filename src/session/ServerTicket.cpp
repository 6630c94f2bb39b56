// Server-ticket reads of ComGUIManager: single values and counts through the container's read entry,
// multi-valued keys through one batch read, object ids through the enumerate entry.

#include <cstring>

#include <wx/arrstr.h>
#include <wx/string.h>
#include <wx/strconv.h>

#include "ComGUIManager.h"

namespace {

// A count beyond this is taken for a broken answer rather than allocating for it: every list read
// here ends up in a drop-down list, where a few thousand entries are already more than anyone scrolls.
const int kMaxArrayValues = 8192;

// Only the low byte counts: a result of 0x100 is a failure, 0x101 a success.
bool ReadSucceeded(int32_t result) { return (result & 0xFF) != 0; }

// Server texts come in the system's narrow code page. A text that the code page cannot read is tried
// as ISO 8859-1 and then as UTF-8.
wxString ConvertTicketText(const char* text) {
  // An empty result is taken as a failed conversion, so an empty input runs through all three
  // tries and stays empty.
  wxString converted(text, wxConvLibc);
  if (converted.empty()) converted = wxString(text, wxConvISO8859_1);
  if (converted.empty()) converted = wxString::FromUTF8(text);
  return converted;
}

// Array items: code page to UTF-8, keeping the bytes when the code page fails, then read as UTF-8.
wxString ConvertTicketArrayText(const char* text) {
  wxString converted(text, wxConvLibc);
  // Unlike ConvertTicketText there is no ISO 8859-1 try; an empty input skips the UTF-8 try as
  // well.
  if (converted.empty() && *text) converted = wxString::FromUTF8(text);
  return converted;
}

// userData is the std::vector<int> that GetTicketObjectIds passes; returning 1 asks the library to
// go on through every object.
int CollectObjectId(void* userData, int32_t /*objectType*/, int32_t objectId) {
  static_cast<std::vector<int>*>(userData)->push_back(objectId);
  return 1;
}

}  // namespace

// Null when the current slot has no login or no container; each reader below turns that into its
// default, false, 0 or kErrorNoSession.
ComClientContainer* ComGUIManager::ReadableContainer() const {
  const Slot& s = m_slots[m_currentSlot];
  if (!s.loggedIn || !s.container) return nullptr;
  return s.container;
}

int ComGUIManager::GetTicketInt(int objectType, int objectId, const std::string& key, int defaultValue) {
  ComClientContainer* container = ReadableContainer();
  if (!container || !container->read) return defaultValue;
  int32_t value = 0;
  // Single values and counts are read with index -1, unlike the 0-based positions of batch
  // records.
  if (!ReadSucceeded(container->read(container->handle, objectType, objectId, key.c_str(), kTicketInt,
                                     &value, -1)))
    return defaultValue;
  return value;
}

wxString ComGUIManager::GetTicketString(int objectType, int objectId, const std::string& key,
                                        const wxString& defaultValue) {
  ComClientContainer* container = ReadableContainer();
  if (!container || !container->read) return defaultValue;
  const char* text = nullptr;
  if (!ReadSucceeded(container->read(container->handle, objectType, objectId, key.c_str(), kTicketText,
                                     &text, -1)) ||
      !text)
    return defaultValue;
  return ConvertTicketText(text);
}

// Number of values stored under key, asked with kTicketCount; a failed read gives 0, so callers
// see no values. A negative count passes through, and the array readers reject n <= 0.
int ComGUIManager::ReadCount(ComClientContainer* container, int objectType, int objectId,
                             const std::string& key) {
  if (!container->read) return 0;
  int32_t count = 0;
  if (!ReadSucceeded(container->read(container->handle, objectType, objectId, key.c_str(), kTicketCount,
                                     &count, -1)))
    return 0;
  return count;
}

int ComGUIManager::GetTicketValueCount(int objectType, int objectId, const std::string& key) {
  ComClientContainer* container = ReadableContainer();
  if (!container) return 0;
  return ReadCount(container, objectType, objectId, key);
}

bool ComGUIManager::HasTicketKey(int objectType, int objectId, const std::string& key, int index) {
  ComClientContainer* container = ReadableContainer();
  // kTicketPresence with a null out asks only whether a value exists at index.
  if (!container || !container->read) return false;
  return ReadSucceeded(
      container->read(container->handle, objectType, objectId, key.c_str(), kTicketPresence, nullptr, index));
}

// Builds one record per index 0 to n-1, each pointing at element i of storage (storage + i *
// elementSize), plus a terminator whose null key ends the array. The memset clears found and
// reserved, so only the library's marks count; the batch result is ignored and found alone tells
// which values arrived.
void ComGUIManager::BatchRead(ComClientContainer* container, int objectType, int objectId,
                              const std::string& key, int valueType, int n, void* storage,
                              size_t elementSize, std::vector<bool>& found) {
  std::vector<ComBatchRecord> records(static_cast<size_t>(n) + 1);
  std::memset(records.data(), 0, records.size() * sizeof(ComBatchRecord));
  for (int i = 0; i < n; ++i) {
    records[i].key = key.c_str();
    records[i].valueType = valueType;
    records[i].out = static_cast<char*>(storage) + elementSize * i;
    records[i].index = i;
  }
  container->batchRead(container->handle, objectType, objectId, records.data());
  found.assign(n, false);
  for (int i = 0; i < n; ++i) found[i] = records[i].found != 0;
}

bool ComGUIManager::GetTicketIntArray(int objectType, int objectId, const std::string& key,
                                      std::vector<int>& out) {
  ComClientContainer* container = ReadableContainer();
  if (!container || !container->batchRead) return false;
  const int n = ReadCount(container, objectType, objectId, key);
  // A count of 10000, say, returns false without allocating any storage.
  if (n <= 0 || n > kMaxArrayValues) return false;
  std::vector<int32_t> values(n, 0);
  std::vector<bool> found;
  BatchRead(container, objectType, objectId, key, kTicketInt, n, values.data(), sizeof(int32_t), found);
  out.clear();
  for (int i = 0; i < n; ++i)
    if (found[i]) out.push_back(values[i]);
  return !out.empty();
}

bool ComGUIManager::GetTicketDoubleArray(int objectType, int objectId, const std::string& key,
                                         std::vector<double>& out) {
  ComClientContainer* container = ReadableContainer();
  if (!container || !container->batchRead) return false;
  const int n = ReadCount(container, objectType, objectId, key);
  if (n <= 0 || n > kMaxArrayValues) return false;
  std::vector<double> values(n, 0.0);
  std::vector<bool> found;
  BatchRead(container, objectType, objectId, key, kTicketDouble, n, values.data(), sizeof(double), found);
  // Unlike the int and string readers, out is not cleared: values are appended to what the caller
  // holds, and the result says only whether this call added any.
  bool delivered = false;
  for (int i = 0; i < n; ++i) {
    if (!found[i]) continue;
    out.push_back(values[i]);
    delivered = true;
  }
  return delivered;
}

bool ComGUIManager::GetTicketStringArray(int objectType, int objectId, const std::string& key,
                                         wxArrayString& out) {
  ComClientContainer* container = ReadableContainer();
  if (!container || !container->batchRead) return false;
  const int n = ReadCount(container, objectType, objectId, key);
  if (n <= 0 || n > kMaxArrayValues) return false;
  // Each slot receives a pointer to text owned by the library; it is converted into out right
  // after the batch read.
  std::vector<const char*> values(n, nullptr);
  std::vector<bool> found;
  BatchRead(container, objectType, objectId, key, kTicketText, n, values.data(), sizeof(const char*),
            found);
  out.Clear();
  for (int i = 0; i < n; ++i)
    if (found[i] && values[i]) out.Add(ConvertTicketArrayText(values[i]));
  return !out.IsEmpty();
}

int ComGUIManager::GetTicketObjectIds(int objectType, std::vector<int>& out) {
  ComClientContainer* container = ReadableContainer();
  if (!container) return kErrorNoSession;
  std::vector<int> ids;
  // A type outside 0 to 49 or a container without enumerate gives an empty list with result 0. Ids
  // gather in a local vector, and out is replaced only once enumeration is over.
  if (objectType >= 0 && objectType <= 49 && container->enumerate)
    container->enumerate(container->handle, &CollectObjectId, &ids, objectType);
  out = ids;
  return 0;
}

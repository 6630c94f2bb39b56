/*
 * Loads the library with wxDynamicLibrary, calls its one entry for the function table and checks
 * the five entries a creation needs before exposing the table. A missing reader entry only sets a
 * separate message, so creation still works. Unload resets everything but the last error, and the
 * destructor calls it.
 */
#include "OrvLibrary.h"

#include "OrvInterface.h"
#include "OrvParameterBlock.h"

#include <wx/dynlib.h>
#include <wx/log.h>

OrvLibrary::OrvLibrary() : m_pLibrary(nullptr), m_pInterface(nullptr), m_status(NotLoaded) {}

OrvLibrary::~OrvLibrary() { Unload(); }

void OrvLibrary::Unload() {
  // The table belongs to the library, so it is dropped before the library is unloaded.
  m_pInterface = nullptr;
  if (m_pLibrary) {
    if (m_pLibrary->IsLoaded()) m_pLibrary->Unload();
    delete m_pLibrary;
    m_pLibrary = nullptr;
  }
  m_status = NotLoaded;
  m_readerError.clear();
}

int OrvLibrary::ReadFile(const std::string& bytes, OrvParameterBlock& block, int32_t& printerId) const {
  if (!HasReader()) return kOrvReaderMissing;
  // The library refuses a block of another size, so size is set here regardless of what the caller
  // left in it.
  block.size = sizeof(OrvParameterBlock);
  return m_pInterface->read(bytes.data(), bytes.size(), &block, &printerId);
}

OrvLibrary::Status OrvLibrary::Load(const std::string& path) {
  // A second Load first frees the library of the first.
  Unload();
  m_error.clear();
  auto* library = new wxDynamicLibrary;
  bool loaded;
  {
    // wxDL_QUIET and no log target: a failed load would otherwise end in a modal error box.
    wxLogNull quiet;
    loaded = library->Load(wxString::FromUTF8(path), wxDL_DEFAULT | wxDL_QUIET);
  }
  if (!loaded) {
    delete library;
    m_error = path + ": not loaded";
    return m_status = NotLoaded;
  }
  // Kept from here on, so the failures below are unloaded by Unload or the destructor.
  m_pLibrary = library;
  void* entry;
  {
    wxLogNull quiet;
    entry = library->GetSymbol(wxString::FromAscii(ORV_ENTRY_NAME));
  }
  if (!entry) {
    m_error = path + ": entry \"" ORV_ENTRY_NAME "\" missing";
    return m_status = EntryMissing;
  }
  const OrvInterface* table = reinterpret_cast<OrvGetInterfaceFn>(entry)();
  std::string missing;
  if (!table) {
    missing = " no table";
  } else {
    const struct {
      bool present;
      const char* name;
    } entries[] = {{table->open != nullptr, " 0"}, {table->info != nullptr, " 1"},
                   {table->close != nullptr, " 2"}, {table->write != nullptr, " 3"},
                   {table->setParameters != nullptr, " 6"}};
    for (const auto& e : entries) {
      if (!e.present) missing += e.name;
    }
  }
  if (!missing.empty()) {
    // With info and setParameters null this reads "path: table incomplete: entries 1 6"; with no
    // table, "path: table incomplete: no table".
    m_error = path + ": table incomplete:" + (table ? " entries" + missing : missing);
    return m_status = TableIncomplete;
  }
  m_pInterface = table;
  if (!table->read) m_readerError = path + ": entry 7 (read a file) missing";
  return m_status = Loaded;
}

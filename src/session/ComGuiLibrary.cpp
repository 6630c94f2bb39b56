#include "ComGuiLibrary.h"

#include <wx/dynlib.h>
#include <wx/log.h>

ComGuiLibrary::ComGuiLibrary() : m_pLibrary(nullptr), m_status(NotLoaded), m_getInterface(nullptr) {}

ComGuiLibrary::~ComGuiLibrary() { Unload(); }

bool ComGuiLibrary::IsLoaded() const { return m_pLibrary != nullptr && m_pLibrary->IsLoaded(); }

void ComGuiLibrary::Unload() {
  m_getInterface = nullptr;
  if (m_pLibrary) {
    if (m_pLibrary->IsLoaded()) m_pLibrary->Unload();
    delete m_pLibrary;
    m_pLibrary = nullptr;
  }
  m_status = NotLoaded;
  m_loadedName.clear();
}

ComGuiLibrary::Status ComGuiLibrary::TryLoad(const std::string& name) {
  auto* library = new wxDynamicLibrary;
  // wxDL_QUIET: without it a failed load ends in a modal error box; the caller logs instead. The
  // wxLogNull keeps the error of dlopen out of the GUI's log target as well.
  bool loaded;
  {
    wxLogNull quiet;
    loaded = library->Load(wxString::FromUTF8(name), wxDL_DEFAULT | wxDL_QUIET);
  }
  if (!loaded) {
    delete library;
    m_error += (m_error.empty() ? "" : "; ") + name + ": not loaded";
    return NotLoaded;
  }
  void* entry;
  {
    wxLogNull quiet;
    entry = library->GetSymbol(wxString::FromUTF8(COMGUI_ENTRY_NAME));
  }
  m_pLibrary = library;
  m_loadedName = name;
  if (!entry) {
    m_error += (m_error.empty() ? "" : "; ") + name + ": entry \"" COMGUI_ENTRY_NAME "\" missing";
    return EntryMissing;
  }
  m_getInterface = reinterpret_cast<ComGetInterfaceFn>(entry);
  m_error.clear();
  return Loaded;
}

ComGuiLibrary::Status ComGuiLibrary::Load(const std::string& folder, bool systemSearch) {
  Unload();
  m_error.clear();
  if (!folder.empty()) {
    m_status = TryLoad(folder + COMGUI_LIBRARY_NAME);
    if (m_status == Loaded) return m_status;
    // A copy beside the program without the entry is not replaced by one found elsewhere: the folder
    // copy is the one the program ships with.
    if (m_status == EntryMissing) return m_status;
  }
  if (systemSearch) m_status = TryLoad(COMGUI_LIBRARY_NAME);
  return m_status;
}

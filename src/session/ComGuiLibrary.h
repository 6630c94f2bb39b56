#pragma once
// The loaded server-communication library: finds it, keeps it loaded, and hands out its one entry.

#include <string>

#include "ComGuiApi.h"

class wxDynamicLibrary;

class ComGuiLibrary {
 public:
  // Outcome of the last Load, so that the caller can say what was missing.
  enum Status { NotLoaded, Loaded, EntryMissing };

  ComGuiLibrary();
  ~ComGuiLibrary();
  ComGuiLibrary(const ComGuiLibrary&) = delete;
  ComGuiLibrary& operator=(const ComGuiLibrary&) = delete;

  // Tries folder + COMGUI_LIBRARY_NAME first (folder ends in a separator), then the bare name through
  // the system search, the way Windows looks beside the program first. An empty folder skips the first
  // try; systemSearch false skips the second (tests that need the library to be absent).
  Status Load(const std::string& folder, bool systemSearch = true);

  bool IsLoaded() const;
  Status GetStatus() const { return m_status; }
  // Full path or bare name that loaded; empty when nothing did.
  const std::string& GetLoadedName() const { return m_loadedName; }
  // What went wrong in readable form, for the log; empty after a clean load.
  const std::string& GetError() const { return m_error; }

  // Null unless the status is Loaded.
  ComGetInterfaceFn GetInterfaceEntry() const { return m_getInterface; }

  void Unload();

 private:
  Status TryLoad(const std::string& name);

  wxDynamicLibrary* m_pLibrary;
  Status m_status;
  ComGetInterfaceFn m_getInterface;
  std::string m_loadedName;
  std::string m_error;
};

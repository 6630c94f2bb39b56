#pragma once
// The loaded profile-link library for the length of one creation: loads it by the path it is given,
// resolves its one entry and its table, and unloads it when destroyed.

#include <string>

struct OrvInterface;
class wxDynamicLibrary;

class OrvLibrary {
 public:
  enum Status { NotLoaded, Loaded, EntryMissing, TableIncomplete };

  OrvLibrary();
  ~OrvLibrary();
  OrvLibrary(const OrvLibrary&) = delete;
  OrvLibrary& operator=(const OrvLibrary&) = delete;

  // Loads exactly this file (an absolute path): the file the caller checked is the file that runs.
  Status Load(const std::string& path);
  Status GetStatus() const { return m_status; }
  // What went wrong in readable form, for the log; empty after a clean load.
  const std::string& GetError() const { return m_error; }
  // The library's table, with the five entries a creation calls; null unless the status is Loaded.
  const OrvInterface* GetInterface() const { return m_pInterface; }
  void Unload();

 private:
  wxDynamicLibrary* m_pLibrary;
  const OrvInterface* m_pInterface;
  Status m_status;
  std::string m_error;
};

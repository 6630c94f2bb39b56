#pragma once
// The loaded profile-link library for the length of one creation: loads it by the path it is given,
// resolves its one entry and its table, and unloads it when destroyed.

#include <cstdint>
#include <string>

struct OrvInterface;
struct OrvParameterBlock;

// ReadFile's result when the library is not loaded or has no reader entry.
constexpr int kOrvReaderMissing = -34;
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
  // Entry 7, which reads a file back, is not needed for a creation: a library without it loads,
  // and this says so (empty when it is there).
  bool HasReader() const { return m_pInterface && m_readerError.empty(); }
  const std::string& GetReaderError() const { return m_readerError; }
  // A whole file's bytes into `block` and its printer id: 0, kOrvReaderMissing or the library's code.
  int ReadFile(const std::string& bytes, OrvParameterBlock& block, int32_t& printerId) const;
  void Unload();

 private:
  wxDynamicLibrary* m_pLibrary;
  const OrvInterface* m_pInterface;
  Status m_status;
  std::string m_error;
  std::string m_readerError;
};

#pragma once
// The process-wide dictionary of English texts and their translations, filled from one XML strings
// file per language beside the program. GUI thread only: the instance is made lazily without a lock.

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <map>

class CLogger;

class LocalizationDictionary {
 public:
  enum LoadResult : int32_t {
    Loaded = 0,
    PrimaryFileMissing = -1,  // the first file does not exist; the fallback is not tried
    NotParsed = -2,           // neither the first nor the fallback file parsed
    NoRootElement = -3,
  };

  // Tests may build their own; the program uses Instance().
  LocalizationDictionary() = default;
  LocalizationDictionary(const LocalizationDictionary&) = delete;
  LocalizationDictionary& operator=(const LocalizationDictionary&) = delete;

  // Created empty on first use and never destroyed, so texts can be translated at any time.
  static LocalizationDictionary& Instance();

  wxString Translate(const wxString& text) const;

  void SetLanguages(uint32_t primary, uint32_t fallback);
  uint32_t GetPrimaryLanguage() const { return m_primaryLanguage; }
  uint32_t GetFallbackLanguage() const { return m_fallbackLanguage; }

  // Adds the entries of basePath + the primary language's suffix, or, when that file exists but does
  // not parse, of basePath + the fallback language's suffix. Entries already held stay unless the file
  // names the same text again; within a file the last entry of a text wins.
  LoadResult LoadEntries(const wxString& basePath);

  size_t GetCount() const { return m_entries.size(); }
  const std::map<wxString, wxString>& GetEntries() const { return m_entries; }

 private:
  std::map<wxString, wxString> m_entries;
  uint32_t m_primaryLanguage = 0;
  uint32_t m_fallbackLanguage = 0;
};

// programFolder + "Dictionary" + "KOV_Sandcastle_Harbour.strings", joined with the path separator; the
// folder may or may not end in a separator.
wxString DictionaryBasePath(const wxString& programFolder);

// Chooses the languages from SystemLanguage() and loads the dictionary from programFolder. On failure
// logs "MainFrame::InitializeLocalization(): The localization files are missing" when a logger is
// given; the program then runs untranslated.
LocalizationDictionary::LoadResult InitializeLocalization(LocalizationDictionary& dictionary,
                                                          const wxString& programFolder,
                                                          CLogger* logger);

// The same for the process-wide dictionary and the folder of the running program.
LocalizationDictionary::LoadResult InitializeLocalization(CLogger* logger);

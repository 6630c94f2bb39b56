/*
 * Fills the process-wide translation map from an XML strings file chosen by language, and answers
 * lookups from that map. InitializeLocalization picks the primary and fallback languages, sets
 * them on the dictionary, builds the base path and calls LoadEntries. LoadEntries merges each root
 * child's Name and Value attributes into the map, and Translate then looks texts up there.
 */
#include "LocalizationDictionary.h"

#include "CLogger.h"
#include "KovXmlDocument.h"
#include "KovXmlNode.h"
#include "SystemLanguage.h"
#include "platform.h"

#include <wx/filefn.h>
#include <wx/log.h>

#include <memory>

namespace {

// The caller treats a null document as failure. The wxLogNull lives until the function returns, so
// only this one load is silenced.
std::unique_ptr<KovXmlDocument> ParseStrings(const wxString& path) {
  // A missing or unreadable file is an expected outcome here; without this the stream's error would
  // reach the user as a message box.
  wxLogNull quiet;
  return std::unique_ptr<KovXmlDocument>(LoadXmlFile(path, wxS("UTF-8")));
}

}  // namespace

LocalizationDictionary& LocalizationDictionary::Instance() {
  // Deliberately leaked so that texts translated during static destruction still find it.
  static LocalizationDictionary* instance = new LocalizationDictionary;
  return *instance;
}

wxString LocalizationDictionary::Translate(const wxString& text) const {
  const auto found = m_entries.find(text);
  // A text without an entry comes back unchanged, so an empty or failed load leaves every text as
  // passed in.
  return found == m_entries.end() ? text : found->second;
}

void LocalizationDictionary::SetLanguages(uint32_t primary, uint32_t fallback) {
  m_primaryLanguage = primary;
  m_fallbackLanguage = fallback;
}

LocalizationDictionary::LoadResult LocalizationDictionary::LoadEntries(const wxString& basePath) {
  const wxString primaryPath = basePath + LanguageSuffix(m_primaryLanguage);
  if (!wxFileExists(primaryPath)) return PrimaryFileMissing;

  std::unique_ptr<KovXmlDocument> document = ParseStrings(primaryPath);
  if (!document) document = ParseStrings(basePath + LanguageSuffix(m_fallbackLanguage));
  if (!document) return NotParsed;

  const KovXmlNode* root = document->GetRoot();
  if (!root) return NoRootElement;

  const wxString name = wxS("Name");
  const wxString value = wxS("Value");
  // Only direct children of the root are read, and a child that lacks either attribute is skipped.
  // Entries are merged into the existing map, which is never cleared first.
  for (const KovXmlNode* node = root->GetChildren(); node; node = node->GetNext()) {
    if (node->HasAttribute(name) && node->HasAttribute(value)) {
      m_entries[node->GetAttribute(name)] = node->GetAttribute(value);
    }
  }
  return Loaded;
}

wxString DictionaryBasePath(const wxString& programFolder) {
  const wxString separator(platform::PathSeparator());
  wxString path = programFolder;
  // Example with '/' as the separator: "/opt/trellis" and "/opt/trellis/" both give
  // "/opt/trellis/Dictionary/KOV_Sandcastle_Harbour.strings". An empty folder gives the relative
  // path "Dictionary/…".
  if (!path.empty() && !path.EndsWith(separator)) path += separator;
  return path + wxS("Dictionary") + separator + wxS("KOV_Sandcastle_Harbour.strings");
}

LocalizationDictionary::LoadResult InitializeLocalization(LocalizationDictionary& dictionary,
                                                          const wxString& programFolder,
                                                          CLogger* logger) {
  // The system language goes from toolkit value to older code to primary and fallback identifiers;
  // LoadEntries appends the matching suffix, such as ".de".
  const DictionaryLanguages languages = ChooseDictionaryLanguages(Wx28LanguageCode(SystemLanguage()));
  dictionary.SetLanguages(languages.primary, languages.fallback);
  const LocalizationDictionary::LoadResult result =
      dictionary.LoadEntries(DictionaryBasePath(programFolder));
  if (result != LocalizationDictionary::Loaded && logger) {
    logger->Log(wxS("MainFrame::InitializeLocalization(): The localization files are missing"));
  }
  return result;
}

LocalizationDictionary::LoadResult InitializeLocalization(CLogger* logger) {
  return InitializeLocalization(LocalizationDictionary::Instance(),
                                wxString::FromUTF8(platform::ProgramFolder().c_str()), logger);
}

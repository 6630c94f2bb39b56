// The dictionaries the program ships: one per language of the table, each translating every text of
// the English file, and the English file listing every text the program's sources translate.

#include "LocalizationDictionary.h"
#include "SystemLanguage.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/wxcrt.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The English reference is always read from this source copy, while the translations are read from
// the built copy, and the first test requires both folders to hold the same file names.
const std::string kSourceDictionary = std::string(TRELLIS_SOURCE_DIR) + "/data/Dictionary";
const std::string kBuiltDictionary = std::string(TRELLIS_BIN_DIR) + "/Dictionary";

// Every language of the dictionary table, English last.
const struct Language {
  uint32_t identifier;
  const char* suffix;
} kLanguages[] = {
    {1025, ".ar"}, {1026, ".bg"}, {1028, ".tc"}, {2052, ".zh"}, {1050, ".hr"}, {1029, ".cz"},
    {1030, ".dk"}, {1043, ".nl"}, {1035, ".fi"}, {1036, ".fr"}, {1031, ".de"}, {1032, ".gr"},
    {1037, ".il"}, {1038, ".hu"}, {1039, ".is"}, {1040, ".it"}, {1041, ".ja"}, {1042, ".kr"},
    {1044, ".no"}, {1045, ".pl"}, {2070, ".pt"}, {1048, ".ro"}, {1049, ".ru"}, {1060, ".sl"},
    {3082, ".es"}, {1053, ".se"}, {1055, ".tr"}, {1033, ".en"},
};

// Primary and fallback are the same identifier, so no other language can fill a gap. Entries are
// returned even when the load fails; only result tells the outcome, as the per-language test
// checks it against Loaded.
std::map<wxString, wxString> LoadFile(const std::string& folder, uint32_t identifier,
                                      LocalizationDictionary::LoadResult* result = nullptr) {
  LocalizationDictionary dictionary;
  dictionary.SetLanguages(identifier, identifier);
  const auto loaded =
      dictionary.LoadEntries(Wide((folder + "/KOV_Sandcastle_Harbour.strings").c_str()));
  if (result) *result = loaded;
  return dictionary.GetEntries();
}

std::map<wxString, wxString> English() { return LoadFile(kSourceDictionary, kLanguageEnglish); }

// Printf conversions in order of appearance ("%d", "%s", "%ld", ...; "%%" is not one).
std::vector<std::string> Conversions(const std::string& text) {
  // Matches flags, width, precision, a length modifier and the conversion letter. '%' is in the
  // letter set so that "%%" is taken as one match and skipped, rather than its second '%' starting
  // a conversion: for "%%d of %s" the result is {"%s"}, not {"%d", "%s"}.
  static const std::regex conversion("%[-+ #0]*[0-9]*(?:\\.[0-9]+)?(?:hh|h|ll|l|z)?[diouxXsScfgeE%]");
  std::vector<std::string> found;
  for (std::sregex_iterator it(text.begin(), text.end(), conversion), end; it != end; ++it) {
    if (it->str() != "%%") found.push_back(it->str());
  }
  return found;
}

// The punctuation a text ends with, as a class that other scripts may write with their own mark.
std::string TrailingMark(const wxString& text) {
  // "..." is tested before the single '.', so "Loading..." and a translation ending in one '.'
  // fall in different classes and fail the comparison. The empty check must come before Last(),
  // which needs at least one character.
  if (text.EndsWith(wxS("..."))) return "...";
  if (text.empty()) return "";
  const wxUniChar last = text.Last();
  // Each branch pairs the ASCII mark with the code point another script writes for it, so a
  // translation may end in either and still match.
  if (last == wxUniChar(':') || last == wxUniChar(0xFF1A)) return ":";
  if (last == wxUniChar('.') || last == wxUniChar(0x3002)) return ".";
  if (last == wxUniChar('!') || last == wxUniChar(0xFF01)) return "!";
  if (last == wxUniChar('?') || last == wxUniChar(0xFF1F)) return "?";
  return "";
}

bool StartsOrEndsWithSpace(const wxString& text) {
  return !text.empty() && (wxIsspace(text[0]) || wxIsspace(text.Last()));
}

// Each folder must hold exactly one file per table entry and nothing else: directory_iterator
// lists every entry, so a stray file or subfolder, or a missing language, makes the sets differ.
TEST(ShippedDictionaries, EveryLanguageOfTheTableHasAFile) {
  std::set<std::string> expected;
  for (const Language& language : kLanguages) {
    EXPECT_EQ(Utf8(LanguageSuffix(language.identifier)), language.suffix);
    expected.insert(std::string("KOV_Sandcastle_Harbour.strings") + language.suffix);
  }
  // Guards the table itself: two entries with the same suffix would collapse in the set and leave
  // fewer than 28 names.
  ASSERT_EQ(expected.size(), 28u);
  for (const std::string& folder : {kSourceDictionary, kBuiltDictionary}) {
    std::set<std::string> present;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      present.insert(entry.path().filename().string());
    }
    EXPECT_EQ(present, expected) << folder;
  }
}

TEST(ShippedDictionaries, EnglishListsEachTextAsItself) {
  const auto english = English();
  ASSERT_GE(english.size(), 30u);
  for (const auto& [name, value] : english) {
    EXPECT_EQ(Utf8(value), Utf8(name));
    EXPECT_FALSE(StartsOrEndsWithSpace(name)) << "'" << Utf8(name) << "'";
  }
}

TEST(ShippedDictionaries, EveryFileTranslatesEveryTextKeepingItsForm) {
  const auto english = English();
  for (const Language& language : kLanguages) {
    SCOPED_TRACE(language.suffix);
    LocalizationDictionary::LoadResult result;
    const auto entries = LoadFile(kBuiltDictionary, language.identifier, &result);
    // ASSERT returns from the whole test, so a language that fails to load stops the check of
    // every language after it in the table.
    ASSERT_EQ(result, LocalizationDictionary::Loaded);
    for (const auto& [name, value] : entries) {
      EXPECT_TRUE(english.count(name)) << "not in the English list: '" << Utf8(name) << "'";
    }
    for (const auto& [name, unused] : english) {
      const auto found = entries.find(name);
      if (found == entries.end()) {
        ADD_FAILURE() << "no translation of '" << Utf8(name) << "'";
        continue;
      }
      const wxString& value = found->second;
      const std::string text = Utf8(value);
      EXPECT_FALSE(value.empty()) << Utf8(name);
      EXPECT_FALSE(StartsOrEndsWithSpace(value)) << "'" << text << "'";
      // Conversions are compared as ordered lists, so a translation that turns "%s ... %d" into
      // "%d ... %s", or drops one, fails here.
      EXPECT_EQ(Conversions(text), Conversions(Utf8(name))) << text;
      EXPECT_EQ(TrailingMark(value), TrailingMark(name)) << "'" << Utf8(name) << "' -> '" << text << "'";
      // The login error replaces "Harbour" by "VQ" in the finished text; the names stay as they are.
      for (const char* kept : {"KOV Harbour", "ICC", "Trellis"}) {
        if (Utf8(name).find(kept) != std::string::npos) {
          EXPECT_NE(text.find(kept), std::string::npos) << kept << " lost in '" << text << "'";
        }
      }
    }
  }
}

// Literals the sources hand to the translation: Translate(wxS("...")), Translate(wxT("...")),
// Translate(L"...") and the connector's Tr("...").
std::set<std::string> TranslatedLiterals(std::vector<std::string>* where) {
  // Group 1 is the body of the first string literal after Translate(, optionally wrapped in wxS,
  // wxT or _T and with or without an L prefix, or after Tr(; escaped characters, an escaped quote
  // included, may appear inside it. Calls whose argument is not a literal are not matched.
  static const std::regex call(
      "\\b(?:Translate\\s*\\(\\s*(?:wxS|wxT|_T)?\\s*\\(?\\s*L?|Tr\\s*\\(\\s*)"
      "\"((?:[^\"\\\\]|\\\\.)*)\"");
  std::set<std::string> texts;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::string(TRELLIS_SOURCE_DIR) + "/src")) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".cpp" && extension != ".h") continue;
    std::ifstream in(entry.path());
    std::stringstream content;
    content << in.rdbuf();
    const std::string source = content.str();
    for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it) {
      std::string text;
      const std::string raw = (*it)[1].str();
      // Undoes the escapes: \n and \t become a line break and a tab, and any other escaped
      // character stands for itself, so an escaped quote gives a quote and a doubled backslash
      // gives one.
      for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) {
          const char next = raw[++i];
          text += next == 'n' ? '\n' : next == 't' ? '\t' : next;
        } else {
          text += raw[i];
        }
      }
      texts.insert(text);
      // where gets one path per match, so a text found in several files, or twice in one, appears
      // there more often than in the returned set.
      if (where) where->push_back(entry.path().lexically_relative(TRELLIS_SOURCE_DIR).string());
    }
  }
  return texts;
}

TEST(ShippedDictionaries, EveryTranslatedLiteralOfTheSourcesIsListed) {
  std::vector<std::string> where;
  const std::set<std::string> literals = TranslatedLiterals(&where);
  // The scan must see the program's texts at all: the connector, the ICC choice and the start.
  ASSERT_GE(literals.size(), 15u);
  for (const char* known : {"Select device type", "Wrong file type", "Unable to connect to"}) {
    EXPECT_TRUE(literals.count(known)) << known;
  }
  const auto english = English();
  for (const std::string& text : literals) {
    // Keys are compared exactly in the wide form the dictionary holds, so a difference in case or
    // spacing counts as missing.
    EXPECT_TRUE(english.count(Wide(text.c_str())))
        << "'" << text << "' is translated by the program but missing from "
        << "data/Dictionary/KOV_Sandcastle_Harbour.strings.en (and the other languages)";
  }
}

}  // namespace

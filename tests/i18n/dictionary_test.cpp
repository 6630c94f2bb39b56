// Loading the strings files, looking texts up, and the start-up step that ties both to the system.

#include "CLogger.h"
#include "LocalizationDictionary.h"
#include "SystemLanguage.h"
#include "Translate.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/intl.h>

#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

namespace {

using Result = LocalizationDictionary::LoadResult;

// A well-formed file with the XML declaration and a single entry.
const char kGerman[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Strings>\n"
    "  <String Name=\"Install\" Value=\"Installieren\"/>\n</Strings>\n";
// Its value differs from its name, so a case can tell an English file that loaded from a lookup
// that found nothing and returned "Install" unchanged.
const char kEnglish[] = "<Strings><String Name=\"Install\" Value=\"Install (en)\"/></Strings>";
const char kTraditional[] =
    "<Strings><String Name=\"Install\" Value=\"\xE5\xAE\x89\xE8\xA3\x9D\"/></Strings>";  // 安裝
// The String start tag is never closed before </Strings>, so the file is not well-formed and loads
// as NotParsed.
const char kBroken[] = "<Strings><String Name=\"Install\" Value=\"Kaputt\"></Strings>";

// Only the base: the language suffix such as ".de" goes after it, as
// FolderInPlaceOfTheFileCountsAsMissing builds it.
std::string BasePath(const std::string& program) {
  return program + "/Dictionary/KOV_Sandcastle_Harbour.strings";
}

// Goes through ChooseDictionaryLanguages, so each case tests which primary and fallback files a
// code selects as well as the loading itself.
Result Load(LocalizationDictionary& dictionary, const std::string& program, int wx28Code) {
  const DictionaryLanguages languages = ChooseDictionaryLanguages(wx28Code);
  dictionary.SetLanguages(languages.primary, languages.fallback);
  return dictionary.LoadEntries(Wide(BasePath(program).c_str()));
}

// Resumes one character after each match, so overlapping matches count: "aa" in "aaa" counts 2.
size_t Occurrences(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST(DictionaryPath, JoinsProgramFolderAndFixedNames) {
  // With or without the trailing slash, the result has exactly one slash before Dictionary.
  for (const char* folder : {"/opt/trellis/", "/opt/trellis"}) {
    EXPECT_EQ(Utf8(DictionaryBasePath(Wide(folder))),
              "/opt/trellis/Dictionary/KOV_Sandcastle_Harbour.strings");
  }
}

TEST(DictionaryLoad, FirstFileThenFallbackOnlyWhenTheFirstDoesNotParse) {
  struct Case {
    const char* what;
    int code;
    std::vector<std::pair<const char*, const char*>> files;
    Result expected;
    const char* install;
  } cases[] = {
      {"German system, German file", 87, {{".de", kGerman}, {".en", kEnglish}}, Result::Loaded,
       "Installieren"},
      {"German system, English file only", 87, {{".en", kEnglish}}, Result::PrimaryFileMissing,
       "Install"},
      {"German system, broken German file", 87, {{".de", kBroken}, {".en", kEnglish}},
       Result::NotParsed, "Install"},
      {"Taiwan, English file", 49, {{".en", kEnglish}, {".tc", kTraditional}}, Result::Loaded,
       "Install (en)"},
      {"Taiwan, broken English file", 49, {{".en", kBroken}, {".tc", kTraditional}},
       Result::Loaded, "\xE5\xAE\x89\xE8\xA3\x9D"},
      {"Taiwan, no English file", 49, {{".tc", kTraditional}}, Result::PrimaryFileMissing,
       "Install"},
      {"Taiwan, broken English file, no fallback", 49, {{".en", kBroken}}, Result::NotParsed,
       "Install"},
      {"Traditional Chinese", 45, {{".en", kEnglish}, {".tc", kTraditional}}, Result::Loaded,
       "\xE5\xAE\x89\xE8\xA3\x9D"},
      {"Unknown language", 1, {{".en", kEnglish}, {".de", kGerman}}, Result::Loaded,
       "Install (en)"},
      {"No files at all", 87, {}, Result::PrimaryFileMissing, "Install"},
  };
  // The cases show the fallback file is read only when the primary file exists but does not parse:
  // for code 49 a broken .en yields the .tc value, while a missing .en gives PrimaryFileMissing
  // even with .tc present; for code 87 a broken .de is not replaced by .en. Each case gets a fresh
  // folder and dictionary, so no file or entry carries over.
  for (const auto& c : cases) {
    TempFolder program;
    for (const auto& file : c.files) WriteStrings(program.Path(), file.first, file.second);
    LocalizationDictionary dictionary;
    EXPECT_EQ(Load(dictionary, program.Path(), c.code), c.expected) << c.what;
    // Translate gives back its argument when no entry matches, which is why every failing case
    // expects "Install".
    EXPECT_EQ(Utf8(dictionary.Translate(Wide("Install"))), c.install) << c.what;
  }
}

TEST(DictionaryLoad, BadFilesAddNothing) {
  struct Case { const char* what; std::string bytes; Result expected; } cases[] = {
      {"empty", "", Result::NotParsed},
      {"blank lines", "\n\n  \n", Result::NotParsed},
      {"byte-order mark only", "\xEF\xBB\xBF", Result::NotParsed},
      {"declaration only", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", Result::NotParsed},
      {"truncated inside an attribute", "<Strings><String Name=\"Install\" Value=\"Inst",
       Result::NotParsed},
      {"root never closed", "<Strings>\n  <String Name=\"Install\" Value=\"Installieren\"/>\n",
       Result::NotParsed},
      {"mismatched tags", "<Strings><String Name=\"Install\" Value=\"I\"></Other></Strings>",
       Result::NotParsed},
      {"two roots", "<A Name=\"Install\" Value=\"I\"/><B/>", Result::NotParsed},
      {"not XML", "Install=Installieren\n", Result::NotParsed},
      {"invalid UTF-8", "<Strings><String Name=\"Install\" Value=\"\xFF\xFE\"/></Strings>",
       Result::NotParsed},
      {"undefined entity", "<Strings><String Name=\"Install\" Value=\"&nbsp;\"/></Strings>",
       Result::NotParsed},
      {"same attribute twice",
       "<Strings><String Name=\"Install\" Name=\"Close\" Value=\"I\"/></Strings>",
       Result::NotParsed},
      {"good entries before a broken end",
       "<Strings><String Name=\"Install\" Value=\"Installieren\"/><String Name=", Result::NotParsed},
      {"root only", "<Strings/>", Result::Loaded},
      {"root with text only", "<Strings>Install</Strings>", Result::Loaded},
  };
  // Every malformed file must leave the dictionary empty, even when whole entries come before the
  // break, so nothing of a partly read file is kept. A well-formed root with no entries is Loaded
  // with a count of 0.
  for (const auto& c : cases) {
    TempFolder program;
    WriteStrings(program.Path(), ".de", c.bytes);
    LocalizationDictionary dictionary;
    EXPECT_EQ(Load(dictionary, program.Path(), 87), c.expected) << c.what;
    EXPECT_EQ(dictionary.GetCount(), 0u) << c.what;
    EXPECT_EQ(Utf8(dictionary.Translate(Wide("Install"))), "Install") << c.what;
  }
}

TEST(DictionaryLoad, FolderInPlaceOfTheFileCountsAsMissing) {
  TempFolder program;
  // A folder at the .de path counts as a missing file, not as one that fails to parse.
  std::filesystem::create_directories(BasePath(program.Path()) + ".de");
  LocalizationDictionary dictionary;
  EXPECT_EQ(Load(dictionary, program.Path(), 87), Result::PrimaryFileMissing);
}

TEST(DictionaryLoad, EntriesAreRootChildrenWithNameAndValue) {
  TempFolder program;
  WriteStrings(program.Path(), ".de",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!-- before the root -->\n"
               "<Strings Name=\"Root\" Value=\"Wurzel\">\n"
               "  <!-- a comment among the entries -->\n"
               "  <String Name=\"Install\" Value=\"Installieren\"/>\n"
               "  <String Name=\"install\" Value=\"installieren (klein)\"/>\n"
               "  <String Name=\"Close\" Value=\"Schließen\"/>\n"
               "  <String Value=\"Wert zuerst\" Name=\"Order\"/>\n"
               "  <String Name=\"Select\" Value=\"Erste Wahl\"/>\n"
               "  <String Name=\"Select\" Value=\"Auswählen\"/>\n"
               "  <String Name=\"Only name\"/>\n"
               "  <String Value=\"Only value\"/>\n"
               "  <String name=\"lower\" value=\"klein\"/>\n"
               "  <String NAME=\"Upper\" VALUE=\"gross\"/>\n"
               "  <String Name=\"Empty\" Value=\"\"/>\n"
               "  <Group><String Name=\"Nested\" Value=\"tief\"/></Group>\n"
               "  <Group Name=\"Group\" Value=\"Gruppe\"><String Name=\"Inner\" Value=\"innen\"/>"
               "</Group>\n"
               "  <Other Name=\"Any element\" Value=\"Jedes Element\" Extra=\"x\"/>\n"
               "  loose text\n"
               "  <String Name=\"日本語\" Value=\"日本語の訳\"/>\n"
               "  <String Name=\"Emoji \xF0\x9F\x98\x80\" Value=\"Эмодзи \xF0\x9F\x98\x80\"/>\n"
               "  <String Name=\"A &amp; B\" Value=\"A &lt;und&gt; B &#x4E2D;\"/>\n"
               "  <String Name=\" padded \" Value=\"gepolstert\"/>\n"
               "</Strings>\n");
  // Entries are direct children of the root, of any element name, with attributes spelled exactly
  // Name and Value in either order; the root's own attributes, nested elements and elements
  // lacking either attribute are ignored. A repeated name keeps the later value, and an empty
  // Value is an entry that translates to "".
  LocalizationDictionary dictionary;
  ASSERT_EQ(Load(dictionary, program.Path(), 87), Result::Loaded);

  struct Case { const char* text; const char* expected; } cases[] = {
      {"Install", "Installieren"},
      {"install", "installieren (klein)"},
      {"INSTALL", "INSTALL"},
      {"Install ", "Install "},
      {"Instal", "Instal"},
      {"Close", "Schließen"},
      {"Order", "Wert zuerst"},
      {"Select", "Auswählen"},
      {"Only name", "Only name"},
      {"Only value", "Only value"},
      {"lower", "lower"},
      {"Upper", "Upper"},
      {"Empty", ""},
      {"Nested", "Nested"},
      {"Group", "Gruppe"},
      {"Inner", "Inner"},
      {"Root", "Root"},
      {"Any element", "Jedes Element"},
      {"日本語", "日本語の訳"},
      {"Emoji \xF0\x9F\x98\x80", "Эмодзи \xF0\x9F\x98\x80"},
      {"A & B", "A <und> B 中"},
      {" padded ", "gepolstert"},
      {"padded", "padded"},
      {"", ""},
  };
  // Lookup is exact: a change of case, an added space or a missing letter all miss and return the
  // text as given; entity and character references are decoded in both name and value.
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8(dictionary.Translate(Wide(c.text))), c.expected) << "'" << c.text << "'";
  }
  // Install, install, Close, Order, Select once, Empty, Group, Any element, the two non-ASCII
  // names, A & B and " padded " make 12.
  EXPECT_EQ(dictionary.GetCount(), 12u);
}

TEST(DictionaryLoad, TextsAreDecodedAsTheFileDeclares) {
  struct Case { const char* what; std::string bytes; } cases[] = {
      {"UTF-8 with byte-order mark",
       "\xEF\xBB\xBF<Strings><String Name=\"Close\" Value=\"Schlie\xC3\x9F" "en\"/></Strings>"},
      {"no declaration", "<Strings><String Name=\"Close\" Value=\"Schlie\xC3\x9F" "en\"/></Strings>"},
      {"ISO-8859-1 declared",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
       "<Strings><String Name=\"Close\" Value=\"Schlie\xDF" "en\"/></Strings>"},
      {"character reference",
       "<Strings><String Name=\"Close\" Value=\"Schlie&#223;en\"/></Strings>"},
  };
  // All four spellings must decode to the same value: the byte-order mark and the declared
  // encoding decide how the file's bytes are read, and with no declaration the bytes are taken as
  // UTF-8.
  for (const auto& c : cases) {
    TempFolder program;
    WriteStrings(program.Path(), ".de", c.bytes);
    LocalizationDictionary dictionary;
    EXPECT_EQ(Load(dictionary, program.Path(), 87), Result::Loaded) << c.what;
    EXPECT_EQ(Utf8(dictionary.Translate(Wide("Close"))), "Schließen") << c.what;
  }
}

TEST(DictionaryLoad, LaterLoadsAddToHeldEntries) {
  TempFolder first, second;
  WriteStrings(first.Path(), ".de",
               "<S><E Name=\"Install\" Value=\"Installieren\"/><E Name=\"Close\" Value=\"Schließen\"/></S>");
  WriteStrings(second.Path(), ".de",
               "<S><E Name=\"Install\" Value=\"Einrichten\"/><E Name=\"Help\" Value=\"Hilfe\"/></S>");
  LocalizationDictionary dictionary;
  ASSERT_EQ(Load(dictionary, first.Path(), 87), Result::Loaded);
  // A second load adds to the held entries rather than replacing them: Install takes the second
  // file's value, Close stays and Help is new, giving 3. The failed third load leaves all of them
  // in place.
  ASSERT_EQ(Load(dictionary, second.Path(), 87), Result::Loaded);
  TempFolder empty;
  EXPECT_EQ(Load(dictionary, empty.Path(), 87), Result::PrimaryFileMissing);

  EXPECT_EQ(dictionary.GetCount(), 3u);
  EXPECT_EQ(Utf8(dictionary.Translate(Wide("Install"))), "Einrichten");
  EXPECT_EQ(Utf8(dictionary.Translate(Wide("Close"))), "Schließen");
  EXPECT_EQ(Utf8(dictionary.Translate(Wide("Help"))), "Hilfe");
}

// The start-up step with a real log: one line for every way of failing, none on success.
TEST(InitializeLocalization, LogsOneLineWhenTheFilesCannotBeUsed) {
  const std::string line = "MainFrame::InitializeLocalization(): The localization files are missing";
  struct Case {
    const char* what;
    int wxLanguage;
    std::vector<std::pair<const char*, std::string>> files;
    Result expected;
    size_t lines;
  } cases[] = {
      {"German file present", wxLANGUAGE_GERMAN_GERMANY, {{".de", kGerman}}, Result::Loaded, 0},
      {"no files", wxLANGUAGE_GERMAN_GERMANY, {}, Result::PrimaryFileMissing, 1},
      {"only the English file", wxLANGUAGE_GERMAN_SWISS, {{".en", kEnglish}},
       Result::PrimaryFileMissing, 1},
      {"broken file", wxLANGUAGE_GERMAN, {{".de", kBroken}}, Result::NotParsed, 1},
      {"empty file", wxLANGUAGE_GERMAN, {{".de", ""}}, Result::NotParsed, 1},
      {"unknown language, English file", wxLANGUAGE_UNKNOWN, {{".en", kEnglish}}, Result::Loaded,
       0},
      {"entries-free file", wxLANGUAGE_FRENCH_FRANCE, {{".fr", "<Strings/>"}}, Result::Loaded, 0},
  };
  // Each case points TRELLIS_DATA_DIR at a fresh folder holding KOV/KOV Harbour/Log and its Temp
  // folder, where the test then reads Trellis.log, and restores the variable afterwards.
  for (const auto& c : cases) {
    TempFolder data;
    const std::string logFolder = data.File("KOV/KOV Harbour/Log");
    std::filesystem::create_directories(logFolder);
    std::filesystem::create_directories(data.File("KOV/KOV Harbour/Log/Temp"));
    // Copied into a string before setenv, since the pointer getenv returned may not stay valid
    // once the variable changes.
    const char* oldData = std::getenv("TRELLIS_DATA_DIR");
    const std::string savedData = oldData ? oldData : "";
    setenv("TRELLIS_DATA_DIR", data.Path().c_str(), 1);

    TempFolder program;
    for (const auto& file : c.files) WriteStrings(program.Path(), file.first, file.second);
    SetSystemLanguageOverride(c.wxLanguage);
    {
      // The logger and the dictionary end with this block, before the log file is read below.
      CLogger logger;
      logger.Init(3000, "Trellis", "Trellis");
      LocalizationDictionary dictionary;
      EXPECT_EQ(InitializeLocalization(dictionary, Wide(program.Path().c_str()), &logger),
                c.expected)
          << c.what;
    }
    // Reset before the next case, so the override does not reach other cases or tests.
    SetSystemLanguageOverride(kNoSystemLanguageOverride);
    if (oldData) setenv("TRELLIS_DATA_DIR", savedData.c_str(), 1); else unsetenv("TRELLIS_DATA_DIR");

    // Each failing result writes the line once; a Loaded result writes none, also for an
    // entries-free file or an unknown language falling to English.
    EXPECT_EQ(Occurrences(ReadFile(logFolder + "/Trellis.log"), line), c.lines) << c.what;
  }
}

TEST(InitializeLocalization, WorksWithoutLogger) {
  TempFolder program;
  SetSystemLanguageOverride(wxLANGUAGE_GERMAN);
  LocalizationDictionary dictionary;
  EXPECT_EQ(InitializeLocalization(dictionary, Wide(program.Path().c_str()), nullptr),
            Result::PrimaryFileMissing);
  // wxLANGUAGE_GERMAN sets both languages to 1031, the identifier the catalog table pairs with
  // ".de"; with a null logger the failure is only returned.
  EXPECT_EQ(dictionary.GetPrimaryLanguage(), 1031u);
  EXPECT_EQ(dictionary.GetFallbackLanguage(), 1031u);
  SetSystemLanguageOverride(kNoSystemLanguageOverride);
}

TEST(InitializeLocalization, ProgramFolderMayHoldNonAsciiNames) {
  TempFolder temp;
  // The folder name holds non-ASCII UTF-8 bytes, so the path must survive the Wide conversion and
  // still open the file.
  const std::string program = temp.File("Programme \xC3\xA4\xC3\xB6 \xE7\xA8\x8B\xE5\xBA\x8F");
  WriteStrings(program, ".de", kGerman);
  SetSystemLanguageOverride(wxLANGUAGE_GERMAN_AUSTRIAN);
  LocalizationDictionary dictionary;
  EXPECT_EQ(InitializeLocalization(dictionary, Wide(program.c_str()), nullptr), Result::Loaded);
  EXPECT_EQ(Utf8(dictionary.Translate(Wide("Install"))), "Installieren");
  SetSystemLanguageOverride(kNoSystemLanguageOverride);
}

// Nothing in this process fills the shared dictionary (the child process of the locale test does).
TEST(Translate, ReturnsTextsUnchangedBeforeLoading) {
  // With the shared dictionary empty, every text comes back as given, the empty one and a
  // non-ASCII one included.
  for (const char* text : {"Install", "Trellis", "", "Schließen"}) {
    EXPECT_EQ(Utf8(Translate(Wide(text))), text);
  }
  EXPECT_EQ(LocalizationDictionary::Instance().GetCount(), 0u);
}

}  // namespace

// Which dictionary file a system language selects, down to a real locale in a child process.

#include "LocalizationDictionary.h"
#include "SystemLanguage.h"
#include "Translate.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <wx/intl.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Restores the real system language when a test ends.
struct ScopedSystemLanguage {
  // Installs the override for this object's lifetime. In the loop of SystemLocalesChooseFiles,
  // each row gets a fresh object, so one row's language never reaches the next.
  explicit ScopedSystemLanguage(int wxLanguage) { SetSystemLanguageOverride(wxLanguage); }
  // Always clears the override instead of restoring an earlier value, so if one scope ends inside
  // another, the outer override is cleared too.
  ~ScopedSystemLanguage() { SetSystemLanguageOverride(kNoSystemLanguageOverride); }
};

// Converts the suffix to a UTF-8 std::string so it compares directly with the tables' string
// literals, e.g. ".de".
std::string Suffix(uint32_t identifier) { return Utf8(LanguageSuffix(identifier)); }

// Each old code must pick a primary and a fallback file. Code 49 is the only row where they
// differ: ".en" first, then ".tc". The last rows (0, 1, 230, -1, 100000) cover codes that select
// no file of their own, and each lands on English.
TEST(DictionaryLanguages, OldCodesChooseFiles) {
  struct Case { int code; const char* primary; const char* fallback; } cases[] = {
      {7, ".ar", ".ar"},    {8, ".en", ".en"},    {19, ".ar", ".ar"},   {39, ".bg", ".bg"},
      {43, ".tc", ".tc"},   {44, ".zh", ".zh"},   {45, ".tc", ".tc"},   {48, ".tc", ".tc"},
      {49, ".en", ".tc"},   {50, ".en", ".en"},   {51, ".hr", ".hr"},   {52, ".cz", ".cz"},
      {53, ".dk", ".dk"},   {54, ".nl", ".nl"},   {55, ".nl", ".nl"},   {56, ".en", ".en"},
      {58, ".en", ".en"},   {77, ".fi", ".fi"},   {78, ".fr", ".fr"},   {83, ".fr", ".fr"},
      {84, ".en", ".en"},   {86, ".en", ".en"},   {87, ".de", ".de"},   {92, ".de", ".de"},
      {93, ".gr", ".gr"},   {98, ".il", ".il"},   {100, ".hu", ".hu"},  {101, ".is", ".is"},
      {108, ".it", ".it"},  {109, ".it", ".it"},  {110, ".ja", ".ja"},  {121, ".kr", ".kr"},
      {143, ".no", ".no"},  {144, ".en", ".en"},  {149, ".pl", ".pl"},  {150, ".pt", ".pt"},
      {151, ".pt", ".pt"},  {155, ".ro", ".ro"},  {156, ".ru", ".ru"},  {157, ".ru", ".ru"},
      {172, ".en", ".en"},  {173, ".sl", ".sl"},  {175, ".es", ".es"},  {195, ".es", ".es"},
      {196, ".en", ".en"},  {198, ".se", ".se"},  {199, ".se", ".se"},  {210, ".tr", ".tr"},
      {214, ".en", ".en"},  {0, ".en", ".en"},    {1, ".en", ".en"},    {230, ".en", ".en"},
      {-1, ".en", ".en"},   {100000, ".en", ".en"},
  };
  for (const auto& c : cases) {
    const DictionaryLanguages languages = ChooseDictionaryLanguages(c.code);
    EXPECT_EQ(Suffix(languages.primary), c.primary) << "code " << c.code;
    EXPECT_EQ(Suffix(languages.fallback), c.fallback) << "code " << c.code;
  }
  // Two identifiers can share a suffix, so comparing suffixes is not enough. These lines pin the
  // numbers themselves, e.g. code 49 gives primary 1033 and fallback 1028.
  const DictionaryLanguages taiwan = ChooseDictionaryLanguages(49);
  EXPECT_EQ(taiwan.primary, 1033u);
  EXPECT_EQ(taiwan.fallback, 1028u);
  EXPECT_EQ(ChooseDictionaryLanguages(175).primary, 3082u);
  EXPECT_EQ(ChooseDictionaryLanguages(150).primary, 2070u);
  EXPECT_EQ(ChooseDictionaryLanguages(44).primary, 2052u);
}

// Both zero and a nonzero identifier are expected to give the English suffix rather than an empty
// one.
TEST(DictionaryLanguages, UnknownIdentifierHasEnglishSuffix) {
  EXPECT_EQ(Suffix(0), ".en");
  EXPECT_EQ(Suffix(1034), ".en");
}

// The embedded names must agree with the reference list of the older numbering, and every code that
// selects a file other than English must be reachable from a toolkit value.
TEST(DictionaryLanguages, EmbeddedNamesMatchReferenceList) {
  // TRELLIS_SOURCE_DIR points the test at the source tree, so the reference list is read in place
  // and not copied next to the binary.
  std::ifstream in(std::string(TRELLIS_SOURCE_DIR) + "/tests/i18n/wx28-language-codes.tsv");
  ASSERT_TRUE(in) << "reference list missing";
  std::map<int, std::string> reference;
  std::string line;
  while (std::getline(in, line)) {
    // Skips blank lines, "#" comments and the header row; rfind(prefix, 0) == 0 is a starts-with
    // test.
    if (line.empty() || line[0] == '#' || line.rfind("code", 0) == 0) continue;
    std::istringstream fields(line);
    int code = 0;
    std::string name;
    // A row that lacks an integer followed by a name is dropped. A later row with the same code
    // overwrites an earlier one.
    if (fields >> code >> name) reference[code] = name;
  }
  // 231 entries, one for each code 0 through 230, which is the range the second loop walks.
  ASSERT_EQ(reference.size(), 231u);

  size_t count = 0;
  const Wx28LanguageName* names = Wx28LanguageNames(&count);
  std::map<int, const Wx28LanguageName*> embedded;
  for (size_t i = 0; i < count; ++i) {
    // operator[] yields an empty string for a code the reference list lacks, so an extra embedded
    // entry fails against "" instead of crashing.
    EXPECT_EQ(reference[names[i].code], names[i].name) << "code " << names[i].code;
    embedded[names[i].code] = &names[i];
  }
  // Only codes that select a non-English file need a toolkit value; codes resolving to English
  // fall to the default file anyway.
  for (int code = 0; code <= 230; ++code) {
    if (LanguageIdentifierForCode(code) == kLanguageEnglish) continue;
    ASSERT_TRUE(embedded.count(code)) << "no toolkit value for " << reference[code];
    // Round trip from code to toolkit value and back to code.
    const int back = Wx28LanguageCode(embedded[code]->wxLanguage);
    // Names that the toolkit merged into one value come back as the first of them.
    if (back != code) {
      // Only these two merges are tolerated. For example, code 49 comes back as 45. In the first
      // table, 45 gives ".tc" twice, while 49 gives ".en" first, so 49's own choice cannot be
      // reached from the toolkit.
      EXPECT_TRUE((code == 49 && back == 45) || (code == 187 && back == 175))
          << reference[code] << " comes back as " << back;
    }
  }
}

// The system reports a locale as a toolkit value; each must land on its language's file.
TEST(DictionaryLanguages, SystemLocalesChooseFiles) {
  struct Case { const char* locale; const char* primary; const char* fallback; } cases[] = {
      {"de_DE", ".de", ".de"}, {"de_AT", ".de", ".de"}, {"de_CH", ".de", ".de"},
      {"de", ".de", ".de"},    {"fr_FR", ".fr", ".fr"}, {"fr_CA", ".fr", ".fr"},
      {"fr_BE", ".fr", ".fr"}, {"es_ES", ".es", ".es"}, {"es_MX", ".es", ".es"},
      {"es_US", ".es", ".es"}, {"it_IT", ".it", ".it"}, {"it_CH", ".it", ".it"},
      {"pt_PT", ".pt", ".pt"}, {"pt_BR", ".pt", ".pt"}, {"nl_NL", ".nl", ".nl"},
      {"nl_BE", ".nl", ".nl"}, {"sv_SE", ".se", ".se"}, {"sv_FI", ".se", ".se"},
      {"da_DK", ".dk", ".dk"}, {"fi_FI", ".fi", ".fi"}, {"nb_NO", ".no", ".no"},
      {"nn_NO", ".en", ".en"}, {"pl_PL", ".pl", ".pl"}, {"cs_CZ", ".cz", ".cz"},
      {"hu_HU", ".hu", ".hu"}, {"hr_HR", ".hr", ".hr"}, {"sl_SI", ".sl", ".sl"},
      {"ro_RO", ".ro", ".ro"}, {"bg_BG", ".bg", ".bg"}, {"ru_RU", ".ru", ".ru"},
      {"ru_UA", ".ru", ".ru"}, {"uk_UA", ".en", ".en"}, {"el_GR", ".gr", ".gr"},
      {"tr_TR", ".tr", ".tr"}, {"he_IL", ".il", ".il"}, {"is_IS", ".is", ".is"},
      {"ar_SA", ".ar", ".ar"}, {"ar_EG", ".en", ".en"}, {"ja_JP", ".ja", ".ja"},
      {"ko_KR", ".kr", ".kr"}, {"zh_CN", ".zh", ".zh"}, {"zh_TW", ".tc", ".tc"},
      {"zh_HK", ".tc", ".tc"}, {"zh_SG", ".tc", ".tc"}, {"zh_MO", ".tc", ".tc"},
      {"en_US", ".en", ".en"}, {"en_GB", ".en", ".en"}, {"sk_SK", ".en", ".en"},
      {"km_KH", ".en", ".en"},
  };
  // Each row follows the system path: the locale name becomes a toolkit value, the override makes
  // SystemLanguage() report it, and that value is converted to an old code and then to files. E.g.
  // "zh_SG" ends on ".tc", and "nn_NO" and "uk_UA" end on English.
  for (const auto& c : cases) {
    const wxLanguageInfo* info = wxLocale::FindLanguageInfo(Wide(c.locale));
    // A locale name the toolkit does not know stops the whole test here, not just this row.
    ASSERT_NE(info, nullptr) << c.locale;
    ScopedSystemLanguage system(info->Language);
    const DictionaryLanguages languages =
        ChooseDictionaryLanguages(Wx28LanguageCode(SystemLanguage()));
    EXPECT_EQ(Suffix(languages.primary), c.primary) << c.locale;
    EXPECT_EQ(Suffix(languages.fallback), c.fallback) << c.locale;
  }
}

// The variables that govern messages, in gettext's order; each row names the file it selects.
TEST(DictionaryLanguages, MessageVariablesChooseFiles) {
  // A null pointer means the variable is unset. An empty string is a separate case, which the
  // table expects to act as unset for LANGUAGE.
  struct Case {
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* file;
  } cases[] = {
      {nullptr, nullptr, nullptr, "de_DE.UTF-8", ".de"},
      {nullptr, "", "", "fr_FR.UTF-8", ".fr"},
      {"de", nullptr, nullptr, "en_US.UTF-8", ".de"},
      {"xx:sv_SE:de", nullptr, nullptr, "en_US.UTF-8", ".se"},   // its first usable entry
      {":::ja", nullptr, nullptr, "en_GB.UTF-8", ".ja"},
      {"", nullptr, nullptr, "it_IT.UTF-8", ".it"},              // empty: not set
      {"de", nullptr, nullptr, nullptr, ".en"},                  // the C locale ignores LANGUAGE
      {"de", "C.UTF-8", nullptr, "fr_FR.UTF-8", ".en"},
      {"de", "POSIX", nullptr, nullptr, ".en"},
      {nullptr, nullptr, "de_DE.UTF-8", "en_US.UTF-8", ".de"},  // LC_MESSAGES before LANG
      {nullptr, "ja_JP.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", ".ja"},  // LC_ALL before both
      {"ru", "ja_JP.UTF-8", nullptr, nullptr, ".ru"},             // LANGUAGE before LC_ALL
      {nullptr, nullptr, nullptr, "pt_BR.ISO-8859-1", ".pt"},
      {nullptr, nullptr, nullptr, "de_DE@euro", ".de"},
      {nullptr, nullptr, nullptr, "de_XX.UTF-8", ".de"},         // an unknown country: its language
      {nullptr, nullptr, nullptr, "he_IL.UTF-8", ".il"},
      {nullptr, nullptr, nullptr, "zz_ZZ.UTF-8", ".en"},
      {"zz", nullptr, nullptr, "nl_NL.UTF-8", ".nl"},            // nothing usable in LANGUAGE
  };
  for (const auto& c : cases) {
    MessageLocaleVariables v;
    v.language = c.language;
    v.lcAll = c.lcAll;
    v.lcMessages = c.lcMessages;
    v.lang = c.lang;
    // MessageLanguage picks a toolkit value from the four variables. It then goes through the same
    // conversion as the system path. E.g. for "xx:sv_SE:de", "xx" is unusable, so "sv_SE" wins
    // over LANG's en_US and the row gives ".se".
    const DictionaryLanguages languages = ChooseDictionaryLanguages(Wx28LanguageCode(MessageLanguage(v)));
    // An unset variable prints as "-" so a failing row can be read from the message.
    EXPECT_EQ(Suffix(languages.primary), c.file)
        << (c.language ? c.language : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
        << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
  }
}

TEST(DictionaryLanguages, OverrideStandsInForTheSystem) {
  // Read before the override so the test can check afterwards that the real value returns.
  const int real = SystemLanguage();
  {
    ScopedSystemLanguage system(wxLANGUAGE_JAPANESE);
    EXPECT_EQ(SystemLanguage(), wxLANGUAGE_JAPANESE);
  }
  EXPECT_EQ(SystemLanguage(), real);
}

// Carries the program folder from the parent test to the child. The child also requires it, so
// running the disabled test directly fails at once.
const char* const kChildFolderVariable = "TRELLIS_I18N_LOCALE_FIXTURE";

// Runs only inside the child that SystemLocale.GermanLocaleChoosesGermanFile starts.
TEST(SystemLocale, DISABLED_ChildUnderGermanLocale) {
  const char* folder = std::getenv(kChildFolderVariable);
  ASSERT_NE(folder, nullptr);
  // Reads the language from the child's real environment, which the parent set to German; no
  // override is involved here.
  const int system = wxLocale::GetSystemLanguage();
  const wxLanguageInfo* info = wxLocale::GetLanguageInfo(system);
  ASSERT_NE(info, nullptr) << "system language " << system;
  EXPECT_EQ(Utf8(info->CanonicalName), "de_DE");
  // Old code 87 is the row that selects ".de" in OldCodesChooseFiles.
  EXPECT_EQ(Wx28LanguageCode(system), 87);

  // Before any dictionary is loaded, Translate returns its key unchanged.
  EXPECT_EQ(Utf8(Translate(Wide("Install"))), "Install");
  EXPECT_EQ(InitializeLocalization(LocalizationDictionary::Instance(), Wide(folder), nullptr),
            LocalizationDictionary::Loaded);
  // 1031 is the identifier the German file must report as primary.
  EXPECT_EQ(LocalizationDictionary::Instance().GetPrimaryLanguage(), 1031u);
  // The English file says "Install (English file)", so "Installieren" shows the German file was
  // chosen. "Choose" has no entry in either file and comes back as its key.
  EXPECT_EQ(Utf8(Translate(Wide("Install"))), "Installieren");
  EXPECT_EQ(Utf8(Translate(Wide("Close"))), "Schließen");
  EXPECT_EQ(Utf8(Translate(Wide("Choose"))), "Choose");
}

TEST(SystemLocale, GermanLocaleChoosesGermanFile) {
  const std::string localedef = "/usr/bin/localedef";
  // Without localedef no German locale can be built, so the test is skipped rather than failed.
  if (access(localedef.c_str(), X_OK) != 0) GTEST_SKIP() << "localedef is not installed";
  TempFolder temp;
  // Builds the de_DE.UTF-8 locale inside the temporary folder; the child finds it through LOCPATH.
  // The tool's output goes to a file for the skip message.
  const int built = RunProcess({localedef, "-i", "de_DE", "-f", "UTF-8", temp.File("de_DE.UTF-8")},
                               {}, temp.File("localedef.out"));
  // Success is judged by the built LC_CTYPE file existing. The exit status only appears in the
  // skip message.
  if (!std::filesystem::exists(temp.File("de_DE.UTF-8/LC_CTYPE"))) {
    GTEST_SKIP() << "localedef could not build de_DE.UTF-8 (status " << built
                 << "): " << ReadFile(temp.File("localedef.out"));
  }

  const std::string program = temp.File("program");
  // The German file holds two entries, one with a non-ASCII character, so the child also checks
  // UTF-8 decoding of values.
  WriteStrings(program, ".de",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Strings>\n"
               "  <String Name=\"Install\" Value=\"Installieren\"/>\n"
               "  <String Name=\"Close\" Value=\"Schließen\"/>\n</Strings>\n");
  // A distinct English value lets the child tell which file was loaded.
  WriteStrings(program, ".en",
               "<Strings><String Name=\"Install\" Value=\"Install (English file)\"/></Strings>");

  const std::string output = temp.File("child.out");
  // Reruns this same binary, limited to the disabled child test. LC_ALL and LANG select German.
  // LANGUAGE is empty, which MessageVariablesChooseFiles expects to count as unset, so it cannot
  // steer the choice.
  const int status = RunProcess(
      {"/proc/self/exe", "--gtest_filter=SystemLocale.DISABLED_ChildUnderGermanLocale",
       "--gtest_also_run_disabled_tests"},
      {"LOCPATH=" + temp.Path(), "LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8", "LANGUAGE=",
       std::string(kChildFolderVariable) + "=" + program},
      output);
  const std::string log = ReadFile(output);
  EXPECT_EQ(status, 0) << log;
  // A filter that matched no test would also exit with status 0. The summary line must therefore
  // report exactly one passed test.
  EXPECT_NE(log.find("[  PASSED  ] 1 test"), std::string::npos) << log;
}

}  // namespace

/*
 * Turns this process's message-locale environment into the pair of dictionary languages.
 * SystemLanguage takes the override in g_systemLanguageOverride when set; otherwise it reads
 * LANGUAGE, LC_ALL, LC_MESSAGES and LANG and lets MessageLanguage resolve them to a toolkit value.
 * Wx28LanguageCode maps that value to an older code through kNames, then kHomeCountries.
 * LanguageIdentifierForCode maps the code to an identifier through kCodeRanges, and LanguageSuffix
 * maps the identifier to a file suffix. Every lookup is a linear scan that takes the first
 * matching row and otherwise falls back to unknown or English.
 */
#include "SystemLanguage.h"

#include <wx/intl.h>
#include <wx/string.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Stringifies the name and pastes it onto wxLANGUAGE_, so each row's text name and toolkit value
// come from one token and cannot disagree.
#define TRELLIS_WX28(code, name) {code, #name, wxLANGUAGE_##name}

// Every language of the older numbering that the dictionary table gives a file other than English.
// Where the toolkit now spells two old names as one value (CHINESE_TRADITIONAL and CHINESE_TAIWAN,
// SPANISH and SPANISH_MODERN), the lookup takes the first row, so the order matters.
const Wx28LanguageName kNames[] = {
    TRELLIS_WX28(7, ARABIC),
    TRELLIS_WX28(19, ARABIC_SAUDI_ARABIA),
    TRELLIS_WX28(39, BULGARIAN),
    TRELLIS_WX28(43, CHINESE),
    TRELLIS_WX28(44, CHINESE_SIMPLIFIED),
    TRELLIS_WX28(45, CHINESE_TRADITIONAL),
    TRELLIS_WX28(46, CHINESE_HONGKONG),
    TRELLIS_WX28(47, CHINESE_MACAU),
    TRELLIS_WX28(48, CHINESE_SINGAPORE),
    TRELLIS_WX28(49, CHINESE_TAIWAN),
    TRELLIS_WX28(51, CROATIAN),
    TRELLIS_WX28(52, CZECH),
    TRELLIS_WX28(53, DANISH),
    TRELLIS_WX28(54, DUTCH),
    TRELLIS_WX28(55, DUTCH_BELGIAN),
    TRELLIS_WX28(77, FINNISH),
    TRELLIS_WX28(78, FRENCH),
    TRELLIS_WX28(79, FRENCH_BELGIAN),
    TRELLIS_WX28(80, FRENCH_CANADIAN),
    TRELLIS_WX28(81, FRENCH_LUXEMBOURG),
    TRELLIS_WX28(82, FRENCH_MONACO),
    TRELLIS_WX28(83, FRENCH_SWISS),
    TRELLIS_WX28(87, GERMAN),
    TRELLIS_WX28(88, GERMAN_AUSTRIAN),
    TRELLIS_WX28(89, GERMAN_BELGIUM),
    TRELLIS_WX28(90, GERMAN_LIECHTENSTEIN),
    TRELLIS_WX28(91, GERMAN_LUXEMBOURG),
    TRELLIS_WX28(92, GERMAN_SWISS),
    TRELLIS_WX28(93, GREEK),
    TRELLIS_WX28(98, HEBREW),
    TRELLIS_WX28(100, HUNGARIAN),
    TRELLIS_WX28(101, ICELANDIC),
    TRELLIS_WX28(108, ITALIAN),
    TRELLIS_WX28(109, ITALIAN_SWISS),
    TRELLIS_WX28(110, JAPANESE),
    TRELLIS_WX28(121, KOREAN),
    TRELLIS_WX28(143, NORWEGIAN_BOKMAL),
    TRELLIS_WX28(149, POLISH),
    TRELLIS_WX28(150, PORTUGUESE),
    TRELLIS_WX28(151, PORTUGUESE_BRAZILIAN),
    TRELLIS_WX28(155, ROMANIAN),
    TRELLIS_WX28(156, RUSSIAN),
    TRELLIS_WX28(157, RUSSIAN_UKRAINE),
    TRELLIS_WX28(173, SLOVENIAN),
    TRELLIS_WX28(175, SPANISH),
    TRELLIS_WX28(176, SPANISH_ARGENTINA),
    TRELLIS_WX28(177, SPANISH_BOLIVIA),
    TRELLIS_WX28(178, SPANISH_CHILE),
    TRELLIS_WX28(179, SPANISH_COLOMBIA),
    TRELLIS_WX28(180, SPANISH_COSTA_RICA),
    TRELLIS_WX28(181, SPANISH_DOMINICAN_REPUBLIC),
    TRELLIS_WX28(182, SPANISH_ECUADOR),
    TRELLIS_WX28(183, SPANISH_EL_SALVADOR),
    TRELLIS_WX28(184, SPANISH_GUATEMALA),
    TRELLIS_WX28(185, SPANISH_HONDURAS),
    TRELLIS_WX28(186, SPANISH_MEXICAN),
    TRELLIS_WX28(187, SPANISH_MODERN),
    TRELLIS_WX28(188, SPANISH_NICARAGUA),
    TRELLIS_WX28(189, SPANISH_PANAMA),
    TRELLIS_WX28(190, SPANISH_PARAGUAY),
    TRELLIS_WX28(191, SPANISH_PERU),
    TRELLIS_WX28(192, SPANISH_PUERTO_RICO),
    TRELLIS_WX28(193, SPANISH_URUGUAY),
    TRELLIS_WX28(194, SPANISH_US),
    TRELLIS_WX28(195, SPANISH_VENEZUELA),
    TRELLIS_WX28(198, SWEDISH),
    TRELLIS_WX28(199, SWEDISH_FINLAND),
    TRELLIS_WX28(210, TURKISH),
};

#undef TRELLIS_WX28

// The older numbering gave a language and its home country one value (GERMAN meant de_DE); the toolkit
// now has a value for the bare language and another for the home country, and reports a system locale
// such as de_DE.UTF-8 as the latter. These values stand for the older code on the right.
struct HomeCountry {
  int wxLanguage;
  int code;
};
// Scanned only after kNames finds nothing. Example: a de_DE.UTF-8 locale gives
// wxLANGUAGE_GERMAN_GERMANY, which kNames lacks, so this table returns 87, the code of the GERMAN
// row.
const HomeCountry kHomeCountries[] = {
    {wxLANGUAGE_BULGARIAN_BULGARIA, 39},
    {wxLANGUAGE_CHINESE_SIMPLIFIED_EXPLICIT, 44},
    {wxLANGUAGE_CHINESE_TRADITIONAL_EXPLICIT, 45},
    {wxLANGUAGE_CROATIAN_CROATIA, 51},
    {wxLANGUAGE_CZECH_CZECHIA, 52},
    {wxLANGUAGE_DANISH_DENMARK, 53},
    {wxLANGUAGE_DUTCH_NETHERLANDS, 54},
    {wxLANGUAGE_FINNISH_FINLAND, 77},
    {wxLANGUAGE_FRENCH_FRANCE, 78},
    {wxLANGUAGE_GERMAN_GERMANY, 87},
    {wxLANGUAGE_GREEK_GREECE, 93},
    {wxLANGUAGE_HEBREW_ISRAEL, 98},
    {wxLANGUAGE_HUNGARIAN_HUNGARY, 100},
    {wxLANGUAGE_ICELANDIC_ICELAND, 101},
    {wxLANGUAGE_ITALIAN_ITALY, 108},
    {wxLANGUAGE_JAPANESE_JAPAN, 110},
    {wxLANGUAGE_KOREAN_KOREA, 121},
    {wxLANGUAGE_NORWEGIAN_BOKMAL_NORWAY, 143},
    {wxLANGUAGE_POLISH_POLAND, 149},
    {wxLANGUAGE_PORTUGUESE_PORTUGAL, 150},
    {wxLANGUAGE_ROMANIAN_ROMANIA, 155},
    {wxLANGUAGE_RUSSIAN_RUSSIA, 156},
    {wxLANGUAGE_SLOVENIAN_SLOVENIA, 173},
    {wxLANGUAGE_SPANISH_SPAIN, 175},
    {wxLANGUAGE_SWEDISH_SWEDEN, 198},
    {wxLANGUAGE_TURKISH_TURKEY, 210},
};

struct CodeRange {
  int first;
  int last;
  uint32_t identifier;
};
// Inclusive ranges of older codes that share one identifier. Example: 88 (GERMAN_AUSTRIAN) falls
// in 87 to 92 and gets 1031, whose suffix below is ".de". Code 1 (unknown) matches no range and
// becomes English.
const CodeRange kCodeRanges[] = {
    {7, 7, 1025},     {19, 19, 1025},   {39, 39, 1026},   {43, 43, 1028},   {44, 44, 2052},
    {45, 49, 1028},   {51, 51, 1050},   {52, 52, 1029},   {53, 53, 1030},   {54, 55, 1043},
    {77, 77, 1035},   {78, 83, 1036},   {87, 92, 1031},   {93, 93, 1032},   {98, 98, 1037},
    {100, 100, 1038}, {101, 101, 1039}, {108, 109, 1040}, {110, 110, 1041}, {121, 121, 1042},
    {143, 143, 1044}, {149, 149, 1045}, {150, 151, 2070}, {155, 155, 1048}, {156, 157, 1049},
    {173, 173, 1060}, {175, 195, 3082}, {198, 199, 1053}, {210, 210, 1055},
};

struct Suffix {
  uint32_t identifier;
  const char* suffix;
};
// The last row names the English identifier explicitly; LanguageSuffix also returns ".en" for any
// identifier missing here.
const Suffix kSuffixes[] = {
    {1025, ".ar"}, {1026, ".bg"}, {1028, ".tc"}, {2052, ".zh"}, {1050, ".hr"}, {1029, ".cz"},
    {1030, ".dk"}, {1043, ".nl"}, {1035, ".fi"}, {1036, ".fr"}, {1031, ".de"}, {1032, ".gr"},
    {1037, ".il"}, {1038, ".hu"}, {1039, ".is"}, {1040, ".it"}, {1041, ".ja"}, {1042, ".kr"},
    {1044, ".no"}, {1045, ".pl"}, {2070, ".pt"}, {1048, ".ro"}, {1049, ".ru"}, {1060, ".sl"},
    {3082, ".es"}, {1053, ".se"}, {1055, ".tr"}, {1033, ".en"},
};

// A plain global shared by SetSystemLanguageOverride and SystemLanguage; kNoSystemLanguageOverride
// means the environment is read.
int g_systemLanguageOverride = kNoSystemLanguageOverride;

}  // namespace

int Wx28LanguageCode(int wxLanguage) {
  for (const auto& row : kNames) {
    if (row.wxLanguage == wxLanguage) return row.code;
  }
  for (const auto& row : kHomeCountries) {
    if (row.wxLanguage == wxLanguage) return row.code;
  }
  return kWx28LanguageUnknown;
}

uint32_t LanguageIdentifierForCode(int wx28Code) {
  for (const auto& range : kCodeRanges) {
    if (wx28Code >= range.first && wx28Code <= range.last) return range.identifier;
  }
  return kLanguageEnglish;
}

// Both languages start as the code's identifier. Example: 49 (CHINESE_TAIWAN) gets 1028 from the
// range 45 to 49; it is East Asian but outside 43 to 48, so primary becomes English and fallback
// stays 1028. Code 45 keeps 1028 for both, and an unknown code gives English for both.
DictionaryLanguages ChooseDictionaryLanguages(int wx28Code) {
  const uint32_t identifier = LanguageIdentifierForCode(wx28Code);
  DictionaryLanguages languages{identifier, identifier};
  const bool eastAsian = identifier == kLanguageChineseTraditional ||
                         identifier == kLanguageChineseSimplified ||
                         identifier == kLanguageJapanese || identifier == kLanguageKorean;
  const bool writtenFor = (wx28Code >= 43 && wx28Code <= 48) || wx28Code == 110 || wx28Code == 121;
  if (eastAsian && !writtenFor) languages.primary = kLanguageEnglish;
  return languages;
}

wxString LanguageSuffix(uint32_t identifier) {
  for (const auto& row : kSuffixes) {
    if (row.identifier == identifier) return wxString::FromUTF8(row.suffix);
  }
  return wxS(".en");
}

namespace {

// A null pointer and an empty string both count as unset.
bool IsSet(const char* value) { return value && *value; }

// "de_DE.UTF-8@euro" as "de_DE", looked up whole, then as its language alone.
int LookUpLocaleName(const std::string& name) {
  // Cuts at the first '.' or '@'; when neither occurs, npos makes substr keep the whole name.
  const std::string bare = name.substr(0, name.find_first_of(".@"));
  if (bare.empty()) return wxLANGUAGE_UNKNOWN;
  if (const wxLanguageInfo* info = wxLocale::FindLanguageInfo(wxString::FromUTF8(bare))) return info->Language;
  const size_t country = bare.find('_');
  // A name with no '_' was already tried whole, and one that starts with '_' has no language part
  // to try.
  if (country == std::string::npos || country == 0) return wxLANGUAGE_UNKNOWN;
  const wxLanguageInfo* info = wxLocale::FindLanguageInfo(wxString::FromUTF8(bare.substr(0, country)));
  return info ? info->Language : wxLANGUAGE_UNKNOWN;
}

}  // namespace

int MessageLanguage(const MessageLocaleVariables& v) {
  // The first set variable of LC_ALL, LC_MESSAGES and LANG names the messages locale; when none is
  // set, the locale is "C".
  const char* locale = IsSet(v.lcAll) ? v.lcAll : IsSet(v.lcMessages) ? v.lcMessages : IsSet(v.lang) ? v.lang : "C";
  const std::string name(locale);
  // gettext itself ignores LANGUAGE in the C locale, and so do the toolkit's own texts.
  const bool neutral = name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
  if (neutral) return wxLANGUAGE_ENGLISH_US;
  if (IsSet(v.language)) {
    const std::string list(v.language);
    // Walks the colon-separated entries, including the one after the last colon; start then passes
    // the size and ends the loop. Example: ":fr_CA:de" first tries an empty entry (unknown), then
    // fr_CA, and returns fr_CA's value when the toolkit knows it.
    for (size_t start = 0; start <= list.size();) {
      const size_t end = std::min(list.find(':', start), list.size());
      const int language = LookUpLocaleName(list.substr(start, end - start));
      if (language != wxLANGUAGE_UNKNOWN) return language;
      start = end + 1;
    }
  }
  // Reached when LANGUAGE is unset or names no known language.
  return LookUpLocaleName(name);
}

int SystemLanguage() {
  // The override answers first, so the result is fixed whatever the environment holds.
  if (g_systemLanguageOverride != kNoSystemLanguageOverride) return g_systemLanguageOverride;
  MessageLocaleVariables variables;
  variables.language = std::getenv("LANGUAGE");
  variables.lcAll = std::getenv("LC_ALL");
  variables.lcMessages = std::getenv("LC_MESSAGES");
  variables.lang = std::getenv("LANG");
  return MessageLanguage(variables);
}

void SetSystemLanguageOverride(int wxLanguage) { g_systemLanguageOverride = wxLanguage; }

const Wx28LanguageName* Wx28LanguageNames(size_t* count) {
  // count may be null when only the table is wanted.
  if (count) *count = sizeof(kNames) / sizeof(kNames[0]);
  return kNames;
}

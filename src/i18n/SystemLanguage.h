#pragma once
// Which dictionary languages the system language selects.
//
// The dictionary's language table is keyed by the older wxWidgets numbering of languages (2.8), which
// differs from the numbering of the toolkit in use; the toolkit's values are mapped onto it by enum name.

#include <cstddef>
#include <cstdint>

class wxString;

// Windows language identifiers of the dictionary languages that the choice rules name.
enum : uint32_t {
  kLanguageEnglish = 1033,
  kLanguageChineseTraditional = 1028,
  kLanguageChineseSimplified = 2052,
  kLanguageJapanese = 1041,
  kLanguageKorean = 1042,
};

// Older-numbering code for "no such language".
const int kWx28LanguageUnknown = 1;

struct DictionaryLanguages {
  uint32_t primary;   // language of the file tried first
  uint32_t fallback;  // language of the file parsed when the first one does not parse
};

// One language of the older numbering that the dictionary table names, with the toolkit's value of
// the same name.
struct Wx28LanguageName {
  int code;
  const char* name;  // enum name without the wxLANGUAGE_ prefix
  int wxLanguage;
};

// The older-numbering code of a toolkit language value, or kWx28LanguageUnknown for a language that
// the dictionary table does not name (all of those are served in English).
int Wx28LanguageCode(int wxLanguage);

// The dictionary language of an older-numbering code; English for every code the table does not name.
uint32_t LanguageIdentifierForCode(int wx28Code);

// Primary and fallback language. The Chinese, Japanese and Korean files are tried first only for the
// codes they were written for; any other code of those languages (Chinese Taiwan) starts with English.
DictionaryLanguages ChooseDictionaryLanguages(int wx28Code);

// File-name suffix of a dictionary language, such as ".de"; ".en" for an identifier not in the table.
wxString LanguageSuffix(uint32_t identifier);

// The variables that name the language of messages, each null when unset.
struct MessageLocaleVariables {
  const char* language = nullptr;    // LANGUAGE: a colon-separated list of preferences
  const char* lcAll = nullptr;       // LC_ALL
  const char* lcMessages = nullptr;  // LC_MESSAGES
  const char* lang = nullptr;        // LANG
};

// The language of messages as a toolkit value, as gettext picks it: the first entry of LANGUAGE that
// names a known language, unless the messages locale is C or POSIX; else the messages locale, the
// first set of LC_ALL, LC_MESSAGES and LANG. Codesets and modifiers ("de_DE.UTF-8@euro") are ignored;
// a country the toolkit does not know falls back to its language. wxLANGUAGE_UNKNOWN when nothing
// names a known language.
int MessageLanguage(const MessageLocaleVariables& variables);

// The system language as a toolkit value: the override when one is set, else the language of
// messages of this process's environment.
int SystemLanguage();

// Makes SystemLanguage() answer the given toolkit value; kNoSystemLanguageOverride restores the real
// system language.
const int kNoSystemLanguageOverride = -1;
void SetSystemLanguageOverride(int wxLanguage);

// The embedded name table, in older-numbering order, for checking against the reference list.
const Wx28LanguageName* Wx28LanguageNames(size_t* count);

/*
 * Reads what can be told about an ICC profile, either from a path or from bytes already in memory.
 * Both entry points first run the header test, which sets the verdict: a failed test is a wrong
 * file type, and a colour space other than RGB is the wrong kind. Only a profile that passed the
 * test is opened through lcms2, with its error log silenced. FillFacts then takes the opened
 * handle, fills the descriptive fields and sets `read`, and closes the handle itself.
 */
#include "ProfileFacts.h"

#include "IccProfile.h"

#include <lcms2.h>

#include <cstdio>
#include <ctime>
#include <vector>

namespace links {

namespace {

// Turns the four bytes into characters, most significant first, and puts '?' for any byte outside
// printable ASCII. A zero value gives an empty text rather than four '?'.
std::string Signature(uint32_t value) {
  if (value == 0) return std::string();
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((value >> shift) & 0xff);
    text += (c >= 0x20 && c < 0x7f) ? c : '?';
  }
  // Signatures are padded with blanks ("RGB "); a listing shows them without the padding.
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Wide text from lcms2 as UTF-8 (wchar_t is UTF-32 here).
std::string Utf8(const std::wstring& text) {
  std::string out;
  for (wchar_t wc : text) {
    const uint32_t c = static_cast<uint32_t>(wc);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Errors of lcms2 go nowhere: the verdict and the missing facts say enough.
void QuietErrors(cmsContext, cmsUInt32Number, const char*) {}

// Closes the profile it is given.
void FillFacts(cmsHPROFILE profile, IccFacts& facts) {
  if (!profile) return;
  facts.read = true;
  // This first call passes no buffer and gets back the description's length in bytes.
  const cmsUInt32Number length = cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", nullptr, 0);
  if (length > 0) {
    // The buffer holds the byte length divided by the size of wchar_t, plus one zero-filled
    // element, so the text ends in a null. With 40 bytes and a 4-byte wchar_t, that is 11
    // elements.
    std::vector<wchar_t> buffer(length / sizeof(wchar_t) + 1, L'\0');
    cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", buffer.data(),
                      static_cast<cmsUInt32Number>(buffer.size() * sizeof(wchar_t)));
    facts.description = Utf8(std::wstring(buffer.data()));
  }
  facts.deviceClass = Signature(cmsGetDeviceClass(profile));
  facts.colorSpace = Signature(cmsGetColorSpace(profile));
  const cmsUInt32Number encoded = cmsGetEncodedICCversion(profile);
  char version[24];
  // The top byte of the encoded version is the major number, the next nibble the minor and the one
  // below it the bugfix. For example, 0x02100000 gives "2.1" and 0x02020000 gives "2.0.2".
  const unsigned bugfix = (encoded >> 16) & 0x0fu;
  if (bugfix != 0) {
    std::snprintf(version, sizeof version, "%u.%u.%u", (encoded >> 24) & 0xffu, (encoded >> 20) & 0x0fu, bugfix);
  } else {
    std::snprintf(version, sizeof version, "%u.%u", (encoded >> 24) & 0xffu, (encoded >> 20) & 0x0fu);
  }
  facts.version = version;
  facts.creator = Signature(cmsGetHeaderCreator(profile));
  struct tm when {};
  // A header date whose year is 1900 or earlier is treated as no date, and `date` stays empty.
  if (cmsGetHeaderCreationDateTime(profile, &when) && when.tm_year + 1900 > 1900) {
    char date[80];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", when.tm_year + 1900, when.tm_mon + 1,
                  when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    facts.date = date;
  }
  // The handle belongs to this function once it is passed in, so callers must not use it
  // afterwards.
  cmsCloseProfile(profile);
}

}  // namespace

const char* VerdictText(IccVerdict verdict) {
  switch (verdict) {
    case IccVerdict::kAccepted: return "accepted";
    case IccVerdict::kWrongFileType: return "Wrong file type";
    case IccVerdict::kWrongKind: return "Wrong kind of ICC file";
  }
  // This is reached only for a value outside the enum.
  return "";
}

IccFacts ReadIccFacts(const std::string& path) {
  IccFacts facts;
  uint32_t colorSpace = 0;
  uint32_t deviceClass = 0;
  // Any result other than kIccOk, whatever its cause, counts as a wrong file type.
  if (GetIccInfo(path.c_str(), colorSpace, deviceClass) != kIccOk) {
    facts.verdict = IccVerdict::kWrongFileType;
  } else {
    facts.verdict = colorSpace == kIccColorSpaceRgb ? IccVerdict::kAccepted : IccVerdict::kWrongKind;
  }
  // Only a file that passed the header test is handed to lcms2; anything else (a folder, a FIFO)
  // could block or mislead it.
  if (facts.verdict == IccVerdict::kWrongFileType) return facts;

  // The no-op handler is installed before each open, so lcms2's complaints about a damaged profile
  // are not printed.
  cmsSetLogErrorHandler(QuietErrors);
  // A failed open passes null, so `read` stays false while the verdict stands.
  FillFacts(cmsOpenProfileFromFile(path.c_str(), "r"), facts);
  return facts;
}

IccFacts ReadIccFactsFromMemory(const std::string& bytes) {
  IccFacts facts;
  IccHeader header{};
  // The header test runs on the bytes themselves, so no file is touched.
  if (DecodeIccHeader(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), header) != kIccOk) {
    facts.verdict = IccVerdict::kWrongFileType;
    return facts;
  }
  facts.verdict = header.colorSpace == kIccColorSpaceRgb ? IccVerdict::kAccepted : IccVerdict::kWrongKind;
  cmsSetLogErrorHandler(QuietErrors);
  // The size is narrowed to lcms2's 32-bit length type.
  FillFacts(cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())), facts);
  return facts;
}

}  // namespace links

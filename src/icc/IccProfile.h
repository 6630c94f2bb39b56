#pragma once
// The ICC profile header as far as the profile connector reads it: the first 136 bytes of a profile
// (the 128-byte ICC.1 header, the tag count and the first tag signature), and the narrow-path
// conversion used before the file is opened.

#include <cstddef>
#include <cstdint>
#include <string>

class wxString;

// Result codes of ReadIccHeader and GetIccInfo.
enum IccResult : int {
  kIccOk = 0,
  kIccNoArgument = -1,    // null path or null record
  kIccCannotOpen = -2,    // missing, unreadable, or not a regular file
  kIccTooShort = -3,      // fewer than 136 bytes
  kIccNoSignature = -4,   // no "acsp" at offset 36
};

constexpr std::size_t kIccHeaderBytes = 136;
constexpr uint32_t kIccSignatureAcsp = 0x61637370;   // "acsp"
constexpr uint32_t kIccColorSpaceRgb = 0x52474220;   // "RGB "

// Byte-exact image of the 136 bytes; every multi-byte field in host order once decoded.
struct IccHeader {
  uint32_t size;               // 0
  uint32_t preferredCmm;       // 4
  uint32_t version;            // 8
  uint32_t deviceClass;        // 12
  uint32_t colorSpace;         // 16
  uint32_t connectionSpace;    // 20
  uint16_t date[6];            // 24: year, month, day, hours, minutes, seconds
  uint32_t signature;          // 36
  uint32_t platform;           // 40
  uint32_t flags;              // 44
  uint32_t manufacturer;       // 48
  uint32_t model;              // 52
  uint32_t attributes[2];      // 56: high word first
  uint32_t renderingIntent;    // 64
  int32_t illuminant[3];       // 68: X, Y, Z as s15Fixed16
  uint32_t creator;            // 80
  uint8_t reserved[44];        // 84: profile id and reserved bytes, kept as they stand
  uint32_t tagCount;           // 128
  uint32_t firstTagSignature;  // 132
};
static_assert(sizeof(IccHeader) == kIccHeaderBytes, "the header record is byte-exact");

// Decodes a header from memory; `size` may be anything, only the first 136 bytes are looked at.
// kIccTooShort, kIccNoSignature or kIccOk; `header` is filled whenever 136 bytes are there.
int DecodeIccHeader(const unsigned char* data, std::size_t size, IccHeader& header);

// Reads and decodes the first 136 bytes of the file at the narrow `path`. Never reads more than
// that, and refuses anything but a regular file (a folder, a FIFO or a device would otherwise read
// as empty, block or never end).
int ReadIccHeader(const char* path, IccHeader* header);

// Colour space (offset 16) and profile class (offset 12) of the profile at `path`; the out values
// are written only when the result is kIccOk.
int GetIccInfo(const char* path, uint32_t& colorSpace, uint32_t& deviceClass);

// A wide path as narrow bytes: the local code page, then ISO-8859-1, then UTF-8, taking the first
// conversion that succeeds with a non-empty result (at the last step an empty one counts too).
std::string ToNarrowPath(const wxString& path);

#pragma once
// The ORV file as this project's profile-link library writes it and the emulator checks it.
//
// A text file of lines ending in LF: the line "TRELLIS-ORV 1", then one "name=value" line per
// field (the two context fields first, then every field of the parameter block in its order), then
// "end=N C", where N is the number of bytes before that line and C the FNV-1a 32-bit hash of those
// bytes in eight lower-case hex digits. Values: integers and doubles in C-locale decimal, fixed
// arrays as blank-separated numbers, byte arrays as hex, texts as their bytes with every byte below
// 0x20, 0x7f and '%' written as %XX. A file cut anywhere, extended or changed fails the end line.

#include <cstddef>
#include <cstdint>
#include <string>

#include "OrvParameterBlock.h"

namespace orvfile {

enum Result : int {
  kOk = 0,
  kNotOrv = 1,        // no magic line: some other file
  kTruncated = 2,     // no end line, or fewer bytes than it names
  kDamaged = 3,       // the hash does not match
  kMalformed = 4,     // a missing, misplaced or unreadable field
  kBadVersion = 5,    // a later format
  kTooLarge = 6,      // larger than any file this format writes
};

struct Contents {
  int32_t recordKind = 0;
  int32_t printerId = 0;
  OrvParameterBlock block;
};

constexpr size_t kMaxFileBytes = 256 * 1024;

// The file's bytes for a block whose lists each hold one element.
std::string Encode(const Contents& contents);

// Decodes a whole file; `contents` is complete only when the result is kOk.
int Decode(const char* data, size_t size, Contents& contents);

const char* ResultText(int result);

}  // namespace orvfile

#pragma once
// The profile-link library's side of the program: its entry, its function table and the context
// record it hands out. Shared by the program and by the library built in this project, so that
// both agree on every layout. No wxWidgets here.

#include <cstddef>
#include <cstdint>

struct OrvParameterBlock;

#define ORV_LIBRARY_NAME "ORV.dll"
#define ORV_ENTRY_NAME "GetORVInterface"

// The record the open entry hands back. The program writes two fields and reads nothing; the rest
// belongs to the library.
struct OrvContext {
  uint8_t libraryPrivate[20];
  int32_t recordKind;  // 20: the program writes kOrvRecordKind
  int32_t printerId;   // 24: the printer the link is for
  uint8_t libraryTail[40];
};
static_assert(offsetof(OrvContext, recordKind) == 20, "context field at byte 20");
static_assert(offsetof(OrvContext, printerId) == 24, "context field at byte 24");

constexpr int32_t kOrvOpenMode = 119;
constexpr int32_t kOrvRecordKind = 16;
constexpr int32_t kOrvInfoKind = 16;
constexpr std::size_t kOrvInfoBufferBytes = 256;

extern "C" {
using OrvOpenFn = int32_t (*)(const char* destination, int32_t mode, OrvContext** context, void** handle);
using OrvInfoFn = int32_t (*)(int32_t kind, char* buffer, void* handle);
using OrvHandleFn = int32_t (*)(void* handle);
using OrvSetParametersFn = int32_t (*)(const OrvParameterBlock* block, void* handle);
// Reads a whole ORV file's bytes back into `block` (whose `size` the caller sets) and the printer id
// of its context record. No handle: a file is read without a creation.
using OrvReadFn = int32_t (*)(const char* bytes, uint64_t size, OrvParameterBlock* block, int32_t* printerId);
}

// Results of entry 7 beside 0. The library's own negative codes, so that they pass on unchanged.
enum OrvReadResult : int32_t {
  kOrvReadBadArgument = -901,  // null pointer, or a block of another size
  kOrvReadNotOrv = -911,       // no magic line: some other file
  kOrvReadTruncated = -912,    // cut short
  kOrvReadDamaged = -913,      // the hash does not match
  kOrvReadMalformed = -914,    // a missing, misplaced or unreadable field
  kOrvReadBadVersion = -915,   // a later format
  kOrvReadTooLarge = -916,     // larger than any file the library writes
};

// Entries in table order; the program calls 0, 1, 6, 3 and 2 of one creation in that order, and 7
// to read a file back. A library of seven entries must not be given this layout: nothing in the
// table tells its length, so entry 7 is trusted to be there (null when the library has no reader).
struct OrvInterface {
  OrvOpenFn open;                    // 0
  OrvInfoFn info;                    // 1
  OrvHandleFn close;                 // 2: ends the creation and frees the handle
  OrvHandleFn write;                 // 3: writes the file from the parameters
  OrvHandleFn reserved4;             // 4
  OrvHandleFn reserved5;             // 5
  OrvSetParametersFn setParameters;  // 6
  OrvReadFn read;                    // 7
};

extern "C" {
using OrvGetInterfaceFn = const OrvInterface* (*)();
}

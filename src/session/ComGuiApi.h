#pragma once
// Binary interface of the server-communication library "ComGUI.Dll": the function table that its
// exported "ComGetInterface" fills, the client container, the login record and the batch read records.
// Plain C types only: both the program and the library include this header.
//
// Tables keep the entry order of the original 32-bit layout (slot = 32-bit offset / 4); every slot is
// pointer-sized here. Records without pointers (the login record) are byte-exact.

#include <cstddef>
#include <cstdint>

extern "C" {

// --- Login record: 1800 bytes, byte-exact. Texts are UTF-8, NUL-terminated, at most 127 bytes. ---
enum : uint32_t {
  kLoginRecordSize = 1800,
  kLoginOffsetSize = 0,        // uint32: 1800
  kLoginOffsetUser = 4,        // char[128]
  kLoginOffsetPassword = 132,  // char[128]
  kLoginOffsetAddress = 260,   // char[128]: dotted IPv4 text
  kLoginOffsetRequest = 388,   // int32: request number
  kLoginOffsetHost = 520,      // char[128]
  kLoginOffsetPort = 648,      // int32
  kLoginOffsetSession = 780,   // int32: session handle, written by the library at login
  kLoginOffsetMagic = 784,     // uint32: 0x42645072
  kLoginOffsetOption = 788,    // int32: login option
  kLoginTextField = 128,
  kLoginMagic = 0x42645072,
};

// --- Server-ticket value types. ---
enum : int32_t {
  kTicketPresence = 0,
  kTicketInt = 2,
  kTicketDouble = 3,
  kTicketText = 4,
  kTicketCount = 6,
};

// One request of a batch read; an array ends with a record whose key is null.
struct ComBatchRecord {
  const char* key;     // narrow key path; null marks the terminator
  int32_t valueType;   // kTicketInt, kTicketDouble or kTicketText
  void* out;           // int32_t*, double* or const char** (text owned by the library)
  int32_t index;       // position within the multi-valued key
  uint8_t found;       // set non-zero by the library for each delivered value
  uint8_t reserved[3];
};

// Enumeration callback: user data first, object id third; returns non-zero to go on.
typedef int (*ComEnumCallback)(void* userData, int32_t objectType, int32_t objectId);

typedef int32_t (*ComReadFn)(void* handle, int32_t objectType, int32_t objectId, const char* key,
                             int32_t valueType, void* out, int32_t index);
typedef int32_t (*ComBatchReadFn)(void* handle, int32_t objectType, int32_t objectId,
                                  ComBatchRecord* records);
typedef int32_t (*ComEnumerateFn)(void* handle, ComEnumCallback callback, void* userData,
                                  int32_t objectType);

// Client container handed out per session (32-bit offsets 8, 16, 20, 28).
struct ComClientContainer {
  void* reserved0[2];
  void* handle;               // slot 2: first argument of the entries below
  void* reserved3;
  ComReadFn read;             // slot 4: success when the low byte of the result is non-zero
  ComBatchReadFn batchRead;   // slot 5
  void* reserved6;
  ComEnumerateFn enumerate;   // slot 7
};

typedef int32_t (*ComInitializeFn)(unsigned char* loginRecord);
typedef int32_t (*ComAliveFn)(const char* host, int32_t port);
typedef int32_t (*ComLoginFn)(unsigned char* loginRecord);
typedef int32_t (*ComLogoutFn)(int32_t session);
typedef int32_t (*ComTextPairFn)(int32_t session, const char* first, const char* second);
typedef uint32_t (*ComAddressLookupFn)(const char* host, int32_t port);  // first octet in the top byte
typedef ComClientContainer* (*ComGetClientContainerFn)(int32_t session);

// Progress of a transfer: bytes the server has taken of `total`; return 0 to cancel it.
typedef int32_t (*ComProgressFn)(void* userData, uint64_t done, uint64_t total);
// Sets the session's progress callback for its transfers (null: none); 0, or -106 for no session.
typedef int32_t (*ComSetProgressFn)(int32_t session, ComProgressFn callback, void* userData);
// Uploads count local files (locals[i]) to server paths (remotes[i]) as one transfer: all or none
// stored, in their order; the result as for text-pair A, of the first failure.
typedef int32_t (*ComSendFilesFn)(int32_t session, int32_t count, const char* const* locals,
                                  const char* const* remotes);

// The server's own folder (entries 41 to 43). Paths are server paths in UTF-8, as uploads take them.
// Results beside 0 and the codes of text-pair A: these two.
enum : int32_t {
  kComFolderNotFound = -115,    // no such file or folder
  kComFolderNotOffered = -116,  // the server does not offer the request
};
// One entry of a listing; the name (one component, at most 255 bytes) belongs to the library.
struct ComFolderEntry {
  const char* name;
  int32_t kind;      // 1 regular file, 2 folder, 0 anything else (a symbolic link too)
  uint64_t size;     // of a regular file
  int64_t modified;  // seconds since 1970
};
// One file of a read: its result (0, kComFolderNotFound, -107 refused, -112 above the server's
// limit, -109 the server could not read it whole) and, for 0, its bytes (owned by the library).
struct ComFileData {
  int32_t result;
  uint64_t size;
  const unsigned char* bytes;
};
// Every entry of one folder; *entries stays valid until the session's next folder call.
typedef int32_t (*ComListFolderFn)(int32_t session, const char* serverPath, const ComFolderEntry** entries,
                                   int32_t* count);
// count files whole, pipelined over as few round trips as the server's size limits allow; *files
// (count of them, in order) stays valid until the session's next folder call.
typedef int32_t (*ComReadFilesFn)(int32_t session, int32_t count, const char* const* serverPaths,
                                  const ComFileData** files);
// Removes one file: 0 only when the server found it gone.
typedef int32_t (*ComRemoveFileFn)(int32_t session, const char* serverPath);

// Function table (32-bit offsets 0, 4, 8, 12, 16, 40, 52, 56, 64, 68; 156 bytes there), then this
// build's own entries after the specified ones. The caller sets `size` to the size of the table it
// passes; the library fills an entry after slot 38 only when that size covers it, and a library
// without them leaves them null (the caller zero-fills), so each side finds the other's by the size.
struct ComGuiFunctionTable {
  uintptr_t size;                              // slot 0: set by the caller before the call
  ComInitializeFn initialize;                  // slot 1
  ComAliveFn alive;                            // slot 2
  ComLoginFn ComLogin;                         // slot 3
  ComLogoutFn logout;                          // slot 4
  void* reserved5[5];                          // slots 5-9
  ComTextPairFn textPairA;                     // slot 10: upload local file (first) to server path (second)
  void* reserved11[2];                         // slots 11-12
  ComAddressLookupFn addressLookup;            // slot 13
  void* pSTicketInstance;                      // slot 14: a value, non-null when tickets are served
  void* reserved15;                            // slot 15
  ComGetClientContainerFn ComGetClientContainer;  // slot 16
  ComTextPairFn textPairB;                     // slot 17
  void* reserved18[21];                        // slots 18-38
  // --- after the specified table (slot 39 on) ---
  ComSetProgressFn setProgress;                // slot 39
  ComSendFilesFn sendFiles;                    // slot 40
  ComListFolderFn listFolder;                  // slot 41
  ComReadFilesFn readFiles;                    // slot 42
  ComRemoveFileFn removeFile;                  // slot 43
};

// The specified part: 156 bytes on 32-bit. A table passed with this size gets no entry after it.
enum : uintptr_t {
  kComGuiSpecifiedTableSize = 39 * sizeof(void*),
  kComGuiTableSize = 44 * sizeof(void*),
};
static_assert(offsetof(ComGuiFunctionTable, setProgress) == kComGuiSpecifiedTableSize, "slot 39");
static_assert(sizeof(ComGuiFunctionTable) == kComGuiTableSize, "44 slots");
static_assert(offsetof(ComGuiFunctionTable, listFolder) == 41 * sizeof(void*), "slot 41");
static_assert(offsetof(ComGuiFunctionTable, textPairA) == 10 * sizeof(void*), "slot 10");
static_assert(offsetof(ComGuiFunctionTable, ComGetClientContainer) == 16 * sizeof(void*), "slot 16");
static_assert(offsetof(ComClientContainer, enumerate) == 7 * sizeof(void*), "slot 7");

// The library's one export: fills the table whose size field the caller has set.
typedef int32_t (*ComGetInterfaceFn)(ComGuiFunctionTable* table);
#define COMGUI_ENTRY_NAME "ComGetInterface"
#define COMGUI_LIBRARY_NAME "ComGUI.Dll"

}  // extern "C"

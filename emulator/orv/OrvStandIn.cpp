// The profile-link library built by this project, loaded by the program as ORV.dll. It honours the
// calls the program makes (open, info, set-parameters, write, close, and read for a file written
// earlier) and writes the ORV file format
// of OrvFile.h, through a temporary name in the destination's folder and a rename, so that a reader
// never sees half a file. It does not flush the file to disk: a file that is only sent on to a
// server need not be, and the caller flushes the one it keeps.
//
// Test hook: TRELLIS_ORV_HOOK, read at each GetORVInterface call:
//   fail:N        entry N returns kHookFailure (entry 2 still frees the handle)
//   null-entry:N  entry N is left null in the table
//   null-table    GetORVInterface returns null
//   null-context  open succeeds but hands back no context
//   truncate      write stores only the first half of the file and reports success

#include "OrvFile.h"
#include "OrvInterface.h"
#include "OrvParameterBlock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

enum Code : int32_t {
  kBadArgument = -901,      // null pointer or empty destination
  kBadMode = -902,          // open mode other than 119
  kFolderUnusable = -903,   // the destination's folder is missing or not writable
  kBlockRefused = -904,     // parameter block of another size
  kListCount = -905,        // a list field not holding exactly one element
  kNoParameters = -906,     // write before set-parameters succeeded
  kWriteFailed = -907,      // the file could not be written or renamed into place
  kContextNotFilled = -908, // the caller did not write the context's two fields
  kHookFailure = -909,      // a failure asked for through TRELLIS_ORV_HOOK
};

enum class Hook { None, Fail, NullEntry, NullTable, NullContext, Truncate };

struct HookSetting {
  Hook hook = Hook::None;
  int entry = -1;
};

HookSetting g_hook;

HookSetting ReadHook() {
  HookSetting s;
  const char* text = std::getenv("TRELLIS_ORV_HOOK");
  if (!text || !*text) return s;
  const std::string value(text);
  auto entryAfter = [&](const char* prefix) {
    return std::atoi(value.c_str() + std::strlen(prefix));
  };
  if (value.rfind("fail:", 0) == 0) {
    s.hook = Hook::Fail;
    s.entry = entryAfter("fail:");
  } else if (value.rfind("null-entry:", 0) == 0) {
    s.hook = Hook::NullEntry;
    s.entry = entryAfter("null-entry:");
  } else if (value == "null-table") {
    s.hook = Hook::NullTable;
  } else if (value == "null-context") {
    s.hook = Hook::NullContext;
  } else if (value == "truncate") {
    s.hook = Hook::Truncate;
  }
  return s;
}

bool Fails(int entry) { return g_hook.hook == Hook::Fail && g_hook.entry == entry; }

struct Creation {
  std::string destination;
  OrvContext context{};
  bool haveParameters = false;
  orvfile::Contents contents;
};

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool StoreAtomically(const std::string& destination, const std::string& bytes) {
  static std::atomic<unsigned> counter{0};
  const std::string temporary = destination + ".tmp-" + std::to_string(getpid()) + "-" +
                                std::to_string(counter.fetch_add(1));
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // Atomic for readers; flushing to disk is left to the caller, who knows whether the file is kept.
  bool ok = WriteAll(fd, bytes.data(), bytes.size());
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temporary.c_str(), destination.c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
}

extern "C" int32_t OrvOpen(const char* destination, int32_t mode, OrvContext** context, void** handle) {
  if (Fails(0)) return kHookFailure;
  if (!destination || !*destination || !context || !handle) return kBadArgument;
  if (mode != kOrvOpenMode) return kBadMode;
  const std::string path(destination);
  struct stat st {};
  if (stat(FolderOf(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      access(FolderOf(path).c_str(), W_OK) != 0) {
    return kFolderUnusable;
  }
  auto* creation = new Creation;
  creation->destination = path;
  *handle = creation;
  *context = g_hook.hook == Hook::NullContext ? nullptr : &creation->context;
  return 0;
}

extern "C" int32_t OrvInfo(int32_t kind, char* buffer, void* handle) {
  if (Fails(1)) return kHookFailure;
  if (!buffer || !handle) return kBadArgument;
  std::snprintf(buffer, kOrvInfoBufferBytes, "Trellis ORV writer 1 (info %d)", static_cast<int>(kind));
  return 0;
}

extern "C" int32_t OrvSetParameters(const OrvParameterBlock* block, void* handle) {
  if (Fails(6)) return kHookFailure;
  if (!block || !handle) return kBadArgument;
  auto* creation = static_cast<Creation*>(handle);
  creation->haveParameters = false;
  if (block->size != sizeof(OrvParameterBlock)) return kBlockRefused;
  if (block->printerIds.size() != 1 || block->printerNames.size() != 1 ||
      block->manufacturerIds.size() != 1 || block->manufacturerNames.size() != 1) {
    return kListCount;
  }
  creation->contents.block = *block;
  creation->haveParameters = true;
  return 0;
}

extern "C" int32_t OrvWrite(void* handle) {
  if (Fails(3)) return kHookFailure;
  if (!handle) return kBadArgument;
  auto* creation = static_cast<Creation*>(handle);
  if (!creation->haveParameters) return kNoParameters;
  if (creation->context.recordKind != kOrvRecordKind) return kContextNotFilled;
  creation->contents.recordKind = creation->context.recordKind;
  creation->contents.printerId = creation->context.printerId;
  std::string bytes = orvfile::Encode(creation->contents);
  if (g_hook.hook == Hook::Truncate) bytes.resize(bytes.size() / 2);
  return StoreAtomically(creation->destination, bytes) ? 0 : kWriteFailed;
}

extern "C" int32_t OrvClose(void* handle) {
  if (!handle) return kBadArgument;
  delete static_cast<Creation*>(handle);
  return Fails(2) ? kHookFailure : 0;
}

extern "C" int32_t OrvRead(const char* bytes, uint64_t size, OrvParameterBlock* block, int32_t* printerId) {
  if (Fails(7)) return kHookFailure;
  if ((!bytes && size) || !block || !printerId || block->size != sizeof(OrvParameterBlock)) return kBadArgument;
  orvfile::Contents contents;
  const int result = orvfile::Decode(bytes ? bytes : "", static_cast<size_t>(size), contents);
  switch (result) {
    case orvfile::kOk: break;
    case orvfile::kNotOrv: return kOrvReadNotOrv;
    case orvfile::kTruncated: return kOrvReadTruncated;
    case orvfile::kDamaged: return kOrvReadDamaged;
    case orvfile::kBadVersion: return kOrvReadBadVersion;
    case orvfile::kTooLarge: return kOrvReadTooLarge;
    default: return kOrvReadMalformed;
  }
  *block = contents.block;
  *printerId = contents.printerId;
  return 0;
}

extern "C" int32_t OrvReserved(void*) { return kBadArgument; }

OrvInterface g_table;

}  // namespace

extern "C" __attribute__((visibility("default"))) const OrvInterface* GetORVInterface() {
  g_hook = ReadHook();
  if (g_hook.hook == Hook::NullTable) return nullptr;
  g_table = OrvInterface{OrvOpen, OrvInfo, OrvClose, OrvWrite, OrvReserved, OrvReserved, OrvSetParameters,
                         OrvRead};
  if (g_hook.hook == Hook::NullEntry) {
    switch (g_hook.entry) {
      case 0: g_table.open = nullptr; break;
      case 1: g_table.info = nullptr; break;
      case 2: g_table.close = nullptr; break;
      case 3: g_table.write = nullptr; break;
      case 6: g_table.setParameters = nullptr; break;
      case 7: g_table.read = nullptr; break;
      default: break;
    }
  }
  return &g_table;
}

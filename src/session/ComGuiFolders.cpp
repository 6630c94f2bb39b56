// ComGUIManager's calls on the server's own folder: the entries after the specified table that a
// library fills only into a table large enough for them. Nothing the library hands back is trusted:
// counts, sizes and names are checked before they are copied.

#include <cstring>

#include "ComGUIManager.h"
#include "ControlChars.h"

namespace {

// As the library's text fields: UTF-8 without control characters, at most 1023 bytes.
constexpr size_t kServerPathBytes = 1023;
// One component of a listing, as ComFolderEntry specifies; strnlen below reads at most one byte
// past it, so an overlong or unterminated name is caught without scanning further.
constexpr size_t kNameBytes = 255;
// Above what any server folder is expected to hold; a larger count is a faulty reply.
constexpr int32_t kMaxFolderEntries = 65536;

// Returns 0 for a usable path. An embedded NUL counts as a control character because c_str() would
// cut the path short there; both an empty path and one over 1023 bytes give kErrorPathTooLong.
int CheckServerPath(const std::string& path) {
  if (path.find('\0') != std::string::npos || text::HasControlCharacters(path))
    return ComGUIManager::kErrorControlCharacter;
  return path.empty() || path.size() > kServerPathBytes ? ComGUIManager::kErrorPathTooLong : 0;
}

// Maps the library's -116 to kErrorNoFolderEntries, so a server without the request reads the same
// as a library without the entries; every other code passes through unchanged.
int NotOffered(int result) {
  return result == kComFolderNotOffered ? static_cast<int>(ComGUIManager::kErrorNoFolderEntries) : result;
}

// The session handle the library wrote into the login record at login; memcpy reads it without
// relying on the byte array's alignment.
int32_t SessionOf(const unsigned char* record) {
  int32_t value;
  std::memcpy(&value, record + kLoginOffsetSession, sizeof value);
  return value;
}

}  // namespace

// All three entries are required together; each stays null when the library lacks it or the table
// was too small, so every folder call refuses rather than calls through null.
bool ComGUIManager::CanListFolders() const {
  return m_pComGUIInterface.listFolder && m_pComGUIInterface.readFiles && m_pComGUIInterface.removeFile;
}

int ComGUIManager::ListFolder(const std::string& serverPath, std::vector<FolderItem>& out) {
  out.clear();
  const Slot& s = m_slots[m_currentSlot];
  if (!s.prepared) return kErrorSlot;
  if (!s.loggedIn) return kErrorNoSession;
  if (!CanListFolders()) return kErrorNoFolderEntries;
  if (const int refused = CheckServerPath(serverPath)) return refused;
  const ComFolderEntry* entries = nullptr;
  int32_t count = 0;
  // The entries belong to the library and stay valid only until the session's next folder call, so
  // each name is copied into out below.
  const int result = m_pComGUIInterface.listFolder(SessionOf(s.loginRecord), serverPath.c_str(), &entries, &count);
  if (result != 0) return NotOffered(result);
  // A negative count, more than 65536, or a non-zero count without an array is taken as a faulty
  // reply.
  if (count < 0 || count > kMaxFolderEntries || (count > 0 && !entries)) return kErrorBadFolderReply;
  out.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const ComFolderEntry& e = entries[i];
    if (!e.name) return kErrorBadFolderReply;
    // strnlen stops at 256: a name of 256 bytes or more gives length 256, which the check below
    // refuses.
    const size_t length = strnlen(e.name, kNameBytes + 1);
    FolderItem item;
    item.name.assign(e.name, length);
    // Empty names, "." and "..", names with a slash and unknown kinds are refused; one such entry
    // discards the whole listing.
    if (length == 0 || length > kNameBytes || item.name == "." || item.name == ".." ||
        item.name.find('/') != std::string::npos || e.kind < 0 || e.kind > 2) {
      out.clear();
      return kErrorBadFolderReply;
    }
    item.kind = e.kind;
    item.size = e.size;
    item.modified = e.modified;
    out.push_back(std::move(item));
  }
  return 0;
}

// Returns 0 once the call went through; each file's own outcome is in out[i].result, one item per
// path in the same order. A file over maxBytes is not copied: with maxBytes 1000 and a reported
// size of 1500, that item gets kErrorBadFolderReply.
int ComGUIManager::ReadFiles(const std::vector<std::string>& serverPaths, uint64_t maxBytes,
                             std::vector<FileItem>& out) {
  out.clear();
  const Slot& s = m_slots[m_currentSlot];
  if (!s.prepared) return kErrorSlot;
  if (!s.loggedIn) return kErrorNoSession;
  if (!CanListFolders()) return kErrorNoFolderEntries;
  if (serverPaths.empty()) return 0;
  if (serverPaths.size() > static_cast<size_t>(kMaxFolderEntries)) return kErrorPathTooLong;
  std::vector<const char*> pointers;
  for (const std::string& path : serverPaths) {
    if (const int refused = CheckServerPath(path)) return refused;
    // The pointers borrow each path's buffer, so serverPaths must not change until readFiles
    // returns.
    pointers.push_back(path.c_str());
  }
  const ComFileData* files = nullptr;
  const int result = m_pComGUIInterface.readFiles(SessionOf(s.loginRecord), static_cast<int32_t>(pointers.size()),
                                                  pointers.data(), &files);
  if (result != 0) return NotOffered(result);
  if (!files) return kErrorBadFolderReply;
  out.resize(serverPaths.size());
  for (size_t i = 0; i < serverPaths.size(); ++i) {
    const ComFileData& f = files[i];
    // A per-file code such as kComFolderNotFound is passed on as it stands, without NotOffered.
    if (f.result != 0) {
      out[i].result = f.result;
    } else if (f.size > maxBytes || (f.size > 0 && !f.bytes)) {
      out[i].result = kErrorBadFolderReply;
    } else {
      out[i].bytes.assign(reinterpret_cast<const char*>(f.bytes), static_cast<size_t>(f.size));
    }
  }
  return 0;
}

int ComGUIManager::RemoveFile(const std::string& serverPath) {
  const Slot& s = m_slots[m_currentSlot];
  if (!s.prepared) return kErrorSlot;
  if (!s.loggedIn) return kErrorNoSession;
  if (!CanListFolders()) return kErrorNoFolderEntries;
  if (const int refused = CheckServerPath(serverPath)) return refused;
  return NotOffered(m_pComGUIInterface.removeFile(SessionOf(s.loginRecord), serverPath.c_str()));
}

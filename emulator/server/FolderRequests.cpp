/*
 * Serves the folder opcodes against the root folder: listing a folder page by page, reading
 * several files whole under a shared byte budget, and removing one profile file.
 * AnswerFolderRequest decodes the payload, runs one of these, and always appends a reply under the
 * request's sequence number, turning a decode failure into kStatusMalformed. Path checks and
 * folder opening go through RootFolder, and symlinks are never followed when statting, opening or
 * deleting.
 */
#include "FolderRequests.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "EmuProtocol.h"
#include "FolderMessages.h"
#include "RootFolder.h"

namespace emu {
namespace {

using namespace emuproto;

// The whole folder is read and sorted before paging. With five entries and first = 3, entries 3
// and 4 are returned and total is 5; a first past the end returns no entries but the same total.
int ListFolder(const RootFolder& root, const ListRequest& req, ListReply& rep) {
  int fd = -1;
  const int status = root.OpenExistingFolder(req.path, fd);
  if (status != kStatusOk) return status;
  // On success fdopendir takes over fd and closedir closes it. Only when fdopendir fails is fd
  // closed here.
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return kStatusIoError;
  }
  std::vector<ListEntry> all;
  int result = kStatusOk;
  while (dirent* d = readdir(dir)) {
    const std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    // A folder with more than kMaxListEntries entries returns kStatusTooLarge with no entries
    // rather than a partial list.
    if (all.size() >= kMaxListEntries) {
      result = kStatusTooLarge;
      break;
    }
    struct stat st {};
    // Entries that vanish between readdir and fstatat are skipped. A symlink is reported as
    // kEntryOther, since its target is not followed.
    if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    ListEntry e;
    e.name = name;
    e.kind = S_ISREG(st.st_mode) ? kEntryFile : S_ISDIR(st.st_mode) ? kEntryFolder : kEntryOther;
    e.size = e.kind == kEntryFile ? static_cast<uint64_t>(st.st_size) : 0;
    e.modified = static_cast<int64_t>(st.st_mtime);
    all.push_back(std::move(e));
  }
  closedir(dir);
  if (result != kStatusOk) return result;
  // Name order keeps `first` meaning the same entry over the requests of one listing.
  std::sort(all.begin(), all.end(), [](const ListEntry& a, const ListEntry& b) { return a.name < b.name; });
  rep.total = static_cast<uint32_t>(all.size());
  if (req.first < all.size()) rep.entries.assign(all.begin() + req.first, all.end());
  return kStatusOk;
}

// Reads one file whole when it fits the bounds; `budget` is what the reply may still take.
int ReadOne(const RootFolder& root, const std::string& path, uint64_t& budget, std::string& bytes) {
  int dir = -1;
  std::vector<std::string> parts;
  int status = root.OpenParent(path, dir, parts);
  if (status != kStatusOk) return status;
  // O_NOFOLLOW makes a final symlink fail with ELOOP, which is reported as a refused path.
  // O_NONBLOCK keeps the open from waiting on a FIFO, which the regular-file check then refuses.
  const int fd = openat(dir, parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // errno is saved before close(dir), which could overwrite it.
  const int error = errno;
  close(dir);
  if (fd < 0) return error == ENOENT ? kStatusNotFound : error == ELOOP ? kStatusPathRefused : kStatusIoError;
  struct stat st {};
  // The per-file cap is checked before the remaining budget, so a file over kMaxReadFileBytes
  // reports kStatusTooLarge even when the budget is already spent.
  if (fstat(fd, &st) != 0) status = kStatusIoError;
  else if (!S_ISREG(st.st_mode)) status = kStatusPathRefused;
  else if (static_cast<uint64_t>(st.st_size) > kMaxReadFileBytes) status = kStatusTooLarge;
  else if (static_cast<uint64_t>(st.st_size) > budget) status = kStatusOverTotal;
  if (status == kStatusOk) {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    // EINTR is retried. End of file or another error stops the loop, and the size check below
    // catches it.
    while (done < bytes.size()) {
      const ssize_t got = read(fd, &bytes[done], bytes.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    char extra;
    // A file that changed size while it was read is not delivered cut or padded.
    if (done != bytes.size() || read(fd, &extra, 1) != 0) {
      status = kStatusIoError;
      bytes.clear();
    } else {
      // Only a delivered file is charged to the budget; a failed read leaves it unchanged.
      budget -= bytes.size();
    }
  }
  close(fd);
  return status;
}

bool EndsWith(const std::string& s, const char* suffix) {
  const std::string t = suffix;
  // The name must be longer than the suffix, so "a.icc" matches but a bare ".icc" does not.
  return s.size() > t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// Removes one .orv or .icc file strictly below the paper-profiles folder, comparing whole
// components. With "profiles/paper", the path "profiles/paper/x.icc" is accepted, while
// "profiles/paper" and "profiles/other/x.icc" are refused.
int RemoveOne(const RootFolder& root, const std::string& paperProfiles, const std::string& path) {
  std::vector<std::string> paper;
  std::vector<std::string> parts;
  if (paperProfiles.empty() || !root.Components(paperProfiles, paper) || !root.Components(path, parts))
    return kStatusPathRefused;
  if (parts.size() <= paper.size() || !std::equal(paper.begin(), paper.end(), parts.begin()))
    return kStatusPathRefused;
  if (!EndsWith(parts.back(), ".orv") && !EndsWith(parts.back(), ".icc")) return kStatusPathRefused;
  int dir = -1;
  // OpenParent fills parts anew, and name points into its last element. That pointer is valid only
  // because parts is not touched again afterwards.
  int status = root.OpenParent(path, dir, parts);
  if (status != kStatusOk) return status;
  const char* name = parts.back().c_str();
  struct stat st {};
  // Folders and symlinks are refused, so only a regular file is unlinked.
  if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) status = errno == ENOENT ? kStatusNotFound : kStatusIoError;
  else if (!S_ISREG(st.st_mode)) status = kStatusPathRefused;
  else if (unlinkat(dir, name, 0) != 0) status = kStatusIoError;
  // Success only for a file that is gone.
  else if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) status = kStatusIoError;
  close(dir);
  return status;
}

}  // namespace

// AnswerFolderRequest writes nothing for other opcodes, so callers use this to route requests
// first.
bool IsFolderOpcode(uint8_t opcode) { return opcode == kOpList || opcode == kOpReadFiles || opcode == kOpRemove; }

void AnswerFolderRequest(const RootFolder& root, const std::string& paperProfiles, uint8_t opcode, uint32_t seq,
                         const uint8_t* p, size_t n, std::vector<uint8_t>& out) {
  if (opcode == kOpList) {
    ListRequest req;
    ListReply rep;
    rep.status = DecodeList(p, n, req) != kOk ? static_cast<int>(kStatusMalformed) : ListFolder(root, req, rep);
    size_t written = 0;
    EncodeListReply(seq, rep, written, out);
  } else if (opcode == kOpReadFiles) {
    ReadFilesRequest req;
    ReadFilesReply rep;
    if (DecodeReadFiles(p, n, req) != kOk) {
      rep.status = kStatusMalformed;
    } else {
      // One budget serves every path, in request order. If two files each take 60% of
      // kMaxReadTotalBytes, the first is delivered and the second gets kStatusOverTotal; every
      // path still gets its own status.
      uint64_t budget = kMaxReadTotalBytes;
      rep.files.resize(req.paths.size());
      for (size_t i = 0; i < req.paths.size(); ++i) {
        rep.files[i].status = ReadOne(root, req.paths[i], budget, rep.files[i].bytes);
      }
    }
    EncodeReadFilesReply(seq, rep, out);
  } else if (opcode == kOpRemove) {
    RemoveRequest req;
    // The removal result, or kStatusMalformed, is the whole reply.
    EncodeStatusReply(seq, opcode,
                      DecodeRemove(p, n, req) != kOk ? static_cast<int>(kStatusMalformed)
                                                      : RemoveOne(root, paperProfiles, req.path),
                      out);
  }
}

}  // namespace emu

/*
 * Confines file access to one root folder. Open resolves the root and keeps a directory descriptor
 * to it. Split turns a server path, either absolute under the given or the resolved root or
 * relative to it, into checked components. OpenFolder walks those components one openat at a time
 * from a copy of the root descriptor, using O_NOFOLLOW. An upload writes into a uniquely named
 * temporary file in the target folder, and Commit renames it over the final name, so the final
 * name never shows a partial file; RemoveStored can take a committed file back.
 */
#include "RootFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "EmuProtocol.h"

namespace emu {
namespace {

// Split refuses paths of more than this many components.
constexpr size_t kMaxDepth = 32;

// Removes trailing slashes but keeps a lone "/": "a//" becomes "a", and "/" stays "/".
std::string StripTrailing(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// Tests the name itself, not what it points to, relative to dirFd; false also when the name does
// not exist.
bool IsSymlinkAt(int dirFd, const std::string& name) {
  struct stat st;
  return fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

RootFolder::~RootFolder() {
  if (fd_ >= 0) close(fd_);
}

bool RootFolder::Open(const std::string& path, std::string& error) {
  if (path.empty()) {
    error = "empty root folder";
    return false;
  }
  path_ = StripTrailing(path);
  // Creates only the last level, and its result is ignored: when the folder could not be made,
  // realpath below fails and reports it.
  mkdir(path_.c_str(), 0755);
  char resolved[PATH_MAX];
  if (!realpath(path_.c_str(), resolved)) {
    error = "cannot resolve root folder " + path_ + ": " + std::strerror(errno);
    return false;
  }
  realPath_ = StripTrailing(resolved);
  // Paths handed to clients must not depend on the emulator's working folder.
  if (path_[0] != '/') path_ = realPath_;
  // Kept open for the object's lifetime; every later walk starts from this descriptor, not from
  // the path text.
  fd_ = open(realPath_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    error = "cannot open root folder " + realPath_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool RootFolder::Split(const std::string& serverPath, std::vector<std::string>& parts) const {
  parts.clear();
  // An embedded NUL is refused, since the C calls would cut the name there.
  if (serverPath.empty() || serverPath.find('\0') != std::string::npos) return false;
  std::string rest = serverPath;
  if (rest[0] == '/') {
    bool inside = false;
    // An absolute path must begin with either root form at a component boundary: with root
    // "/srv/emu", "/srv/emu/a" leaves "/a", while "/srv/emulator" is refused. A root of "/" takes
    // every absolute path whole.
    for (const std::string& base : {path_, realPath_}) {
      if (base == "/") {
        inside = true;
        break;
      }
      if (rest.compare(0, base.size(), base) == 0 && (rest.size() == base.size() || rest[base.size()] == '/')) {
        rest = rest.substr(base.size());
        inside = true;
        break;
      }
    }
    if (!inside) return false;
  }
  // "x.orv/" and "x.orv/." would otherwise store a file "x.orv" under a path that does not say so.
  if (rest.empty() || rest.back() == '/' || rest == "." ||
      (rest.size() >= 2 && rest.compare(rest.size() - 2, 2, "/.") == 0)) {
    return false;
  }
  size_t i = 0;
  // Goes to i == size so the text after the last slash is taken as well; empty and "." parts are
  // dropped, so "a//./b" gives {a, b}, and ".." anywhere refuses the path instead of being
  // resolved.
  while (i <= rest.size()) {
    size_t slash = rest.find('/', i);
    if (slash == std::string::npos) slash = rest.size();
    std::string part = rest.substr(i, slash - i);
    i = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." || part.size() > NAME_MAX) return false;
    parts.push_back(part);
  }
  return !parts.empty() && parts.size() <= kMaxDepth;
}

int RootFolder::OpenFolder(const std::vector<std::string>& parts, size_t n, bool create) const {
  // Works on a duplicate so the caller can close the result without closing the root; n = 0
  // returns a duplicate of the root itself.
  int dir = dup(fd_);
  if (dir < 0) return -1;
  for (size_t i = 0; i < n; ++i) {
    int next = openat(dir, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A folder is created only when it is missing; EEXIST from a concurrent creation is accepted,
    // and the reopen still uses O_NOFOLLOW, so a link that appeared in between is refused.
    if (next < 0 && errno == ENOENT && create) {
      if (mkdirat(dir, parts[i].c_str(), 0755) == 0 || errno == EEXIST) {
        next = openat(dir, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      }
    }
    // errno is saved before close, which may change it, so callers see the error of openat or
    // mkdirat.
    int saved = errno;
    close(dir);
    if (next < 0) {
      errno = saved;
      return -1;
    }
    dir = next;
  }
  return dir;
}

bool RootFolder::MakeFolders(const std::string& relative) {
  std::vector<std::string> parts;
  // Trailing slashes are stripped first, since Split refuses them; "a/b/" creates a and then a/b.
  if (!Split(StripTrailing(relative), parts)) return false;
  int dir = OpenFolder(parts, parts.size(), true);
  if (dir < 0) return false;
  close(dir);
  return true;
}

namespace {

// ELOOP (a link met under O_NOFOLLOW) and ENOTDIR (a file on the way) mean a refused path; ENOENT
// is not found, and anything else is an I/O error.
int OpenStatus(int error) {
  if (error == ENOENT) return emuproto::kStatusNotFound;
  return error == ELOOP || error == ENOTDIR ? emuproto::kStatusPathRefused : emuproto::kStatusIoError;
}

}  // namespace

int RootFolder::OpenExistingFolder(const std::string& serverPath, int& fd) const {
  fd = -1;
  std::vector<std::string> parts;
  if (fd_ < 0 || !Split(serverPath, parts)) return emuproto::kStatusPathRefused;
  fd = OpenFolder(parts, parts.size(), false);
  return fd >= 0 ? emuproto::kStatusOk : OpenStatus(errno);
}

int RootFolder::OpenParent(const std::string& serverPath, int& dirFd, std::vector<std::string>& parts) const {
  dirFd = -1;
  if (fd_ < 0 || !Split(serverPath, parts)) return emuproto::kStatusPathRefused;
  // Split guarantees at least one component, so size() - 1 cannot wrap; only the folders above the
  // file are opened.
  dirFd = OpenFolder(parts, parts.size() - 1, false);
  return dirFd >= 0 ? emuproto::kStatusOk : OpenStatus(errno);
}

int RootFolder::BeginUpload(const std::string& serverPath, Upload& upload) {
  // Any earlier upload held by this object is dropped first, removing its temporary file.
  upload.Abort();
  std::vector<std::string> parts;
  if (fd_ < 0 || !Split(serverPath, parts)) return emuproto::kStatusPathRefused;
  int dir = OpenFolder(parts, parts.size() - 1, true);
  if (dir < 0) return errno == ELOOP || errno == ENOTDIR ? emuproto::kStatusPathRefused : emuproto::kStatusIoError;
  const std::string& name = parts.back();
  // A final name that is a symbolic link is refused; Commit checks again, because one may appear
  // while the data arrives.
  if (IsSymlinkAt(dir, name)) {
    close(dir);
    return emuproto::kStatusPathRefused;
  }
  static unsigned counter = 0;
  // The process id and a counter make the name unique within the process, and O_EXCL fails rather
  // than reuse a file already there.
  std::string tmp = ".upload-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".part";
  int fd = openat(dir, tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    close(dir);
    return emuproto::kStatusIoError;
  }
  upload.dirFd_ = dir;
  upload.fd_ = fd;
  upload.name_ = name;
  upload.tmpName_ = tmp;
  upload.serverPath_ = serverPath;
  upload.written_ = 0;
  return emuproto::kStatusOk;
}

int RootFolder::Upload::Append(const uint8_t* data, size_t size) {
  if (fd_ < 0) return emuproto::kStatusUploadOrder;
  // Short writes continue where they stopped and EINTR is retried; an error, or a write of zero,
  // aborts the whole upload and removes the temporary file.
  while (size > 0) {
    ssize_t n = write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Abort();
      return emuproto::kStatusIoError;
    }
    data += n;
    size -= static_cast<size_t>(n);
    written_ += static_cast<uint64_t>(n);
  }
  return emuproto::kStatusOk;
}

bool RootFolder::Upload::ReadBack(std::string& bytes, size_t limit) const {
  bytes.clear();
  // Refuses when more than `limit` bytes were written; pread reads from offset 0 without moving
  // the write position, so Append can go on afterwards.
  if (fd_ < 0 || written_ > limit) return false;
  bytes.resize(static_cast<size_t>(written_));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = pread(fd_, &bytes[done], bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

int RootFolder::Upload::Commit(bool keepFolder) {
  if (fd_ < 0) return emuproto::kStatusUploadOrder;
  // The file is closed before the rename, so a write error that close reports counts as a failure.
  bool ok = close(fd_) == 0;
  fd_ = -1;
  if (ok && IsSymlinkAt(dirFd_, name_)) {
    unlinkat(dirFd_, tmpName_.c_str(), 0);
    close(dirFd_);
    dirFd_ = -1;
    return emuproto::kStatusPathRefused;
  }
  // The rename happens within one held folder and replaces an existing file of that name in one
  // step; on failure the temporary file is removed.
  ok = ok && renameat(dirFd_, tmpName_.c_str(), dirFd_, name_.c_str()) == 0;
  if (!ok) unlinkat(dirFd_, tmpName_.c_str(), 0);
  // The folder is kept only for a successful commit that asked for it; otherwise it is closed now
  // and RemoveStored has nothing to act on.
  stored_ = ok && keepFolder;
  if (!stored_) {
    close(dirFd_);
    dirFd_ = -1;
  }
  return ok ? emuproto::kStatusOk : emuproto::kStatusIoError;
}

bool RootFolder::Upload::RemoveStored() {
  if (!stored_ || dirFd_ < 0) return false;
  stored_ = false;
  // Clears stored_ and closes the folder whatever happens, so a file can be taken back once at
  // most; false when the name is now a link or the unlink fails.
  const bool removed = !IsSymlinkAt(dirFd_, name_) && unlinkat(dirFd_, name_.c_str(), 0) == 0;
  close(dirFd_);
  dirFd_ = -1;
  return removed;
}

void RootFolder::Upload::Abort() {
  // Safe to call repeatedly: the temporary file is removed only while it is still open, and then
  // the folder is released.
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
    unlinkat(dirFd_, tmpName_.c_str(), 0);
  }
  if (dirFd_ >= 0) {
    close(dirFd_);
    dirFd_ = -1;
  }
  stored_ = false;
  written_ = 0;
}

}  // namespace emu

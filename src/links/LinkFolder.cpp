/*
 * Serves the link folder from this computer's file system through POSIX calls. List walks the root
 * and one level of sub-folders and keeps regular files only, with paths relative to the root.
 * ReadFiles and Remove accept only paths that pass IsFolderPath. ReadFiles puts each file's
 * failure in its own FileContents and still returns kFolderOk.
 */
#include "LinkFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace links {

namespace {

bool IsNamePart(const std::string& part) { return !part.empty() && part != "." && part != ".."; }

// Reads at most maxBytes + 1 bytes, from a regular file only (a FIFO would block).
int ReadWhole(const std::string& path, uint64_t maxBytes, std::string& bytes) {
  // O_NOFOLLOW refuses a symbolic link as the last component, and O_NONBLOCK lets the open of a
  // FIFO return at once so the regular-file check can reject it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? kFolderMissing : kFolderUnreadable;
  struct stat st {};
  // A file over maxBytes is refused before any byte is read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return kFolderUnreadable;
  }
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, &bytes[done], bytes.size() - done);
    // A read interrupted by a signal is retried; end of file or an error ends the loop.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  // A file that shrank while it was read is read as far as it went; one that grew is cut at its size.
  bytes.resize(done);
  return kFolderOk;
}

void ListOne(const std::string& folder, const std::string& prefix, bool descend, std::vector<FolderEntry>& out) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!IsNamePart(name)) continue;
    struct stat st {};
    // Checked without following links, so a symbolic link is neither listed nor descended into.
    if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode)) {
      out.push_back(FolderEntry{prefix + name, static_cast<uint64_t>(st.st_size)});
    } else if (S_ISDIR(st.st_mode) && descend) {
      // descend is false here, so one level down is the deepest listed, and names there get "sub/"
      // in front.
      ListOne(folder + "/" + name, name + "/", false, out);
    }
  }
  ::closedir(dir);
}

}  // namespace

bool IsFolderPath(const std::string& path) {
  const size_t slash = path.find('/');
  // Either one component or exactly two split by one slash: "a/b" passes, while "a/b/c", "/a" and
  // "a/" fail.
  if (slash == std::string::npos) return IsNamePart(path);
  return IsNamePart(path.substr(0, slash)) && IsNamePart(path.substr(slash + 1)) &&
         path.find('/', slash + 1) == std::string::npos;
}

int LocalLinkFolder::List(std::vector<FolderEntry>& entries) {
  entries.clear();
  struct stat st {};
  if (m_root.empty() || ::stat(m_root.c_str(), &st) != 0) return kFolderMissing;
  if (!S_ISDIR(st.st_mode)) return kFolderMissing;
  if (::access(m_root.c_str(), R_OK | X_OK) != 0) return kFolderUnreadable;
  ListOne(m_root, std::string(), true, entries);
  return kFolderOk;
}

int LocalLinkFolder::ReadFiles(const std::vector<std::string>& paths, uint64_t maxBytes,
                               std::vector<FileContents>& out) {
  out.clear();
  out.reserve(paths.size());
  for (const std::string& path : paths) {
    FileContents file;
    file.path = path;
    file.result = IsFolderPath(path) ? ReadWhole(LocalPath(path), maxBytes, file.bytes) : kFolderBadPath;
    out.push_back(std::move(file));
  }
  return kFolderOk;
}

int LocalLinkFolder::Remove(const std::string& path) {
  if (!IsFolderPath(path)) return kFolderBadPath;
  const std::string full = LocalPath(path);
  struct stat st {};
  if (::lstat(full.c_str(), &st) != 0) return kFolderMissing;
  // lstat and this check keep Remove from deleting a folder or a symbolic link's target.
  if (!S_ISREG(st.st_mode)) return kFolderBadPath;
  return ::unlink(full.c_str()) == 0 ? kFolderOk : kFolderNotRemoved;
}

std::string LocalLinkFolder::LocalPath(const std::string& path) const { return m_root + "/" + path; }

}  // namespace links

#include "InstallFiles.h"

#include "LocalPaths.h"
#include "SafeFile.h"

#include <wx/filename.h>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

ssize_t ReadSome(int fd, char* data, size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

// Fills the buffer as far as the file goes; the count, or -1 on a read error.
ssize_t ReadFull(int fd, char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ReadSome(fd, data + done, size - done);
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

int OpenRegularForReading(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

constexpr size_t kChunk = 1 << 16;

}  // namespace

bool CopyFileAtomically(const wxString& from, const wxString& to) {
  const std::string source = FileSystemName(from);
  const std::string target = FileSystemName(to);
  if (source.empty() || target.empty()) return false;
  const int in = OpenRegularForReading(source);
  if (in < 0) return false;

  // A short temporary name: it fits the folder whenever the final name does.
  const size_t slash = target.rfind('/');
  std::string temporary;
  const int out = CreateTemporaryBeside(target.substr(0, slash == std::string::npos ? 0 : slash + 1) + "icc", 0644,
                                        temporary);
  if (out < 0) {
    ::close(in);
    return false;
  }
  std::vector<char> buffer(kChunk);
  bool ok = true;
  for (;;) {
    const ssize_t n = ReadSome(in, buffer.data(), buffer.size());
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (!WriteAll(out, buffer.data(), static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  ::close(in);
  ok = ok && ::fsync(out) == 0;
  ok = (::close(out) == 0) && ok;
  // link() fails on an existing target where rename() would replace it: an earlier copy stays.
  if (ok && ::link(temporary.c_str(), target.c_str()) != 0) {
    // File systems without hard links: rename, once no file of that name is there.
    const bool noLinks = errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS;
    struct stat st {};
    ok = noLinks && ::lstat(target.c_str(), &st) != 0 && errno == ENOENT &&
         ::rename(temporary.c_str(), target.c_str()) == 0;
  }
  ::unlink(temporary.c_str());
  return ok;
}

bool SyncFile(const wxString& path) {
  const int fd = ::open(FileSystemName(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

bool SameFileContents(const wxString& a, const wxString& b) {
  const int fa = OpenRegularForReading(FileSystemName(a));
  if (fa < 0) return false;
  const int fb = OpenRegularForReading(FileSystemName(b));
  if (fb < 0) {
    ::close(fa);
    return false;
  }
  struct stat sa {}, sb {};
  bool same = ::fstat(fa, &sa) == 0 && ::fstat(fb, &sb) == 0 && sa.st_size == sb.st_size;
  std::vector<char> ba(kChunk), bb(kChunk);
  while (same) {
    const ssize_t na = ReadFull(fa, ba.data(), ba.size());
    const ssize_t nb = ReadFull(fb, bb.data(), bb.size());
    if (na < 0 || nb < 0 || na != nb) {
      same = false;
      break;
    }
    if (na == 0) break;
    same = std::memcmp(ba.data(), bb.data(), static_cast<size_t>(na)) == 0;
  }
  ::close(fa);
  ::close(fb);
  return same;
}

bool RemoveFileQuietly(const wxString& path) {
  const std::string name = FileSystemName(path);
  if (name.empty()) return true;
  return ::unlink(name.c_str()) == 0 || errno == ENOENT;
}

namespace {

// The live folders, for a signal handler: written completely before `used` is set.
struct LiveFolder {
  volatile sig_atomic_t used = 0;
  int fd = -1;
  char path[PATH_MAX] = {0};
};
constexpr int kLiveSlots = 4;
LiveFolder g_live[kLiveSlots];

constexpr time_t kStaleSeconds = 60;

// Calls visit(name) for each entry of an open folder but "." and ".."; stops early when it returns
// false. Only system calls, so a signal handler may use it.
template <typename Visit>
bool ForEachEntry(int folder, Visit visit) {
  if (::lseek(folder, 0, SEEK_SET) < 0) return false;
  alignas(8) char buffer[4096];
  for (;;) {
    const ssize_t n = ::getdents64(folder, buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t offset = 0; offset < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + offset);
      offset += entry->d_reclen;
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      if (!visit(name)) return false;
    }
  }
}

// Unlinks the regular files of an open folder; links and folders in it stay. Async-signal-safe.
void RemoveRegularFilesAt(int folder) {
  // Unlinking while reading a folder may skip entries, so read it again until nothing goes.
  for (int removed = 1; removed > 0;) {
    removed = 0;
    ForEachEntry(folder, [&](const char* name) {
      struct stat st {};
      if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
          ::unlinkat(folder, name, 0) == 0) {
        ++removed;
      }
      return true;
    });
  }
}

// A folder a killed run left: see the class comment.
bool IsStale(int parent, const char* name, time_t now) {
  struct stat st {};
  if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 07777) != 0700 || now - st.st_mtime < kStaleSeconds) {
    return false;
  }
  const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return false;
  struct stat opened {};
  bool stale = ::fstat(folder, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino;
  stale = stale && ForEachEntry(folder, [&](const char* entry) {
            struct stat file {};
            return ::fstatat(folder, entry, &file, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(file.st_mode) &&
                   now - file.st_mtime >= kStaleSeconds;
          });
  if (stale) RemoveRegularFilesAt(folder);
  ::close(folder);
  return stale;
}

void RemoveStaleFolders(const std::string& tempFolder, const std::string& prefix) {
  // The caller's prefix ends in a time stamp: the part before its first digit names the family.
  const std::string family = prefix.substr(0, prefix.find_first_of("0123456789"));
  const size_t nameLength = prefix.size() + 6;
  if (family.empty()) return;
  const int parent = ::open(tempFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return;
  std::vector<std::string> names;
  ForEachEntry(parent, [&](const char* name) {
    const std::string text = name;
    if (text.size() == nameLength && text.compare(0, family.size(), family) == 0) names.push_back(text);
    return true;
  });
  const time_t now = ::time(nullptr);
  for (const std::string& name : names) {
    if (IsStale(parent, name.c_str(), now)) ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
  }
  ::close(parent);
}

}  // namespace

PrivateTempFolder::PrivateTempFolder(const wxString& prefix) {
  const wxString tempFolder = wxFileName::GetTempDir();
  // Reading a temporary folder of many entries costs more than a whole remote install: a process
  // sweeps at its first install and then at most once a minute.
  static bool swept = false;
  static std::chrono::steady_clock::time_point lastSweep;
  const auto now = std::chrono::steady_clock::now();
  if (!swept || now - lastSweep >= std::chrono::minutes(1)) {
    swept = true;
    lastSweep = now;
    RemoveStaleFolders(FileSystemName(tempFolder), FileSystemName(prefix));
  }
  std::string pattern = FileSystemName(tempFolder + wxS("/") + prefix + wxS("XXXXXX"));
  if (pattern.empty() || pattern.size() >= PATH_MAX) return;
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp makes the folder with mode 0700 whatever the umask.
  if (!::mkdtemp(buffer.data())) return;
  m_path = wxString(buffer.data(), *wxConvFileName);
  for (int i = 0; i < kLiveSlots; ++i) {
    if (g_live[i].used) continue;
    const int fd = ::open(buffer.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) break;
    std::memcpy(g_live[i].path, buffer.data(), buffer.size());
    g_live[i].fd = fd;
    g_live[i].used = 1;
    m_slot = i;
    break;
  }
}

PrivateTempFolder::~PrivateTempFolder() {
  if (m_path.empty()) return;
  const std::string folder = FileSystemName(m_path);
  const int fd = m_slot >= 0 ? g_live[m_slot].fd : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) RemoveRegularFilesAt(fd);
  ::rmdir(folder.c_str());
  if (m_slot >= 0) g_live[m_slot].used = 0;
  if (fd >= 0) ::close(fd);
}

void PrivateTempFolder::RemoveLiveFolders() {
  for (LiveFolder& live : g_live) {
    if (!live.used) continue;
    RemoveRegularFilesAt(live.fd);
    ::rmdir(live.path);
  }
}

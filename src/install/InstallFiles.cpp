#include "InstallFiles.h"

#include "LocalPaths.h"
#include "SafeFile.h"

#include <wx/filename.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

PrivateTempFolder::PrivateTempFolder(const wxString& prefix) {
  std::string pattern = FileSystemName(wxFileName::GetTempDir() + wxS("/") + prefix + wxS("XXXXXX"));
  if (pattern.empty()) return;
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp makes the folder with mode 0700 whatever the umask.
  if (::mkdtemp(buffer.data())) m_path = wxString(buffer.data(), *wxConvFileName);
}

PrivateTempFolder::~PrivateTempFolder() {
  if (m_path.empty()) return;
  const std::string folder = FileSystemName(m_path);
  if (DIR* dir = ::opendir(folder.c_str())) {
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
        names.push_back(entry->d_name);
      }
    }
    ::closedir(dir);
    for (const std::string& name : names) ::unlink((folder + "/" + name).c_str());
  }
  ::rmdir(folder.c_str());
}

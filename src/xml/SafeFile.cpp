#include "SafeFile.h"

#include <wx/strconv.h>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>

namespace {

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Temporary files are named "." + base + "." + eight hex digits + ".tmp" beside the target.
constexpr size_t kTempSuffixDigits = 8;

bool IsTempNameOf(const std::string& name, const std::string& base) {
  const std::string head = "." + base + ".";
  const std::string tail = ".tmp";
  if (name.size() != head.size() + kTempSuffixDigits + tail.size()) return false;
  if (name.compare(0, head.size(), head) != 0 || name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  for (size_t i = head.size(); i < head.size() + kTempSuffixDigits; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

}  // namespace

int RemoveStaleTemporaries(const std::string& folder, const std::string& base, int minimumAgeSeconds) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  const time_t now = ::time(nullptr);
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!IsTempNameOf(name, base)) continue;
    const std::string path = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name;
    struct stat st;
    // Only our own regular files; a younger one may belong to a save still under way.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (now - st.st_mtime < minimumAgeSeconds) continue;
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

namespace {

void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

int CreateTemporaryBeside(const std::string& target, unsigned mode, std::string& temporary) {
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
    temporary = folder + "." + base + suffix + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool WriteFileAtomically(const wxString& path, const std::string& bytes, int newFileMode) {
  if (path.empty()) return false;
  const wxCharBuffer narrow = path.mb_str(*wxConvFileName);
  if (!narrow.data() || narrow.length() == 0) return false;
  std::string target(narrow.data(), narrow.length());

  struct stat st;
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(target.c_str(), resolved)) target = resolved;
  }
  bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return false;

  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty()) return false;

  // Copies that crashed saves left behind may hold what the file holds (a password): they go.
  RemoveStaleTemporaries(folder, base, kStaleTemporarySeconds);

  // The temporary file is created with the final mode (the umask may narrow it further), so that it
  // is never readable more widely than the file it replaces, not even for an instant; the exact
  // mode is set once it exists.
  const bool exactMode = newFileMode >= 0;
  mode_t finalMode = 0666;
  if (exactMode) {
    finalMode = static_cast<mode_t>(newFileMode) & 07777;
  } else if (exists) {
    finalMode = st.st_mode & 07777;
  }
  std::string temp;
  const int fd = CreateTemporaryBeside(target, finalMode & 0777, temp);
  if (fd < 0) return false;

  bool ok = true;
  if (exactMode) {
    ok = ::fchmod(fd, finalMode) == 0;
  } else if (exists) {
    // Owner and group can only be kept by a privileged process; the mode always.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) { /* not ours to change */ }
    ok = ::fchmod(fd, finalMode) == 0;
  }
  ok = ok && WriteAll(fd, bytes.data(), bytes.size());
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  SyncFolder(folder);
  return true;
}

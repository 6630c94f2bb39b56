/*
 * Turns wide paths into file-name bytes, checks those bytes against PATH_MAX and NAME_MAX, and
 * creates and renames files by them. Every function here goes through FileSystemName, so a path it
 * cannot encode makes each of them fail.
 */
#include "LocalPaths.h"

#include "SafeFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

std::string FileSystemName(const wxString& path) {
  const wxCharBuffer bytes = path.fn_str();
  return bytes.data() ? std::string(bytes.data(), bytes.length()) : std::string();
}

PathFit FitLocalPath(const wxString& path) {
  const std::string bytes = FileSystemName(path);
  // An embedded NUL would end the name early at the system call.
  if (bytes.empty() || bytes.find('\0') != std::string::npos) return PathFit::kNotRepresentable;
  if (bytes.size() >= PATH_MAX) return PathFit::kTooLong;
  size_t start = 0;
  // The test uses <= so that a trailing empty component is checked too; for example "/a/b" yields
  // the components "", "a" and "b".
  while (start <= bytes.size()) {
    size_t end = bytes.find('/', start);
    if (end == std::string::npos) end = bytes.size();
    if (end - start > NAME_MAX) return PathFit::kTooLong;
    start = end + 1;
  }
  return PathFit::kFits;
}

wxString CreateTemporaryIn(const wxString& folder, const char* stem) {
  const std::string bytes = FileSystemName(folder);
  if (bytes.empty()) return wxString();
  std::string temporary;
  const int fd = CreateTemporaryBeside(bytes + "/" + stem, 0644, temporary);
  if (fd < 0) return wxString();
  ::close(fd);
  return wxString(temporary.c_str(), *wxConvFileName);
}

bool RenameIntoPlace(const wxString& from, const wxString& to) {
  const std::string source = FileSystemName(from);
  const std::string target = FileSystemName(to);
  if (source.empty() || target.empty() || std::rename(source.c_str(), target.c_str()) != 0) return false;
  const size_t slash = target.rfind('/');
  // For example, "x" gives ".", "/x" gives "/" and "/a/x" gives "/a".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A failed open or fsync is ignored here, since the rename has already succeeded.
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  return true;
}

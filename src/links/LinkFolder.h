#pragma once
// Where the links are: a server's "My Profiles" folder, reached through three operations that a
// remote server can serve in few requests: one listing of the folder and its direct sub-folders,
// one read of many files, and the removal of one file. Paths are relative to that folder,
// '/'-separated, in the server's bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace links {

enum LinkFolderResult : int {
  kFolderOk = 0,
  kFolderCannotList = -2101,  // the server or its library has no listing entries
  kFolderMissing = -2102,     // no such folder
  kFolderUnreadable = -2103,  // the folder or a file could not be read
  kFolderNotRemoved = -2104,  // the file could not be removed
  kFolderBadPath = -2105,     // a path leaving the folder, or naming no file of the listing
};

struct FolderEntry {
  std::string path;   // "name" in the folder itself, "sub/name" one level down
  uint64_t size = 0;
};

struct FileContents {
  std::string path;
  int result = kFolderOk;
  std::string bytes;
};

class LinkFolderSource {
 public:
  virtual ~LinkFolderSource() = default;
  // Regular files of the folder and of its direct sub-folders, in no particular order.
  virtual int List(std::vector<FolderEntry>& entries) = 0;
  // Each file whole, up to `maxBytes` each (a larger one gives kFolderUnreadable), in one call.
  virtual int ReadFiles(const std::vector<std::string>& paths, uint64_t maxBytes, std::vector<FileContents>& out) = 0;
  virtual int Remove(const std::string& path) = 0;
  // The file's path on this computer, for the file manager; empty for a remote server.
  virtual std::string LocalPath(const std::string& path) const = 0;
};

// True for a relative path of one or two components, none empty, "." or "..".
bool IsFolderPath(const std::string& path);

// The folder on this computer's file system.
class LocalLinkFolder : public LinkFolderSource {
 public:
  explicit LocalLinkFolder(std::string root) : m_root(std::move(root)) {}
  int List(std::vector<FolderEntry>& entries) override;
  int ReadFiles(const std::vector<std::string>& paths, uint64_t maxBytes, std::vector<FileContents>& out) override;
  int Remove(const std::string& path) override;
  std::string LocalPath(const std::string& path) const override;
  const std::string& Root() const { return m_root; }

 private:
  std::string m_root;
};

// A server whose library cannot list its folders: every call gives kFolderCannotList.
class UnlistableFolder : public LinkFolderSource {
 public:
  int List(std::vector<FolderEntry>&) override { return kFolderCannotList; }
  int ReadFiles(const std::vector<std::string>&, uint64_t, std::vector<FileContents>&) override {
    return kFolderCannotList;
  }
  int Remove(const std::string&) override { return kFolderCannotList; }
  std::string LocalPath(const std::string&) const override { return std::string(); }
};

}  // namespace links

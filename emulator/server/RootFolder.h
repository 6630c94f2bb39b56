#pragma once
// The emulator's own folder: uploads land below it, and nothing outside it is ever written.
// Paths are walked one component at a time with O_NOFOLLOW, so a symbolic link anywhere on the
// way is refused instead of followed.

#include <cstdint>
#include <string>
#include <vector>

namespace emu {

class RootFolder {
 public:
  RootFolder() = default;
  ~RootFolder();
  RootFolder(const RootFolder&) = delete;
  RootFolder& operator=(const RootFolder&) = delete;

  // Creates the folder when missing; false with a reason when it cannot be used.
  bool Open(const std::string& path, std::string& error);
  const std::string& Path() const { return path_; }

  // Creates a folder (and its parents) below the root; false when the path is refused.
  bool MakeFolders(const std::string& relative);

  // One upload in progress. Status values are those of emuproto::EmuStatus.
  class Upload {
   public:
    Upload() = default;
    ~Upload() { Abort(); }
    Upload(const Upload&) = delete;
    Upload& operator=(const Upload&) = delete;
    bool Active() const { return fd_ >= 0; }
    uint64_t Written() const { return written_; }
    const std::string& ServerPath() const { return serverPath_; }
    // The file name the upload is stored under: the path's last component.
    const std::string& Name() const { return name_; }
    int Append(const uint8_t* data, size_t size);
    // The bytes written so far, when they are no more than `limit`.
    bool ReadBack(std::string& bytes, size_t limit) const;
    // Renames the file into place. keepFolder: the folder stays open, so that RemoveStored can take
    // the stored file back (until Abort or the destructor).
    int Commit(bool keepFolder = false);
    // Removes the file Commit(true) stored; false when there is none.
    bool RemoveStored();
    void Abort();

   private:
    friend class RootFolder;
    int dirFd_ = -1;
    int fd_ = -1;
    std::string name_;
    std::string tmpName_;
    std::string serverPath_;
    uint64_t written_ = 0;
    bool stored_ = false;
  };

  // Starts writing serverPath (absolute inside the root, or relative to it) into upload.
  int BeginUpload(const std::string& serverPath, Upload& upload);

  // For reads and removals, confined as uploads are but creating nothing. Status values as above,
  // kStatusNotFound for a missing folder on the way.
  // The components of serverPath below the root; false when an upload there would be refused.
  bool Components(const std::string& serverPath, std::vector<std::string>& parts) const {
    return Split(serverPath, parts);
  }
  // Opens the folder serverPath names (read-only, the caller closes fd).
  int OpenExistingFolder(const std::string& serverPath, int& fd) const;
  // Opens the folder holding the file serverPath names; parts: all its components.
  int OpenParent(const std::string& serverPath, int& dirFd, std::vector<std::string>& parts) const;

 private:
  // Splits serverPath into components below the root; false when it would leave the root, or when
  // it names a folder rather than a file (a trailing "/", or "." as last component).
  bool Split(const std::string& serverPath, std::vector<std::string>& parts) const;
  // Opens (creating when asked) the folder of parts[0..n-1]; -1 when refused.
  int OpenFolder(const std::vector<std::string>& parts, size_t n, bool create) const;

  std::string path_;       // as given, without trailing separators
  std::string realPath_;   // with links resolved
  int fd_ = -1;
};

}  // namespace emu

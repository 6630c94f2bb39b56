#pragma once
// The emulator's uploads: the one-file upload (opcode 6, piece by piece) and the pipelined transfer
// of several files (opcode 10) that stores its files only once all of them arrived, in their order,
// and takes them back on request (opcode 11). One Transfers per connection.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "EmuProtocol.h"
#include "RootFolder.h"

namespace emu {

class Description;

// What every connection's uploads share: where files go, the check of links, the limits and the
// test hook's count of uploads begun over the whole process.
struct UploadContext {
  RootFolder& root;
  const Description& description;
  uint64_t maxUploadBytes;
  const std::set<uint64_t>& failUploads;
  uint64_t begun = 0;
};

class Transfers {
 public:
  // fd: the connection, asked at commit time whether its client is still there.
  Transfers(UploadContext& context, int fd) : context_(context), fd_(fd) {}
  ~Transfers();
  Transfers(const Transfers&) = delete;
  Transfers& operator=(const Transfers&) = delete;

  // Each returns the reply's status.
  int Upload(const emuproto::UploadRequest& piece);
  int Piece(const emuproto::TransferPiece& piece);
  int Abort(uint32_t transfer);
  // The connection ended: whatever is unfinished is removed.
  void Drop();

 private:
  struct File {
    std::string serverPath;
    RootFolder::Upload upload;
    bool complete = false;  // its last piece arrived; held until the transfer commits
  };
  struct Transfer {
    uint32_t id = 0;
    bool failed = false;
    bool committed = false;
    std::vector<std::unique_ptr<File>> files;
  };

  // Starts a file: path checks, the test hook, the temporary name.
  int Begin(const std::string& serverPath, RootFolder::Upload& upload);
  // Appends a piece, checking the size limit; on the last piece checks a link's content.
  int Append(RootFolder::Upload& upload, const std::string& serverPath, const std::vector<uint8_t>& data,
             bool last);
  int Commit(Transfer& t);
  void Discard(Transfer& t, const char* why);

  // True when the client closed or reset the connection: it no longer waits for the transfer, which
  // it has given up (a time-out while the server was stopped), so nothing of it is stored.
  bool ClientGone() const;

  UploadContext& context_;
  int fd_;
  RootFolder::Upload single_;  // the one-file upload in progress
  std::unique_ptr<Transfer> current_;
};

}  // namespace emu

/*
 * Sends local files to the server in one of two ways. Send opens every file first through OpenAll.
 * It then either runs one TransferFlight on the Link, which produces every piece of every file as
 * frames and tallies their replies, or falls back to SendOneByOne, which runs one PieceFlight per
 * piece and waits for each. Both read pieces with ReadPiece at explicit offsets, so no file
 * position matters. Both report server-acknowledged bytes to the progress callback, and a 0 from
 * it cancels. Each LocalFile closes its descriptor when the vector owning it goes.
 */
#include "Uploads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "ComGuiCodes.h"
#include "EmuProtocol.h"

namespace comgui {
namespace {

// Owns one opened descriptor and closes it on destruction; it is held through unique_ptr so each
// descriptor has a single owner and is closed once.
struct LocalFile {
  int fd = -1;
  uint64_t size = 0;
  std::string serverPath;
  ~LocalFile() {
    if (fd >= 0) close(fd);
  }
};

// Opens every local file before anything is sent: one that cannot be read fails the call at once.
int OpenAll(const std::vector<std::pair<std::string, std::string>>& files,
            std::vector<std::unique_ptr<LocalFile>>& out, uint64_t& total) {
  total = 0;
  for (const auto& f : files) {
    auto file = std::make_unique<LocalFile>();
    file->serverPath = f.second;
    file->fd = open(f.first.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    // Directories, pipes and devices are refused. On this return the handle being built is
    // destroyed, closing its descriptor, while files already in out stay open until the caller's
    // vector goes.
    if (file->fd < 0 || fstat(file->fd, &st) != 0 || !S_ISREG(st.st_mode)) return kErrLocalFile;
    // The size is fixed here; a file that later shrinks makes ReadPiece fail instead of sending
    // fewer bytes.
    file->size = static_cast<uint64_t>(st.st_size);
    total += file->size;
    out.push_back(std::move(file));
  }
  return 0;
}

// Reads up to `want` bytes at `offset`; false on a read error or a file that ended early.
bool ReadPiece(int fd, uint64_t offset, size_t want, std::vector<uint8_t>& buffer) {
  // A want of 0 (an empty file) returns true at once with an empty buffer.
  buffer.resize(want);
  size_t got = 0;
  while (got < want) {
    // pread takes the offset itself, so a retry after EINTR or a short read continues from offset
    // + got.
    const ssize_t n = pread(fd, buffer.data() + got, want - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 means the file ended before want bytes were read.
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// All pieces of all files, then (on cancel or a local read error) the request that takes the
// transfer back.
class TransferFlight : public Flight {
 public:
  TransferFlight(Link& link, uint32_t transfer, std::vector<std::unique_ptr<LocalFile>>& files, uint64_t total,
                 ComProgressFn progress, void* progressData)
      : link_(link), transfer_(transfer), files_(files), total_(total), progress_(progress),
        progressData_(progressData) {}

  // Yields one frame per call: the piece head goes in frame and the piece bytes are passed as
  // tail, pointing into buffer_; false ends the flight. Once stopping_ is set, exactly one abort
  // frame follows, then nothing.
  bool Next(std::vector<uint8_t>& frame, const uint8_t*& tail, size_t& tailSize) override {
    if (stopping_) {
      if (abortSent_) return false;
      abortSent_ = true;
      emuproto::AbortRequest req;
      req.transfer = transfer_;
      emuproto::EncodeAbort(link_.NextSeq(), req, frame);
      return true;
    }
    // After a server failure no further pieces are produced.
    if (failed_ || file_ >= files_.size()) return false;
    LocalFile& f = *files_[file_];
    const uint64_t left = f.size - offset_;
    // Example: a 10-byte file gives one piece of 10; a file of kMaxUploadChunk + 5 bytes gives
    // kMaxUploadChunk, then 5. An empty file gives one 0-byte piece, which is also its last.
    const size_t want = left < emuproto::kMaxUploadChunk ? static_cast<size_t>(left) : emuproto::kMaxUploadChunk;
    if (!ReadPiece(f.fd, offset_, want, buffer_)) {
      // What was sent of this transfer must not stay: it is taken back.
      result_ = kErrLocalFile;
      stopping_ = true;
      return Next(frame, tail, tailSize);
    }
    emuproto::TransferPiece piece;
    piece.transfer = transfer_;
    piece.file = static_cast<uint32_t>(file_);
    piece.serverPath = f.serverPath;
    piece.offset = offset_;
    const bool lastPiece = offset_ + want >= f.size;
    piece.flags = lastPiece ? emuproto::kPieceLast : 0;
    // Only the last piece of the last file carries the commit flag, so the server stores nothing
    // until the whole transfer has arrived.
    if (lastPiece && file_ + 1 == files_.size()) piece.flags |= emuproto::kPieceCommit;
    emuproto::EncodeTransferPieceHead(link_.NextSeq(), piece, want, frame);
    tail = buffer_.data();
    tailSize = want;
    // pieceBytes_ grows by one entry per piece frame in the order produced, so OnReply finds a
    // piece's size by its index; the abort, produced after every piece, has an index at or past
    // its end.
    pieceBytes_.push_back(want);
    offset_ += want;
    if (lastPiece) {
      ++file_;
      offset_ = 0;
    }
    return true;
  }

  int OnReply(size_t index, const emuproto::FrameHeader&, const uint8_t* payload, size_t n) override {
    emuproto::StatusReply rep;
    if (emuproto::DecodeStatusReply(payload, n, rep) != emuproto::kOk) return kErrProtocol;
    if (index >= pieceBytes_.size()) return 1;  // the take-back's reply
    if (rep.status == emuproto::kStatusUnknownOpcode) return kErrProtocol;
    // Progress counts bytes the server acknowledged, not bytes sent.
    if (rep.status == emuproto::kStatusOk) {
      acked_ += pieceBytes_[index];
      Report();
    } else if (rep.status != emuproto::kStatusDiscarded && result_ == 0) {
      // The first failure is the call's result; the server discards what follows it.
      result_ = StatusToCode(rep.status);
      failed_ = true;
    }
    return 1;
  }

  void Tick() override { Report(); }

  // Restarts from the first piece on a fresh connection; a transfer that is stopping (cancelled or
  // failed locally) is not sent again.
  bool Rewind() override {
    // Nothing was answered on the dropped connection, and the server drops its transfers with it.
    file_ = 0;
    offset_ = 0;
    pieceBytes_.clear();
    acked_ = 0;
    return !stopping_;
  }

  bool CountsSlowAnswers() const override { return false; }
  // A cancel with no earlier failure reads as kErrCancelled; a local read error or server status
  // recorded before it takes precedence.
  int Result() const { return stopping_ && result_ == 0 ? kErrCancelled : result_; }

 private:
  void Report() {
    // Nothing is reported once stopping, so the callback hears no more after it has cancelled.
    if (!progress_ || stopping_) return;
    if (progress_(progressData_, acked_, total_) == 0) stopping_ = true;
  }

  Link& link_;
  uint32_t transfer_;
  std::vector<std::unique_ptr<LocalFile>>& files_;
  uint64_t total_;
  ComProgressFn progress_;
  void* progressData_;
  size_t file_ = 0;
  uint64_t offset_ = 0;
  std::vector<uint8_t> buffer_;
  std::vector<size_t> pieceBytes_;
  uint64_t acked_ = 0;
  bool failed_ = false;
  bool stopping_ = false;
  bool abortSent_ = false;
  int result_ = 0;
};

// One piece of the one-file upload (opcode 6) and its reply.
class PieceFlight : public Flight {
 public:
  PieceFlight(std::vector<uint8_t> frame, bool mayRewind) : frame_(std::move(frame)), mayRewind_(mayRewind) {}
  // Hands out its one prepared frame once; later calls end the flight.
  bool Next(std::vector<uint8_t>& frame, const uint8_t*&, size_t&) override {
    if (sent_) return false;
    sent_ = true;
    frame.insert(frame.end(), frame_.begin(), frame_.end());
    return true;
  }
  int OnReply(size_t, const emuproto::FrameHeader&, const uint8_t* payload, size_t n) override {
    emuproto::StatusReply rep;
    if (emuproto::DecodeStatusReply(payload, n, rep) != emuproto::kOk) return kErrProtocol;
    status_ = rep.status;
    return 1;
  }
  // Clears sent_ so that Next hands the frame out again whenever a resend is allowed.
  bool Rewind() override {
    sent_ = false;
    return mayRewind_;
  }
  bool CountsSlowAnswers() const override { return false; }
  int32_t status() const { return status_; }

 private:
  std::vector<uint8_t> frame_;
  bool mayRewind_;
  bool sent_ = false;
  // Stays malformed unless a reply decodes, so status() never reads as OK without one.
  int32_t status_ = emuproto::kStatusMalformed;
};

}  // namespace

int32_t Uploads::Send(const std::vector<std::pair<std::string, std::string>>& files, bool pipelining) {
  if (!link_.IsOpen()) return kErrNoSession;
  // Zero files, or more than kMaxTransferFiles, is an argument error before any file is touched.
  if (files.empty() || files.size() > emuproto::kMaxTransferFiles) return kErrArgument;
  std::vector<std::unique_ptr<LocalFile>> local;
  uint64_t total = 0;
  // Every local file is opened and checked up front, even when SendOneByOne reopens them, so an
  // unreadable file fails the call before the first byte is sent.
  if (const int r = OpenAll(files, local, total)) return r;
  if (!pipelining) return SendOneByOne(files, total);
  // Each call takes a new transfer number.
  TransferFlight flight(link_, ++nextTransfer_, local, total, progress_, progressData_);
  const int r = link_.Run(flight);
  // A link failure takes precedence over the flight's own result.
  return r != 0 ? r : flight.Result();
}

int32_t Uploads::SendOneByOne(const std::vector<std::pair<std::string, std::string>>& files, uint64_t total) {
  uint64_t acked = 0;
  std::vector<uint8_t> buffer;
  for (const auto& f : files) {
    std::vector<std::unique_ptr<LocalFile>> local;
    uint64_t size = 0;
    // Files are reopened one at a time, so this path holds a single descriptor at once.
    if (const int r = OpenAll({f}, local, size)) return r;
    emuproto::UploadRequest req;
    req.serverPath = f.second;
    for (uint64_t offset = 0;;) {
      const uint64_t left = size - offset;
      const size_t want = left < emuproto::kMaxUploadChunk ? static_cast<size_t>(left) : emuproto::kMaxUploadChunk;
      // req.data is resized and refilled for each piece.
      if (!ReadPiece(local[0]->fd, offset, want, req.data)) return kErrLocalFile;
      req.offset = offset;
      // An empty file sends a single final piece of 0 bytes.
      req.final = offset + want >= size;
      std::vector<uint8_t> frame;
      emuproto::EncodeUpload(link_.NextSeq(), req, frame);
      // Only the first piece may be sent again on a fresh connection; later ones belong to the old one.
      PieceFlight flight(std::move(frame), offset == 0);
      int r = link_.Run(flight);
      if (r == 0) r = StatusToCode(flight.status());
      if (r != 0) return r;
      acked += want;
      // A 0 from the callback cancels after this piece, leaving earlier files and pieces stored on
      // the server.
      if (progress_ && progress_(progressData_, acked, total) == 0) return kErrCancelled;
      if (req.final) break;
      offset += want;
    }
  }
  return 0;
}

}  // namespace comgui

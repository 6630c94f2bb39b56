/*
 * Handles one connection's uploads along two paths: the one-file upload kept in single_, and the
 * multi-file transfer kept in current_. Both start each file through Begin, which counts uploads
 * over the whole process and applies the failure hook, and feed data through Append, which
 * enforces the size limit and checks a link file's content on its last piece. Any status other
 * than Ok aborts the upload, or discards the whole transfer, so nothing half-written is kept.
 * Commit stores a transfer's files in order and takes them all back if one fails.
 */
#include "Transfers.h"

#include <poll.h>

#include "OrvCheck.h"
#include "OrvFile.h"
#include "Server.h"

namespace emu {

using namespace emuproto;

Transfers::~Transfers() { Drop(); }

// The destructor runs this too. A transfer that is committed or failed is left alone here: its
// files are already stored, or already aborted by Discard.
void Transfers::Drop() {
  if (single_.Active()) LogLine("upload of " + single_.ServerPath() + " dropped, connection ended");
  single_.Abort();
  if (current_ && !current_->committed && !current_->failed) Discard(*current_, "connection ended");
  current_.reset();
}

int Transfers::Begin(const std::string& serverPath, RootFolder::Upload& upload) {
  // The number is taken before the path check, so a refused path still uses one up. With
  // --fail-upload 2, the second upload begun fails even when the first was refused.
  const uint64_t number = ++context_.begun;
  int status = context_.root.BeginUpload(serverPath, upload);
  if (status == kStatusPathRefused) {
    LogLine("upload to '" + serverPath + "' refused: outside the root or not a file name");
  } else if (status == kStatusOk && context_.failUploads.count(number)) {
    LogLine("upload " + std::to_string(number) + " to '" + serverPath + "' fails as asked");
    status = kStatusIoError;
  }
  return status;
}

int Transfers::Append(RootFolder::Upload& upload, const std::string& serverPath, const std::vector<uint8_t>& data,
                      bool last) {
  // Checked before anything is written. With the default 512 MiB limit and 500 MiB already
  // written, a 20 MiB piece returns kStatusTooLarge and appends nothing.
  if (upload.Written() + data.size() > context_.maxUploadBytes) return kStatusTooLarge;
  int status = upload.Append(data.data(), data.size());
  // Decided on the name the file is stored under, so that no spelling of the path escapes the check.
  if (status == kStatusOk && last && IsOrvPath(upload.Name())) {
    std::string bytes;
    std::string report = "unreadable or too large";
    // If the file is larger than orvfile::kMaxFileBytes or cannot be read back, it is refused and
    // the default report is logged.
    const bool accepted = upload.ReadBack(bytes, orvfile::kMaxFileBytes) &&
                          CheckOrvFile(bytes, context_.description, report);
    LogLine("ORV " + serverPath + (accepted ? " links " : " refused: ") + report);
    if (!accepted) status = kStatusRejected;
  }
  return status;
}

int Transfers::Upload(const UploadRequest& req) {
  int status = kStatusOk;
  // An offset of 0 starts the upload afresh. A later piece must name the same path at exactly the
  // byte count written so far: after 4096 bytes, only offset 4096 is accepted.
  if (req.offset == 0) {
    status = Begin(req.serverPath, single_);
  } else if (!single_.Active() || single_.ServerPath() != req.serverPath || single_.Written() != req.offset) {
    status = kStatusUploadOrder;
  }
  if (status == kStatusOk) status = Append(single_, req.serverPath, req.data, req.final);
  if (status == kStatusOk && req.final) {
    const uint64_t size = single_.Written();
    status = single_.Commit();
    if (status == kStatusOk) LogLine("stored " + req.serverPath + " (" + std::to_string(size) + " bytes)");
  }
  // After any failure the client has to restart from offset 0.
  if (status != kStatusOk) single_.Abort();
  return status;
}

void Transfers::Discard(Transfer& t, const char* why) {
  bool any = false;
  for (auto& f : t.files) {
    any = any || f->upload.Active();
    f->upload.Abort();
  }
  if (any) LogLine("transfer " + std::to_string(t.id) + " discarded: " + why);
}

int Transfers::Piece(const TransferPiece& piece) {
  // A change of transfer id starts a new transfer. A piece carrying the id of a transfer that has
  // failed or committed gets kStatusDiscarded below.
  if (!current_ || current_->id != piece.transfer) {
    // A new transfer: one left unfinished by this client is given up (the client moved on).
    if (current_ && !current_->committed && !current_->failed) Discard(*current_, "a new transfer began");
    current_ = std::make_unique<Transfer>();
    current_->id = piece.transfer;
  }
  Transfer& t = *current_;
  if (t.failed || t.committed) return kStatusDiscarded;
  int status = kStatusOk;
  File* file = nullptr;
  // Offset 0 with a file index equal to the count of files opens the next file: after files 0 and
  // 1, a piece for file 2 at offset 0. The File is added before Begin runs, so a failed Begin is
  // still aborted by Discard.
  if (piece.offset == 0 && piece.file == t.files.size()) {
    // The next file begins; the one before must be complete.
    if (!t.files.empty() && !t.files.back()->complete) {
      status = kStatusUploadOrder;
    } else {
      t.files.push_back(std::make_unique<File>());
      file = t.files.back().get();
      file->serverPath = piece.serverPath;
      status = Begin(piece.serverPath, file->upload);
    }
  } else if (piece.file + 1 == t.files.size() && !t.files.back()->complete &&
             t.files.back()->serverPath == piece.serverPath && t.files.back()->upload.Written() == piece.offset) {
    file = t.files.back().get();
  } else {
    status = kStatusUploadOrder;
  }
  const bool last = (piece.flags & kPieceLast) != 0;
  if (status == kStatusOk) status = Append(file->upload, piece.serverPath, piece.data, last);
  if (status == kStatusOk && last) file->complete = true;
  if (status == kStatusOk && (piece.flags & kPieceCommit)) status = Commit(t);
  // One failed piece fails the whole transfer, and every file begun in it is aborted.
  if (status != kStatusOk) {
    t.failed = true;
    Discard(t, "a piece failed");
  }
  return status;
}

bool Transfers::ClientGone() const {
  // A zero timeout makes this a check that does not block; POLLRDHUP reports that the peer has
  // shut down its side of the connection.
  pollfd p{fd_, POLLRDHUP, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

int Transfers::Commit(Transfer& t) {
  // Checked before any file is stored, so a client that has gone leaves nothing behind.
  if (ClientGone()) {
    LogLine("transfer " + std::to_string(t.id) + " not stored: its client has gone");
    return kStatusIoError;
  }
  for (auto& f : t.files) {
    const uint64_t size = f->upload.Written();
    // Each is stored in order, the link last; a failure takes back those stored before it.
    const int status = f->upload.Commit(true);
    if (status != kStatusOk) {
      // RemoveStored is called on every file of the transfer, not only on those stored before the
      // failure.
      for (auto& g : t.files) g->upload.RemoveStored();
      return status;
    }
    LogLine("stored " + f->serverPath + " (" + std::to_string(size) + " bytes)");
  }
  t.committed = true;
  return kStatusOk;
}

int Transfers::Abort(uint32_t transfer) {
  // An unknown or stale id still answers Ok. Resetting current_ means a later piece with the same
  // id begins a new transfer.
  if (!current_ || current_->id != transfer) return kStatusOk;
  Transfer& t = *current_;
  if (t.committed) {
    for (auto& f : t.files) {
      if (f->upload.RemoveStored()) LogLine("removed " + f->serverPath + ", its transfer taken back");
    }
  } else {
    Discard(t, "taken back");
  }
  current_.reset();
  return kStatusOk;
}

}  // namespace emu

#pragma once
// The uploads of one ComGUI stand-in session: files handed to the server's folder.
//
// One call sends one file or several as one transfer: every piece (kMaxUploadChunk bytes) goes out
// without waiting for the one before, the replies are checked in order, and the server stores the
// files only once the last piece of the last file arrived, in their order. So a call is one round
// trip whatever its size, a failure stores nothing (the server discards the rest of the transfer),
// and the link a caller sends last is never stored without the files before it. Waiting guards
// silence only (Link): a slow link is never a failure while bytes move.
//
// A progress callback, when set, hears of the bytes the server has taken (and is called at least
// every 100 ms while a transfer waits); returning 0 cancels: the pieces on their way are followed by
// a request that takes the transfer back, stored files included, and the call gives kErrCancelled.
//
// A server that does not know the pipelined transfer gets the files one by one, each piece waiting
// for the one before (opcode 6); there the files before a failed one stay stored.

#include <cstdint>
#include <string>
#include <vector>

#include "ComGuiApi.h"
#include "Link.h"

namespace comgui {

class Uploads {
 public:
  explicit Uploads(Link& link) : link_(link) {}

  void SetProgress(ComProgressFn callback, void* userData) {
    progress_ = callback;
    progressData_ = userData;
  }
  // files: (local path, server path) in the order they are to be stored. 0 or the first failure's Code.
  int32_t Send(const std::vector<std::pair<std::string, std::string>>& files, bool pipelining);

 private:
  int32_t SendOneByOne(const std::vector<std::pair<std::string, std::string>>& files, uint64_t total);

  Link& link_;
  ComProgressFn progress_ = nullptr;
  void* progressData_ = nullptr;
  uint32_t nextTransfer_ = 0;
};

}  // namespace comgui

#include "Folders.h"

#include <algorithm>

#include "ComGuiCodes.h"
#include "EmuProtocol.h"
#include "FolderMessages.h"
#include "Flights.h"
#include "Link.h"

namespace comgui {

int32_t FolderStatusToCode(int32_t status) {
  switch (status) {
    case emuproto::kStatusNotFound:
      return kComFolderNotFound;
    case emuproto::kStatusUnknownOpcode:
      return kComFolderNotOffered;
    default:
      return StatusToCode(status);
  }
}

int32_t Folders::List(const std::string& path, const ComFolderEntry*& entries, int32_t& count) {
  entries = nullptr;
  count = 0;
  names_.clear();
  entries_.clear();
  if (!link_.IsOpen()) return kErrNoSession;
  std::vector<emuproto::ListEntry> all;
  uint32_t total = 0;
  // Bounded: every round trip but the last brings at least one entry, and there are at most
  // kMaxListEntries of them.
  for (uint32_t round = 0; round <= emuproto::kMaxListEntries; ++round) {
    std::vector<uint8_t> frame;
    emuproto::EncodeList(link_.NextSeq(), {path, static_cast<uint32_t>(all.size())}, frame);
    int32_t status = kErrProtocol;
    RequestsFlight flight({frame}, [&](size_t, const uint8_t* p, size_t n) -> int {
      emuproto::ListReply rep;
      if (emuproto::DecodeListReply(p, n, rep) != emuproto::kOk) return kErrProtocol;
      status = FolderStatusToCode(rep.status);
      if (status != 0) return 1;
      // A folder that changed between two requests of one listing gives no listing; the caller may ask again.
      if (round > 0 && rep.total != total) return kErrServerIo;
      total = rep.total;
      // A reply that brings nothing while entries remain would never end the listing.
      if (all.size() + rep.entries.size() > total || (rep.entries.empty() && all.size() < total)) return kErrProtocol;
      for (emuproto::ListEntry& e : rep.entries) all.push_back(std::move(e));
      return 1;
    });
    const int run = link_.Run(flight);
    if (run != 0) return run;
    if (status != 0) return status;
    if (all.size() >= total) break;
  }
  if (all.size() != total) return kErrProtocol;
  names_.reserve(all.size());
  entries_.reserve(all.size());
  for (emuproto::ListEntry& e : all) {
    names_.push_back(std::move(e.name));
    entries_.push_back(ComFolderEntry{nullptr, e.kind, e.size, e.modified});
  }
  for (size_t i = 0; i < entries_.size(); ++i) entries_[i].name = names_[i].c_str();
  entries = entries_.data();
  count = static_cast<int32_t>(entries_.size());
  return 0;
}

int32_t Folders::Read(const std::vector<std::string>& paths, const ComFileData*& files) {
  files = nullptr;
  bytes_.assign(paths.size(), std::string());
  files_.assign(paths.size(), ComFileData{kErrProtocol, 0, nullptr});
  if (!link_.IsOpen()) return kErrNoSession;
  std::vector<size_t> wanted(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) wanted[i] = i;
  // Files per request: as many as a request takes at first; then as many as the sizes read so far
  // say fit one reply, so that the files a reply's total left out come in the next round trip.
  size_t perRequest = emuproto::kMaxReadPaths;
  uint64_t readBytes = 0;
  uint64_t readFiles = 0;
  // Bounded: each round settles at least the first file of every request.
  while (!wanted.empty()) {
    if (readFiles > 0) {
      const uint64_t average = readBytes / readFiles + 1;
      perRequest = static_cast<size_t>(std::max<uint64_t>(
          1, std::min<uint64_t>(emuproto::kMaxReadPaths, emuproto::kMaxReadTotalBytes / average)));
    }
    std::vector<std::vector<uint8_t>> frames;
    std::vector<std::vector<size_t>> asked;
    for (size_t start = 0; start < wanted.size(); start += perRequest) {
      emuproto::ReadFilesRequest req;
      asked.emplace_back();
      for (size_t k = start; k < wanted.size() && k < start + perRequest; ++k) {
        req.paths.push_back(paths[wanted[k]]);
        asked.back().push_back(wanted[k]);
      }
      frames.emplace_back();
      emuproto::EncodeReadFiles(link_.NextSeq(), req, frames.back());
    }
    std::vector<size_t> again;
    int32_t refused = 0;
    RequestsFlight flight(std::move(frames), [&](size_t index, const uint8_t* p, size_t n) -> int {
      emuproto::ReadFilesReply rep;
      if (index >= asked.size() || emuproto::DecodeReadFilesReply(p, n, rep) != emuproto::kOk) return kErrProtocol;
      if (rep.status != emuproto::kStatusOk) {
        if (refused == 0) refused = FolderStatusToCode(rep.status);
        return 1;
      }
      const std::vector<size_t>& mine = asked[index];
      if (rep.files.size() != mine.size()) return kErrProtocol;
      // The first file of a request always fits its reply; one left out would make no progress.
      if (rep.files[0].status == emuproto::kStatusOverTotal) return kErrProtocol;
      for (size_t k = 0; k < mine.size(); ++k) {
        emuproto::ReadFile& f = rep.files[k];
        if (f.status == emuproto::kStatusOverTotal) {
          again.push_back(mine[k]);
          continue;
        }
        files_[mine[k]].result = FolderStatusToCode(f.status);
        if (f.status == emuproto::kStatusOk) {
          readBytes += f.bytes.size();
          ++readFiles;
        }
        bytes_[mine[k]] = std::move(f.bytes);
      }
      return 1;
    });
    const int run = link_.Run(flight);
    if (run != 0) return run;
    if (refused != 0) return refused;
    wanted = std::move(again);
  }
  for (size_t i = 0; i < files_.size(); ++i) {
    files_[i].size = bytes_[i].size();
    files_[i].bytes = reinterpret_cast<const unsigned char*>(bytes_[i].data());
  }
  files = files_.data();
  return 0;
}

int32_t Folders::Remove(const std::string& path) {
  if (!link_.IsOpen()) return kErrNoSession;
  std::vector<uint8_t> frame;
  emuproto::EncodeRemove(link_.NextSeq(), {path}, frame);
  int32_t result = kErrProtocol;
  RequestsFlight flight({frame}, [&](size_t, const uint8_t* p, size_t n) -> int {
    emuproto::StatusReply rep;
    if (emuproto::DecodeStatusReply(p, n, rep) != emuproto::kOk) return kErrProtocol;
    result = FolderStatusToCode(rep.status);
    return 1;
  });
  const int run = link_.Run(flight);
  return run != 0 ? run : result;
}

}  // namespace comgui

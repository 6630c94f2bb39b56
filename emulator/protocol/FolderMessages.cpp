/*
 * Encodes and decodes the folder messages: the list, read-files and remove requests, and the list
 * and read-files replies. Each is written through a wire::Frame and Writer and read back with a
 * Reader. Decoders chain field reads with &&, so reading stops at the first failure, and each
 * decoder returns Reader::Finish, which turns that state into the Result. Reply decoders clear
 * their outputs first and read past the status only when it is kStatusOk.
 */
#include "FolderMessages.h"

#include "WireCodec.h"

namespace emuproto {

using wire::Frame;
using wire::Reader;
using wire::Writer;

namespace {

// A name is one component: at most 255 bytes (NAME_MAX), no '/', no NUL.
constexpr uint32_t kMaxNameBytes = 255;
// Header, status, total and count; each entry adds its name and 21 bytes.
constexpr size_t kListFixedBytes = 12;
// An entry is its name's length prefix, a kind byte, its size and its modified time, 21 bytes in
// all, so an entry whose name has 10 bytes takes 31 bytes of payload.
constexpr size_t kEntryFixedBytes = 4 + 1 + 8 + 8;

// Each listed name must be one nonempty path component other than "." or "..", and DecodeListReply
// refuses a reply holding any other.
bool ValidName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

void EncodeList(uint32_t seq, const ListRequest& r, std::vector<uint8_t>& out) {
  Frame f(out, kOpList, seq);
  Writer w = f.w();
  w.Str(r.path);
  w.U32(r.first);
}

void EncodeReadFiles(uint32_t seq, const ReadFilesRequest& r, std::vector<uint8_t>& out) {
  Frame f(out, kOpReadFiles, seq);
  Writer w = f.w();
  w.U32(static_cast<uint32_t>(r.paths.size()));
  for (const std::string& p : r.paths) w.Str(p);
}

void EncodeRemove(uint32_t seq, const RemoveRequest& r, std::vector<uint8_t>& out) {
  Frame f(out, kOpRemove, seq);
  Writer w = f.w();
  w.Str(r.path);
}

Result DecodeList(const uint8_t* p, size_t n, ListRequest& r) {
  Reader rd(p, n);
  rd.Str(r.path, kMaxKeyBytes) && rd.U32(r.first);
  return rd.Finish();
}

Result DecodeReadFiles(const uint8_t* p, size_t n, ReadFilesRequest& r) {
  Reader rd(p, n);
  r.paths.clear();
  uint32_t count = 0;
  if (rd.U32(count)) {
    // A count of zero is also reported as kTooLarge, and the cap keeps the resize below to at most
    // 256 strings before any path is read.
    if (count == 0 || count > kMaxReadPaths) {
      rd.Fail(kTooLarge);
    } else {
      r.paths.resize(count);
      for (uint32_t i = 0; i < count && rd.Str(r.paths[i], kMaxKeyBytes); ++i) {
      }
    }
  }
  return rd.Finish();
}

Result DecodeRemove(const uint8_t* p, size_t n, RemoveRequest& r) {
  Reader rd(p, n);
  rd.Str(r.path, kMaxKeyBytes);
  return rd.Finish();
}

void EncodeListReply(uint32_t seq, const ListReply& r, size_t& written, std::vector<uint8_t>& out) {
  written = 0;
  Frame f(out, static_cast<uint8_t>(kOpList | kReplyBit), seq);
  Writer w = f.w();
  w.I32(r.status);
  // An error reply ends right after its status, and written stays 0, which the reply decoder
  // accepts.
  if (r.status != kStatusOk) return;
  w.U32(r.total);
  // The count starts at the 12 bytes of status, total and count, and entries are taken in order
  // while the payload stays within kMaxPayload: names of 100 bytes cost 121 each, so 8665 fit (12
  // + 8665 × 121 = 1048477).
  size_t bytes = kListFixedBytes;
  size_t n = 0;
  while (n < r.entries.size() && bytes + kEntryFixedBytes + r.entries[n].name.size() <= kMaxPayload) {
    bytes += kEntryFixedBytes + r.entries[n].name.size();
    ++n;
  }
  w.U32(static_cast<uint32_t>(n));
  for (size_t i = 0; i < n; ++i) {
    const ListEntry& e = r.entries[i];
    w.Str(e.name);
    w.U8(e.kind);
    w.U64(e.size);
    w.U64(static_cast<uint64_t>(e.modified));
  }
  // written tells the caller how many leading entries of r.entries this frame carries, and the
  // rest are left out.
  written = n;
}

void EncodeReadFilesReply(uint32_t seq, const ReadFilesReply& r, std::vector<uint8_t>& out) {
  Frame f(out, static_cast<uint8_t>(kOpReadFiles | kReplyBit), seq);
  Writer w = f.w();
  w.I32(r.status);
  if (r.status != kStatusOk) return;
  w.U32(static_cast<uint32_t>(r.files.size()));
  for (const ReadFile& file : r.files) {
    w.I32(file.status);
    // A failed file carries only its status, and no size is checked here because the reply decoder
    // caps each file and their sum.
    if (file.status == kStatusOk) w.Str(file.bytes);
  }
}

Result DecodeListReply(const uint8_t* p, size_t n, ListReply& r) {
  Reader rd(p, n);
  r.entries.clear();
  r.total = 0;
  uint32_t count = 0;
  // The decoder also refuses a total above kMaxListEntries or a count above the total. For
  // example, with 220 bytes left at most 10 entries can be claimed.
  if (wire::ReadStatus(rd, r.status) && r.status == kStatusOk && rd.U32(r.total) && rd.U32(count)) {
    // Each entry takes at least 22 bytes, so a count the payload cannot hold is refused unread.
    if (r.total > kMaxListEntries || count > r.total || count > rd.Left() / (kEntryFixedBytes + 1)) {
      rd.Fail(kMalformed);
    } else {
      r.entries.resize(count);
      for (uint32_t i = 0; i < count; ++i) {
        ListEntry& e = r.entries[i];
        uint64_t modified = 0;
        // A short read stops the loop with the failure already held by the reader, and the entries
        // not reached keep their defaults.
        if (!rd.Str(e.name, kMaxNameBytes) || !rd.U8(e.kind) || !rd.U64(e.size) || !rd.U64(modified)) break;
        e.modified = static_cast<int64_t>(modified);
        if (!ValidName(e.name) || e.kind > kEntryFolder) {
          rd.Fail(kMalformed);
          break;
        }
      }
    }
  }
  return rd.Finish();
}

Result DecodeReadFilesReply(const uint8_t* p, size_t n, ReadFilesReply& r) {
  Reader rd(p, n);
  r.files.clear();
  uint32_t count = 0;
  if (wire::ReadStatus(rd, r.status) && r.status == kStatusOk && rd.U32(count)) {
    // Each file needs at least its 4-byte status, so a count that the bytes left cannot hold is
    // refused before the resize.
    if (count == 0 || count > kMaxReadPaths || count > rd.Left() / 4) {
      rd.Fail(kMalformed);
    } else {
      r.files.resize(count);
      uint64_t total = 0;
      for (uint32_t i = 0; i < count; ++i) {
        ReadFile& file = r.files[i];
        if (!rd.I32(file.status)) break;
        if (file.status == kStatusOk) {
          if (!rd.Str(file.bytes, kMaxReadFileBytes)) break;
          total += file.bytes.size();
          // Sizes add up across files: two files of 500 KiB give 1000 KiB, which is over the 960
          // KiB total, and the reply fails with kTooLarge.
          if (total > kMaxReadTotalBytes) {
            rd.Fail(kTooLarge);
            break;
          }
        }
      }
    }
  }
  return rd.Finish();
}

}  // namespace emuproto

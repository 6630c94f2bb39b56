#pragma once
// Messages for a server's own folder: listing a folder (opcode 12), reading files (13) and removing
// a file (14). Paths are server paths as uploads take them (EmuProtocol.h); decoders never throw.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "EmuProtocol.h"

namespace emuproto {

constexpr uint32_t kMaxListEntries = 65536;          // entries a folder may hold to be listed
constexpr uint32_t kMaxReadPaths = 256;              // paths in one read request
constexpr uint32_t kMaxReadFileBytes = 960 * 1024;   // one file; a larger one is refused (status 6)
constexpr uint32_t kMaxReadTotalBytes = 960 * 1024;  // all files of one reply; those past it get status 12

enum EntryKind : uint8_t { kEntryOther = 0, kEntryFile = 1, kEntryFolder = 2 };

struct ListRequest {
  std::string path;
  uint32_t first = 0;  // index of the first entry wanted, in name order
};

struct ListEntry {
  std::string name;
  uint8_t kind = kEntryOther;
  uint64_t size = 0;
  int64_t modified = 0;  // seconds since 1970
};

struct ListReply {
  int32_t status = 0;
  uint32_t total = 0;  // entries of the folder; those from `first` on come as many as fit one frame
  std::vector<ListEntry> entries;
};

struct ReadFilesRequest {
  std::vector<std::string> paths;
};

struct ReadFile {
  int32_t status = 0;  // EmuStatus of this file
  std::string bytes;
};

struct ReadFilesReply {
  int32_t status = 0;
  std::vector<ReadFile> files;  // one per path asked, in order
};

struct RemoveRequest {
  std::string path;
};

void EncodeList(uint32_t seq, const ListRequest& r, std::vector<uint8_t>& out);
void EncodeReadFiles(uint32_t seq, const ReadFilesRequest& r, std::vector<uint8_t>& out);
void EncodeRemove(uint32_t seq, const RemoveRequest& r, std::vector<uint8_t>& out);
Result DecodeList(const uint8_t* p, size_t n, ListRequest& r);
Result DecodeReadFiles(const uint8_t* p, size_t n, ReadFilesRequest& r);
Result DecodeRemove(const uint8_t* p, size_t n, RemoveRequest& r);

// Reply frames. A list reply writes the entries from r.entries that fit one frame and sets
// `written` to their number.
void EncodeListReply(uint32_t seq, const ListReply& r, size_t& written, std::vector<uint8_t>& out);
void EncodeReadFilesReply(uint32_t seq, const ReadFilesReply& r, std::vector<uint8_t>& out);
Result DecodeListReply(const uint8_t* p, size_t n, ListReply& r);
Result DecodeReadFilesReply(const uint8_t* p, size_t n, ReadFilesReply& r);

}  // namespace emuproto

#pragma once
// The server's own folder for one ComGUI stand-in session: listing a folder, reading files, removing
// a file. A listing takes one round trip per frame of entries; a read sends all its requests
// (kMaxReadPaths paths each) in one flight and asks again, in the next, only for the files a reply
// left out because its total was reached, so each round trip brings at least one file per request.
// What the calls hand out belongs to this object until its next call.

#include <cstdint>
#include <string>
#include <vector>

#include "ComGuiApi.h"

namespace comgui {

class Link;

class Folders {
 public:
  explicit Folders(Link& link) : link_(link) {}
  int32_t List(const std::string& path, const ComFolderEntry*& entries, int32_t& count);
  int32_t Read(const std::vector<std::string>& paths, const ComFileData*& files);
  int32_t Remove(const std::string& path);

 private:
  Link& link_;
  std::vector<std::string> names_;
  std::vector<ComFolderEntry> entries_;
  std::vector<std::string> bytes_;
  std::vector<ComFileData> files_;
};

// The result of a folder request's status.
int32_t FolderStatusToCode(int32_t status);

}  // namespace comgui

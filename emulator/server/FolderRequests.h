#pragma once
// Requests on the server's own folder after login: list a folder, read files, remove a file. Every
// path is confined as uploads are (RootFolder); a removal further to the .orv and .icc files below
// the paper-profile folder, and reads to the size bounds of FolderMessages.h.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace emu {

class RootFolder;

// Answers one request of opcode 12, 13 or 14 into out. paperProfiles: the paper-profile folder's
// server path (empty: no removal is allowed).
void AnswerFolderRequest(const RootFolder& root, const std::string& paperProfiles, uint8_t opcode, uint32_t seq,
                         const uint8_t* p, size_t n, std::vector<uint8_t>& out);

bool IsFolderOpcode(uint8_t opcode);

}  // namespace emu

#pragma once
// What the server does with an uploaded ORV file before it keeps it: the file must be whole and
// link a printer the server has.

#include <string>

namespace emu {

class Description;

// True when a path names an ORV file (".orv", any case).
bool IsOrvPath(const std::string& serverPath);

// True when the file is accepted; `report` says which printing condition it links, or why it was
// refused.
bool CheckOrvFile(const std::string& bytes, const Description& description, std::string& report);

}  // namespace emu

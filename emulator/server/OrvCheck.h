#pragma once
// What the server does with an uploaded ORV file before it keeps it: the file must be whole and
// link a printer the server has.

#include <string>

namespace emu {

class Description;

// True when a file name (the last component of a path, as stored) ends in ".orv", any case. Given a
// whole path it would be fooled by "x.orv/" or "x.orv/.", which store a file named "x.orv".
bool IsOrvPath(const std::string& name);

// True when the file is accepted, as the program's profile-link library reads it (beside the
// emulator, or in the installed program folder; without it every ORV file is refused); `report` says which printing condition it links, or why it was
// refused.
bool CheckOrvFile(const std::string& bytes, const Description& description, std::string& report);

}  // namespace emu

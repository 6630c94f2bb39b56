// Server descriptions: any bytes load or are refused with a code, and reads of a loaded one hold.

#include <cstdint>
#include <string>

#include "Description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  emu::Description d;
  std::string error;
  if (d.LoadText(std::string(reinterpret_cast<const char*>(data), size), error) != emu::kDescriptionOk) return 0;
  d.ResolveRootPaths("/srv/emulator");
  for (int32_t type = 0; type < 8; ++type) {
    for (int32_t id : d.ObjectIds(type)) {
      emuproto::Value v;
      for (int32_t vt : {0, 2, 3, 4, 6}) {
        d.Read(type, id, "A", vt, -1, v);
        d.Read(type, id, "A/B", vt, 0, v);
        d.Read(type, id, "Output/Prn/Info/Ink/Name", vt, 1, v);
      }
    }
  }
  return 0;
}

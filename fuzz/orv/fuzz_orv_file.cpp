// The emulator's check of uploaded ORV files: any bytes decode to a result code, and whatever
// decodes encodes back to a file that decodes to the same fields.
#include "OrvFile.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvfile::Contents contents;
  const int result = orvfile::Decode(reinterpret_cast<const char*>(data), size, contents);
  if (result != orvfile::kOk) return 0;
  const std::string again = orvfile::Encode(contents);
  orvfile::Contents second;
  if (orvfile::Decode(again.data(), again.size(), second) != orvfile::kOk) std::abort();
  if (orvfile::Encode(second) != again) std::abort();
  return 0;
}

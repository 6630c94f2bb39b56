#pragma once
// The parameter block the program hands to the profile-link library's set-parameters entry: one
// printing condition and the fixed settings of an RGB paper profile. Fields keep their order and
// fixed values; offsets and sizes are this build's, since texts and lists are the C++ runtime's own
// objects. `size` holds sizeof the record, and the library refuses any other size. Each list holds
// exactly one element. Texts are narrow, in the process locale's encoding.

#include <cstdint>
#include <string>
#include <vector>

struct OrvParameterBlock {
  uint32_t size = sizeof(OrvParameterBlock);
  std::vector<int32_t> printerIds;
  std::vector<std::string> printerNames;
  std::vector<int32_t> manufacturerIds;
  std::vector<std::string> manufacturerNames;
  std::string iccFileName;
  int32_t resolutionX = 0;
  int32_t resolutionY = 0;
  int32_t fixed104 = 100;
  int32_t zero108 = 0;
  double fixed112 = 1.0;
  int32_t fixed120[3] = {10000, 10000, 10000};
  int32_t zero132[3] = {0, 0, 0};
  int32_t fixed144 = 300;
  std::string halftoneName = "Printer Halftone";
  int32_t fixed176 = 7;
  int32_t halftoneVersion = 0;
  std::string empty184;
  int32_t inkValue = 0;
  std::string inkName;
  double fixed248 = 1.0;
  int32_t mediaTypeId = 0;
  std::string mediaTypeName;
  std::string mediaName;
  int32_t zero316 = 0;
  std::string empty320;
  int32_t linearisationMode = 37;
  std::string colourSpaceName = "RGB";
  int32_t printDirection = 0;
  int32_t printModeValue = 0;
  std::string printModeName;
  int32_t zero416 = 0;
  std::string copyright;
  std::string programName;
  std::string usageNote = "Use with VQ or Harbour";
  int32_t minusOne504 = -1;
  std::string empty508;
  int32_t minusOne536 = -1;
  int32_t zero540 = 0;
  uint8_t zero544[32] = {};
  std::string empty576;
  int32_t fixed604[16] = {10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000,
                          10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000};
  std::string uniqueId;
  std::string donorId;
  uint8_t zero724[32] = {};
  std::string empty756;
  uint8_t zero784[1024] = {};
  uint16_t fixed1808[14] = {32768, 32768, 32768, 32768, 32768, 32768, 32768,
                            32768, 32768, 32768, 32768, 32768, 32768, 32768};
  uint8_t zero1840[2788] = {};
};

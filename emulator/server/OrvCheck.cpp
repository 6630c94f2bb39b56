#include "OrvCheck.h"

#include "Description.h"
#include "OrvFile.h"

#include <algorithm>
#include <cctype>

namespace emu {
namespace {

constexpr int32_t kCapabilityObject = 5;

}  // namespace

bool IsOrvPath(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == ".orv";
}

bool CheckOrvFile(const std::string& bytes, const Description& description, std::string& report) {
  orvfile::Contents c;
  const int result = orvfile::Decode(bytes.data(), bytes.size(), c);
  if (result != orvfile::kOk) {
    report = orvfile::ResultText(result);
    return false;
  }
  const OrvParameterBlock& b = c.block;
  const std::vector<int32_t> printers = description.ObjectIds(kCapabilityObject);
  if (std::find(printers.begin(), printers.end(), c.printerId) == printers.end() ||
      b.printerIds.front() != c.printerId) {
    report = "links printer " + std::to_string(c.printerId) + ", which this server does not have";
    return false;
  }
  report = "printer " + std::to_string(c.printerId) + " '" + b.printerNames.front() + "', ink " +
           std::to_string(b.inkValue) + " '" + b.inkName + "', media type " +
           std::to_string(b.mediaTypeId) + " '" + b.mediaTypeName + "', medium '" +
           b.mediaName + "', " + std::to_string(b.resolutionX) + "x" +
           std::to_string(b.resolutionY) + " dpi, print mode " + std::to_string(b.printModeValue) + " '" +
           b.printModeName + "', direction " + std::to_string(b.printDirection) +
           ", profile '" + b.iccFileName + "'";
  return true;
}

}  // namespace emu

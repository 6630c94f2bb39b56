#include "OrvCheck.h"

#include "Description.h"
#include "OrvFile.h"

#include <algorithm>
#include <cctype>

namespace emu {
namespace {

constexpr int32_t kCapabilityObject = 5;

// Texts from an upload go into one log line: control bytes are shown, never written.
std::string Printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      static const char hex[] = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

bool IsOrvPath(const std::string& serverPath) {
  if (serverPath.size() < 4) return false;
  std::string tail = serverPath.substr(serverPath.size() - 4);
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
  report = "printer " + std::to_string(c.printerId) + " '" + Printable(b.printerNames.front()) + "', ink " +
           std::to_string(b.inkValue) + " '" + Printable(b.inkName) + "', media type " +
           std::to_string(b.mediaTypeId) + " '" + Printable(b.mediaTypeName) + "', medium '" +
           Printable(b.mediaName) + "', " + std::to_string(b.resolutionX) + "x" +
           std::to_string(b.resolutionY) + " dpi, print mode " + std::to_string(b.printModeValue) + " '" +
           Printable(b.printModeName) + "', direction " + std::to_string(b.printDirection) +
           ", profile '" + Printable(b.iccFileName) + "'";
  return true;
}

}  // namespace emu

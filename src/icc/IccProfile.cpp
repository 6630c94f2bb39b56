/*
 * Reads the fixed 136-byte header at the start of an ICC profile, decodes its big-endian fields
 * into host order, and turns wide paths into narrow bytes for opening. ReadIccHeader checks the
 * path, reads the bytes and passes them to DecodeIccHeader. GetIccInfo wraps that and copies out
 * only the colour space and profile class. Each result code is passed upward unchanged.
 */
#include "IccProfile.h"

#include <wx/string.h>
#include <wx/strconv.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Big-endian: the bytes 52 47 42 20 give 0x52474220, the value of kIccColorSpaceRgb.
uint32_t Be32(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint16_t Be16(const unsigned char* p) { return uint16_t((p[0] << 8) | p[1]); }

}  // namespace

int DecodeIccHeader(const unsigned char* data, std::size_t size, IccHeader& header) {
  if (data == nullptr || size < kIccHeaderBytes) return kIccTooShort;
  header.size = Be32(data + 0);
  header.preferredCmm = Be32(data + 4);
  header.version = Be32(data + 8);
  header.deviceClass = Be32(data + 12);
  header.colorSpace = Be32(data + 16);
  header.connectionSpace = Be32(data + 20);
  // Six 16-bit fields fill offsets 24 to 35, just before the signature at 36.
  for (int i = 0; i < 6; ++i) header.date[i] = Be16(data + 24 + 2 * i);
  header.signature = Be32(data + 36);
  header.platform = Be32(data + 40);
  header.flags = Be32(data + 44);
  header.manufacturer = Be32(data + 48);
  header.model = Be32(data + 52);
  header.attributes[0] = Be32(data + 56);
  header.attributes[1] = Be32(data + 60);
  header.renderingIntent = Be32(data + 64);
  // The cast keeps the sign of each s15Fixed16 value.
  for (int i = 0; i < 3; ++i) header.illuminant[i] = int32_t(Be32(data + 68 + 4 * i));
  header.creator = Be32(data + 80);
  std::memcpy(header.reserved, data + 84, sizeof header.reserved);
  header.tagCount = Be32(data + 128);
  header.firstTagSignature = Be32(data + 132);
  // The record is filled even when the signature is wrong, so a caller can still inspect it.
  return header.signature == kIccSignatureAcsp ? kIccOk : kIccNoSignature;
}

int ReadIccHeader(const char* path, IccHeader* header) {
  if (path == nullptr || header == nullptr) return kIccNoArgument;
  std::error_code error;
  // This error_code overload reports a failure as false instead of throwing.
  if (!std::filesystem::is_regular_file(std::filesystem::path(path), error)) return kIccCannotOpen;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return kIccCannotOpen;
  unsigned char bytes[kIccHeaderBytes];
  std::size_t got = std::fread(bytes, 1, sizeof bytes, file);
  std::fclose(file);
  // A short file is reported here and is never decoded.
  if (got < sizeof bytes) return kIccTooShort;
  return DecodeIccHeader(bytes, got, *header);
}

int GetIccInfo(const char* path, uint32_t& colorSpace, uint32_t& deviceClass) {
  IccHeader header;
  int result = ReadIccHeader(path, &header);
  // On failure the out values keep whatever the caller put in them.
  if (result != kIccOk) return result;
  colorSpace = header.colorSpace;
  deviceClass = header.deviceClass;
  return kIccOk;
}

std::string ToNarrowPath(const wxString& path) {
  // A failed conversion gives null or empty data, so the next encoding is tried.
  const wxMBConv* const tries[] = {&wxConvLocal, &wxConvISO8859_1};
  for (const wxMBConv* conv : tries) {
    wxCharBuffer bytes = path.mb_str(*conv);
    if (bytes.data() != nullptr && bytes.length() > 0) return std::string(bytes.data(), bytes.length());
  }
  // In this last step an empty result is returned as an empty string.
  wxCharBuffer bytes = path.mb_str(wxConvUTF8);
  if (bytes.data() == nullptr) return std::string();
  return std::string(bytes.data(), bytes.length());
}

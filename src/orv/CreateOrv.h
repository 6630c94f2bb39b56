#pragma once
// One creation of an ORV file: the printing condition as the connector hands it over, the
// parameter block built from it, and the library's call sequence.

#include <wx/string.h>

#include <cstdint>
#include <string>

struct OrvParameterBlock;

// Results of CreateORV beside the library's own codes.
enum OrvResult : int {
  kOrvLoadFailed = -30,       // the library did not load
  kOrvNoEntry = -31,          // the library has no GetORVInterface
  kOrvTableIncomplete = -32,  // no table, or one of the five entries is null
  kOrvNoContext = -33,        // open succeeded but handed back no context or no handle
  kOrvOpenFailed = -35,       // entry 0 returned nonzero
};

// The printing condition, in the order the library's caller fills it.
struct OrvRequest {
  int32_t printerId = 0;
  wxString printerName;
  int32_t manufacturerId = 0;
  wxString manufacturerName;
  wxString iccFileName;
  int32_t mediaTypeId = 0;
  wxString mediaTypeName;
  wxString mediaName;
  int32_t resolutionX = 0;
  int32_t resolutionY = 0;
  int32_t inkValue = 0;
  wxString inkName;
  int32_t printModeValue = 0;
  wxString printModeName;
  int32_t printDirectionValue = 0;
  int32_t halftoneVersion = 0;
  wxString donorId;
  wxString uniqueId;
};

// The block for a request: each list with its one element, every text in the locale's narrow
// encoding but the media name, which is narrowed like a path.
OrvParameterBlock BuildParameterBlock(const OrvRequest& request);

// Loads the library at libraryPath, has it write the file at destination (UTF-8), and unloads it on
// every path. 0, one of OrvResult, or the library's own result. `error` receives the loader's
// reason when loading fails.
int CreateORV(const std::string& libraryPath, const std::string& destination, OrvRequest request,
              std::string* error = nullptr);

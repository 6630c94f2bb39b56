/*
 * Turns one OrvRequest into a parameter block and drives the library through one creation: load,
 * open, fill two context fields, query info, hand over the parameters, write, then close. The
 * OrvLibrary lives only for the call, so its destructor unloads the library on every return,
 * including the early failure returns.
 */
#include "CreateOrv.h"

#include "IccProfile.h"
#include "OrvInterface.h"
#include "OrvLibrary.h"
#include "OrvParameterBlock.h"

#include <wx/strconv.h>

namespace {

// Converts with wxConvLibc, the C library's locale encoding; a text that does not convert gives
// null data and so an empty string rather than a partial one.
std::string Narrow(const wxString& text) {
  const wxCharBuffer bytes = text.mb_str(wxConvLibc);
  return bytes.data() ? std::string(bytes.data(), bytes.length()) : std::string();
}

}  // namespace

OrvParameterBlock BuildParameterBlock(const OrvRequest& r) {
  OrvParameterBlock b;
  b.printerIds.assign(1, r.printerId);
  b.printerNames.assign(1, Narrow(r.printerName));
  b.manufacturerIds.assign(1, r.manufacturerId);
  b.manufacturerNames.assign(1, Narrow(r.manufacturerName));
  b.iccFileName = Narrow(r.iccFileName);
  b.resolutionX = r.resolutionX;
  b.resolutionY = r.resolutionY;
  b.halftoneVersion = r.halftoneVersion;
  b.inkValue = r.inkValue;
  b.inkName = Narrow(r.inkName);
  b.mediaTypeId = r.mediaTypeId;
  b.mediaTypeName = Narrow(r.mediaTypeName);
  b.mediaName = ToNarrowPath(r.mediaName);
  b.printDirection = r.printDirectionValue;
  b.printModeValue = r.printModeValue;
  b.printModeName = Narrow(r.printModeName);
  b.copyright = "Copyright (c) Trellis developers. All rights reserved.";
  b.programName = "Trellis";
  b.uniqueId = Narrow(r.uniqueId);
  b.donorId = Narrow(r.donorId);
  return b;
}

int CreateORV(const std::string& libraryPath, const std::string& destination, OrvRequest request,
              std::string* error) {
  OrvLibrary library;
  const OrvLibrary::Status status = library.Load(libraryPath);
  // The error is copied whatever the status, so on a clean load the caller's string is emptied.
  if (error) *error = library.GetError();
  switch (status) {
    case OrvLibrary::NotLoaded: return kOrvLoadFailed;
    case OrvLibrary::EntryMissing: return kOrvNoEntry;
    case OrvLibrary::TableIncomplete: return kOrvTableIncomplete;
    case OrvLibrary::Loaded: break;
  }
  const OrvInterface& orv = *library.GetInterface();

  OrvContext* context = nullptr;
  void* handle = nullptr;
  // A nonzero open returns at once without calling close, since there is no creation to end.
  if (orv.open(destination.c_str(), kOrvOpenMode, &context, &handle) != 0) return kOrvOpenFailed;
  if (!context || !handle) {
    // The handle, if any, is the library's to free.
    if (handle) orv.close(handle);
    return kOrvNoContext;
  }
  context->recordKind = kOrvRecordKind;
  context->printerId = request.printerId;

  // The buffer is zero-filled and the info result is not read back.
  char info[kOrvInfoBufferBytes] = {};
  orv.info(kOrvInfoKind, info, handle);

  const OrvParameterBlock block = BuildParameterBlock(request);
  orv.setParameters(&block, handle);
  // Close runs even when write fails, and write's code wins: write -5 and close 0 give -5; write 0
  // and close -2 give -2.
  const int first = orv.write(handle);
  const int second = orv.close(handle);
  return first != 0 ? first : second;
}

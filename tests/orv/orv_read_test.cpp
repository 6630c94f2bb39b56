// Reading a link back through the library's own entry: what a creation wrote comes back field for
// field, every damaged or foreign file gives its own code, and a library without the entry still
// creates links while the wrapper says the reader is missing.

#include "CreateOrv.h"
#include "OrvFile.h"
#include "OrvInterface.h"
#include "OrvLibrary.h"
#include "OrvParameterBlock.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using trellis::test::ReadFile;
using trellis::test::TempFolder;

const std::string kLibrary = std::string(TRELLIS_BIN_DIR) + "/ORV.dll";

// The print direction is -1 here, so a negative value must survive the write and the read. Donor
// and unique ids are left unset.
OrvRequest Request() {
  OrvRequest r;
  r.printerId = 121;
  r.printerName = wxS("Jet Two");
  r.manufacturerId = 7;
  r.manufacturerName = wxS("Harbour Imaging");
  r.iccFileName = wxS("J2_720x720_Satin_051217_143005.icc");
  r.mediaTypeId = 12;
  r.mediaTypeName = wxS("Satin");
  r.mediaName = wxS("Satin 100%");
  r.resolutionX = 720;
  r.resolutionY = 720;
  r.inkValue = 2;
  r.inkName = wxS("CMYK");
  r.printModeValue = 4;
  r.printModeName = wxS("Quality");
  r.printDirectionValue = -1;
  r.halftoneVersion = 5;
  return r;
}

TEST(OrvRead, WhatACreationWroteReadsBackThroughTheLibrary) {
  TempFolder temp("orvread");
  const std::string path = temp.File("link.orv");
  // The file is created through CreateORV first, which loads and unloads the library on its own
  // before this test loads it again.
  ASSERT_EQ(CreateORV(kLibrary, path, Request()), 0);
  OrvLibrary library;
  ASSERT_EQ(library.Load(kLibrary), OrvLibrary::Loaded) << library.GetError();
  // Loading can succeed without the reader entry, so its presence is checked separately.
  ASSERT_TRUE(library.HasReader()) << library.GetReaderError();
  OrvParameterBlock block;
  int32_t printerId = 0;
  // ReadFile takes the file's bytes, not its path, and fills both the block and the printer id.
  ASSERT_EQ(library.ReadFile(ReadFile(path), block, printerId), 0);
  EXPECT_EQ(printerId, 121);
  const OrvParameterBlock expected = BuildParameterBlock(Request());
  EXPECT_EQ(block.printerIds, expected.printerIds);
  EXPECT_EQ(block.printerNames, expected.printerNames);
  EXPECT_EQ(block.mediaName, expected.mediaName);
  EXPECT_EQ(block.mediaTypeName, expected.mediaTypeName);
  EXPECT_EQ(block.iccFileName, expected.iccFileName);
  EXPECT_EQ(block.printDirection, -1);
  EXPECT_EQ(block.printModeValue, 4);
  EXPECT_EQ(block.inkValue, 2);
}

TEST(OrvRead, DamagedAndForeignFilesGiveTheirCodes) {
  TempFolder temp("orvread");
  ASSERT_EQ(CreateORV(kLibrary, temp.File("link.orv"), Request()), 0);
  const std::string good = ReadFile(temp.File("link.orv"));
  std::string flipped = good;
  // This flips the same bit at offset 40 that the format test uses, so both tests check detection
  // of one bit.
  flipped[40] ^= 0x20;
  std::string later = good;
  // The first 13 bytes are exactly "TRELLIS-ORV 1", so only the version digit changes.
  later.replace(0, 13, "TRELLIS-ORV 9");
  struct Case {
    const char* name;
    std::string bytes;
    int result;
  } cases[] = {
      {"whole", good, 0},
      {"empty", "", kOrvReadNotOrv},
      {"an ICC profile", std::string(128, '\0') + "acsp", kOrvReadNotOrv},
      {"cut short", good.substr(0, good.size() / 2), kOrvReadTruncated},
      {"one bit changed", flipped, kOrvReadDamaged},
      {"later version", later, kOrvReadBadVersion},
      {"too large", good + std::string(orvfile::kMaxFileBytes, 'x'), kOrvReadTooLarge},
  };
  OrvLibrary library;
  ASSERT_EQ(library.Load(kLibrary), OrvLibrary::Loaded);
  for (const auto& c : cases) {
    OrvParameterBlock block;
    int32_t printerId = 0;
    EXPECT_EQ(library.ReadFile(c.bytes, block, printerId), c.result) << c.name;
  }
  // A block of another size is refused rather than overwritten.
  OrvParameterBlock block;
  block.size = 4632;
  int32_t printerId = 0;
  // These calls use the raw read entry, which checks the block pointer and its size before writing
  // anything into it.
  EXPECT_EQ(library.GetInterface()->read(good.data(), good.size(), &block, &printerId), kOrvReadBadArgument);
  EXPECT_EQ(library.GetInterface()->read(good.data(), good.size(), nullptr, &printerId), kOrvReadBadArgument);
}

TEST(OrvRead, ALibraryWithoutTheReaderStillCreates) {
  TempFolder temp("orvread");
  // The hook stays set through CreateORV and Load so both loads see entry 7 nulled, and it is
  // cleared before the checks.
  setenv("TRELLIS_ORV_HOOK", "null-entry:7", 1);
  // Creation never needs entry 7, so it still returns 0.
  EXPECT_EQ(CreateORV(kLibrary, temp.File("link.orv"), Request()), 0);
  OrvLibrary library;
  EXPECT_EQ(library.Load(kLibrary), OrvLibrary::Loaded);
  unsetenv("TRELLIS_ORV_HOOK");
  EXPECT_FALSE(library.HasReader());
  // The reader error names the missing entry by number.
  EXPECT_NE(library.GetReaderError().find("entry 7"), std::string::npos) << library.GetReaderError();
  OrvParameterBlock block;
  int32_t printerId = 0;
  EXPECT_EQ(library.ReadFile(ReadFile(temp.File("link.orv")), block, printerId), kOrvReaderMissing);
  // Unloaded, nothing is read either.
  library.Unload();
  // After Unload the wrapper returns the same missing-reader code instead of calling into a
  // library that is gone.
  EXPECT_EQ(library.ReadFile(ReadFile(temp.File("link.orv")), block, printerId), kOrvReaderMissing);
}

}  // namespace

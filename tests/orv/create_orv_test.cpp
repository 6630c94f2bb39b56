// One creation through the real profile-link library: the block it receives, the file it writes,
// every loading and entry failure, and the library unloaded again on every path.

#include "CreateOrv.h"
#include "OrvFile.h"
#include "OrvInterface.h"
#include "OrvLibrary.h"
#include "OrvParameterBlock.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace {

using trellis::test::ReadFile;
using trellis::test::TempFolder;
using trellis::test::WriteFile;

// The build passes TRELLIS_BIN_DIR in, so the library under test and ComGUI.Dll are the copies
// built next to the tests.
const std::string kBin = TRELLIS_BIN_DIR;
const std::string kLibrary = kBin + "/ORV.dll";

// Names mix spaces, parentheses, a slash and a trailing space-separated suffix, so any change the
// conversion makes to them shows up in the block and the file.
OrvRequest SampleRequest() {
  OrvRequest r;
  r.printerId = 120;
  r.printerName = wxS("Harbour Jet 1600 RGB");
  r.manufacturerId = 7;
  r.manufacturerName = wxS("Harbour Imaging");
  r.iccFileName = wxS("HJ1600_720x720_Glossy_051217_143005.icc");
  r.mediaTypeId = 12;
  r.mediaTypeName = wxS("Canvas Satin (custom)");
  r.mediaName = wxS("Glossy/Matte");
  r.resolutionX = 720;
  r.resolutionY = 1440;
  r.inkValue = 2;
  r.inkName = wxS("CMYK Lc Lm");
  r.printModeValue = 4;
  r.printModeName = wxS("Max Quality 16 pass");
  r.printDirectionValue = 1;
  r.halftoneVersion = 5;
  r.donorId = wxS("12");
  r.uniqueId = wxS("HJ1600-CUST-0001");
  return r;
}

// True while a file of that name is mapped into this process.
bool Mapped(const std::string& path) {
  // Each line of /proc/self/maps describes one mapping and ends in its file path, so a substring
  // match finds the library while any part of it is still mapped.
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(path) != std::string::npos) return true;
  }
  return false;
}

// Request fields must come through as given, converted from wx strings to std::string and single
// values to one-element vectors, while the other fields hold values that do not depend on the
// request.
TEST(CreateOrv, BlockHoldsTheRequestAndTheFixedValues) {
  const OrvParameterBlock b = BuildParameterBlock(SampleRequest());
  // The block records its own size; the library refuses a block whose size differs, as the shape
  // test below expects with -904.
  EXPECT_EQ(b.size, sizeof(OrvParameterBlock));
  EXPECT_EQ(b.printerIds, std::vector<int32_t>{120});
  EXPECT_EQ(b.printerNames, std::vector<std::string>{"Harbour Jet 1600 RGB"});
  EXPECT_EQ(b.manufacturerIds, std::vector<int32_t>{7});
  EXPECT_EQ(b.manufacturerNames, std::vector<std::string>{"Harbour Imaging"});
  EXPECT_EQ(b.iccFileName, "HJ1600_720x720_Glossy_051217_143005.icc");
  EXPECT_EQ(b.resolutionX, 720);
  EXPECT_EQ(b.resolutionY, 1440);
  EXPECT_EQ(b.fixed104, 100);
  EXPECT_EQ(b.zero108, 0);
  EXPECT_EQ(b.fixed112, 1.0);
  EXPECT_EQ(b.fixed120[2], 10000);
  EXPECT_EQ(b.fixed144, 300);
  EXPECT_EQ(b.halftoneName, "Printer Halftone");
  EXPECT_EQ(b.fixed176, 7);
  EXPECT_EQ(b.halftoneVersion, 5);
  EXPECT_EQ(b.inkValue, 2);
  EXPECT_EQ(b.inkName, "CMYK Lc Lm");
  EXPECT_EQ(b.fixed248, 1.0);
  EXPECT_EQ(b.mediaTypeId, 12);
  EXPECT_EQ(b.mediaTypeName, "Canvas Satin (custom)");
  EXPECT_EQ(b.mediaName, "Glossy/Matte");
  EXPECT_EQ(b.linearisationMode, 37);
  EXPECT_EQ(b.colourSpaceName, "RGB");
  EXPECT_EQ(b.printDirection, 1);
  EXPECT_EQ(b.printModeValue, 4);
  EXPECT_EQ(b.printModeName, "Max Quality 16 pass");
  EXPECT_FALSE(b.copyright.empty());
  EXPECT_EQ(b.programName, "Trellis");
  EXPECT_EQ(b.usageNote, "Use with VQ or Harbour");
  EXPECT_EQ(b.minusOne504, -1);
  EXPECT_EQ(b.minusOne536, -1);
  EXPECT_EQ(b.fixed604[15], 10000);
  EXPECT_EQ(b.uniqueId, "HJ1600-CUST-0001");
  EXPECT_EQ(b.donorId, "12");
  EXPECT_EQ(b.fixed1808[0], 32768);
}

TEST(CreateOrv, LibraryWritesTheFileFromTheBlock) {
  TempFolder temp("orv");
  const std::string path = temp.File("link.orv");
  ASSERT_EQ(CreateORV(kLibrary, path, SampleRequest()), 0);
  // CreateORV must unload the library before returning even on success, so the mapping is gone
  // here.
  EXPECT_FALSE(Mapped(kLibrary));
  const std::string bytes = ReadFile(path);
  orvfile::Contents c;
  ASSERT_EQ(orvfile::Decode(bytes.data(), bytes.size(), c), orvfile::kOk);
  EXPECT_EQ(c.recordKind, 16);
  EXPECT_EQ(c.printerId, 120);
  // The file holds the block as built: encoding both gives the same bytes.
  orvfile::Contents expected;
  expected.recordKind = 16;
  expected.printerId = 120;
  expected.block = BuildParameterBlock(SampleRequest());
  // Encode is deterministic, so matching bytes show the library wrote the whole block as built,
  // along with record kind 16 and printer id 120, and added nothing.
  EXPECT_EQ(orvfile::Encode(expected), bytes);
}

// The text file named ORV.dll makes the loader fail on content rather than on a missing path.
TEST(CreateOrv, FailuresGiveTheirCodeAndUnloadTheLibrary) {
  TempFolder temp("orv");
  WriteFile(temp.File("text/ORV.dll"), "not a library");
  // Hook strings name table entries by number, 0 open, 1 info, 2 close, 3 write and 6
  // set-parameters, as the case names show. Two cases show that some failures do not end the run:
  // a failed info still returns 0 and writes the file. A close failing after the write returns
  // -909 while the file stays.
  struct Case {
    const char* name;
    std::string library;
    const char* hook;
    std::string destination;
    int result;
    bool fileWritten;
  } cases[] = {
      {"missing library", temp.File("none/ORV.dll"), "", temp.File("a.orv"), kOrvLoadFailed, false},
      {"not a library", temp.File("text/ORV.dll"), "", temp.File("a.orv"), kOrvLoadFailed, false},
      {"no entry", kBin + "/ComGUI.Dll", "", temp.File("a.orv"), kOrvNoEntry, false},
      {"no table", kLibrary, "null-table", temp.File("a.orv"), kOrvTableIncomplete, false},
      {"no open", kLibrary, "null-entry:0", temp.File("a.orv"), kOrvTableIncomplete, false},
      {"no info", kLibrary, "null-entry:1", temp.File("a.orv"), kOrvTableIncomplete, false},
      {"no close", kLibrary, "null-entry:2", temp.File("a.orv"), kOrvTableIncomplete, false},
      {"no write", kLibrary, "null-entry:3", temp.File("a.orv"), kOrvTableIncomplete, false},
      {"no set-parameters", kLibrary, "null-entry:6", temp.File("a.orv"), kOrvTableIncomplete, false},
      {"no context", kLibrary, "null-context", temp.File("a.orv"), kOrvNoContext, false},
      {"open fails", kLibrary, "fail:0", temp.File("a.orv"), kOrvOpenFailed, false},
      {"folder missing", kLibrary, "", temp.File("none/a.orv"), kOrvOpenFailed, false},
      {"empty destination", kLibrary, "", "", kOrvOpenFailed, false},
      {"info fails: its result is not used", kLibrary, "fail:1", temp.File("a.orv"), 0, true},
      {"set-parameters fails: nothing to write", kLibrary, "fail:6", temp.File("a.orv"), -906, false},
      {"write fails", kLibrary, "fail:3", temp.File("a.orv"), -909, false},
      {"close fails after the write", kLibrary, "fail:2", temp.File("a.orv"), -909, true},
  };
  // A failed set-parameters returns -906, the same code the write gives when no parameters were
  // accepted.
  for (const auto& c : cases) {
    // The next case reuses a.orv, so it is deleted first; otherwise a file left by an earlier case
    // would pass as written.
    std::remove(temp.File("a.orv").c_str());
    // Cases without a hook set it to the empty string. It is removed right after the call so later
    // cases and tests run without it.
    setenv("TRELLIS_ORV_HOOK", c.hook, 1);
    std::string error;
    EXPECT_EQ(CreateORV(c.library, c.destination, SampleRequest(), &error), c.result) << c.name;
    unsetenv("TRELLIS_ORV_HOOK");
    EXPECT_EQ(!ReadFile(temp.File("a.orv")).empty(), c.fileWritten) << c.name;
    // Unloading is checked for every path, including loads that failed before any entry was found.
    EXPECT_FALSE(Mapped(kLibrary)) << c.name;
    // An error message is required only for negative results between the load-failure and
    // incomplete-table codes. Codes passed back from the library's own entries are not checked
    // here.
    if (c.result >= kOrvLoadFailed && c.result <= kOrvTableIncomplete && c.result < 0) {
      EXPECT_FALSE(error.empty()) << c.name;
    }
  }
}

// This test calls the interface table directly rather than through CreateORV, so each refusal code
// is seen at the entry that gives it.
TEST(CreateOrv, LibraryRefusesABlockOfAnotherShapeOrSize) {
  TempFolder temp("orv");
  OrvLibrary library;
  ASSERT_EQ(library.Load(kLibrary), OrvLibrary::Loaded) << library.GetError();
  // The reference stays valid only while library stays loaded, which holds for the whole test.
  const OrvInterface& orv = *library.GetInterface();
  struct Case {
    const char* name;
    std::function<void(OrvParameterBlock&)> change;
    int result;
  } cases[] = {
      {"as built", [](OrvParameterBlock&) {}, 0},
      {"other size", [](OrvParameterBlock& b) { b.size = 4632; }, -904},
      {"two printer ids", [](OrvParameterBlock& b) { b.printerIds.push_back(7); }, -905},
      {"no printer name", [](OrvParameterBlock& b) { b.printerNames.clear(); }, -905},
      {"no manufacturer id", [](OrvParameterBlock& b) { b.manufacturerIds.clear(); }, -905},
      {"two manufacturer names", [](OrvParameterBlock& b) { b.manufacturerNames.push_back("x"); }, -905},
  };
  for (const auto& c : cases) {
    OrvContext* context = nullptr;
    void* handle = nullptr;
    // The same b.orv is opened again for every case; each iteration closes its handle before the
    // next open.
    ASSERT_EQ(orv.open(temp.File("b.orv").c_str(), kOrvOpenMode, &context, &handle), 0);
    ASSERT_NE(context, nullptr);
    // Open leaves the record kind for the caller to fill. The final part of the test shows that an
    // unfilled context is refused at the write with -908.
    context->recordKind = kOrvRecordKind;
    OrvParameterBlock block = BuildParameterBlock(SampleRequest());
    c.change(block);
    // Size is checked first, giving -904. A printer or manufacturer list with other than one entry
    // gives -905.
    EXPECT_EQ(orv.setParameters(&block, handle), c.result) << c.name;
    // Without accepted parameters nothing is written.
    EXPECT_EQ(orv.write(handle), c.result == 0 ? 0 : -906) << c.name;
    EXPECT_EQ(orv.close(handle), 0);
  }
  // A context the caller did not fill is refused at the write.
  OrvContext* context = nullptr;
  void* handle = nullptr;
  // Here recordKind is deliberately not set, so setParameters succeeds but the write refuses.
  ASSERT_EQ(orv.open(temp.File("c.orv").c_str(), kOrvOpenMode, &context, &handle), 0);
  const OrvParameterBlock block = BuildParameterBlock(SampleRequest());
  EXPECT_EQ(orv.setParameters(&block, handle), 0);
  EXPECT_EQ(orv.write(handle), -908);
  EXPECT_EQ(orv.close(handle), 0);
  // Only kOrvOpenMode is accepted; the mode 118 given here is refused at open with -902.
  EXPECT_EQ(orv.open(temp.File("d.orv").c_str(), 118, &context, &handle), -902);
}

}  // namespace

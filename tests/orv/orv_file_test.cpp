// The ORV file format: what the library writes decodes to the same fields, and a file cut short,
// changed or foreign is recognised for what it is.

#include "OrvFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The fields carry a newline, a percent sign, a control byte, non-ASCII bytes, a negative id, a
// double with no exact binary form and a nonzero byte in zero784, so the text format must escape
// and restore each one exactly.
orvfile::Contents SampleContents() {
  orvfile::Contents c;
  c.recordKind = 16;
  c.printerId = 120;
  OrvParameterBlock& b = c.block;
  b.printerIds = {120};
  b.printerNames = {"Harbour Jet 1600 RGB"};
  b.manufacturerIds = {-7};
  b.manufacturerNames = {"Line\nbreak % and \x01" " control"};
  b.iccFileName = "HJ_720x720_M_051217_143005.icc";
  b.mediaName = "M\xc3\xa4" "dia = 100%";
  b.fixed112 = 0.1;
  b.zero784[3] = 0xfe;
  return c;
}

TEST(OrvFile, RoundTripKeepsEveryField) {
  const orvfile::Contents c = SampleContents();
  const std::string bytes = orvfile::Encode(c);
  // With start position 0, rfind only matches at the beginning, so this checks that the file opens
  // with the magic and version line.
  EXPECT_EQ(bytes.rfind("TRELLIS-ORV 1\n", 0), 0u);
  orvfile::Contents back;
  ASSERT_EQ(orvfile::Decode(bytes.data(), bytes.size(), back), orvfile::kOk);
  EXPECT_EQ(back.printerId, 120);
  EXPECT_EQ(back.block.manufacturerIds, std::vector<int32_t>{-7});
  EXPECT_EQ(back.block.manufacturerNames, c.block.manufacturerNames);
  EXPECT_EQ(back.block.mediaName, c.block.mediaName);
  EXPECT_EQ(back.block.fixed112, 0.1);
  EXPECT_EQ(back.block.zero784[3], 0xfe);
  // Whatever decodes encodes to the same bytes again.
  EXPECT_EQ(orvfile::Encode(back), bytes);
}

TEST(OrvFile, DamagedFilesAreRecognised) {
  const std::string good = orvfile::Encode(SampleContents());
  orvfile::Contents out;
  // Cut at every length: never accepted.
  for (size_t n = 0; n < good.size(); ++n) {
    // No proper prefix may decode, so the format must detect its own end rather than accept a file
    // that stops between fields.
    EXPECT_NE(orvfile::Decode(good.data(), n, out), orvfile::kOk) << n;
  }
  // Half a file must be reported as truncated specifically, not just as some failure.
  EXPECT_EQ(orvfile::Decode(good.data(), good.size() / 2, out), orvfile::kTruncated);
  std::string flipped = good;
  // One flipped bit inside the fields must be caught as damage, so the content is checked as a
  // whole.
  flipped[40] ^= 0x20;
  struct Case {
    const char* name;
    std::string bytes;
    // A bare "TRELLIS" counts as truncated rather than foreign, because it is a prefix of the
    // magic. The all-'T' input is not a magic prefix, so kTooLarge shows that size is checked
    // before the magic. Text after the end line also gives kTruncated.
    int result;
  } cases[] = {
      {"empty", "", orvfile::kNotOrv},
      {"magic cut", "TRELLIS", orvfile::kTruncated},
      {"foreign", "<?xml version=\"1.0\"?><ticket/>\n", orvfile::kNotOrv},
      {"later version", "TRELLIS-ORV 2\nend=14 00000000\n", orvfile::kBadVersion},
      {"changed byte", flipped, orvfile::kDamaged},
      {"extra line", good + "x=1\n", orvfile::kTruncated},
      {"no fields", "TRELLIS-ORV 1\nend=14 c91bd6c0\n", orvfile::kDamaged},
      {"too large", std::string(orvfile::kMaxFileBytes + 1, 'T'), orvfile::kTooLarge},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(orvfile::Decode(c.bytes.data(), c.bytes.size(), out), c.result) << c.name;
  }
}

}  // namespace

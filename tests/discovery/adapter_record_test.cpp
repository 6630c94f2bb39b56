// The 140-byte discovery record: its layout on the wire and what a reply must hold to be read.

#include <gtest/gtest.h>

#include <vector>

#include "AdapterRecord.h"

using namespace discovery;

namespace {

// 192.168.1.1/24 and 10.0.0.5/8, network byte order as the wire holds them.
AdapterRecord SampleReply() {
  // AddPair takes the mask before the address, which is the order each pair has on the wire.
  AdapterRecord r;
  r.magic = kReplyMagic;
  AddPair(r, 0x00FFFFFF, 0x0101A8C0);
  AddPair(r, 0x000000FF, 0x0500000A);
  r.hostName = "rip-1";
  return r;
}

// Copies the fixed-size encoding into a vector so that ranges can be sliced and compared.
std::vector<uint8_t> Bytes(const AdapterRecord& r) {
  const auto a = EncodeRecord(r);
  return std::vector<uint8_t>(a.begin(), a.end());
}

TEST(AdapterRecord, EncodesTheWireLayout) {
  AdapterRecord r = SampleReply();
  // The 66-byte name field at bytes 74 to 139 keeps 65 of the 80 characters and a closing zero.
  r.hostName = std::string(80, 'h');
  const std::vector<uint8_t> b = Bytes(r);
  ASSERT_EQ(b.size(), 140u);
  // Bytes 0 to 3 hold the length 140, little-endian, and bytes 4 to 7 hold the reply magic.
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 8), (std::vector<uint8_t>{140, 0, 0, 0, 0x62, 0xA5, 0x56, 0}));
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 8, b.begin() + 16), (std::vector<uint8_t>{255, 255, 255, 0, 192, 168, 1, 1}));
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 16, b.begin() + 24), (std::vector<uint8_t>{255, 0, 0, 0, 10, 0, 0, 5}));
  // Pairs fill bytes 8 to 71, eight slots of 8 bytes each, and the six slots this record leaves
  // unused stay zero.
  for (size_t i = 24; i < 72; ++i) EXPECT_EQ(b[i], 0) << i;
  EXPECT_EQ(b[72], 2);
  EXPECT_EQ(b[73], 0);
  EXPECT_EQ(std::string(b.begin() + 74, b.begin() + 139), std::string(65, 'h'));
  EXPECT_EQ(b[139], 0);

  // A request carries nothing but its length and magic.
  AdapterRecord request;
  request.magic = kRequestMagic;
  const std::vector<uint8_t> q = Bytes(request);
  // The request magic differs from the reply's only in byte 4.
  EXPECT_EQ(std::vector<uint8_t>(q.begin(), q.begin() + 8), (std::vector<uint8_t>{140, 0, 0, 0, 0x61, 0xA5, 0x56, 0}));
  EXPECT_EQ(std::vector<uint8_t>(q.begin() + 8, q.end()), std::vector<uint8_t>(132, 0));
}

// A responder answers only a whole request: a short one would otherwise buy a longer reply.
TEST(AdapterRecord, RequestsAreWholeOrRefused) {
  AdapterRecord r;
  r.magic = kRequestMagic;
  const std::vector<uint8_t> q = Bytes(r);
  std::vector<uint8_t> longer = q;
  longer.push_back(0);
  std::vector<uint8_t> lengthSays8 = q;
  // The datagram is a whole 140 bytes but its length field says 8, so both must equal 140.
  lengthSays8[0] = 8;
  std::vector<uint8_t> lengthHigh = q;
  lengthHigh[1] = 1;  // 396
  r.magic = kReplyMagic;
  const std::vector<uint8_t> reply = Bytes(r);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    RecordResult expect;
  } cases[] = {
      {"140-byte request", q, kRecordOk},
      {"8 bytes", std::vector<uint8_t>(q.begin(), q.begin() + 8), kRecordBadLength},
      {"139 bytes", std::vector<uint8_t>(q.begin(), q.begin() + 139), kRecordBadLength},
      {"141 bytes", longer, kRecordBadLength},
      {"length field 8", lengthSays8, kRecordBadLength},
      {"length field 396", lengthHigh, kRecordBadLength},
      {"7 bytes", std::vector<uint8_t>(q.begin(), q.begin() + 7), kRecordTooShort},
      {"a reply", reply, kRecordBadMagic},
  };
  // Under 8 bytes there is no whole header to read, so 7 bytes is too short rather than a bad
  // length.
  for (const Case& c : cases) EXPECT_EQ(ParseRequest(c.bytes.data(), c.bytes.size()), c.expect) << c.name;
}

TEST(AdapterRecord, EightPairsAtMost) {
  AdapterRecord r;
  for (uint32_t i = 0; i < 8; ++i) EXPECT_TRUE(AddPair(r, 0x00FFFFFF, i + 1));
  EXPECT_FALSE(AddPair(r, 0x00FFFFFF, 9));
  EXPECT_EQ(r.count, 8);
  r.count = 300;  // a corrupted count never reaches past the table
  // 300 is 0x012C, so an unclamped count would leave 0x2C at byte 72.
  EXPECT_EQ(Bytes(r)[72], 8);
}

TEST(AdapterRecord, ReadsOnlyWhatTheDatagramHolds) {
  const std::vector<uint8_t> good = Bytes(SampleReply());
  // Writes the count as a little-endian 16-bit value at bytes 72 and 73, so -1 becomes FF FF and
  // -32768 becomes 00 80.
  auto withCount = [&](int16_t count) {
    std::vector<uint8_t> b = good;
    b[72] = static_cast<uint8_t>(count & 0xff);
    b[73] = static_cast<uint8_t>((count >> 8) & 0xff);
    return b;
  };
  std::vector<uint8_t> noZero = good;
  noZero.resize(255, 'x');
  // Bytes 74 to 254 are all 'x', so no zero ends the name anywhere in the datagram.
  for (size_t i = 74; i < noZero.size(); ++i) noZero[i] = 'x';
  std::vector<uint8_t> longName = good;
  longName.resize(200, 0);
  // 116 characters fill bytes 74 to 189, followed by zeros: the name overruns the record's field
  // but ends inside the datagram, and it is read whole.
  for (size_t i = 74; i < 190; ++i) longName[i] = 'n';
  std::vector<uint8_t> bare(good.begin(), good.begin() + 75);
  // The sample's byte 74 is 'r', and clearing it leaves an empty name.
  bare[74] = 0;
  std::vector<uint8_t> requestMagic = good;
  requestMagic[4] = 0x61;

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    RecordResult expect;
    int count;
    size_t hostLength;
  } cases[] = {
      {"140-byte reply", good, kRecordOk, 2, 5},
      {"count 0", withCount(0), kRecordOk, 0, 5},
      {"count 8", withCount(8), kRecordOk, 8, 5},
      {"count 9", withCount(9), kRecordBadCount, 0, 0},
      {"count -1", withCount(-1), kRecordBadCount, 0, 0},
      {"count 32767", withCount(32767), kRecordBadCount, 0, 0},
      {"count -32768", withCount(-32768), kRecordBadCount, 0, 0},
      {"request magic", requestMagic, kRecordBadMagic, 0, 0},
      {"20 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 20), kRecordTooShort, 0, 0},
      {"7 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 7), kRecordTooShort, 0, 0},
      {"74 bytes: no room for the name", std::vector<uint8_t>(good.begin(), good.begin() + 74), kRecordTooShort, 0, 0},
      {"75 bytes: empty name", bare, kRecordOk, 2, 0},
      {"name cut by the datagram's end", std::vector<uint8_t>(good.begin(), good.begin() + 78), kRecordNoHostEnd, 0, 0},
      {"255 bytes without a zero", noZero, kRecordNoHostEnd, 0, 0},
      {"200 bytes, name past its field", longName, kRecordOk, 2, 116},
  };
  // Counts are read as signed 16-bit values and only 0 to 8 pass; fewer than 75 bytes leave no
  // room for the name's first byte.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdapterRecord r;
    ASSERT_EQ(ParseReply(c.bytes.data(), c.bytes.size(), r), c.expect);
    if (c.expect != kRecordOk) continue;
    EXPECT_EQ(r.count, c.count);
    EXPECT_EQ(r.hostName.size(), c.hostLength);
    if (c.count >= 2) {
      EXPECT_EQ(r.pairs[1].address, 0x0500000Au);
    }
  }
}

}  // namespace

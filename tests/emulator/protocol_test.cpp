// Decoders of the wire format and of the discovery datagram: exact result codes.

#include <gtest/gtest.h>

#include "EmuProtocol.h"
#include "TicketObject.h"

namespace {

// The seven cases walk the header decoder one check at a time: empty and one-byte input are
// truncated, a wrong first byte is bad magic, and a third byte other than 1 is a bad version. Ten
// bytes with a valid start are still truncated, so the decoder wants the whole header before it
// judges the rest. The last two cases differ in a single byte, and only the second is refused as
// too large, so the length limit is enforced at the header.
TEST(Protocol, HeaderCodes) {
  struct Case {
    std::vector<uint8_t> bytes;
    emuproto::Result expected;
  } cases[] = {
      {{}, emuproto::kTruncated},
      {{'T'}, emuproto::kTruncated},
      {{'X', 'R', 1}, emuproto::kBadMagic},
      {{'T', 'R', 2, 1, 0, 0, 0, 0, 0, 0, 0, 0}, emuproto::kBadVersion},
      {{'T', 'R', 1, 3, 0, 0, 0, 0, 0, 0}, emuproto::kTruncated},
      {{'T', 'R', 1, 3, 9, 0, 0, 0, 0, 0, 0x10, 0}, emuproto::kOk},
      {{'T', 'R', 1, 3, 9, 0, 0, 0, 1, 0, 0x10, 0}, emuproto::kTooLarge},
  };
  for (const Case& c : cases) {
    emuproto::FrameHeader h;
    // The header out-parameter is not reset between cases, so only the returned code is checked.
    EXPECT_EQ(emuproto::DecodeHeader(c.bytes.data(), c.bytes.size(), h), c.expected);
  }
}

TEST(Protocol, RequestsSurviveTheRoundTripAndEveryCut) {
  std::vector<uint8_t> frame;
  emuproto::BatchRequest batch{5, 120, {{"Output/Prn/Info/Ink/Name", emuproto::kText, 3}, {"X", emuproto::kDouble, 0}}};
  emuproto::EncodeBatchRead(42, batch, frame);
  emuproto::FrameHeader h;
  ASSERT_EQ(emuproto::DecodeHeader(frame.data(), frame.size(), h), emuproto::kOk);
  EXPECT_EQ(h.opcode, emuproto::kOpBatchRead);
  EXPECT_EQ(h.sequence, 42u);
  // The length field counts the payload alone, without the header, which is why the payload
  // pointer below starts at kHeaderSize.
  ASSERT_EQ(h.length, frame.size() - emuproto::kHeaderSize);
  const uint8_t* p = frame.data() + emuproto::kHeaderSize;
  emuproto::BatchRequest back;
  ASSERT_EQ(emuproto::DecodeBatchRead(p, h.length, back), emuproto::kOk);
  ASSERT_EQ(back.items.size(), 2u);
  EXPECT_EQ(back.items[0].key, "Output/Prn/Info/Ink/Name");
  EXPECT_EQ(back.items[0].index, 3);
  EXPECT_EQ(back.items[1].valueType, emuproto::kDouble);
  // Every strict prefix of the payload, including the empty one, must be reported as truncated
  // rather than malformed or accepted, so no decoder step may read past the given size.
  for (size_t cut = 0; cut < h.length; ++cut) {
    EXPECT_EQ(emuproto::DecodeBatchRead(p, cut, back), emuproto::kTruncated) << cut;
  }
}

TEST(Protocol, RepliesDecodeOnlyWhatTheyHold) {
  std::vector<uint8_t> frame;
  emuproto::BatchReply reply;
  reply.valueTypes = {emuproto::kText, emuproto::kInt, emuproto::kDouble};
  reply.items.resize(3);
  reply.items[0].found = true;
  reply.items[0].value.text = "Bidirectional";
  reply.items[2].found = true;
  reply.items[2].value.d = 1440.0;
  emuproto::EncodeBatchReply(7, reply, frame);
  const uint8_t* p = frame.data() + emuproto::kHeaderSize;
  size_t n = frame.size() - emuproto::kHeaderSize;
  emuproto::BatchReply back;
  ASSERT_EQ(emuproto::DecodeBatchReply(p, n, back), emuproto::kOk);
  EXPECT_EQ(back.items[0].value.text, "Bidirectional");
  EXPECT_FALSE(back.items[1].found);
  EXPECT_DOUBLE_EQ(back.items[2].value.d, 1440.0);
  // Replies are only required to fail on a cut of four or more bytes; unlike requests, the code
  // may be truncated or something else, such as malformed.
  for (size_t cut = 4; cut < n; ++cut) EXPECT_NE(emuproto::DecodeBatchReply(p, cut, back), emuproto::kOk) << cut;
  std::vector<uint8_t> longer(p, p + n);
  longer.push_back(0);
  // One extra byte after a complete reply is refused with its own code, so the decoder must check
  // that it consumed the whole payload.
  EXPECT_EQ(emuproto::DecodeBatchReply(longer.data(), longer.size(), back), emuproto::kTrailingBytes);
  std::vector<uint8_t> badFlag(p, p + n);
  badFlag[9] = 2;  // found flag of the first item
  EXPECT_EQ(emuproto::DecodeBatchReply(badFlag.data(), badFlag.size(), back), emuproto::kMalformed);
}

TEST(Protocol, WholeObjectsTravelInFramesOfAtMostTheLimit) {
  emuproto::TicketObject object;
  emuproto::KeyEntry texts;
  texts.kind = emuproto::ValueKind::kText;
  texts.count = 3;
  texts.values[0].text = "Matt";
  texts.values[2].text = "Gloss";
  object.keys["Media/Name"] = texts;
  emuproto::KeyEntry number;
  number.kind = emuproto::ValueKind::kDouble;
  number.count = 1;
  number.values[0].d = 720.5;
  object.keys["Resolution/X"] = number;
  std::vector<uint8_t> frame;
  emuproto::EncodeObjectReply(3, &object, 0, frame);
  const uint8_t* p = frame.data() + emuproto::kHeaderSize;
  const size_t n = frame.size() - emuproto::kHeaderSize;
  emuproto::ObjectReply back;
  ASSERT_EQ(emuproto::DecodeObjectReply(p, n, back), emuproto::kOk);
  ASSERT_EQ(back.totalKeys, 2u);
  ASSERT_EQ(back.keys.size(), 2u);
  for (const auto& key : back.keys) {
    // Count and held values are compared separately because the text key declares three values but
    // sets only indexes 0 and 2.
    const emuproto::KeyEntry& sent = object.keys[key.first];
    EXPECT_EQ(key.second.count, sent.count);
    EXPECT_EQ(key.second.values.size(), sent.values.size());
    EXPECT_TRUE(key.second.complete);
  }
  for (size_t cut = 4; cut < n; ++cut) EXPECT_NE(emuproto::DecodeObjectReply(p, cut, back), emuproto::kOk) << cut;
  // A count of keys beyond the total, or beyond what the bytes can hold, is refused before allocating.
  std::vector<uint8_t> lying(p, p + n);
  lying[8] = 0xFF;
  lying[9] = 0xFF;
  // The decoder must refuse the inflated key count from the header fields alone, before it sizes
  // any container from that count.
  EXPECT_EQ(emuproto::DecodeObjectReply(lying.data(), lying.size(), back), emuproto::kMalformed);
  // An absent object is an empty one; a first key past the end gives no keys.
  frame.clear();
  // Encoding a null object must still give a frame that decodes with zero keys.
  emuproto::EncodeObjectReply(4, nullptr, 0, frame);
  ASSERT_EQ(emuproto::DecodeObjectReply(frame.data() + emuproto::kHeaderSize, frame.size() - emuproto::kHeaderSize, back),
            emuproto::kOk);
  EXPECT_EQ(back.totalKeys, 0u);
  // A key too large for any frame goes without its values.
  emuproto::TicketObject huge;
  emuproto::KeyEntry many;
  many.kind = emuproto::ValueKind::kText;
  // Two thousand texts of 1000 bytes each, about two million bytes in all, are far more than one
  // payload may hold.
  for (int32_t i = 0; i < 2000; ++i) many.values[i].text = std::string(1000, 'x');
  many.count = 2000;
  huge.keys["Many"] = many;
  frame.clear();
  emuproto::EncodeObjectReply(5, &huge, 0, frame);
  // The encoder must keep the frame within the limit by dropping the values and sending the key
  // with its count and complete set to false, as the checks below show.
  EXPECT_LE(frame.size() - emuproto::kHeaderSize, emuproto::kMaxPayload);
  ASSERT_EQ(emuproto::DecodeObjectReply(frame.data() + emuproto::kHeaderSize, frame.size() - emuproto::kHeaderSize, back),
            emuproto::kOk);
  ASSERT_EQ(back.keys.size(), 1u);
  EXPECT_FALSE(back.keys[0].second.complete);
  EXPECT_EQ(back.keys[0].second.count, 2000);
  EXPECT_TRUE(back.keys[0].second.values.empty());
}

TEST(Protocol, LoginReplyCarriesTheContainerFlag) {
  for (bool container : {true, false}) {
    std::vector<uint8_t> frame;
    emuproto::LoginReply reply;
    reply.sessionId = 12;
    reply.ticketContainer = container;
    emuproto::EncodeLoginReply(3, reply, frame);
    const uint8_t* p = frame.data() + emuproto::kHeaderSize;
    const size_t n = frame.size() - emuproto::kHeaderSize;
    // A successful login reply is nine bytes long, and the flag must decode to exactly the value
    // that was sent.
    ASSERT_EQ(n, 9u);
    emuproto::LoginReply back;
    // The field is preset to the opposite value so the check below proves that the decoder wrote
    // it.
    back.ticketContainer = !container;
    ASSERT_EQ(emuproto::DecodeLoginReply(p, n, back), emuproto::kOk);
    EXPECT_EQ(back.sessionId, 12);
    EXPECT_EQ(back.ticketContainer, container);
    // A cut at four bytes still counts as truncated here, while the four-byte refusal below
    // decodes. Whether a reply may end after its status therefore depends on the status value.
    for (size_t cut = 4; cut < n; ++cut) EXPECT_EQ(emuproto::DecodeLoginReply(p, cut, back), emuproto::kTruncated) << cut;
  }
  // The final byte of 2 is neither false nor true, so a flag byte must be exactly 0 or 1.
  const std::vector<uint8_t> badFlag = {0, 0, 0, 0, 12, 0, 0, 0, 2};
  emuproto::LoginReply back;
  EXPECT_EQ(emuproto::DecodeLoginReply(badFlag.data(), badFlag.size(), back), emuproto::kMalformed);
  // A refusal ends after its status.
  const std::vector<uint8_t> refused = {2, 0, 0, 0};
  ASSERT_EQ(emuproto::DecodeLoginReply(refused.data(), refused.size(), back), emuproto::kOk);
  EXPECT_EQ(back.status, emuproto::kStatusBadCredentials);
}

}  // namespace

/*
 * Checks the four text forms from ControlChars.h against a table and against every byte value.
 * Each row gives one input with what HasControlCharacters, EscapeForDisplay,
 * ReplaceControlCharacters and ToValidUtf8 must return, so a change to one form shows up beside
 * the others.
 */
#include "ControlChars.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct Case {
  std::string input;
  bool hasControls;
  std::string display;
  std::string fileName;
  std::string validUtf8;
};

TEST(ControlCharsTest, EachFormOfAText) {
  const Case cases[] = {
      {"Epson 9900", false, "Epson 9900", "Epson 9900", "Epson 9900"},
      {"caf\xC3\xA9 \xE6\x97\xA5", false, "caf\xC3\xA9 \xE6\x97\xA5", "caf\xC3\xA9 \xE6\x97\xA5",
       "caf\xC3\xA9 \xE6\x97\xA5"},
      {"a\x1b[2Jb", true, "a\\x1B[2Jb", "a_[2Jb", "a\x1b[2Jb"},
      {"x\0y"s, true, "x\\x00y", "x_y", "x\0y"s},
      {"tab\there\r\n", true, "tab\\x09here\\x0D\\x0A", "tab_here__", "tab\there\r\n"},
      {"del\x7f", true, "del\\x7F", "del_", "del\x7f"},
      {"c1\xC2\x9B", true, "c1\\u009B", "c1_", "c1\xC2\x9B"},
      {"back\\slash", false, "back\\\\slash", "back\\slash", "back\\slash"},
      // Not UTF-8: a lone continuation byte, a Latin-1 byte, an overlong slash, a cut sequence and
      // a surrogate; shown byte by byte, replaced in JSON, never taken for a control.
      {"\x80", false, "\\x80", "\x80", "\xEF\xBF\xBD"},
      {"M\xFC" "ller", false, "M\\xFCller", "M\xFCller", "M\xEF\xBF\xBDller"},
      {"\xC0\xAF", false, "\\xC0\\xAF", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"end\xE6\x97", false, "end\\xE6\\x97", "end\xE6\x97", "end\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xED\xA0\x80", false, "\\xED\\xA0\\x80", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    // The trace uses the display form, so a failing row prints readably even when its input holds
    // control bytes.
    SCOPED_TRACE(text::EscapeForDisplay(c.input));
    EXPECT_EQ(text::HasControlCharacters(c.input), c.hasControls);
    EXPECT_EQ(text::EscapeForDisplay(c.input), c.display);
    EXPECT_EQ(text::ReplaceControlCharacters(c.input), c.fileName);
    EXPECT_EQ(text::ToValidUtf8(c.input), c.validUtf8);
  }
}

TEST(ControlCharsTest, DisplayFormHoldsNoControlByteWhateverTheInput) {
  std::string all;
  // All 256 values, NUL included, which std::string holds.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string shown = text::EscapeForDisplay(all);
  for (unsigned char c : shown) EXPECT_TRUE(c >= 0x20 && c != 0x7f) << int(c);
  EXPECT_FALSE(text::HasControlCharacters(shown));
  // ToValidUtf8 must be idempotent: its own output comes back unchanged.
  EXPECT_EQ(text::ToValidUtf8(text::ToValidUtf8(all)), text::ToValidUtf8(all));
}

}  // namespace

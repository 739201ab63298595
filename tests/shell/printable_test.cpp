// Text from a file on its way to a terminal: nothing in it may act as a control sequence.

#include "shell/tables/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Printable, EscapesWhatATerminalWouldActOn) {
  const struct {
    const char* name;
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain", "Acme Freight 12", "Acme Freight 12"},
      {"escape sequence", "\x1b[2Jgone", "\\x1B[2Jgone"},
      {"line breaks and tab", "a\r\nb\tc", "a\\r\\nb\\tc"},
      {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7F"},
      {"UTF-8 kept", "Zoë Straße €", "Zoë Straße €"},
      {"C1 control in UTF-8 (CSI)", "a\xc2\x9b" "2J", "a\\xC2\\x9B2J"},
      {"lone 8-bit byte (a legacy code page)", "caf\xe9", "caf\\xE9"},
      {"cut-off sequence", "ab\xe2\x82", "ab\\xE2\\x82"},
      {"overlong form", "\xc0\xaf", "\\xC0\\xAF"},
      {"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shell::Printable(c.text), c.shown);
  }
}

TEST(Printable, ShortensLongTextsToTheirBeginningAndLength) {
  EXPECT_EQ(shell::Printable("abcdef", 6), "abcdef");
  EXPECT_EQ(shell::Printable("abcdefg", 6), "abcdef... (7 bytes)");
  // An escape counts as one character; a character is never split.
  EXPECT_EQ(shell::Printable("\x01\x02\x03", 2), "\\x01\\x02... (3 bytes)");
  EXPECT_EQ(shell::Printable("ééé", 2), "éé... (6 bytes)");
  EXPECT_EQ(shell::Printable("", 0), "");
}

}  // namespace

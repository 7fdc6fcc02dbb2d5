/*
 * Checks the text written into desktop entry files: single Exec arguments, whole Exec lines and
 * plain string values. The tables hold the exact characters expected in the file, and refused
 * input is matched by its full message. Arguments go through two layers, command-line quoting and
 * then the file's own string escaping, so one character can grow twice.
 */
#include "LanternwickKit/Platform/DesktopEntryText.hpp"

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

TEST(DesktopEntryTextTests, ExecArgumentsAreQuotedThenEscaped) {
  struct Case {
    std::string name;
    std::string argument;
    std::string written;  // as it stands in the file
  };
  // One backslash becomes two by quoting and four by escaping; a double quote gains one backslash,
  // which escaping then doubles. A line break or tab ends with a single backslash, as only the
  // second layer rewrites it.
  const std::vector<Case> cases = {
      {"plain", "/usr/bin/lanternwick", "/usr/bin/lanternwick"},
      {"space", "/opt/my app/lanternwick", "\"/opt/my app/lanternwick\""},
      {"double quote", "/opt/a\"b/lw", "\"/opt/a\\\\\"b/lw\""},
      {"single quote", "/opt/it's/lw", "\"/opt/it's/lw\""},
      {"dollar and backquote", "/opt/$HOME`x`/lw", "\"/opt/\\\\$HOME\\\\`x\\\\`/lw\""},
      {"backslash: four in the file", "/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
      {"percent doubled, not quoted", "/opt/100%/lw", "/opt/100%%/lw"},
      {"percent inside quotes", "/opt/50% off/lw", "\"/opt/50%% off/lw\""},
      {"line break and tab", "/opt/a\nb\tc", "\"/opt/a\\nb\\tc\""},
      {"shell words", "/opt/a;b|c&d>e<f~g*h?i#j(k)", "\"/opt/a;b|c&d>e<f~g*h?i#j(k)\""},
      {"empty", "", "\"\""},
      {"UTF-8 kept", "/opt/caf\xC3\xA9/lw", "/opt/caf\xC3\xA9/lw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(desktopExecQuote(c.argument).value_or("<refused>"), c.written);
  }
  // The second string is given its length, 8, because a literal read as a C string would end at
  // the zero byte.
  for (std::string refused : {std::string("/opt/caf\xE9/lw"), std::string("/opt/a\0b", 8)}) {
    EXPECT_EQ(desktopExecQuote(refused).error().message,
              "The path isn't valid UTF-8 text, so it can't be written into a desktop entry.");
  }
}

TEST(DesktopEntryTextTests, AProgramWhosePathHoldsAPercentStartsThroughEnv) {
  struct Case {
    std::string name;
    std::string program;
    std::vector<std::string> arguments;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"plain", "/usr/bin/lanternwick", {}, "/usr/bin/lanternwick"},
      {"arguments quoted", "/opt/my app/lw", {"--size", "a b"}, "\"/opt/my app/lw\" --size \"a b\""},
      {"percent", "/opt/100%/lw", {"quit"}, "/usr/bin/env /opt/100%%/lw quit"},
      {"percent and space", "/opt/50% off/lw", {}, "/usr/bin/env \"/opt/50%% off/lw\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(desktopExecLine(c.program, c.arguments).value_or("<refused>"), c.written);
  }
  // env reads an operand holding = as a variable to set, not as a program to run, so going through
  // env can't help here.
  EXPECT_EQ(desktopExecLine("/opt/a=50%/lw").error().message,
            "The program's path holds both % and =, so no desktop entry can start it; move it to another folder.");
}

TEST(DesktopEntryTextTests, StringValuesEscapeBackslashesBreaksAndALeadingSpace) {
  // Written as \s, the leading space survives readers that drop blanks after the key's equals
  // sign.
  EXPECT_EQ(desktopEntryString(" Lantern\\wick\n").value_or("<refused>"), "\\sLantern\\\\wick\\n");
  EXPECT_EQ(desktopEntryString("Lanternwick").value_or("<refused>"), "Lanternwick");
}

}  // namespace
}  // namespace lanternwick

/*
 * Pins the text formatUSD gives for an amount and a range of fraction digits, including thousands
 * separators and parentheses for negative amounts.
 */
#include "RuleEngine/Text/MoneyText.hpp"

#include <gtest/gtest.h>

namespace lanternwick {
namespace {

TEST(MoneyText, DollarsRoundHalvesAwayAndDropTrailingZeroesDownToTheMinimum) {
  struct Case {
    double amount;
    int minDigits, maxDigits;
    const char* text;
  };
  // Rounding acts on the double as stored: 0.125 is exact and goes up to $0.13, while 0.995 lies
  // just under its half and gives $0.99. Zeroes are dropped one at a time, so 1200.10 keeps a
  // single digit as $1,200.1. A negative amount keeps its parentheses even when it rounds to zero,
  // as -0.004 does, but negative zero prints as plain $0.
  const Case cases[] = {
      {0, 0, 0, "$0"},
      {0, 0, 2, "$0"},
      {0, 2, 2, "$0.00"},
      {0.004, 0, 2, "$0"},
      {0.004, 2, 2, "$0.00"},
      {0.005, 0, 2, "$0.01"},
      {0.015, 0, 2, "$0.01"},  // just under a half cent as a double
      {0.125, 0, 2, "$0.13"},  // an exact half
      {0.5, 0, 0, "$1"},
      {1.5, 0, 0, "$2"},
      {1.5, 0, 2, "$1.5"},
      {1.5, 2, 2, "$1.50"},
      {2.5, 0, 0, "$3"},
      {12, 0, 2, "$12"},
      {12.345, 0, 0, "$12"},
      {12.345, 0, 2, "$12.35"},
      {12.345, 2, 2, "$12.35"},
      {12.346, 0, 2, "$12.35"},
      {0.995, 0, 2, "$0.99"},
      {0.999, 2, 2, "$1.00"},
      {999.995, 0, 2, "$1,000"},
      {1200.10, 0, 2, "$1,200.1"},
      {1234.4, 0, 0, "$1,234"},
      {1234.5, 0, 0, "$1,235"},
      {1234.5, 0, 2, "$1,234.5"},
      {1234.5, 2, 2, "$1,234.50"},
      {1e6, 0, 0, "$1,000,000"},
      {1e6, 2, 2, "$1,000,000.00"},
      {1234567.891, 0, 2, "$1,234,567.89"},
      {123456789012.345, 0, 2, "$123,456,789,012.35"},
      {-0.0, 0, 0, "$0"},
      {-0.004, 0, 2, "($0)"},
      {-2.5, 0, 0, "($3)"},
      {-5, 2, 2, "($5.00)"},
      {-1234.5, 0, 2, "($1,234.5)"},
      {3, 4, 2, "$3.00"},  // a minimum over the maximum reads as the maximum
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.amount << " " << c.minDigits << "-" << c.maxDigits);
    EXPECT_EQ(formatUSD(c.amount, c.minDigits, c.maxDigits), c.text);
  }
}

}  // namespace
}  // namespace lanternwick

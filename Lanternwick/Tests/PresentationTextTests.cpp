#include "Lanternwick/DesignSystem/CompactText.hpp"
#include "Lanternwick/DesignSystem/FindingGroups.hpp"
#include "Lanternwick/DesignSystem/MarkdownText.hpp"
#include "Lanternwick/Tests/Support/WidgetTesting.hpp"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>

#include <string>
#include <vector>

namespace lanternwick {
namespace {

Finding finding(const char* rule, Severity severity, const char* path = "/p/a.json") {
  Finding result;
  result.ruleID = rule;
  result.severity = severity;
  result.path = path;
  return result;
}

std::string describe(const std::vector<FindingGroup>& groups) {
  std::string text;
  for (const FindingGroup& group : groups) {
    text += (text.empty() ? "" : " ") + group.ruleID + "[";
    for (const Finding& f : group.findings) text += f.path.substr(f.path.size() - 1);
    text += "]";
  }
  return text;
}

TEST(PresentationTextTests, FindingsGroupByRuleErrorsFirst) {
  struct Case {
    const char* name;
    std::vector<Finding> findings;
    const char* groups;
  };
  const Case cases[] = {
      {"errors first, first seen within a severity",
       {finding("A", Severity::warning, "/1"), finding("B", Severity::error, "/2"), finding("A", Severity::warning, "/3"),
        finding("C", Severity::error, "/4")},
       "B[2] C[4] A[13]"},
      {"the first finding decides",
       {finding("A", Severity::warning, "/1"), finding("A", Severity::error, "/2"), finding("B", Severity::info, "/3"),
        finding("C", Severity::warning, "/4")},
       "A[12] C[4] B[3]"},
      {"one", {finding("A", Severity::info, "/1")}, "A[1]"},
      {"none", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<FindingGroup> groups = groupFindings(c.findings);
    EXPECT_EQ(describe(groups), c.groups);
    for (const FindingGroup& group : groups) {
      ASSERT_FALSE(group.findings.empty());
      for (const Finding& f : group.findings) EXPECT_EQ(f.ruleID, group.ruleID);
    }
  }
}

// How the rich text reads once Qt has laid it out: its plain text, and the
// runs that are code, links, bold or italic.
struct Shown {
  QString plain;
  QStringList code, links, anchors, bold, italic;
};

Shown shown(const QString& text) {
  QTextDocument document;
  document.setHtml(markdownText(text));
  Shown result;
  result.plain = document.toPlainText();
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      if (format.fontFixedPitch() || format.fontFamilies().toStringList().join(',').contains(QLatin1String("mono"), Qt::CaseInsensitive))
        result.code << fragment.text();
      if (format.isAnchor()) {
        result.links << fragment.text();
        result.anchors << format.anchorHref();
      }
      if (format.fontWeight() >= QFont::Bold) result.bold << fragment.text();
      if (format.fontItalic()) result.italic << fragment.text();
    }
  }
  return result;
}

TEST(PresentationTextTests, MarkdownStylesInlineSyntaxOnlyAndSafely) {
  struct Case {
    const char* name;
    QString text;
    QString plain;
    QStringList code, links, anchors, bold, italic;
  };
  // The document gives its line breaks back as new lines.
  const QString lineSeparator(QLatin1Char('\n'));
  const Case cases[] = {
      {"code span and link", QStringLiteral("Run `npm ci` and see [the guide](https://a.example/g)."),
       QStringLiteral("Run npm ci and see the guide."), {QStringLiteral("npm ci")}, {QStringLiteral("the guide")},
       {QStringLiteral("https://a.example/g")}, {}, {}},
      {"heading stays literal", QStringLiteral("# x"), QStringLiteral("# x"), {}, {}, {}, {}, {}},
      {"list marker stays literal", QStringLiteral("- item\n> quote"), QStringLiteral("- item") + lineSeparator + QStringLiteral("> quote"), {}, {}, {}, {}, {}},
      {"spaces and a line break survive", QStringLiteral("a  b\nc"), QStringLiteral("a  b") + lineSeparator + QStringLiteral("c"), {}, {}, {}, {}, {}},
      {"HTML shows as text", QStringLiteral("<b>x</b> <img src=\"/etc/passwd\">"), QStringLiteral("<b>x</b> <img src=\"/etc/passwd\">"), {}, {}, {}, {}, {}},
      {"file link is text", QStringLiteral("[x](file:///etc/passwd)"), QStringLiteral("x"), {}, {}, {}, {}, {}},
      {"javascript link is text", QStringLiteral("[x](javascript:alert(1))"), QStringLiteral("x"), {}, {}, {}, {}, {}},
      {"https link", QStringLiteral("[x](https://a.example)"), QStringLiteral("x"), {}, {QStringLiteral("x")}, {QStringLiteral("https://a.example")}, {}, {}},
      {"a quote can't leave the address", QStringLiteral("[x](https://a.example/\"onclick=)"), QStringLiteral("x"), {},
       {QStringLiteral("x")}, {QStringLiteral("https://a.example/%22onclick=")}, {}, {}},
      {"ampersand in an address", QStringLiteral("[x](https://a.example/?a=1&b=<2>)"), QStringLiteral("x"), {},
       {QStringLiteral("x")}, {QStringLiteral("https://a.example/?a=1&b=%3C2%3E")}, {}, {}},
      {"autolink", QStringLiteral("<https://a.example>"), QStringLiteral("https://a.example"), {}, {QStringLiteral("https://a.example")}, {QStringLiteral("https://a.example")}, {}, {}},
      {"strong and emphasis", QStringLiteral("**bold** and *it* and _it2_"), QStringLiteral("bold and it and it2"), {}, {}, {}, {QStringLiteral("bold")}, {QStringLiteral("it"), QStringLiteral("it2")}},
      {"snake_case stays", QStringLiteral("set max_tokens_limit"), QStringLiteral("set max_tokens_limit"), {}, {}, {}, {}, {}},
      {"unpaired marks stay", QStringLiteral("2 * 3 = 6 and a* b"), QStringLiteral("2 * 3 = 6 and a* b"), {}, {}, {}, {}, {}},
      {"escaped mark", QStringLiteral("\\*not\\*"), QStringLiteral("*not*"), {}, {}, {}, {}, {}},
      {"code keeps its marks", QStringLiteral("`*x* <y>`"), QStringLiteral("*x* <y>"), {QStringLiteral("*x* <y>")}, {}, {}, {}, {}},
      {"unclosed bracket", QStringLiteral("[x](https://a.example"), QStringLiteral("[x](https://a.example"), {}, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Shown result = shown(c.text);
    EXPECT_EQ(result.plain, c.plain);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.links, c.links);
    EXPECT_EQ(result.anchors, c.anchors);
    EXPECT_EQ(result.bold, c.bold);
    EXPECT_EQ(result.italic, c.italic);
  }
}

TEST(PresentationTextTests, MarkdownTooDeepComesBackPlain) {
  QString deep = QString(40, QLatin1Char('[')) + QStringLiteral("*x*");
  for (int i = 0; i < 40; ++i) deep += QStringLiteral("](https://a.example)");
  const Shown result = shown(deep);
  EXPECT_EQ(result.plain, deep);
  EXPECT_TRUE(result.links.isEmpty());
  EXPECT_TRUE(result.italic.isEmpty());
  // A few levels are read as written.
  EXPECT_EQ(shown(QStringLiteral("[[x](https://a.example)](https://b.example)")).links, QStringList{QStringLiteral("x")});
}

TEST(PresentationTextTests, OnlyWebLinksOpen) {
  for (const char* address : {"https://a.example", "http://a.example/x?y=1", "HTTPS://A.EXAMPLE"}) {
    EXPECT_TRUE(isOpenableLink(QString::fromLatin1(address))) << address;
  }
  for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "https:", "/etc/passwd", "mailto:a@b.example", ""}) {
    EXPECT_FALSE(isOpenableLink(QString::fromLatin1(address))) << address;
  }
}

TEST(PresentationTextTests, CompactDurationsAndAges) {
  using std::chrono::seconds;
  const Date start{std::chrono::hours(24 * 20000)};
  struct Case {
    std::int64_t seconds;
    const char* duration;
    const char* ago;
  };
  const Case cases[] = {
      {0, "0s", "0s ago"},          {59, "59s", "59s ago"},         {60, "1m", "1m ago"},
      {90, "1m", "1m ago"},         {3599, "59m", "59m ago"},       {3600, "1h", "1h ago"},
      {3660, "1h 1m", "1h ago"},    {7199, "1h 59m", "1h ago"},     {86399, "23h 59m", "23h ago"},
      {86400, "1d", "1d ago"},      {90000, "1d 1h", "1d ago"},     {172799, "1d 23h", "1d ago"},
      {-5, "0s", "0s ago"},         {2 * 86400 + 59 * 60, "2d", "2d ago"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(compactDuration(start, start + seconds(c.seconds)), QString::fromLatin1(c.duration));
    EXPECT_EQ(compactAgo(start, start + seconds(c.seconds)), QString::fromLatin1(c.ago));
  }
  // Parts of a second are cut, not rounded.
  EXPECT_EQ(compactDuration(start, start + std::chrono::milliseconds(59999)), QStringLiteral("59s"));
}

TEST(PresentationTextTests, CompactNumbersInTheLocale) {
  struct Case {
    const char* locale;
    std::int64_t value;
    const char* text;
  };
  const Case cases[] = {
      {"en_US", 0, "0"},          {"en_US", 999, "999"},         {"en_US", 1234, "1.2K"},
      {"en_US", 1500000, "1.5M"}, {"en_US", 3000000, "3M"},      {"en_US", 15340, "15.3K"},
      {"de_DE", 999, "999"},      {"de_DE", 0, "0"},
  };
  const QLocale before;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.value));
    QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
    EXPECT_EQ(compactNumber(c.value), QString::fromUtf8(c.text));
  }
  // Another locale's own notation: the default locale is read at each call.
  QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
  EXPECT_NE(compactNumber(1500000), QStringLiteral("1.5M"));
  QLocale::setDefault(before);
}

}  // namespace
}  // namespace lanternwick

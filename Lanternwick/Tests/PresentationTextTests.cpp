/*
 * Checks which marks in a message turn into styling, which stay as typed, and which addresses
 * count as openable. Each text goes through markdownText, a QTextDocument lays the HTML out, and
 * shown() gathers the runs it finds, so the expectations speak of what a reader sees and not of
 * the tags used. One table covers the inline marks, a second test the nesting limit.
 * isOpenableLink is tested by itself, on bare addresses.
 */
#include "Lanternwick/DesignSystem/MarkdownText.hpp"
#include "Lanternwick/Tests/Support/WidgetTesting.hpp"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lanternwick {
namespace {

// How the rich text reads once Qt has laid it out: its plain text, and the
// runs that are code, links, bold or italic.
struct Shown {
  QString plain;
  // The runs stand in document order. Links and anchors are filled in the same step, so the entry
  // at one index in links is the label of the address at that index in anchors.
  QStringList code, links, anchors, bold, italic;
};

// Walks each block and its fragments. A fragment is a stretch of text in one format, so a span
// gives one entry as long as its format doesn't change inside it, and a run that is both a link
// and bold lands in both lists.
Shown shown(const QString& text) {
  QTextDocument document;
  document.setHtml(markdownText(text));
  Shown result;
  result.plain = document.toPlainText();
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      // Either sign counts as code: the fixed-pitch flag, or "mono" anywhere in the joined family
      // names, in upper or lower case.
      if (format.fontFixedPitch() ||
          format.fontFamilies().toStringList().join(',').contains(QLatin1String("mono"), Qt::CaseInsensitive))
        result.code << fragment.text();
      if (format.isAnchor()) {
        result.links << fragment.text();
        result.anchors << format.anchorHref();
      }
      // Compared with >= so that weights heavier than Bold count too.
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
      {"code span and link",
       QStringLiteral("Run `npm ci` and see [the guide](https://a.example/g)."),
       QStringLiteral("Run npm ci and see the guide."),
       {QStringLiteral("npm ci")},
       {QStringLiteral("the guide")},
       {QStringLiteral("https://a.example/g")},
       {},
       {}},
      {"heading stays literal", QStringLiteral("# x"), QStringLiteral("# x"), {}, {}, {}, {}, {}},
      {"list marker stays literal",
       QStringLiteral("- item\n> quote"),
       QStringLiteral("- item") + lineSeparator + QStringLiteral("> quote"),
       {},
       {},
       {},
       {},
       {}},
      {"spaces and a line break survive",
       QStringLiteral("a  b\nc"),
       QStringLiteral("a  b") + lineSeparator + QStringLiteral("c"),
       {},
       {},
       {},
       {},
       {}},
      {"HTML shows as text",
       QStringLiteral("<b>x</b> <img src=\"/etc/passwd\">"),
       QStringLiteral("<b>x</b> <img src=\"/etc/passwd\">"),
       {},
       {},
       {},
       {},
       {}},
      {"file link is text", QStringLiteral("[x](file:///etc/passwd)"), QStringLiteral("x"), {}, {}, {}, {}, {}},
      {"javascript link is text", QStringLiteral("[x](javascript:alert(1))"), QStringLiteral("x"), {}, {}, {}, {}, {}},
      {"https link",
       QStringLiteral("[x](https://a.example)"),
       QStringLiteral("x"),
       {},
       {QStringLiteral("x")},
       {QStringLiteral("https://a.example")},
       {},
       {}},
      {"a quote can't leave the address",
       QStringLiteral("[x](https://a.example/\"onclick=)"),
       QStringLiteral("x"),
       {},
       {QStringLiteral("x")},
       {QStringLiteral("https://a.example/%22onclick=")},
       {},
       {}},
      {"ampersand in an address",
       QStringLiteral("[x](https://a.example/?a=1&b=<2>)"),
       QStringLiteral("x"),
       {},
       {QStringLiteral("x")},
       {QStringLiteral("https://a.example/?a=1&b=%3C2%3E")},
       {},
       {}},
      {"autolink",
       QStringLiteral("<https://a.example>"),
       QStringLiteral("https://a.example"),
       {},
       {QStringLiteral("https://a.example")},
       {QStringLiteral("https://a.example")},
       {},
       {}},
      {"strong and emphasis",
       QStringLiteral("**bold** and *it* and _it2_"),
       QStringLiteral("bold and it and it2"),
       {},
       {},
       {},
       {QStringLiteral("bold")},
       {QStringLiteral("it"), QStringLiteral("it2")}},
      {"snake_case stays",
       QStringLiteral("set max_tokens_limit"),
       QStringLiteral("set max_tokens_limit"),
       {},
       {},
       {},
       {},
       {}},
      {"unpaired marks stay",
       QStringLiteral("2 * 3 = 6 and a* b"),
       QStringLiteral("2 * 3 = 6 and a* b"),
       {},
       {},
       {},
       {},
       {}},
      {"escaped mark", QStringLiteral("\\*not\\*"), QStringLiteral("*not*"), {}, {}, {}, {}, {}},
      {"code keeps its marks",
       QStringLiteral("`*x* <y>`"),
       QStringLiteral("*x* <y>"),
       {QStringLiteral("*x* <y>")},
       {},
       {},
       {},
       {}},
      {"unclosed bracket",
       QStringLiteral("[x](https://a.example"),
       QStringLiteral("[x](https://a.example"),
       {},
       {},
       {},
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Shown result = shown(c.text);
    EXPECT_EQ(result.plain, c.plain);
    EXPECT_EQ(result.code, c.code);
    // Label and address are compared apart because either can go wrong alone: for the address with
    // a quote in it the label is still "x", while the quote must come back as %22.
    EXPECT_EQ(result.links, c.links);
    EXPECT_EQ(result.anchors, c.anchors);
    EXPECT_EQ(result.bold, c.bold);
    EXPECT_EQ(result.italic, c.italic);
  }
}

// Puts 40 link openings before "*x*" and 40 closings after it. Past the depth limit the whole text
// must come back letter for letter, including the innermost link and the emphasis, which would be
// styled if they stood alone. Two levels are still within the limit, and there the inner link is
// the one that counts.
TEST(PresentationTextTests, MarkdownTooDeepComesBackPlain) {
  QString deep = QString(40, QLatin1Char('[')) + QStringLiteral("*x*");
  for (int i = 0; i < 40; ++i) deep += QStringLiteral("](https://a.example)");
  const Shown result = shown(deep);
  EXPECT_EQ(result.plain, deep);
  EXPECT_TRUE(result.links.isEmpty());
  EXPECT_TRUE(result.italic.isEmpty());
  // A few levels are read as written.
  EXPECT_EQ(shown(QStringLiteral("[[x](https://a.example)](https://b.example)")).links,
            QStringList{QStringLiteral("x")});
}

// The scheme is matched whatever its case, but a web scheme isn't enough: "https:" with nothing
// after it is refused, as are a bare path and an empty string.
TEST(PresentationTextTests, OnlyWebLinksOpen) {
  for (const char* address : {"https://a.example", "http://a.example/x?y=1", "HTTPS://A.EXAMPLE"}) {
    EXPECT_TRUE(isOpenableLink(QString::fromLatin1(address))) << address;
  }
  for (const char* address :
       {"file:///etc/passwd", "javascript:alert(1)", "https:", "/etc/passwd", "mailto:a@b.example", ""}) {
    EXPECT_FALSE(isOpenableLink(QString::fromLatin1(address))) << address;
  }
}

}  // namespace
}  // namespace lanternwick

/*
 * Turns short inline Markdown into HTML for a rich text label. markdownText has Parser scan the
 * text once from left to right into a list of nodes, link texts being parsed by recursion, then
 * pairs the emphasis marks of each list, and render writes the tree out with its text escaped.
 * Text that is too long or nested too deeply is shown escaped but otherwise as typed.
 * codeSpansText is a smaller path that knows only backquotes. isOpenableLink decides both which
 * links become anchors and which clicks open something.
 */
#include "Lanternwick/DesignSystem/MarkdownText.hpp"

#include <QDesktopServices>
#include <QUrl>

#include <optional>
#include <vector>

namespace lanternwick {
namespace {

// Past these the text is shown plain: a message is short, and a pathological
// one must not cost more than a glance (an unclosed bracket or backtick run
// looks ahead to the end, so the work grows with the square of the length).
constexpr qsizetype longestText = 4000;
// Counted in links within links: the outer text is depth 0, so twelve nested links still parse and
// a thirteenth fails the whole text.
constexpr int deepestNesting = 12;

// One piece of parsed text. Delimiter nodes exist only until resolveEmphasis has run; it turns
// them into emphasis, strong or plain text.
struct Node {
  enum class Kind { text, code, emphasis, strong, link, delimiter };
  Kind kind = Kind::text;
  QString text;  // text and code; the link's address
  std::vector<Node> children;
  // Delimiter runs of '*' or '_'.
  QChar mark;
  // `count` is what is left of the run as pairs use it up; `original` keeps the full length, which
  // the rule of three in resolveEmphasis needs.
  int count = 0, original = 0;
  bool canOpen = false, canClose = false;
};

// Symbols count as well, since Unicode files ASCII marks such as '+', '<' and '`' under symbols,
// not punctuation.
bool isPunctuation(QChar c) { return c.isPunct() || c.isSymbol(); }

// Holds only a reference to the text, which must outlive the parser. Once failed() is true the
// nodes are incomplete and must be thrown away.
class Parser {
 public:
  explicit Parser(const QString& text) : text_(text) {}
  bool failed() const { return failed_; }

  // Parses the half-open range from `begin` to `end`. Plain characters gather in `pending`, which
  // is flushed before any other node is added so that the nodes keep the order of the text.
  std::vector<Node> inlines(qsizetype begin, qsizetype end, int depth) {
    if (depth > deepestNesting) {
      failed_ = true;
      return {};
    }
    std::vector<Node> nodes;
    QString pending;
    const auto flush = [&] {
      if (pending.isEmpty()) return;
      nodes.push_back({Node::Kind::text, pending, {}, {}, 0, 0, false, false});
      pending.clear();
    };
    qsizetype i = begin;
    while (i < end) {
      const QChar c = text_[i];
      // A backslash works only before ASCII punctuation; before a letter, or at the end of the
      // range, it stays as an ordinary character.
      if (c == QLatin1Char('\\') && i + 1 < end && text_[i + 1].unicode() < 128 && isPunctuation(text_[i + 1])) {
        pending += text_[i + 1];
        i += 2;
      } else if (c == QLatin1Char('`')) {
        const qsizetype run = runLength(i, end, c);
        if (const auto close = closingBackticks(i + run, end, run)) {
          flush();
          nodes.push_back({Node::Kind::code, codeContent(i + run, *close), {}, {}, 0, 0, false, false});
          i = *close + run;
        } else {
          // An unclosed run is taken whole. Stepping one character at a time would let the tail of
          // a run of three match a later run of two.
          pending += text_.mid(i, run);
          i += run;
        }
      } else if (c == QLatin1Char('[')) {
        qsizetype after = 0;
        QString address;
        const auto close = closingBracket(i + 1, end);
        if (close && destination(*close + 1, end, after, address)) {
          flush();
          // The link's text gets its own list and its own emphasis pass, so a '*' inside the
          // brackets cannot pair with one outside.
          Node link{Node::Kind::link, address, inlines(i + 1, *close, depth + 1), {}, 0, 0, false, false};
          nodes.push_back(std::move(link));
          i = after;
        } else {
          pending += c;
          ++i;
        }
      } else if (c == QLatin1Char('<')) {
        const qsizetype close = text_.indexOf(QLatin1Char('>'), i + 1);
        // The search runs to the end of the whole text, so a '>' beyond this range has to be
        // turned down. `inside` is then empty, has no colon and fails isAutolink.
        const QString inside = close > 0 && close < end ? text_.mid(i + 1, close - i - 1) : QString();
        if (isAutolink(inside)) {
          flush();
          nodes.push_back({Node::Kind::link,
                           inside,
                           {{Node::Kind::text, inside, {}, {}, 0, 0, false, false}},
                           {},
                           0,
                           0,
                           false,
                           false});
          i = close + 1;
        } else {
          pending += c;
          ++i;
        }
      } else if (c == QLatin1Char('*') || c == QLatin1Char('_')) {
        flush();
        const qsizetype run = runLength(i, end, c);
        nodes.push_back(delimiter(i, run, c));
        i += run;
      } else {
        pending += c;
        ++i;
      }
    }
    flush();
    // Pairing waits until the range is scanned, because a run can only be matched once the runs
    // after it are known.
    resolveEmphasis(nodes);
    return nodes;
  }

 private:
  qsizetype runLength(qsizetype at, qsizetype end, QChar c) const {
    qsizetype n = 0;
    while (at + n < end && text_[at + n] == c) ++n;
    return n;
  }

  // Finds the next run of exactly `run` backquotes. Longer and shorter runs are skipped whole, as
  // they belong to the code.
  std::optional<qsizetype> closingBackticks(qsizetype from, qsizetype end, qsizetype run) const {
    for (qsizetype i = from; i < end;) {
      if (text_[i] != QLatin1Char('`')) {
        ++i;
        continue;
      }
      const qsizetype n = runLength(i, end, QLatin1Char('`'));
      if (n == run) return i;
      i += n;
    }
    return std::nullopt;
  }

  // Takes one space off each end when both are there, so code can begin or end with a backquote;
  // code of spaces alone is kept as it is.
  QString codeContent(qsizetype begin, qsizetype end) const {
    QString content = text_.mid(begin, end - begin);
    if (content.size() >= 2 && content.front() == QLatin1Char(' ') && content.back() == QLatin1Char(' ') &&
        !content.trimmed().isEmpty()) {
      content = content.mid(1, content.size() - 2);
    }
    return content;
  }

  // The ']' that closes a '[' opened before `from`, past escapes and code spans.
  std::optional<qsizetype> closingBracket(qsizetype from, qsizetype end) const {
    int open = 1;
    for (qsizetype i = from; i < end; ++i) {
      const QChar c = text_[i];
      if (c == QLatin1Char('\\')) {
        // Skips the escaped character, so an escaped bracket is not counted.
        ++i;
      } else if (c == QLatin1Char('`')) {
        const qsizetype run = runLength(i, end, c);
        if (const auto close = closingBackticks(i + run, end, run)) {
          // Stops on the last backquote, and the loop's own step moves past it. A ']' inside code
          // therefore does not close the link.
          i = *close + run - 1;
        } else {
          i += run - 1;
        }
      } else if (c == QLatin1Char('[')) {
        ++open;
      } else if (c == QLatin1Char(']') && --open == 0) {
        return i;
      }
    }
    return std::nullopt;
  }

  // "(address)" or "(address "title")" right after a link's text.
  bool destination(qsizetype at, qsizetype end, qsizetype& after, QString& address) const {
    // `after` and `address` mean something only when this returns true; a failed attempt may
    // already have written the address.
    if (at >= end || text_[at] != QLatin1Char('(')) return false;
    qsizetype i = at + 1;
    const auto skipSpace = [&] {
      while (i < end &&
             (text_[i] == QLatin1Char(' ') || text_[i] == QLatin1Char('\t') || text_[i] == QLatin1Char('\n')))
        ++i;
    };
    skipSpace();
    if (i < end && text_[i] == QLatin1Char('<')) {
      const qsizetype close = text_.indexOf(QLatin1Char('>'), i + 1);
      if (close < 0 || close >= end) return false;
      address = text_.mid(i + 1, close - i - 1);
      if (address.contains(QLatin1Char('\n'))) return false;
      i = close + 1;
    } else {
      int parentheses = 0;
      const qsizetype start = i;
      // Parentheses may nest in a bare address: in "(a(b)c)" the first ')' brings the count back
      // to 0 and the second ends the address, giving "a(b)c".
      for (; i < end; ++i) {
        const QChar c = text_[i];
        if (c.isSpace() || c.category() == QChar::Other_Control) break;
        if (c == QLatin1Char('\\') && i + 1 < end) {
          ++i;
        } else if (c == QLatin1Char('(')) {
          ++parentheses;
        } else if (c == QLatin1Char(')')) {
          if (parentheses == 0) break;
          --parentheses;
        }
      }
      address = text_.mid(start, i - start);
    }
    skipSpace();
    if (i < end && (text_[i] == QLatin1Char('"') || text_[i] == QLatin1Char('\'') || text_[i] == QLatin1Char('('))) {
      const QChar close = text_[i] == QLatin1Char('(') ? QLatin1Char(')') : text_[i];
      const qsizetype titleEnd = text_.indexOf(close, i + 1);
      if (titleEnd < 0 || titleEnd >= end) return false;
      i = titleEnd + 1;
      skipSpace();
    }
    // Anything else before the ')' refuses the link: "[a](b c)" reads "b" as the address, meets
    // the "c" and stays plain text.
    if (i >= end || text_[i] != QLatin1Char(')')) return false;
    after = i + 1;
    return true;
  }

  // The colon's index is the length of the scheme, which must be 2 to 32 characters, start with an
  // ASCII letter and go on with letters, digits, '+', '.' or '-'. Having no colon gives -1 and
  // fails too.
  static bool isAutolink(const QString& inside) {
    const qsizetype colon = inside.indexOf(QLatin1Char(':'));
    if (colon < 2 || colon > 32) return false;
    for (qsizetype i = 0; i < colon; ++i) {
      const QChar c = inside[i];
      const bool ok =
          c.unicode() < 128 && (c.isLetter() || (i > 0 && (c.isDigit() || c == QLatin1Char('+') ||
                                                           c == QLatin1Char('.') || c == QLatin1Char('-'))));
      if (!ok) return false;
    }
    for (QChar c : inside) {
      if (c.isSpace() || c == QLatin1Char('<') || c.category() == QChar::Other_Control) return false;
    }
    return true;
  }

  // A run of '*' or '_' and whether it may open or close emphasis, by which
  // sides touch white space or punctuation.
  Node delimiter(qsizetype at, qsizetype run, QChar mark) const {
    // The neighbours come from the whole text, not the range being parsed, so a mark just inside a
    // link sees the bracket. The edges of the text count as spaces.
    const QChar before = at > 0 ? text_[at - 1] : QLatin1Char(' ');
    const QChar after = at + run < text_.size() ? text_[at + run] : QLatin1Char(' ');
    // Left flanking means the run leans on what follows it, right flanking on what precedes it.
    // The '*' in "2 * 3" has spaces on both sides, is neither, and stays text.
    const bool leftFlanking = !after.isSpace() && (!isPunctuation(after) || before.isSpace() || isPunctuation(before));
    const bool rightFlanking = !before.isSpace() && (!isPunctuation(before) || after.isSpace() || isPunctuation(after));
    Node node{Node::Kind::delimiter, QString(run, mark),    {},    mark,
              static_cast<int>(run), static_cast<int>(run), false, false};
    if (mark == QLatin1Char('*')) {
      node.canOpen = leftFlanking;
      node.canClose = rightFlanking;
    } else {
      // An underscore inside a word flanks both ways and may neither open nor close, so "a_b_c"
      // stays as typed while "a*b*c" puts the b in italics.
      node.canOpen = leftFlanking && (!rightFlanking || isPunctuation(before));
      node.canClose = rightFlanking && (!leftFlanking || isPunctuation(after));
    }
    return node;
  }

  // Pairs delimiter runs into emphasis from the left, each closer with the
  // nearest opener of its mark; what stays unpaired becomes text.
  static void resolveEmphasis(std::vector<Node>& nodes) {
    for (std::size_t closer = 0; closer < nodes.size();) {
      Node& close = nodes[closer];
      if (close.kind != Node::Kind::delimiter || !close.canClose || close.count == 0) {
        ++closer;
        continue;
      }
      std::optional<std::size_t> opener;
      for (std::size_t j = closer; j-- > 0;) {
        const Node& open = nodes[j];
        if (open.kind != Node::Kind::delimiter || !open.canOpen || open.mark != close.mark || open.count == 0) continue;
        const bool bothWays = open.canClose || close.canOpen;
        // The rule of three: when either run could both open and close, lengths adding up to a
        // multiple of 3 do not pair unless both are multiples of 3. In "*a**b*" the "**" thus
        // pairs with neither star, and the outer two enclose "a**b".
        if (bothWays && (open.original + close.original) % 3 == 0 &&
            !(open.original % 3 == 0 && close.original % 3 == 0)) {
          continue;
        }
        opener = j;
        break;
      }
      if (!opener) {
        ++closer;
        continue;
      }
      // Two marks from each side make strong, otherwise one makes emphasis. "***a***" first uses
      // two of each, leaving one and one, and the next turn wraps the strong node in emphasis.
      const int used = (nodes[*opener].count >= 2 && close.count >= 2) ? 2 : 1;
      Node wrapped{used == 2 ? Node::Kind::strong : Node::Kind::emphasis, {}, {}, {}, 0, 0, false, false};
      // Runs left between the pair become text here, so no later closer can reach into the pair
      // and make tags that overlap.
      for (std::size_t k = *opener + 1; k < closer; ++k) wrapped.children.push_back(asText(std::move(nodes[k])));
      nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(*opener) + 1,
                  nodes.begin() + static_cast<std::ptrdiff_t>(closer));
      nodes[*opener].count -= used;
      nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(*opener) + 1, std::move(wrapped));
      // The erase and insert moved the elements, so `close` no longer names the closer; it now
      // sits right after the opener and the wrapped node. It is not stepped past, since any marks
      // it has left may match an earlier opener.
      closer = *opener + 2;
      nodes[closer].count -= used;
      if (nodes[*opener].count == 0) {
        nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(*opener));
        --closer;
      }
      if (nodes[closer].count == 0) nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(closer));
    }
    for (Node& node : nodes) node = asText(std::move(node));
  }

  // Built from `count`, not the stored text, so a partly used run shows only the marks that were
  // not paired.
  static Node asText(Node node) {
    if (node.kind != Node::Kind::delimiter) return node;
    return {Node::Kind::text, QString(node.count, node.mark), {}, {}, 0, 0, false, false};
  }

  const QString& text_;
  bool failed_ = false;
};

// Escaping comes first; the other way round, the line breaks put in here would be escaped and
// shown as text.
QString escaped(const QString& text) {
  QString html = text.toHtmlEscaped();
  html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
  return html;
}

void render(const std::vector<Node>& nodes, QString& html) {
  for (const Node& node : nodes) {
    switch (node.kind) {
      case Node::Kind::text:
      case Node::Kind::delimiter: html += escaped(node.text); break;
      case Node::Kind::code: html += QLatin1String("<code>") + escaped(node.text) + QLatin1String("</code>"); break;
      case Node::Kind::emphasis:
        html += QLatin1String("<i>");
        render(node.children, html);
        html += QLatin1String("</i>");
        break;
      case Node::Kind::strong:
        html += QLatin1String("<b>");
        render(node.children, html);
        html += QLatin1String("</b>");
        break;
      case Node::Kind::link:
        // A link that may not be opened keeps its text but gets no anchor, so there is nothing to
        // click.
        if (isOpenableLink(node.text)) {
          // The address is percent-encoded and then HTML-escaped, so a quote cannot end the
          // attribute and "a=1&b=2" keeps its '&'.
          html += QLatin1String("<a href=\"") + QUrl(node.text).toString(QUrl::FullyEncoded).toHtmlEscaped() +
                  QLatin1String("\">");
          render(node.children, html);
          html += QLatin1String("</a>");
        } else {
          render(node.children, html);
        }
        break;
    }
  }
}

// Without pre-wrap, rich text would fold runs of spaces into one.
QString wrapped(const QString& body) {
  return QLatin1String("<span style=\"white-space: pre-wrap\">") + body + QLatin1String("</span>");
}

}  // namespace

// Takes only http and https addresses that name a host; relative addresses and other schemes are
// refused.
bool isOpenableLink(const QString& address) {
  const QUrl url(address, QUrl::TolerantMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

QString markdownText(const QString& text) {
  if (text.size() > longestText) return wrapped(escaped(text));
  Parser parser(text);
  const std::vector<Node> nodes = parser.inlines(0, text.size(), 0);
  // One link nested too deeply gives up all the formatting, since the nodes beneath it are
  // missing.
  if (parser.failed()) return wrapped(escaped(text));
  QString html;
  render(nodes, html);
  return wrapped(html);
}

// Marks only code spans: emphasis, links and backslashes stay as typed, and spaces at the ends of
// the code are kept.
QString codeSpansText(const QString& text) {
  QString html;
  qsizetype position = 0;
  while (position < text.size()) {
    const qsizetype open = text.indexOf(QLatin1Char('`'), position);
    if (open < 0) break;
    qsizetype run = open;
    while (run < text.size() && text[run] == QLatin1Char('`')) ++run;
    const qsizetype width = run - open;
    // The closing run is one of exactly as many backquotes.
    qsizetype close = -1;
    for (qsizetype at = text.indexOf(QLatin1Char('`'), run); at >= 0; at = text.indexOf(QLatin1Char('`'), at)) {
      qsizetype end = at;
      while (end < text.size() && text[end] == QLatin1Char('`')) ++end;
      if (end - at == width) {
        close = at;
        break;
      }
      at = end;
    }
    if (close < 0) {
      // The unmatched run goes out as text and the search resumes after it, so every turn moves
      // forward: in "``a `b`" the pair of backquotes stays and "b" becomes code.
      html += escaped(text.mid(position, run - position));
      position = run;
      continue;
    }
    html += escaped(text.mid(position, open - position));
    html += QLatin1String("<code>") + escaped(text.mid(run, close - run)) + QLatin1String("</code>");
    position = close + width;
  }
  html += escaped(text.mid(position));
  return wrapped(html);
}

void showMarkdown(QLabel& label, const QString& text) {
  label.setTextFormat(Qt::RichText);
  label.setOpenExternalLinks(false);
  label.setTextInteractionFlags(Qt::TextBrowserInteraction);
  label.setText(markdownText(text));
  // Calling this again on the same label would otherwise add a second handler and open each link
  // twice. It cuts every connection to this signal, including those made elsewhere.
  QObject::disconnect(&label, &QLabel::linkActivated, nullptr, nullptr);
  QObject::connect(&label, &QLabel::linkActivated, &label, [](const QString& address) {
    if (isOpenableLink(address)) QDesktopServices::openUrl(QUrl(address));
  });
}

}  // namespace lanternwick

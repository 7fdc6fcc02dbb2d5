#include "RuleEngine/Document/FrontMatterParser.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lanternwick {
namespace {

std::string at(const SourceLocation& location) { return "@" + location.description(); }

// The tree with every value's and key's position, so one string pins both:
// {name@2:1:"x"@2:7}@2:1
std::string outline(const Node& node) {
  std::string text;
  // Members come out in file order, not sorted, so the expected strings list keys as they were
  // written. Keys are added raw, without quotes or escapes: an empty key shows as nothing before
  // its "@".
  if (auto members = node.value.objectMembers()) {
    text += "{";
    for (std::size_t index = 0; index < members->size(); ++index) {
      const Member& member = (*members)[index];
      if (index > 0) text += ",";
      text += std::string(member.key()) + at(member.keyLocation()) + ":" + outline(member.value);
    }
    text += "}";
  } else if (auto elements = node.value.arrayElements()) {
    text += "[";
    for (std::size_t index = 0; index < elements->size(); ++index) {
      if (index > 0) text += ",";
      text += outline((*elements)[index]);
    }
    text += "]";
  } else {
    // JSON text tells types apart: the number 7 prints bare and the text "7" in quotes. Line
    // feeds, quotes and backslashes inside a text come out escaped, so the tables write them with
    // doubled backslashes, while a tab stays as it is.
    text += node.value.jsonText();
  }
  // The position follows the value, so a mapping's or list's own position stands after its closing
  // bracket.
  return text + at(node.location());
}

// The outline of the front matter, "absent", or the error as a user sees it.
std::string parsed(std::string_view text, bool strict = true) {
  auto document = FrontMatterParser{strict}.parse(text);
  if (!document) return document.error().description();
  // No front matter is a success, and differs from an empty one, which parses to an empty mapping
  // and prints as "{}@2:1".
  if (!document->frontMatter) return "absent";
  return outline(*document->frontMatter);
}

// A file whose front matter holds the given lines, starting on line 2.
std::string withFrontMatter(std::string_view lines) { return "---\n" + std::string(lines) + "\n---\nBody\n"; }

// `lines` leaves out the dashes, which `checkAll` adds; `expected` is either an outline or a full
// error text.
struct Case {
  const char* name;
  std::string lines;
  std::string expected;
};

// Taking the array by reference lets the compiler deduce its length, so the loop can run over the
// table without a separate count.
template <std::size_t N>
void checkAll(const Case (&cases)[N], bool strict = true) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A mismatch doesn't stop the loop, so one run reports each failing row, labelled by the trace
    // above.
    EXPECT_EQ(parsed(withFrontMatter(c.lines), strict), c.expected);
  }
}

TEST(FrontMatter, SplitsFrontMatterFromBody) {
  struct SplitCase {
    const char* name;
    std::string text;
    std::string frontMatter;
    std::string body;
    int64_t bodyLine;
  };
  const std::string neverClosed =
      "line 1, column 1: Front matter starts with '---' but is never closed with another '---'";
  // Without front matter the text comes back untouched, byte-order mark and CR LF included; with
  // it, the body's line ends become plain line feeds. The closing line must start in the first
  // column. The last row has tabs before a comment and in a blank line, which pass because no key
  // or item is there; beside real content they are errors, as `ReportsStructureErrors` shows.
  const SplitCase cases[] = {
      {"no front matter", "# Title\n---\na: 1\n---\n", "absent", "# Title\n---\na: 1\n---\n", 1},
      {"empty text", "", "absent", "", 1},
      {"space before the dashes", " ---\na: 1\n---\nText", "absent", " ---\na: 1\n---\nText", 1},
      {"four dashes", "----\na: 1\n----\n", "absent", "----\na: 1\n----\n", 1},
      {"blanks after the opening dashes", "--- \t\nname: x\n---\nBody\n", "{name@2:1:\"x\"@2:7}@2:1", "Body\n", 4},
      {"dashes alone", "---", neverClosed, "", 0},
      {"never closed", "---\nname: x\n", neverClosed, "", 0},
      {"indented closing line does not close", "---\nname: x\n ---\n", neverClosed, "", 0},
      {"empty front matter", "---\n---\nNotes", "{}@2:1", "Notes", 3},
      {"three full stops close", "---\nname: x\n...\nBody", "{name@2:1:\"x\"@2:7}@2:1", "Body", 4},
      {"closing line is the last line", "---\nname: x\n---", "{name@2:1:\"x\"@2:7}@2:1", "", 4},
      {"closing line with its line feed last", "---\nname: x\n---\n", "{name@2:1:\"x\"@2:7}@2:1", "", 4},
      {"byte-order mark ignored", "\xEF\xBB\xBF---\nname: x\n---\nBody", "{name@2:1:\"x\"@2:7}@2:1", "Body", 4},
      {"byte-order mark kept without front matter", "\xEF\xBB\xBF# Title\r\n", "absent", "\xEF\xBB\xBF# Title\r\n", 1},
      {"CR LF line ends", "---\r\nname: x\r\nlist:\r\n  - a\r\n---\r\nLine one\r\nLine two\r\n",
       "{name@2:1:\"x\"@2:7,list@3:1:[\"a\"@4:5]@4:3}@2:1", "Line one\nLine two\n", 6},
      {"only blank and comment lines", "---\n\n# note\n\t# tabbed\n  \t\n---\nText", "{}@2:1", "Text", 7},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parsed(c.text), c.frontMatter);
    auto document = FrontMatterParser{}.parse(c.text);
    // `parsed` has already compared the error text, and a failed result has no body to look at.
    if (!document) continue;
    EXPECT_EQ(document->body, c.body);
    EXPECT_EQ(document->bodyLine, c.bodyLine);
  }
}

TEST(FrontMatter, CRLFGivesTheSameTreeAsLF) {
  const std::string lf = "---\nname: x\ntools:\n  - Read\nnote: |\n  a\n  b\n---\nBody\n";
  std::string crlf;
  for (char c : lf) {
    // A carriage return goes before each line feed, so both texts have the same lines and must
    // give the same positions.
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  auto a = FrontMatterParser{}.parse(lf);
  auto b = FrontMatterParser{}.parse(crlf);
  // Both results are dereferenced below, so a failure of either has to end the test.
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  // Two equal trees could still share a mistake, so the literal block's text is pinned as well:
  // its lines end in bare line feeds.
  EXPECT_EQ(b->frontMatter->value.lookup("note")->value, Value::string("a\nb\n"));
}

// A missing value still has a position: the column where its text would have begun. In "key:" that
// is column 5, right after the colon; with two spaces and a tab behind the colon it is column 8.
TEST(FrontMatter, ReadsPlainScalars) {
  // A number needs a digit before its point, so "1." is 1 but ".5" is text. Infinity and NaN need
  // a sign, and a bare "inf" stays text. Out-of-range numbers aren't refused: 1e400 becomes
  // infinity and -1e-400 becomes 0. The separator is a colon and one space, so a tab after it
  // belongs to the value.
  const Case cases[] = {
      {"text", "key: value", "{key@2:1:\"value\"@2:6}@2:1"},
      {"comment after a value", "key: value # note", "{key@2:1:\"value\"@2:6}@2:1"},
      {"hash inside a word", "key: a#b", "{key@2:1:\"a#b\"@2:6}@2:1"},
      {"only a comment", "key: # note", "{key@2:1:null@2:6}@2:1"},
      {"nothing after the colon", "key:", "{key@2:1:null@2:5}@2:1"},
      {"blanks after the colon", "key:  \t", "{key@2:1:null@2:8}@2:1"},
      {"true", "key: true", "{key@2:1:true@2:6}@2:1"},
      {"capitalised booleans", "a: True\nb: FALSE", "{a@2:1:true@2:4,b@3:1:false@3:4}@2:1"},
      {"yes and on are text", "a: yes\nb: on", "{a@2:1:\"yes\"@2:4,b@3:1:\"on\"@3:4}@2:1"},
      {"null spellings", "a: ~\nb: Null\nc: NULL", "{a@2:1:null@2:4,b@3:1:null@3:4,c@4:1:null@4:4}@2:1"},
      {"leading zero is decimal", "key: 07", "{key@2:1:7@2:6}@2:1"},
      {"hexadecimal", "key: 0x10", "{key@2:1:16@2:6}@2:1"},
      {"negative hexadecimal", "key: -0x1F", "{key@2:1:-31@2:6}@2:1"},
      {"fraction and exponent", "a: -0.5\nb: 2e3\nc: 1.", "{a@2:1:-0.5@2:4,b@3:1:2000@3:4,c@4:1:1@4:4}@2:1"},
      {"signed infinity", "key: -inf", "{key@2:1:-inf@2:6}@2:1"},
      {"signed spellings in any case", "a: +Infinity\nb: -NaN", "{a@2:1:inf@2:4,b@3:1:nan@3:4}@2:1"},
      {"unsigned inf is text", "key: inf", "{key@2:1:\"inf\"@2:6}@2:1"},
      {"too large is infinity", "key: 1e400", "{key@2:1:inf@2:6}@2:1"},
      {"too small is zero", "key: -1e-400", "{key@2:1:0@2:6}@2:1"},
      {"versions and dates are text", "a: 1.2.3\nb: 2024-01-01", "{a@2:1:\"1.2.3\"@2:4,b@3:1:\"2024-01-01\"@3:4}@2:1"},
      {"not numbers", "a: .5\nb: 1_000\nc: 0x\nd: 1e\ne: +-1\nf: 0x-1",
       "{a@2:1:\".5\"@2:4,b@3:1:\"1_000\"@3:4,c@4:1:\"0x\"@4:4,d@5:1:\"1e\"@5:4,e@6:1:\"+-1\"@6:4,"
       "f@7:1:\"0x-1\"@7:4}@2:1"},
      {"nan payload is text", "key: +nan(1)", "{key@2:1:\"+nan(1)\"@2:6}@2:1"},
      {"pipe with a digit is text", "key: |2", "{key@2:1:\"|2\"@2:6}@2:1"},
      {"empty key", ": x", "{@2:1:\"x\"@2:3}@2:1"},
      {"tab after the separator stays in the value", "key: \tx", "{key@2:1:\"\tx\"@2:6}@2:1"},
  };
  checkAll(cases);
}

TEST(FrontMatter, ReadsQuotedScalarsAndKeys) {
  // Single quotes know one escape, the doubled quote, and the value must end the line with its
  // closing quote, so a comment behind it counts as never closed. Double quotes take backslash
  // escapes and report text after the closing quote as such. A quoted key needs its colon at once:
  // a space before it is an error, while a missing space after it is fine.
  const Case cases[] = {
      {"single quotes doubled", "key: 'it''s'", "{key@2:1:\"it's\"@2:6}@2:1"},
      {"empty single quotes", "key: ''", "{key@2:1:\"\"@2:6}@2:1"},
      {"double-quoted escapes", R"(key: "a\tb\n\"c\\d\/e")", "{key@2:1:\"a\tb\\n\\\"c\\\\d/e\"@2:6}@2:1"},
      {"unknown escape drops the backslash", R"(key: "C:\path")", "{key@2:1:\"C:path\"@2:6}@2:1"},
      {"comment after double quotes", "key: \"a\" # note", "line 2, column 6: Unexpected text after the closing quote"},
      {"spaces after double quotes", "key: \"a\"   ", "{key@2:1:\"a\"@2:6}@2:1"},
      {"double quotes never closed", "key: \"abc", "line 2, column 6: Quoted value is never closed"},
      {"escaped closing quote", R"(key: "abc\")", "line 2, column 6: Quoted value is never closed"},
      {"single quotes never closed", "key: 'abc", "line 2, column 6: Quoted value is never closed"},
      {"lone single quote", "key: '", "line 2, column 6: Quoted value is never closed"},
      {"comment after single quotes", "key: 'a' # note", "line 2, column 6: Quoted value is never closed"},
      {"quoted key", "\"a: b\": 1", "{a: b@2:1:1@2:9}@2:1"},
      {"single-quoted key keeps the other quote", "'say \"hi\"':x", "{say \"hi\"@2:1:\"x\"@2:12}@2:1"},
      {"quoted key never closed", "'a: 1", "line 2, column 1: Quoted key is never closed"},
      {"quoted key without a colon", "\"a\" : 1", "line 2, column 1: Expected ':' after the key"},
      {"multi-line quoted value", "key:\n  \"a\n  b\"", "{key@2:1:\"a b\"@3:3}@2:1"},
  };
  checkAll(cases);
}

// Items have no position of their own: they take that of the outermost list, and so do errors
// inside them. In the row with "key:" and three spaces, that is column 8.
TEST(FrontMatter, ReadsInlineLists) {
  // Blank items are dropped, so "[a, 'b, c', [d], , ]" holds three. The first and last brackets
  // form the outer pair: "[a], [b]" leaves "a], [b", whose comma comes after an unmatched closer
  // and therefore doesn't split, giving one text. Quotes hide commas and brackets. An item that
  // opens with a bracket must also end with one, which "['a], 'b'" doesn't.
  const Case cases[] = {
      {"mixed items", "key: [a, 'b, c', [d], , ]", "{key@2:1:[\"a\"@2:6,\"b, c\"@2:6,[\"d\"@2:6]@2:6]@2:6}@2:1"},
      {"empty", "key: []", "{key@2:1:[]@2:6}@2:1"},
      {"scalars inside", "key: [1, true, ~, \"x]\"]", "{key@2:1:[1@2:6,true@2:6,null@2:6,\"x]\"@2:6]@2:6}@2:1"},
      {"never closed", "key: [a, b", "line 2, column 6: List starting with '[' is never closed with ']'"},
      {"lone bracket", "key: [", "line 2, column 6: List starting with '[' is never closed with ']'"},
      {"strict rules apply to items", "key: [a: b]",
       "line 2, column 6: This value contains \": \", which YAML reads as a nested key. Wrap the value in quotes"},
      {"item errors point at the list", "x: 1\nkey:   [a, \"b]", "line 3, column 8: Quoted value is never closed"},
      {"nested lists", "key: [[a, b], [c, 'd]', e], f]",
       "{key@2:1:[[\"a\"@2:6,\"b\"@2:6]@2:6,[\"c\"@2:6,\"d]\"@2:6,\"e\"@2:6]@2:6,\"f\"@2:6]@2:6}@2:1"},
      {"brackets that do not pair up", "key: [a], [b]", "{key@2:1:[\"a], [b\"@2:6]@2:6}@2:1"},
      {"closer below the list's level", "key: [[a]], b, [c]]", "{key@2:1:[[\"a]], b, [c\"@2:6]@2:6]@2:6}@2:1"},
      {"quotes hide commas and brackets", "key: [[\"a], b\"], c]", "{key@2:1:[[\"a], b\"@2:6]@2:6,\"c\"@2:6]@2:6}@2:1"},
      {"quoted bracket in a nested list", "key: [x, ['a], b']]", "{key@2:1:[\"x\"@2:6,[\"a], b\"@2:6]@2:6]@2:6}@2:1"},
      {"nested item ending in a quote is never closed", "key: [x, ['a], 'b']",
       "line 2, column 6: List starting with '[' is never closed with ']'"},
      {"nested list never closed", "key: [['a, b], c]",
       "line 2, column 6: List starting with '[' is never closed with ']'"},
  };
  checkAll(cases);
}

TEST(FrontMatter, StrictModeRefusesAmbiguousPlainValues) {
  struct ModeCase {
    const char* name;
    std::string lines;
    std::string strict;
    // What the same lines give with strict mode off: the value is kept as plain text at the
    // position the strict error names.
    std::string lenient;
  };
  const ModeCase cases[] = {
      {"inline mapping", "key: {a: 1}",
       "line 2, column 6: Inline mappings aren't supported in front matter; use indented key: value lines",
       "{key@2:1:\"{a: 1}\"@2:6}@2:1"},
      {"colon and space", "key: a: b",
       "line 2, column 6: This value contains \": \", which YAML reads as a nested key. Wrap the value in quotes",
       "{key@2:1:\"a: b\"@2:6}@2:1"},
      {"at sign", "key: @mention", "line 2, column 6: A value can't start with '@' unless it is quoted",
       "{key@2:1:\"@mention\"@2:6}@2:1"},
      {"backtick", "key: `code`", "line 2, column 6: A value can't start with '`' unless it is quoted",
       "{key@2:1:\"`code`\"@2:6}@2:1"},
      {"asterisk", "key: *.ts",
       "line 2, column 6: A value starting with '*' is read as a YAML alias or anchor. Wrap it in quotes",
       "{key@2:1:\"*.ts\"@2:6}@2:1"},
      {"ampersand", "key: &x",
       "line 2, column 6: A value starting with '&' is read as a YAML alias or anchor. Wrap it in quotes",
       "{key@2:1:\"&x\"@2:6}@2:1"},
      {"list item text", "globs:\n  - **/*.ts",
       "line 3, column 5: A value starting with '*' is read as a YAML alias or anchor. Wrap it in quotes",
       "{globs@2:1:[\"**/*.ts\"@3:5]@3:3}@2:1"},
      {"folded continuation", "key: see\n  a: b",
       "line 2, column 6: This value contains \": \", which YAML reads as a nested key. Wrap the value in quotes",
       "{key@2:1:\"see a: b\"@2:6}@2:1"},
      {"quoted values are fine in both", "a: '@x'\nb: \"*y\"", "{a@2:1:\"@x\"@2:4,b@3:1:\"*y\"@3:4}@2:1",
       "{a@2:1:\"@x\"@2:4,b@3:1:\"*y\"@3:4}@2:1"},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parsed(withFrontMatter(c.lines), true), c.strict);
    EXPECT_EQ(parsed(withFrontMatter(c.lines), false), c.lenient);
  }
}

TEST(FrontMatter, ReadsBlockMappingsAndLists) {
  // An item's content starts two columns after the start of its dash, and a lone dash puts its
  // null there too. A mapping inside an item is indented to that column, so in "- name: x" the
  // next key must start in column 3. A second space after the dash becomes part of a text, but
  // before a key it counts as wrong indentation. A list may sit at the same indentation as its
  // key.
  const Case cases[] = {
      {"nested mapping", "key:\n  sub: 1\n  other: x", "{key@2:1:{sub@3:3:1@3:8,other@4:3:\"x\"@4:10}@3:3}@2:1"},
      {"list at the key's indentation", "key:\n- a\n- b", "{key@2:1:[\"a\"@3:3,\"b\"@4:3]@3:1}@2:1"},
      {"indented list", "tools:\n  - Read\n  - Grep", "{tools@2:1:[\"Read\"@3:5,\"Grep\"@4:5]@3:3}@2:1"},
      {"nothing below the key", "key:\nnext: 1", "{key@2:1:null@2:5,next@3:1:1@3:7}@2:1"},
      {"item holding a mapping", "- name: x\n  y: 2", "[{name@2:3:\"x\"@2:9,y@3:3:2@3:6}@2:3]@2:1"},
      {"items holding mappings", "hooks:\n  - type: command\n    command: run\n  - type: other",
       "{hooks@2:1:[{type@3:5:\"command\"@3:11,command@4:5:\"run\"@4:14}@3:5,{type@5:5:\"other\"@5:11}@5:5]@3:3}@2:1"},
      {"lone dash then an item", "key:\n  -\n  - b", "{key@2:1:[null@3:5,\"b\"@4:5]@3:3}@2:1"},
      {"item with a nested block", "- a:\n    b: 1", "[{a@2:3:{b@3:5:1@3:8}@3:5}@2:3]@2:1"},
      {"item mapping with a list at its indentation", "- a:\n  - x", "[{a@2:3:[\"x\"@3:5]@3:3}@2:3]@2:1"},
      {"extra space after the dash keeps the text", "-  x", "[\" x\"@2:3]@2:1"},
      {"extra space before a key", "-  a: b", "line 2, column 4: Unexpected indentation"},
      {"item continued", "- a\n  b", "[\"a b\"@2:3]@2:1"},
      {"dash without a space is a key line", "-x: 1", "{-x@2:1:1@2:5}@2:1"},
  };
  checkAll(cases);
}

// Types are decided after folding: "1" continued by "2" is the text "1 2", not a number. A block
// scalar takes the position of its header, not of its first line, whereas a plain value that
// starts on the next line is placed there.
TEST(FrontMatter, FoldsContinuedAndBlockScalars) {
  // In a plain value a line break becomes a space and a blank line one line feed; in a ">" block a
  // blank line gives two. Blocks end in one line feed by default, in none with "-", and with "+"
  // they keep the blank lines: "a", "b" and two blank lines give "a\nb\n\n\n". Inside a block "#"
  // is text, and an indented "---" doesn't close the front matter.
  const Case cases[] = {
      {"plain continued", "key: a\n  b\n  c", "{key@2:1:\"a b c\"@2:6}@2:1"},
      {"plain continued across a blank line", "key: a\n  b\n\n  c", "{key@2:1:\"a b\\nc\"@2:6}@2:1"},
      {"blank run before a key is not part of it", "key: a\n\nnext: b", "{key@2:1:\"a\"@2:6,next@4:1:\"b\"@4:7}@2:1"},
      {"comment ends a continuation", "key: a\n  # note\n  b", "line 4, column 3: Unexpected indentation"},
      {"continuation comments are cut", "key: a\n  b # note", "{key@2:1:\"a b\"@2:6}@2:1"},
      {"value starting on the next line", "key:\n  first line\n  second", "{key@2:1:\"first line second\"@3:3}@2:1"},
      {"continued number", "key: 1\n  2", "{key@2:1:\"1 2\"@2:6}@2:1"},
      {"literal", "key: |\n  a\n\n  b", "{key@2:1:\"a\\n\\nb\\n\"@2:6}@2:1"},
      {"literal strip", "key: |-\n  a\n\n  b\n\nnext: 1", "{key@2:1:\"a\\n\\nb\"@2:6,next@7:1:1@7:7}@2:1"},
      {"literal keep", "key: |+\n  a\n  b\n\n\nnext: 1", "{key@2:1:\"a\\nb\\n\\n\\n\"@2:6,next@7:1:1@7:7}@2:1"},
      {"literal keeps deeper indentation and trailing blanks", "key: |\n  a\n    b \n  # c",
       "{key@2:1:\"a\\n  b \\n# c\\n\"@2:6}@2:1"},
      {"empty literal clips to one line feed", "key: |\nnext: 1", "{key@2:1:\"\\n\"@2:6,next@3:1:1@3:7}@2:1"},
      {"empty literal keep", "key: |+", "{key@2:1:\"\\n\"@2:6}@2:1"},
      {"folded", "key: >\n  a\n  b", "{key@2:1:\"a b\\n\"@2:6}@2:1"},
      {"folded across a blank line", "key: >\n  a\n\n  b", "{key@2:1:\"a\\n\\nb\\n\"@2:6}@2:1"},
      {"folded strip", "key: >-\n  a\n  b", "{key@2:1:\"a b\"@2:6}@2:1"},
      {"block header with a comment", "key: > # folded\n  a", "{key@2:1:\"a\\n\"@2:6}@2:1"},
      {"block in a list", "- |\n  a\n- b", "[\"a\\n\"@2:3,\"b\"@4:3]@2:1"},
      {"block holds a delimiter-like line", "key: |\n  ---", "{key@2:1:\"---\\n\"@2:6}@2:1"},
  };
  checkAll(cases);
}

TEST(FrontMatter, ReportsStructureErrors) {
  // A line must match the indentation of a block that is still open: in "deeper line after a
  // block", two spaces fit neither the outer mapping at zero nor the inner one at four. Duplicate
  // keys are reported at the second one, in its own spelling, and canonically equivalent spellings
  // count as the same key: one precomposed letter equals the letter followed by its combining
  // accent.
  const Case cases[] = {
      {"tab indentation", "name: x\n\tother: y", "line 3, column 1: Tabs can't be used for indentation in YAML"},
      {"tab in a comment line", "name: x\n \t# note", "line 3, column 1: Tabs can't be used for indentation in YAML"},
      {"tab in a blank line", "\t\nname: x", "line 2, column 1: Tabs can't be used for indentation in YAML"},
      {"tab after the colon", "key:\tvalue", "line 2, column 1: Expected \"key: value\" but found \"key:\tvalue\""},
      {"line without a colon", "intro", "line 2, column 1: Expected \"key: value\" but found \"intro\""},
      {"nested line without a colon", "a:\n  b: 1\n  just text  ",
       "line 4, column 3: Expected \"key: value\" but found \"just text\""},
      {"duplicate key", "name: x\nname: y", "line 3, column 1: Key \"name\" appears more than once"},
      {"duplicate key in canonical form", "\xC3\xA9: 1\ne\xCC\x81: 2",
       "line 3, column 1: Key \"e\xCC\x81\" appears more than once"},
      {"duplicate nested key", "a:\n  b: 1\n  b: 2", "line 4, column 3: Key \"b\" appears more than once"},
      {"list item after a key", "key: x\n- a",
       "line 3, column 1: A list item can't appear here; the line above expects key: value pairs"},
      {"deeper line after a block", "a:\n    b: 1\n  c: 2", "line 4, column 3: Unexpected indentation"},
      {"mapping after a top-level list", "- a\nb: 1", "line 3, column 1: Unexpected indentation"},
      {"less indented than the first line", "  a: 1\nb: 2", "line 3, column 1: Unexpected indentation"},
      {"deeper line in a list", "- x\n  # c\n  y", "line 4, column 3: Unexpected indentation in list"},
  };
  checkAll(cases);
}

TEST(FrontMatter, CountsColumnsInCharacters) {
  // A column is one character as a reader sees it, not a byte or a code point. The letter with its
  // combining mark plus "x" makes two columns, so the colon is column 3 and the value column 5,
  // though it is the seventh byte. The emoji family, three code points joined into one, takes a
  // single column.
  const Case cases[] = {
      {"precomposed letter", "\xC3\xA9: x", "{\xC3\xA9@2:1:\"x\"@2:4}@2:1"},
      {"combining mark", "e\xCC\x81x: y", "{e\xCC\x81x@2:1:\"y\"@2:5}@2:1"},
      {"emoji family", "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7: v",
       "{\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7@2:1:\"v\"@2:4}@2:1"},
      {"error after a multi-byte key", "\xC3\xA9t\xC3\xA9: @x",
       "line 2, column 6: A value can't start with '@' unless it is quoted"},
  };
  checkAll(cases);
}

TEST(FrontMatter, ReadsBytesThatAreNotUTF8WithoutHarm) {
  // Bad bytes are kept unchanged, and a stray one counts as one column, which puts the value after
  // such a key in column 4. 0xC3 announces a two-byte character; the last row checks that it
  // doesn't swallow the closing quote behind it.
  const Case cases[] = {
      {"in a value", "key: \xFF\xC3", "{key@2:1:\"\xFF\xC3\"@2:6}@2:1"},
      {"in a key", "\xC3: x", "{\xC3@2:1:\"x\"@2:4}@2:1"},
      {"in a quoted value", "key: \"\\\xC3\"", "{key@2:1:\"\xC3\"@2:6}@2:1"},
  };
  checkAll(cases);
}

// A depth of 2 gives "key: [[]]".
std::string nestedInlineLists(std::size_t depth) { return "key: " + std::string(depth, '[') + std::string(depth, ']'); }

// Mappings nested `depth` deep, one space more per level, ending in a text.
std::string nestedMappings(std::size_t depth) {
  // `depth` must be at least 1, because `depth - 1` is unsigned and would wrap around at 0. A
  // depth of 3 gives "k:", " k:" and "  k: v".
  std::string lines;
  for (std::size_t level = 0; level + 1 < depth; ++level) lines += std::string(level, ' ') + "k:\n";
  return lines + std::string(depth - 1, ' ') + "k: v";
}

TEST(FrontMatter, RefusesNestingDeeperThan512) {
  // The root mapping is the first level, so 511 inline lists fit below it.
  EXPECT_TRUE(FrontMatterParser{}.parse(withFrontMatter(nestedInlineLists(511))));
  EXPECT_EQ(parsed(withFrontMatter(nestedInlineLists(512))), "line 2, column 6: Nesting is too deep");
  // Input far beyond the limit must end in the same error, so the refusal can't depend on getting
  // through the whole text first.
  EXPECT_EQ(parsed(withFrontMatter(nestedInlineLists(100'000))), "line 2, column 6: Nesting is too deep");

  EXPECT_TRUE(FrontMatterParser{}.parse(withFrontMatter(nestedMappings(511))));
  // The 512th mapping may not hold a value; the 513th may not exist.
  EXPECT_EQ(parsed(withFrontMatter(nestedMappings(512))), "line 513, column 515: Nesting is too deep");
  EXPECT_EQ(parsed(withFrontMatter(nestedMappings(513))), "line 514, column 513: Nesting is too deep");
  EXPECT_EQ(parsed(withFrontMatter(nestedMappings(3'000))), "line 514, column 513: Nesting is too deep");

  // Lists count towards the same limit. Each lone dash holds the list that starts one line down
  // and one column further in, so the 513th list stands where the 513th mapping did.
  std::string items;
  for (std::size_t level = 0; level < 600; ++level) items += std::string(level, ' ') + "-\n";
  EXPECT_EQ(parsed(withFrontMatter(items)), "line 514, column 513: Nesting is too deep");
}

TEST(FrontMatter, ReadsATypicalSubagentFile) {
  const std::string text =
      "---\n"
      "name: code-reviewer\n"
      "description: >\n"
      "  Reviews changes for style\n"
      "  and correctness.\n"
      "tools: [Read, Grep, \"Bash(git diff:*)\"]\n"
      "model: sonnet\n"
      "---\n"
      "\n"
      "You are a careful reviewer.\n";
  auto document = FrontMatterParser{}.parse(text);
  // The message is built only when the assertion fails, which is the one case in which the result
  // holds an error to describe.
  ASSERT_TRUE(document) << document.error().description();
  // Unlike `outline`, `jsonText` sorts the keys, so "description" comes first although "name"
  // leads the file.
  EXPECT_EQ(document->frontMatter->value.jsonText(),
            "{\"description\":\"Reviews changes for style and correctness.\\n\",\"model\":\"sonnet\","
            "\"name\":\"code-reviewer\",\"tools\":[\"Read\",\"Grep\",\"Bash(git diff:*)\"]}");
  EXPECT_EQ(document->body, "\nYou are a careful reviewer.\n");
  EXPECT_EQ(document->bodyLine, 9);
}

}  // namespace
}  // namespace lanternwick

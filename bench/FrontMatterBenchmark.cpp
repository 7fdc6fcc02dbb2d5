// Our front-matter parser, which records the position of every key and value
// in characters, side by side with yaml-cpp on the same skill, subagent and
// rule files. yaml-cpp is given the same job: find the front matter between
// the "---" lines, build its tree and copy out the body.

#include "RuleEngine/Document/FrontMatterParser.hpp"

#include <benchmark/benchmark.h>
#ifdef LW_HAVE_YAML_CPP
#include <yaml-cpp/yaml.h>
#endif

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using lanternwick::FrontMatterParser;

// The text must begin with the "---" line right after the raw string opens: parseWithYAMLCpp
// aborts on any other start, and manyFiles cuts off exactly those four characters. The folded
// description and the block list make this the sample for multi-line values.
const std::string subagentFile = R"md(---
name: code-reviewer
description: >
  Expert code review specialist. Proactively reviews code for quality,
  security and maintainability. Use immediately after writing or
  modifying code.
tools:
  - Read
  - Grep
  - Glob
  - Bash
model: sonnet
color: blue
---

You are a senior code reviewer ensuring high standards of code quality and security.

When invoked:
1. Run git diff to see recent changes
2. Focus on modified files
3. Begin review immediately

Review checklist:
- Code is simple and readable
- Functions and variables are well-named
- No duplicated code
- Proper error handling
- No exposed secrets or API keys
- Input validation implemented
- Good test coverage
- Performance considerations addressed

Provide feedback organized by priority:
- Critical issues (must fix)
- Warnings (should fix)
- Suggestions (consider improving)

Include specific examples of how to fix issues.
)md";

// The md delimiter is needed here, because the tool list contains a parenthesis followed by a
// quote, which would end a plain raw string. This sample covers flow lists, a nested map and a
// literal block with a blank line inside it.
const std::string skillFile = R"md(---
name: pdf-processing
description: Extract text and tables from PDF files, fill forms, merge documents. Use when working with PDF files or when the user mentions PDFs, forms, or document extraction.
allowed-tools: [Read, Write, "Bash(python:*)", "Bash(pdftotext:*)"]
license: Apache-2.0
version: 1.2.0
metadata:
  author: example-org
  category: documents
  tags: [pdf, forms, extraction]
when_to_use: |
  The user asks to read, split, merge or fill a PDF.

  Also when a task mentions scanned documents.
---

# PDF Processing

## Quick start

Use pdfplumber to extract text from PDFs:

```python
import pdfplumber

with pdfplumber.open("document.pdf") as pdf:
    text = pdf.pages[0].extract_text()
    print(text)
```

## Extracting tables

```python
with pdfplumber.open("report.pdf") as pdf:
    for page in pdf.pages:
        for table in page.extract_tables():
            print(table)
```

## Filling forms

See [FORMS.md](FORMS.md) for the complete guide to filling PDF forms,
including checkbox handling and signature fields.

## Requirements

Packages must be installed in your environment:

```bash
pip install pypdf pdfplumber
```
)md";

const std::string ruleFile = R"md(---
description: TypeScript conventions for the web client
globs: src/**/*.ts, src/**/*.tsx
alwaysApply: false
---

- Use strict mode and explicit return types on exported functions.
- Prefer `interface` over `type` for object shapes.
- Never use `any`; use `unknown` and narrow.
)md";

// The parser is built once, outside the timed loop, so an iteration covers the parse and the
// release of its result.
void parseOurs(benchmark::State& state, const std::string& text, bool strict) {
  const FrontMatterParser parser{strict};
  for (auto _ : state) {
    auto document = parser.parse(text);
    // A result can come back without front matter, so both are checked; a parse that found nothing
    // would otherwise be timed as a very fast one.
    if (!document || !document->frontMatter) std::abort();
    benchmark::DoNotOptimize(document);
  }
  // Throughput counts the whole file, body included, and parseYAMLCpp counts the same way, so the
  // two rates compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

#ifdef LW_HAVE_YAML_CPP
struct YAMLDocument {
  YAML::Node frontMatter;
  std::string body;
};

YAMLDocument parseWithYAMLCpp(const std::string& text) {
  // The same splitting the front-matter parser does: an opening "---" line
  // and the next "---" line.
  std::size_t start = text.find('\n') + 1;
  // The search starts on the line feed that ends the opening line, so an empty front matter, "---"
  // directly followed by "---", is still found.
  std::size_t closing = text.find("\n---", start - 1);
  if (text.compare(0, 4, "---\n") != 0 || closing == std::string::npos) std::abort();
  // The view keeps the last line feed of the front matter. For "---\na: 1\n---\nB", start is 4 and
  // closing is 8, which gives the 5 characters "a: 1\n".
  std::string_view yaml(text.data() + start, closing + 1 - start);
  std::size_t bodyStart = text.find('\n', closing + 1);
  YAMLDocument document;
  // Load takes a string, not a view, so this copy is part of the measured time.
  document.frontMatter = YAML::Load(std::string(yaml));
  // Without the check, a file ending right at the closing marker would wrap npos + 1 to 0 and copy
  // the whole file as its body.
  document.body = bodyStart == std::string::npos ? std::string() : text.substr(bodyStart + 1);
  return document;
}

void parseYAMLCpp(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    YAMLDocument document = parseWithYAMLCpp(text);
    if (!document.frontMatter.IsMap()) std::abort();
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
#endif

void BM_Subagent_Ours(benchmark::State& state) { parseOurs(state, subagentFile, true); }
void BM_Skill_Ours(benchmark::State& state) { parseOurs(state, skillFile, true); }
// Only the rule sample is parsed with strict off; the other two pass true.
void BM_Rule_Ours(benchmark::State& state) { parseOurs(state, ruleFile, false); }
BENCHMARK(BM_Subagent_Ours);
BENCHMARK(BM_Skill_Ours);
BENCHMARK(BM_Rule_Ours);

#ifdef LW_HAVE_YAML_CPP
void BM_Subagent_YAMLCpp(benchmark::State& state) { parseYAMLCpp(state, subagentFile); }
void BM_Skill_YAMLCpp(benchmark::State& state) { parseYAMLCpp(state, skillFile); }
void BM_Rule_YAMLCpp(benchmark::State& state) { parseYAMLCpp(state, ruleFile); }
BENCHMARK(BM_Subagent_YAMLCpp);
BENCHMARK(BM_Skill_YAMLCpp);
BENCHMARK(BM_Rule_YAMLCpp);
#endif

// A project's worth of agent files: a thousand of them, as one check reads.
std::vector<std::string> manyFiles() {
  std::vector<std::string> files;
  for (int index = 0; index < 1000; ++index) {
    // The remainder rotates the three samples, giving 334 subagent, 333 skill and 333 rule files.
    const std::string& base = index % 3 == 0 ? subagentFile : index % 3 == 1 ? skillFile : ruleFile;
    // The opening line is cut off and written again with an id below it, so no two texts are
    // equal: index 5 becomes a rule file starting with "id: n5".
    files.push_back("---\nid: n" + std::to_string(index) + "\n" + base.substr(4));
  }
  return files;
}

void BM_ThousandFiles_Ours(benchmark::State& state) {
  // The files are built before the loop, so generating them is not timed.
  const std::vector<std::string> files = manyFiles();
  int64_t bytes = 0;
  for (const std::string& file : files) bytes += static_cast<int64_t>(file.size());
  for (auto _ : state) {
    for (const std::string& file : files) {
      // One setting serves all three kinds of file, so strict is off as it is for the rule sample,
      // and a parser is constructed for each file.
      auto document = FrontMatterParser{false}.parse(file);
      if (!document) std::abort();
      benchmark::DoNotOptimize(document);
    }
  }
  // One iteration is a pass over all thousand files, so bytes holds their total size.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_ThousandFiles_Ours);

#ifdef LW_HAVE_YAML_CPP
void BM_ThousandFiles_YAMLCpp(benchmark::State& state) {
  const std::vector<std::string> files = manyFiles();
  int64_t bytes = 0;
  for (const std::string& file : files) bytes += static_cast<int64_t>(file.size());
  for (auto _ : state) {
    for (const std::string& file : files) {
      // Each tree is destroyed before the next file is parsed, so its release is timed too and
      // only one is held at once.
      YAMLDocument document = parseWithYAMLCpp(file);
      benchmark::DoNotOptimize(document);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_ThousandFiles_YAMLCpp);
#endif

}  // namespace

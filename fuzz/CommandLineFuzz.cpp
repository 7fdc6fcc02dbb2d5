// Feeds arbitrary texts to the readers of paths and command lines that the path
// checks use and to the secret masking. Beyond not crashing, it checks that a
// resolved path is absolute, normal and safe to ask about, that the target of
// a command line is one of its words, and that inline code keeps its columns.

#include "RuleEngine/Engine/CrossFileChecks.hpp"
#include "RuleEngine/Engine/PathChecks.hpp"
#include "RuleEngine/Engine/SecretMasking.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "fuzz/FuzzText.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace lanternwick;

// Input: the text; its first byte also picks the relative-path mode.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::vector<std::string> words = shellWords(text);
  std::size_t wordBytes = 0;
  for (const std::string& word : words) wordBytes += word.size();
  check(wordBytes <= text.size());

  if (auto target = commandTarget(text)) {
    check(std::find(words.begin(), words.end(), target->word) != words.end());
    if (!target->runsDirectly) check(looksLikeScript(target->word));
  }

  for (bool inProject : {false, true}) {
    PathContext context;
    context.home = "/home/u";
    context.filePath = "/work/p/.claude/settings.json";
    if (inProject) context.projectRoot = "/work/p";
    context.relativeTo = size > 0 ? static_cast<RelativeTo>(data[0] % 3) : RelativeTo::project;
    if (auto resolved = resolvePath(text, context)) {
      check(isNormalAbsolutePath(*resolved));
      check(resolved->find_first_of(std::string_view("$`*\0", 4)) == std::string::npos);
    }
  }

  const std::string normal = normalizePath(text);
  check(isNormalAbsolutePath(normal));
  check(normalizePath(normal) == normal);

  check(graphemeCount(maskInlineCode(text)) == graphemeCount(text));
  looksLikeFileReference(text);
  resolveImportPath(text, "/work/p/CLAUDE.md", "/home/u");

  maskSecretValue(text);
  const std::string secretArguments[] = {"--token", std::string(text)};
  if (text.find(':') == std::string_view::npos) check(maskArguments(secretArguments)[1] == maskedSecret);
  return 0;
}

/*
 * Builds rule packs and single rules for tests from JSON fragments, so that a test spells out only
 * what it is about. The fragments are pasted in as they are and must be valid JSON; the finished
 * text then goes through the real decoder.
 */
#include "RuleEngine/Tests/Support/PackBuilding.hpp"

#include <cstdio>
#include <cstdlib>

namespace lanternwick {

RulePack packFromJSON(std::string_view rulesJSON, std::string_view toolsJSON) {
  const std::string text = std::string(R"({"schemaVersion":1,"version":"1.0.0","published":"2026-01-01","defaults":)"
                                       R"({"watchedFolders":[],"protectedPorts":[],"devServerProcesses":[],)"
                                       R"("protectedProcesses":[],"buildOutputFolders":[]},"tools":)") +
                           std::string(toolsJSON) + R"(,"rules":)" + std::string(rulesJSON) + "}";
  auto pack = RulePack::decode(text);
  if (!pack) {
    // Ends the whole test program, so callers get a usable pack without checking.
    std::fprintf(stderr, "test pack does not decode: %s\n%s\n", pack.error().message.c_str(), text.c_str());
    std::abort();
  }
  return std::move(*pack);
}

std::string ruleJSON(std::string_view id, std::string_view check, std::string_view files, std::string_view params,
                     std::string_view extra) {
  std::string rule = R"({"id":")" + std::string(id) + R"(","check":")" + std::string(check) + R"(","files":)" +
                     std::string(files) + R"(,"added":"2026-01-01")";
  if (!params.empty()) rule += R"(,"params":)" + std::string(params);
  const std::string more(extra);
  // Looks for the quoted key directly followed by its colon. Written with a space between, a key
  // goes unnoticed and its default is added as well.
  auto has = [&](std::string_view key) {
    return more.find("\"" + std::string(key) + "\":") != std::string::npos;
  };
  if (!has("tool")) rule += R"(,"tool":"claude")";
  if (!has("severity")) rule += R"(,"severity":"error")";
  if (!has("title")) rule += R"(,"title":"T")";
  if (!has("message")) rule += R"(,"message":"{key}|{detail}")";
  if (!has("fix")) rule += R"(,"fix":"fix {key}")";
  if (!more.empty()) rule += "," + more;
  return rule + "}";
}

}  // namespace lanternwick

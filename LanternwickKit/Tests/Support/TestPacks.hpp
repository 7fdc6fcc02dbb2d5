#pragma once

// A small rule pack for service tests, made from the JSON of its tools and
// rules (the built-in pack is in BuiltInPack.hpp).

#include "RuleEngine/RulePack/RulePack.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace lanternwick {

// A pack with empty defaults around JSON arrays of tools and rules; a failing
// expectation when it doesn't decode.
inline RulePack packWithToolsAndRules(std::string_view toolsJSON, std::string_view rulesJSON) {
  const std::string text = std::string(R"({"schemaVersion":1,"version":"1.0.0","published":"2026-01-01","defaults":)"
                                       R"({"watchedFolders":[],"protectedPorts":[],"devServerProcesses":[],)"
                                       R"("protectedProcesses":[],"buildOutputFolders":[]},"rules":)") +
                           std::string(rulesJSON) + R"(,"tools":)" + std::string(toolsJSON) + "}";
  auto pack = RulePack::decode(text);
  if (!pack) {
    ADD_FAILURE() << "test pack does not decode: " << pack.error().message;
    return RulePack{};
  }
  return std::move(*pack);
}

// A pack with empty defaults and no rules around a JSON array of tools.
inline RulePack packWithTools(std::string_view toolsJSON) { return packWithToolsAndRules(toolsJSON, "[]"); }

}  // namespace lanternwick

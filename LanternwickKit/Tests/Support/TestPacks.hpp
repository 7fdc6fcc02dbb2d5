#pragma once

// Rule packs for service tests: the built-in pack as the app ships it, and a
// small pack made from the JSON of its tools.

#include "LanternwickKit/Platform/Files.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace lanternwick {

inline const RulePack& builtInRulePack() {
  static const RulePack pack = [] {
    auto text = readFile(std::string(LW_RESOURCES_DIR) + "/RulePack/rulepack.json");
    if (!text) {
      ADD_FAILURE() << text.error().message;
      return RulePack{};
    }
    auto decoded = RulePack::decode(*text);
    if (!decoded) {
      ADD_FAILURE() << "The built-in pack doesn't decode: " << decoded.error().message;
      return RulePack{};
    }
    return *decoded;
  }();
  return pack;
}

// A pack with empty defaults and no rules around a JSON array of tools; a
// failing expectation when it doesn't decode.
inline RulePack packWithTools(std::string_view toolsJSON) {
  const std::string text =
      std::string(R"({"schemaVersion":1,"version":"1.0.0","published":"2026-01-01","defaults":)"
                  R"({"watchedFolders":[],"protectedPorts":[],"devServerProcesses":[],)"
                  R"("protectedProcesses":[],"buildOutputFolders":[]},"rules":[],"tools":)") +
      std::string(toolsJSON) + "}";
  auto pack = RulePack::decode(text);
  if (!pack) {
    ADD_FAILURE() << "test pack does not decode: " << pack.error().message;
    return RulePack{};
  }
  return std::move(*pack);
}

}  // namespace lanternwick

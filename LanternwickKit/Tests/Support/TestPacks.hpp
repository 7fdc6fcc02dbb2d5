#pragma once

// A small rule pack for service tests, made from the JSON of its tools (the
// built-in pack is in BuiltInPack.hpp).

#include "RuleEngine/RulePack/RulePack.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace lanternwick {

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

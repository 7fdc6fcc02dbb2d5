#pragma once

// Loading the built-in rule pack: "RulePack/rulepack.json" in the resource
// folder installed with the program (Platform/Paths `resourceFolder`), decoded
// and validated. Nothing is cached and nothing is written; any thread may call
// it. A newer signed copy is the updater's business (RulePackUpdater).

#include "LanternwickKit/Platform/Files.hpp"
#include "RuleEngine/RulePack/RulePack.hpp"

#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lanternwick {

struct RulePackError {
  enum class Kind { invalid, missingBundledPack };
  Kind kind = Kind::invalid;
  std::vector<std::string> problems;  // what validation found, in its order (`invalid` only)

  bool operator==(const RulePackError&) const = default;

  // "The bundled rule pack is missing from the app", or "The rule pack has
  // problems:" and one line "- <problem>" per problem, joined by line feeds.
  std::string message() const;
};

// The text a user is shown for any error of a loading or verifying step:
// the sentence of a file, decoding or update error, or the lines of
// `RulePackError`.
template <class... Errors>
std::string errorMessage(const std::variant<Errors...>& error) {
  return std::visit(
      [](const auto& alternative) -> std::string {
        if constexpr (requires { alternative.message(); }) {
          return alternative.message();
        } else {
          return alternative.message;
        }
      },
      error);
}

namespace RulePackStore {

// Why a pack could not be loaded: the file could not be read (the file
// error, unchanged), it is not a pack document (the decoder's own error), or
// `RulePackError`.
using LoadError = std::variant<RulePackError, FileError, DecodingError>;

// "<resources>/RulePack/rulepack.json" when that file exists, else nothing.
std::optional<std::string> builtInPackURL(const std::string& resources);

// The built-in pack of the resource folder: `missingBundledPack` without the
// file; else as `load`.
[[nodiscard]] std::expected<RulePack, LoadError> loadBundled(const std::string& resources);

// The pack in a file, decoded and validated; no signature is checked.
[[nodiscard]] std::expected<RulePack, LoadError> load(const std::string& path);

}  // namespace RulePackStore

}  // namespace lanternwick

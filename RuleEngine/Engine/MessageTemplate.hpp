#pragma once

// Filling a rule's message and fix templates from a hit's values.

#include <map>
#include <string>
#include <string_view>

namespace lanternwick {

// Fills a message or fix template from a hit's values. "{name}" becomes the
// value of that name (or nothing); "[[ ... ]]" is kept, without its brackets,
// only when every "{...}" inside it names a value that is present and not
// empty. Inserted values are never filled again. Every inserted value passes
// through `maskSecretValue` first: finding texts reach notifications and
// write-ups, and a value copied out of a configuration file may hold a token.
std::string fillTemplate(std::string_view templateText, const std::map<std::string, std::string>& values);

}  // namespace lanternwick

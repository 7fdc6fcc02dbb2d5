/*
 * Forwards file questions at or below the root to the base provider, root itself included.
 */
#include "LanternwickKit/Config/RepositoryFacts.hpp"

#include "RuleEngine/Text/PathText.hpp"

namespace lanternwick {

FileStatus RepositoryFacts::fileStatus(std::string_view path) const {
  return isSameOrInside(path, root_) ? base_->fileStatus(path) : FileStatus::file(true);
}

}  // namespace lanternwick

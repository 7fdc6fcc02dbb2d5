#include "LanternwickKit/Config/RepositoryFacts.hpp"

namespace lanternwick {

FileStatus RepositoryFacts::fileStatus(std::string_view path) const {
  bool inside = path == root_ || (path.starts_with(root_) && path.size() > root_.size() && path[root_.size()] == '/');
  return inside ? base_->fileStatus(path) : FileStatus::file(true);
}

}  // namespace lanternwick

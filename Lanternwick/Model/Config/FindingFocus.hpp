#pragma once

// The finding group another screen sends the user to (the Overview's error
// card, a project's row, the tray panel): the Config views show its card
// marked and scrolled to, then clear it. The root keeps it and hands the
// Config views this value alone; the root's `focusedFindingGroup` is the
// same value.

#include "Lanternwick/Model/Area.hpp"

#include <optional>
#include <string>
#include <utility>

namespace lanternwick {

class FindingFocus final : public AreaOf<FindingFocus> {
  Q_OBJECT

 public:
  enum class Field { group };
  Q_ENUM(Field)

  using AreaOf::AreaOf;

  // The rule id of the group.
  const std::optional<std::string>& group() const { return group_; }
  void setGroup(std::optional<std::string> value) { assign(group_, std::move(value), Field::group); }

 signals:
  void changed(lanternwick::FindingFocus::Field field);

 private:
  std::optional<std::string> group_;
};

}  // namespace lanternwick

#pragma once

// The header of a card that groups rows by folder (a project's servers, a
// repository's worktrees): a folder symbol, the group's name in semibold,
// its path in the monospaced face cut in the middle (or no path), then at the
// right a count chip and any controls added after it; 46 high, 18 in from
// each side. Screen readers hear the name and the count.

#include <QString>
#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace lanternwick {

class Chip;
class StudioText;

class GroupHeader final : public QWidget {
  Q_OBJECT
 public:
  explicit GroupHeader(QWidget* parent = nullptr);

  void setGroup(const QString& title, const std::optional<QString>& path, const QString& count);
  // Adds a control at the right end, after the count.
  void addTrailing(QWidget* control);

  StudioText* titleText() const { return title_; }
  StudioText* pathText() const { return path_; }
  Chip* countChip() const { return count_; }

 private:
  QHBoxLayout* line_;
  StudioText* title_;
  StudioText* path_;
  Chip* count_;
};

}  // namespace lanternwick

#pragma once

// The Files kind of the inventory: every configuration file the last check
// found, in one card per tool of the pack, each row with the file's kind,
// the other tools that read it and a button that opens it in the editor.
// It has no scroll area of its own: the inventory's page column holds it.
//
// Sections are kept by tool id and rows by path, so typing in the search
// only hides and shows what is already there and never moves the page.

#include "Lanternwick/DesignSystem/KeyedList.hpp"
#include "Lanternwick/Model/Config/ConfigFilesPresenter.hpp"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QVBoxLayout;

namespace lanternwick {

class ConfigActions;
class ConfigArea;
class ConfigFileRowView;
class ConfigFileSectionView;
class StudioText;
class StudioButton;
class StudioEmptyState;
class StudioText;
class SymbolView;

class ConfigFilesList final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int emptyStateHeight = 320;

  ConfigFilesList(ConfigArea& config, ConfigActions& actions, QWidget* parent = nullptr);

  // The inventory's search text: keeps the files whose path holds it, case
  // ignored, as typed.
  QString search() const { return search_; }
  void setSearch(const QString& search);

  // What is shown now, for tests and the screen kit.
  const ConfigFilesLook& look() const { return look_; }
  bool showsEmptyState() const;
  StudioEmptyState* emptyState() const { return empty_; }
  std::vector<ConfigFileSectionView*> sections() const;  // in the list's order

 private:
  void refresh();

  ConfigArea& config_;
  ConfigActions& actions_;
  QString search_;
  ConfigFilesLook look_;
  bool filled_ = false;
  QVBoxLayout* stack_ = nullptr;
  StudioEmptyState* empty_ = nullptr;
  std::unique_ptr<KeyedList<ConfigFileSection, std::string, ConfigFileSectionView>> sections_;  // by tool id
};

// One tool's header line and card of files.
class ConfigFileSectionView final : public QWidget {
  Q_OBJECT
 public:
  ConfigFileSectionView(ConfigActions& actions, const ConfigFileSection& section, QWidget* parent = nullptr);

  void setSection(const ConfigFileSection& section);
  const ConfigFileSection& section() const { return section_; }
  QString countText() const;
  std::vector<ConfigFileRowView*> rows() const;  // in the card's order

 private:
  ConfigActions& actions_;
  ConfigFileSection section_;
  StudioText* count_ = nullptr;
  std::unique_ptr<KeyedList<ConfigFileRow, std::string, ConfigFileRowView>> rows_;  // by path
};

// One file: the kind's symbol, the shortened path over what the file is to
// the tool, and "Open". A hairline above every row of a card but the first.
class ConfigFileRowView final : public QWidget {
  Q_OBJECT
 public:
  ConfigFileRowView(ConfigActions& actions, const ConfigFileRow& row, QWidget* parent = nullptr);

  void setRow(const ConfigFileRow& row);
  const ConfigFileRow& row() const { return row_; }
  void setLineAbove(bool line);
  bool lineAbove() const;
  QString applicabilityText() const;
  StudioButton* openButton() const { return open_; }

 private:
  ConfigFileRow row_;
  QWidget* line_ = nullptr;
  SymbolView* symbol_ = nullptr;
  StudioText* path_ = nullptr;
  StudioText* applicability_ = nullptr;
  StudioButton* open_ = nullptr;
};

}  // namespace lanternwick

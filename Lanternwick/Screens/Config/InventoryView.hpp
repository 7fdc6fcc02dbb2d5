#pragma once

// The Inventory tab, for now only its Files kind: the search field and the
// config files list in the page column. The MCP servers, hooks, skills,
// subagents and instruction files join it with their kind tiles.
//
// Screen-kit keys: `search=<text>` types into the field; `kind=files`.

#include "Lanternwick/Screens/DemoControls.hpp"

#include <QWidget>

namespace lanternwick {

class AppModel;
class ConfigFilesList;
class SearchField;

class InventoryView final : public QWidget, public DemoControls {
  Q_OBJECT
 public:
  explicit InventoryView(AppModel& model, QWidget* parent = nullptr);

  SearchField* searchField() const { return search_; }
  ConfigFilesList* filesList() const { return files_; }

  DemoKeyOutcome applyDemoKey(std::string_view key, std::string_view value) override;

 private:
  SearchField* search_ = nullptr;
  ConfigFilesList* files_ = nullptr;
};

}  // namespace lanternwick

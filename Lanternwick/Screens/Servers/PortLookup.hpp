#pragma once

// The answer to the Servers screen's lookup field: what listens on a port or
// matches a name, each match with the row the rest of the screen uses, so a
// dev server found here can be stopped in place. And the card the screen
// shows when the last scan found no dev server.

#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/KeyedList.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/SymbolView.hpp"
#include "Lanternwick/Model/Servers/PortLookupQuery.hpp"
#include "Lanternwick/Model/Servers/ServersArea.hpp"

#include <QWidget>

#include <memory>

namespace lanternwick {

class Desktop;
class StudioCard;
class StudioText;

class PortLookup final : public QWidget {
  Q_OBJECT
 public:
  // `query` is the field's text without the blanks around it, never empty.
  PortLookup(ServersArea& area, Desktop& desktop, const std::string& query, QWidget* parent = nullptr);
  ~PortLookup() override;

  void setQuery(const std::string& query);
  // Looks again in the area's current servers.
  void refresh();

  const LookupQuery& query() const { return query_; }
  QString label() const;
  // The match rows in order: ServerRow for a dev server, else OtherListenerRow.
  std::vector<QWidget*> rows() const;
  // The line shown when nothing matches; empty while something does.
  QString nothingText() const;

 private:
  struct Key {
    ProcessIdentity identity;
    bool isDevServer;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      return std::hash<ProcessIdentity>()(key.identity) * 2 + key.isDevServer;
    }
  };

  ServersArea& area_;
  Desktop& desktop_;
  LookupQuery query_;
  std::vector<DevServer> matches_;
  StudioText* label_ = nullptr;
  StudioCard* matchCard_ = nullptr;
  std::unique_ptr<KeyedList<DevServer, Key, QWidget, KeyHash>> rows_;
  QWidget* nothing_ = nullptr;
  SymbolView* nothingSymbol_ = nullptr;
  StudioText* nothingText_ = nullptr;
};

class EmptyServersCard final : public QWidget {
  Q_OBJECT
 public:
  explicit EmptyServersCard(QWidget* parent = nullptr);
};

}  // namespace lanternwick

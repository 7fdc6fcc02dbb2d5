#pragma once

// The Search tab: one field whose every change goes to the model's search,
// pills by tool, and a card per result of the chosen tool, newest first; an
// introduction for a short query and "No matches" when nothing is found.
// Cards are kept by transcript path, so a card keeps its "Copied" while its
// path stays listed. The field starts from the model's last search.

#include "Lanternwick/DesignSystem/KeyedList.hpp"
#include "Lanternwick/Model/Sessions/SearchPresenter.hpp"
#include "Lanternwick/Screens/Sessions/SessionsScreen.hpp"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

class QHBoxLayout;
class QStackedWidget;
class QVBoxLayout;

namespace lanternwick {

class FilterPill;
class SearchField;
class SearchResultCard;
class SessionsArea;
class StudioEmptyState;
class StudioSpinner;

class SessionSearchView final : public QWidget {
  Q_OBJECT
 public:
  SessionSearchView(SessionsArea& sessions, const SessionsScreen::Inputs& inputs, QWidget* parent = nullptr);

  QString query() const;
  // Types into the field, as the user would.
  void setQuery(const QString& query);
  const std::optional<std::string>& tool() const { return tool_; }
  void chooseTool(std::optional<std::string> tool);

  const SearchViewLook& look() const { return look_; }
  SearchField* field() const { return field_; }
  StudioSpinner* spinner() const { return spinner_; }
  std::vector<FilterPill*> pills() const;
  std::vector<SearchResultCard*> cards() const;  // in list order
  StudioEmptyState* noMatches() const { return noMatches_; }

 private:
  void refresh();
  void fillPills();
  void fillCards();

  SessionsArea& sessions_;
  SessionsScreen::Inputs inputs_;
  std::optional<std::string> tool_;
  SearchViewLook look_;
  SearchField* field_ = nullptr;
  StudioSpinner* spinner_ = nullptr;
  QStackedWidget* body_ = nullptr;
  StudioEmptyState* introduction_ = nullptr;
  StudioEmptyState* noMatches_ = nullptr;
  QWidget* results_ = nullptr;
  QHBoxLayout* pillRow_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  std::unique_ptr<KeyedList<SessionStore::SearchResult, std::string, SearchResultCard>> cards_;
};

}  // namespace lanternwick

/*
 * Turns the search field's text into a page of results. A change of text goes to the model's
 * search, and both that change and the model's own news of results or of searching end in refresh.
 * There presentSearchView works out a look from the text, the chosen tool and the model's state,
 * and the widgets are fitted to it, with a stack turning between introduction, no matches and
 * results. Choosing a tool only presents the results at hand anew. The constructor builds the
 * widgets before its first refresh, which uses them unchecked.
 */
#include "Lanternwick/Screens/Sessions/SessionSearchView.hpp"

#include "Lanternwick/DesignSystem/FilterPill.hpp"
#include "Lanternwick/DesignSystem/SearchField.hpp"
#include "Lanternwick/DesignSystem/StudioColumn.hpp"
#include "Lanternwick/DesignSystem/StudioEmptyState.hpp"
#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioSpinner.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/Model/Config/ConfigArea.hpp"
#include "Lanternwick/Model/Sessions/SessionsArea.hpp"
#include "Lanternwick/Screens/Sessions/SearchResultCard.hpp"

#include <QBoxLayout>
#include <QGridLayout>
#include <QScrollArea>
#include <QStackedWidget>

namespace lanternwick {
namespace {

const QString hint = QStringLiteral("Ctrl+F");

}  // namespace

SessionSearchView::SessionSearchView(SessionsArea& sessions, const SessionsScreen::Inputs& inputs, QWidget* parent)
    : QWidget(parent), sessions_(sessions), inputs_(inputs) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  // The spinner stands over the field, 40 in from its trailing edge.
  auto* fieldHolder = new QWidget;
  auto* stack = new QGridLayout(fieldHolder);
  stack->setContentsMargins(0, 0, 0, 0);
  field_ = new SearchField(QStringLiteral("Search prompts and replies"), QString(), QWIDGETSIZE_MAX, hint, true);
  stack->addWidget(field_, 0, 0);
  auto* spinnerHolder = new QWidget;
  // The holder shares the field's grid cell and lies above it, so without this it would take the
  // clicks meant for the field.
  spinnerHolder->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* spinnerRow = new QHBoxLayout(spinnerHolder);
  spinnerRow->setContentsMargins(0, 0, 40, 0);
  spinnerRow->addStretch(1);
  spinner_ = new StudioSpinner(16);
  spinnerRow->addWidget(spinner_);
  stack->addWidget(spinnerHolder, 0, 0);
  column->addWidget(fieldHolder);

  body_ = new QStackedWidget;
  const QString intro = QStringLiteral(
      "Finds words in your prompts and the agents' replies, across Claude Code and Codex. Newest sessions first.");
  introduction_ =
      new StudioEmptyState(QStringLiteral("magnifyingglass"), QStringLiteral("Search your sessions"), intro);
  introduction_->setMinimumHeight(360);
  body_->addWidget(introduction_);
  noMatches_ = new StudioEmptyState(QStringLiteral("magnifyingglass"), QStringLiteral("No matches"), QString());
  noMatches_->setMinimumHeight(360);
  body_->addWidget(noMatches_);
  results_ = new QWidget;
  auto* resultsColumn = new QVBoxLayout(results_);
  resultsColumn->setContentsMargins(0, 0, 0, 0);
  resultsColumn->setSpacing(14);
  pillRow_ = new QHBoxLayout;
  pillRow_->setSpacing(8);
  // The stretch and the label stay at the end of the row: fillPills inserts from index 0, so the
  // pills stand at the left and the label at the right.
  pillRow_->addStretch(1);
  pillRow_->addWidget(
      new StudioText(QStringLiteral("Newest first"), Studio::font(12, StudioWeight::regular), Studio::ink3));
  resultsColumn->addLayout(pillRow_);
  list_ = new QVBoxLayout;
  list_->setSpacing(14);
  cards_ = std::make_unique<KeyedList<SessionStore::SearchResult, std::string, SearchResultCard>>(
      list_,
      KeyedList<SessionStore::SearchResult, std::string, SearchResultCard>::Parts{
          .key = [](const SessionStore::SearchResult& result) { return result.path; },
          .make = [this](const SessionStore::SearchResult& result,
                         std::size_t) { return new SearchResultCard(inputs_, result, field_->text(), results_); },
          .update = [this](SearchResultCard& card, const SessionStore::SearchResult& result,
                           std::size_t) { card.setResult(result, field_->text()); },
          // A card marks the words searched for, which aren't in its row.
          .updateEqualRows = true,
      });
  resultsColumn->addLayout(list_);
  resultsColumn->addStretch(1);
  body_->addWidget(results_);
  column->addWidget(body_);
  column->addStretch(1);

  auto* scroll = pageScrollArea(new StudioColumn(content, 20, 36));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);

  // The field takes the last search; a text other than the empty start is a
  // change like any other and searches again.
  const QString last = QString::fromStdString(sessions_.lastSearch());
  field_->setText(last);
  if (!last.isEmpty()) sessions_.search(last.toStdString());
  // Connected after the text is set, so filling in the last search doesn't come through here; the
  // constructor searches for it itself. refresh follows the search because the look depends on the
  // text too, not just on what the model reports.
  connect(field_, &SearchField::textChanged, this, [this](const QString& text) {
    sessions_.search(text.toStdString());
    refresh();
  });
  connect(&sessions_, &SessionsArea::changed, this, [this](SessionsArea::Field changed) {
    if (changed == SessionsArea::Field::searchResults || changed == SessionsArea::Field::isSearching) refresh();
  });
  refresh();
}

QString SessionSearchView::query() const { return field_->text(); }

void SessionSearchView::setQuery(const QString& query) { field_->setText(query); }

// A tool of nullopt is a choice as well: it is what a pill without a tool passes.
void SessionSearchView::chooseTool(std::optional<std::string> tool) {
  if (tool == tool_) return;
  tool_ = std::move(tool);
  refresh();
}

void SessionSearchView::refresh() {
  const SearchViewLook previous = look_;
  look_ = presentSearchView(field_->text().toStdString(), tool_, sessions_.searchResults(), sessions_.isSearching(),
                            [this](std::string_view id) { return inputs_.config.toolName(id); });
  field_->setHint(look_.showsHint ? std::optional<QString>(hint) : std::nullopt);
  spinner_->setVisible(look_.showsSpinner);
  switch (look_.body) {
    case SearchViewLook::Body::introduction: body_->setCurrentWidget(introduction_); break;
    case SearchViewLook::Body::noMatches:
      noMatches_->message()->setText(qText(look_.noMatchesMessage));
      body_->setCurrentWidget(noMatches_);
      break;
    case SearchViewLook::Body::results:
      // Pills that look the same as at the last refresh keep their widgets. The empty test covers
      // the first results, when the row has no pills yet whatever the two looks hold.
      if (look_.pills != previous.pills || pills().empty()) fillPills();
      // Filled at each refresh that shows results, even for an equal list, since the cards also
      // mark the current text.
      fillCards();
      body_->setCurrentWidget(results_);
      break;
  }
}

// Replaces the pills and leaves the rest of the row alone. With three pills, they go in at 0, 1
// and 2, which moves the stretch to 3 and the label to 4. Deleting inside the loop works because
// pills() returns a list of its own, not a view of the row.
void SessionSearchView::fillPills() {
  for (FilterPill* pill : pills()) {
    pillRow_->removeWidget(pill);
    delete pill;
  }
  int index = 0;
  for (const SearchViewLook::Pill& pill : look_.pills) {
    FilterPill::Options options;
    if (pill.tool) options.tool = QString::fromStdString(*pill.tool);
    pillRow_->insertWidget(index++, new FilterPill(qText(pill.title), pill.count, pill.on, options,
                                                   [this, tool = pill.tool] { chooseTool(tool); }));
  }
}

void SessionSearchView::fillCards() { cards_->show(look_.shown); }

// Reads the pills back from the row, so there is no second list to keep in step. The stretch has
// no widget and the label is no FilterPill; the cast gives null for both and they are passed over.
std::vector<FilterPill*> SessionSearchView::pills() const {
  std::vector<FilterPill*> found;
  for (int index = 0; index < pillRow_->count(); ++index) {
    if (auto* pill = qobject_cast<FilterPill*>(pillRow_->itemAt(index)->widget())) found.push_back(pill);
  }
  return found;
}

std::vector<SearchResultCard*> SessionSearchView::cards() const { return cards_->widgets(); }

}  // namespace lanternwick

#pragma once

// The findings of the last check: four summary figures, the tool update
// cards and the fix banner, the severity pills and one card per rule. A
// rule another screen points at (the model's focused finding group) is
// scrolled to the top and marked until the focus is cleared 2.1 s later.
//
// Cards are kept by rule id across reports, so a card's own state (its
// places shown, a fix under way) and the filter and scroll position survive
// a new check.

#include "Lanternwick/DesignSystem/KeyedList.hpp"
#include "Lanternwick/Model/Config/ConfigArea.hpp"
#include "Lanternwick/Model/Config/FindingGroups.hpp"
#include "Lanternwick/Model/Config/FindingsListPresenter.hpp"
#include "Lanternwick/Screens/Config/ConfigView.hpp"

#include <QVariantAnimation>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QScrollArea;
class QStackedLayout;

namespace lanternwick {

class FittingGrid;
class FilterPill;
class FindingCard;
class RecentFixBanner;
class Readout;
class StudioBanner;
class ToolUpdateCards;

class FindingsList final : public QWidget {
  Q_OBJECT
 public:
  FindingsList(ConfigArea& config, const ConfigView::Inputs& inputs, QWidget* parent = nullptr);

  // Which of the three layouts shows.
  enum class Layout { loading, noFindings, findings };
  Layout layoutShown() const { return layout_; }

  const std::optional<Severity>& filter() const { return filter_; }
  void setFilter(std::optional<Severity> filter);

  // The cards the filter shows now, in order.
  std::vector<FindingCard*> shownCards() const;
  std::vector<FilterPill*> pills() const;
  const std::vector<Readout*>& readouts() const { return readouts_; }
  RecentFixBanner* fixBanner() const { return fixBanner_; }
  ToolUpdateCards* toolUpdates() const { return toolUpdates_; }
  QScrollArea* scrollArea() const { return scroll_; }
  // Where a card's top lies in the scrolled column.
  int cardTop(const FindingCard* card) const;
  // The focus step's scroll: the rule's card to `revealMargin` below the top
  // of the view (or the list's end), so it and its outline show whole;
  // nothing when no card of the rule shows.
  static constexpr int revealMargin = 16;
  void scrollToRule(const std::string& ruleID);

 private:
  void showReport();
  void fillSummary();
  void fillPills();
  void applyFilter();
  void revealFocusedGroup();
  void updateHighlights();

  ConfigArea& config_;
  ConfigView::Inputs inputs_;
  Layout layout_ = Layout::loading;
  std::optional<Severity> filter_;
  QStackedLayout* pages_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* column_ = nullptr;
  FittingGrid* summary_ = nullptr;
  std::vector<Readout*> readouts_;
  std::vector<SummaryReadoutLook> summaryLooks_;
  RecentFixBanner* fixBanner_ = nullptr;
  ToolUpdateCards* toolUpdates_ = nullptr;
  StudioBanner* noIssues_ = nullptr;
  QWidget* filterRow_ = nullptr;
  QWidget* pillHolder_ = nullptr;
  QWidget* cardsHolder_ = nullptr;
  std::unique_ptr<KeyedList<FindingGroup, std::string, FindingCard>> cards_;  // by rule id, in group order
  QVariantAnimation scrolling_;
};

}  // namespace lanternwick

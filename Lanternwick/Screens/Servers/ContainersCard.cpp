/*
 * Lists containers, one row each, and stops them one at a time. The card holds the state: the
 * containers, a look for each, the id being stopped and the last error by id; a row keeps copies
 * and redraws through present(). New containers, the start of a stop and its end all go through
 * refreshRows(), which renews the header and looks and has the keyed list present the rows by
 * index. A click on Stop travels from the row back to the card, which runs it through the servers
 * area and refreshes when the answer arrives.
 */
#include "Lanternwick/Screens/Servers/ContainersCard.hpp"

#include "Lanternwick/DesignSystem/CardBackground.hpp"
#include "Lanternwick/DesignSystem/CardSectionHeader.hpp"
#include "Lanternwick/DesignSystem/Chip.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioSpinner.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/Model/Tasks.hpp"
#include "RuleEngine/Text/CompactDuration.hpp"

namespace lanternwick {

ContainerRow::ContainerRow(ContainersCard& card, QWidget* parent) : QWidget(parent), card_(card) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 9, 0, 9);
  row->setSpacing(12);
  mark_ = new SymbolView("shippingbox", Studio::ink3, {18, 18}, 13, StudioWeight::medium, this);
  row->addWidget(mark_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  auto* top = new QHBoxLayout;
  top->setSpacing(6);
  name_ = new StudioText(QString(), Studio::font(13, StudioWeight::semibold), Studio::ink, StudioText::Lines::one,
                         Qt::AlignLeft, this);
  // The name keeps at least its full width, while the detail line below ignores its own width
  // hint, so a long detail is cut in the middle rather than widening the row.
  name_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  top->addWidget(name_);
  chips_ = new QWidget(this);
  auto* chipLine = new QHBoxLayout(chips_);
  chipLine->setContentsMargins(0, 0, 0, 0);
  chipLine->setSpacing(6);
  top->addWidget(chips_);
  top->addStretch(1);
  texts->addLayout(top);
  detail_ = middleElidedText(QString(), Studio::font(12, StudioWeight::regular), Studio::ink3, this);
  detail_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  texts->addWidget(detail_);
  error_ = new StudioText(QString(), Studio::font(12, StudioWeight::regular), Studio::red, StudioText::Lines::wrap,
                          Qt::AlignLeft, this);
  texts->addWidget(error_);
  row->addLayout(texts, 1);
  row->addSpacing(12);
  stop_ = new StudioButton("Stop", {StudioButtonStyle::Kind::glass, StudioButtonStyle::Size::small}, this);
  stop_->setToolTip(containerStopHelp);
  // container_ is read at the click, not now, so the button acts on the container presented last.
  connect(stop_, &QAbstractButton::clicked, this, [this] { card_.stop(container_); });
  row->addWidget(stop_);
  spinner_ = new StudioSpinner(16, this);
  row->addWidget(spinner_);
}

void ContainerRow::present(const Container& container, const ContainerRowLook& look,
                           const std::optional<std::string>& stopping, const std::optional<std::string>& error) {
  container_ = container;
  // Compared before look_ is overwritten. The count check forces a build on the first present,
  // when look_ is still the default; for a container with no ports and no protection it stays
  // true, and the rebuild then just finds nothing to add.
  const bool chipsChanged =
      look.portChips != look_.portChips || look.isProtected != look_.isProtected || chips_->layout()->count() == 0;
  look_ = look;
  mark_->setSymbol(look_.isProtected ? "lock.fill" : "shippingbox");
  setToolTip(look_.help.empty() ? QString() : plainToolTip(QString::fromStdString(look_.help)));
  name_->setText(QString::fromStdString(look_.name));
  if (chipsChanged) {
    QLayout* layout = chips_->layout();
    // takeAt() gives up the layout item but does not delete its widget, so both are deleted here.
    while (QLayoutItem* item = layout->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    for (const std::string& port : look_.portChips) {
      layout->addWidget(new Chip(QString::fromStdString(port), nullptr, true, chips_));
    }
    if (look_.isProtected) layout->addWidget(new Chip("Protected", &Studio::blue, false, chips_));
  }
  detail_->setText(QString::fromStdString(look_.detail));
  error_->setText(QString::fromStdString(error.value_or("")));
  error_->setVisible(error.has_value());
  // While "a1" is being stopped, row "a1" swaps its Stop button for the spinner and the other rows
  // keep theirs, disabled. With no stop running, the buttons are enabled. A protected row shows
  // neither button nor spinner.
  const bool mine = stopping && *stopping == container_.id;
  stop_->setVisible(!look_.isProtected && !mine);
  stop_->setEnabled(!stopping.has_value());
  spinner_->setVisible(!look_.isProtected && mine);
}

// isHidden() reports what present() set even while the window is not on screen, where isVisible()
// would be false for each row.
bool ContainerRow::showsSpinner() const { return !spinner_->isHidden(); }

QString ContainerRow::errorText() const { return error_->isHidden() ? QString() : error_->text(); }

QStringList ContainerRow::chipTexts() const {
  QStringList texts;
  for (Chip* chip : chips_->findChildren<Chip*>(Qt::FindDirectChildrenOnly)) texts << chip->text();
  return texts;
}

QString ContainerRow::markSymbol() const { return mark_->symbol(); }

QString ContainerRow::detailText() const { return detail_->text(); }

ContainersCard::ContainersCard(ServersArea& area, std::vector<Container> containers, QWidget* parent)
    : QWidget(parent), area_(area), containers_(std::move(containers)) {
  // In a scroll area a card keeps its height rather than squeeze its rows.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(10);
  headerSlot_ = new QWidget(content);
  new QVBoxLayout(headerSlot_);
  headerSlot_->layout()->setContentsMargins(0, 0, 0, 0);
  stack->addWidget(headerSlot_);
  auto* rowsHolder = new QWidget(content);
  auto* rowsLayout = new QVBoxLayout(rowsHolder);
  rowsLayout->setContentsMargins(0, 0, 0, 0);
  rowsLayout->setSpacing(0);
  stack->addWidget(rowsHolder);
  // The items are indexes, because a row needs the container and the look at the same place. Index
  // 0 equals index 0 after a refresh even if another state now stands there, so equal items must
  // be updated too. The key is the container's id, which ties a row to its container and not to
  // its place.
  rows_ = std::make_unique<KeyedList<std::size_t, std::string, ContainerRow>>(
      rowsLayout, KeyedList<std::size_t, std::string, ContainerRow>::Parts{
                      .key = [this](std::size_t index) { return containers_[index].id; },
                      .make =
                          [this](std::size_t index, std::size_t) {
                            auto* row = new ContainerRow(*this);
                            presentRow(*row, index);
                            return row;
                          },
                      .update = [this](ContainerRow& row, std::size_t index, std::size_t) { presentRow(row, index); },
                      .separators = true,
                      .updateEqualRows = true,
                  });
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(cardBackground(content, 16));
  refreshRows();
}

ContainersCard::~ContainersCard() = default;

// stopping_ and errors_ are kept by id and not touched here, so a running stop keeps its spinner
// and a failed one its message when the list is replaced.
void ContainersCard::setContainers(std::vector<Container> containers) {
  containers_ = std::move(containers);
  refreshRows();
}

void ContainersCard::stop(const Container& container) {
  // One stop at a time, and none for a protected container, whatever the row's button allows.
  if (stopping_ || container.isProtected) return;
  stopping_ = container.id;
  // Shows the spinner and disables the other buttons before the work is started.
  refreshRows();
  // The reference belongs to the caller and may be gone when the answer comes, so the callback
  // carries its own copy of the id.
  const std::string id = container.id;
  Tasks::apply(area_.stopContainer(container), this, [this, id](std::optional<std::string> error) {
    if (error) {
      errors_[id] = *error;
    } else {
      // A success clears the message of an earlier failed try; until then the message stays in the
      // row.
      errors_.erase(id);
    }
    stopping_.reset();
    refreshRows();
  });
}

// Needs looks_ to match containers_ index by index. A missing error becomes nullopt, which hides
// the row's error line.
void ContainersCard::presentRow(ContainerRow& row, std::size_t index) {
  const auto error = errors_.find(containers_[index].id);
  row.present(containers_[index], looks_[index], stopping_,
              error == errors_.end() ? std::nullopt : std::optional<std::string>(error->second));
}

std::vector<ContainerRow*> ContainersCard::rows() const { return rows_->widgets(); }

QString ContainersCard::detail() const { return QString::fromStdString(containersDetail(containers_.size())); }

void ContainersCard::refreshRows() {
  QLayout* header = headerSlot_->layout();
  // The header is made anew each time because its detail carries the number of containers.
  while (QLayoutItem* item = header->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  header->addWidget(new CardSectionHeader("Containers", detail()));

  // Read once, so all uptimes in this pass are measured to the same moment.
  const Date now = area_.context().clock.now();
  std::vector<ContainerRowLook> looks;
  for (const Container& container : containers_) {
    // Without a start time there is no uptime, and the presenter gets nullopt.
    const std::optional<std::string> uptime =
        container.startedAt ? std::optional<std::string>(compactDuration(*container.startedAt, now)) : std::nullopt;
    looks.push_back(presentContainerRow(container, area_.context().home, uptime));
  }
  // Must be in place before show(), which makes and updates rows through presentRow(), and that
  // reads looks_.
  looks_ = std::move(looks);
  // Three containers give 0, 1, 2: the rows follow the order of containers_.
  std::vector<std::size_t> places(containers_.size());
  for (std::size_t index = 0; index < places.size(); ++index) places[index] = index;
  rows_->show(places);
}

}  // namespace lanternwick

#include "Lanternwick/Screens/Servers/ServerGroupCard.hpp"

#include "Lanternwick/DesignSystem/Chip.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/DesignSystem/StudioCard.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/Screens/Servers/ServerRow.hpp"

namespace lanternwick {

ServerGroupCard::ServerGroupCard(ServersArea& area, Desktop& desktop, ServerGroup group, std::function<void()> stopAll,
                                 QWidget* parent)
    : QWidget(parent), area_(area), desktop_(desktop), group_(std::move(group)), stopAllAction_(std::move(stopAll)) {
  // In a scroll area a card keeps its height rather than squeeze its rows.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);

  auto* header = new QWidget(content);
  header->setFixedHeight(46);
  auto* line = new QHBoxLayout(header);
  line->setContentsMargins(18, 0, 18, 0);
  line->setSpacing(9);
  line->addWidget(new SymbolView("folder", Studio::ink3, {16, 16}, 14, StudioWeight::medium, header));
  title_ = new StudioText(QString(), Studio::font(13, StudioWeight::semibold), Studio::ink, StudioText::Lines::one,
                          Qt::AlignLeft, header);
  title_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  line->addWidget(title_);
  path_ = middleElidedText(QString(), Studio::mono(11, StudioWeight::regular), Studio::ink3, header);
  line->addWidget(path_, 1);
  line->addStretch(0);
  chipSlot_ = new QWidget(header);
  auto* chipLine = new QHBoxLayout(chipSlot_);
  chipLine->setContentsMargins(0, 0, 0, 0);
  line->addWidget(chipSlot_);
  stopAll_ = new StudioButton("Stop all", {StudioButtonStyle::Kind::ghost, StudioButtonStyle::Size::small}, header);
  connect(stopAll_, &QAbstractButton::clicked, this, [this] {
    if (stopAllAction_) stopAllAction_();
  });
  line->addWidget(stopAll_);
  stack->addWidget(header);

  auto* rowsHolder = new QWidget(content);
  auto* rowsLayout = new QVBoxLayout(rowsHolder);
  rowsLayout->setContentsMargins(0, 0, 0, 0);
  rowsLayout->setSpacing(0);
  stack->addWidget(rowsHolder);
  rows_ = std::make_unique<KeyedList<DevServer, ProcessIdentity, ServerRow>>(
      rowsLayout, KeyedList<DevServer, ProcessIdentity, ServerRow>::Parts{
                      .key = [](const DevServer& server) { return server.id(); },
                      .make = [this](const DevServer& server, std::size_t) {
                        return new ServerRow(area_, desktop_, server);
                      },
                      .update = [](ServerRow& row, const DevServer& server, std::size_t) { row.setServer(server); },
                      .separators = true,
                      // A row's figures read the model's clock and samples too.
                      .updateEqualRows = true,
                  });

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new StudioCard(content, 16, 0));
  applyLook();
}

ServerGroupCard::~ServerGroupCard() = default;

void ServerGroupCard::setGroup(ServerGroup group) {
  group_ = std::move(group);
  applyLook();
}

void ServerGroupCard::applyLook() {
  look_ = presentServerGroupCard(group_);
  title_->setText(QString::fromStdString(look_.title));
  path_->setText(QString::fromStdString(look_.path.value_or("")));
  path_->setVisible(look_.path.has_value());
  if (!count_ || count_->text() != QString::fromStdString(look_.countText)) {
    delete count_;
    count_ = new Chip(QString::fromStdString(look_.countText), nullptr, false, chipSlot_);
    chipSlot_->layout()->addWidget(count_);
  }
  stopAll_->setVisible(look_.showsStopAll);

  rows_->show(group_.servers);
}

std::vector<ServerRow*> ServerGroupCard::rows() const { return rows_->widgets(); }

QString ServerGroupCard::shownPath() const { return look_.path ? path_->elidedText() : QString(); }

}  // namespace lanternwick

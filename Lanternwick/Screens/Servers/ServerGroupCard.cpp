/*
 * Shows one server group as a card with a header, a stop button and a keyed list of rows. The
 * constructor builds the fixed parts, and applyLook() fills them both then and after each
 * setGroup(). The card doesn't stop servers itself: its button calls the action it was given.
 */
#include "Lanternwick/Screens/Servers/ServerGroupCard.hpp"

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

  header_ = new GroupHeader(content);
  stopAll_ = new StudioButton("Stop all", {StudioButtonStyle::Kind::ghost, StudioButtonStyle::Size::small});
  // An empty std::function throws when called, so a card made without an action ignores the click.
  connect(stopAll_, &QAbstractButton::clicked, this, [this] {
    if (stopAllAction_) stopAllAction_();
  });
  header_->addTrailing(stopAll_);
  stack->addWidget(header_);

  auto* rowsHolder = new QWidget(content);
  auto* rowsLayout = new QVBoxLayout(rowsHolder);
  rowsLayout->setContentsMargins(0, 0, 0, 0);
  rowsLayout->setSpacing(0);
  stack->addWidget(rowsHolder);
  // Rows are matched by server id, so a server still running after a scan keeps its row and
  // whatever hover state the row holds.
  rows_ = std::make_unique<KeyedList<DevServer, ProcessIdentity, ServerRow>>(
      rowsLayout,
      KeyedList<DevServer, ProcessIdentity, ServerRow>::Parts{
          .key = [](const DevServer& server) { return server.id(); },
          .make = [this](const DevServer& server, std::size_t) { return new ServerRow(area_, desktop_, server); },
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

// Defined here because the header only forward declares ServerRow, and destroying rows_ may need
// the full type.
ServerGroupCard::~ServerGroupCard() = default;

// The group is stored first, since applyLook() reads it from group_.
void ServerGroupCard::setGroup(ServerGroup group) {
  group_ = std::move(group);
  applyLook();
}

void ServerGroupCard::applyLook() {
  look_ = presentServerGroupCard(group_);
  // A group without a folder passes nullopt, not an empty string, so the header can tell the two
  // apart.
  header_->setGroup(qText(look_.title), look_.path ? std::optional<QString>(qText(*look_.path)) : std::nullopt,
                    qText(look_.countText));
  stopAll_->setVisible(look_.showsStopAll);

  rows_->show(group_.servers);
}

std::vector<ServerRow*> ServerGroupCard::rows() const { return rows_->widgets(); }

// Reads the header's elided text, so the result can change with the card's width.
QString ServerGroupCard::shownPath() const { return look_.path ? header_->pathText()->elidedText() : QString(); }

}  // namespace lanternwick

#include "Lanternwick/Screens/Panel/MenuBarView.hpp"

#include "Lanternwick/DesignSystem/StudioFonts.hpp"
#include "Lanternwick/DesignSystem/StudioTokens.hpp"
#include "Lanternwick/DesignSystem/StudioButton.hpp"
#include "Lanternwick/Model/AppModel.hpp"

#include <QVBoxLayout>

namespace lanternwick {

MenuBarView::MenuBarView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("statusPanel"));
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 14, 16, 14);
  layout->setSpacing(10);
  auto* title = new QLabel(QStringLiteral("Lanternwick"));
  title->setFont(Studio::font(15, StudioWeight::semibold));
  summary_ = new QLabel();
  summary_->setTextFormat(Qt::PlainText);
  summary_->setFont(Studio::font(13, StudioWeight::regular));
  auto* open = new StudioButton(QStringLiteral("Open Lanternwick"), StudioButtonStyle{.kind = StudioButtonStyle::Kind::primary});
  connect(open, &QAbstractButton::clicked, this, &MenuBarView::openMainWindowRequested);
  layout->addWidget(title);
  layout->addWidget(summary_);
  layout->addWidget(open);
  setFixedWidth(320);
  refresh();
  connect(&model_, &Area::changed, this, [this](Field) { refresh(); });
}

void MenuBarView::refresh() {
  const int count = model_.attentionCount();
  const QString text = count < 1 ? QStringLiteral("All quiet.")
                                  : QStringLiteral("%1 %2 you.").arg(count).arg(count == 1 ? QStringLiteral("thing needs")
                                                                                             : QStringLiteral("things need"));
  if (summary_->text() != text) summary_->setText(text);
}

}  // namespace lanternwick

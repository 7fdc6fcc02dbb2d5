#include "Lanternwick/DesignSystem/StudioPage.hpp"

#include <QAbstractScrollArea>
#include <QVBoxLayout>

namespace lanternwick {

StudioPage::StudioPage(const QString& title, const QString& subtitle, QWidget* content, QWidget* center,
                       QList<QWidget*> actions, QWidget* parent)
    : QWidget(parent), header_(new StudioHeader(title, subtitle, center, std::move(actions), this)), content_(content) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(header_);
  content_->setParent(this);
  content_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  layout->addWidget(content_, 1);
  // A scroll area takes focus for the keys that scroll it; a screen reader
  // meets it as the page.
  QList<QAbstractScrollArea*> areas = content_->findChildren<QAbstractScrollArea*>();
  if (auto* area = qobject_cast<QAbstractScrollArea*>(content_)) areas.prepend(area);
  for (QAbstractScrollArea* area : areas) {
    if (area->accessibleName().isEmpty()) area->setAccessibleName(title);
  }
}

}  // namespace lanternwick

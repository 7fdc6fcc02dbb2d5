#include "Lanternwick/DesignSystem/PageShortcut.hpp"

#include "Lanternwick/DesignSystem/StudioHeader.hpp"
#include "Lanternwick/DesignSystem/StudioPage.hpp"

#include <QEvent>

namespace lanternwick {
namespace {

// Every page shortcut of a page, by key, to pick the one that answers.
const char* const ownerProperty = "studioPageShortcutOwner";
const char* const headerProperty = "studioPageShortcutInHeader";

QWidget* pageOf(QWidget* widget) {
  for (QWidget* ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
    if (qobject_cast<StudioPage*>(ancestor)) return ancestor;
  }
  return widget->window();
}

}  // namespace

PageShortcut::PageShortcut(QWidget* owner, const QKeySequence& key, std::function<void()> activated)
    : QObject(owner), owner_(owner), key_(key), activated_(std::move(activated)) {
  owner_->installEventFilter(this);
  attach();
}

PageShortcut::~PageShortcut() {
  if (shortcut_) delete shortcut_.data();
}

bool PageShortcut::inHeader() const {
  for (QWidget* ancestor = owner_->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
    if (qobject_cast<StudioHeader*>(ancestor)) return true;
  }
  return false;
}

void PageShortcut::attach() {
  QWidget* scope = pageOf(owner_);
  if (scope == scope_ && shortcut_) return;
  if (shortcut_) delete shortcut_.data();
  scope_ = scope;
  shortcut_ = new QShortcut(key_, scope);
  shortcut_->setContext(Qt::WidgetWithChildrenShortcut);
  shortcut_->setProperty(ownerProperty, QVariant::fromValue<QObject*>(owner_));
  shortcut_->setProperty(headerProperty, inHeader());
  connect(shortcut_.data(), &QShortcut::activated, this, [this] {
    if (owner_->isVisible() && owner_->isEnabled() && activated_) activated_();
  });
  // One per key on a page: the header's, else the first.
  QList<QShortcut*> same;
  for (QShortcut* other : scope->findChildren<QShortcut*>()) {
    if (other->key() == key_ && other->property(ownerProperty).isValid()) same.append(other);
  }
  QShortcut* winner = nullptr;
  for (QShortcut* candidate : same) {
    if (candidate->property(headerProperty).toBool()) {
      winner = candidate;
      break;
    }
  }
  if (!winner) winner = same.first();
  for (QShortcut* candidate : same) candidate->setEnabled(candidate == winner);
}

bool PageShortcut::eventFilter(QObject* watched, QEvent* event) {
  if (watched == owner_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)) attach();
  return false;
}

}  // namespace lanternwick
